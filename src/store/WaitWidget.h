#pragma once

#include <QWidget>

namespace Ui {
class WaitWidget;
}
class QMovie;

// The one busy overlay of the store: a frameless translucent popup with an endless animation over
// the page while a reply is awaited. It never hides itself; whoever gets the answer hides it, and
// the first hide ends every wait (there is no count). As a popup it also closes on Escape or a
// press outside it, while the request goes on.
class WaitWidget : public QWidget
{
    Q_OBJECT
public:
    static WaitWidget* getInstance();
    ~WaitWidget() override;

    // Covers the main window's size, with the top-left corner at w's position in its parent taken
    // as a point of w; an empty text hides the text line.
    void showbysize(QWidget* w, QString text);

private:
    explicit WaitWidget(QWidget* parent = nullptr);
    void initWidget();

    Ui::WaitWidget* ui = nullptr;
    QMovie* m_movie = nullptr;
};
