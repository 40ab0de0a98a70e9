#pragma once

#include <QWidget>

class QLabel;

// The store page, in its least form: its own style sheet and a page that says whether a customer
// is signed in. The store work grows it into the catalogue.
class StoreWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StoreWidget(QWidget* parent = nullptr);
    ~StoreWidget() override;

    // Shows the signed-in customer or the invitation to sign in.
    void refreshUser();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_greeting = nullptr;
};
