#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

#include <memory>

class Ui_TevkDialog;

// Base of the frameless dialogs that carry the house title bar (title at the left, a close button
// at the right) above a content area into which the derived dialog builds its own form. It is
// dragged by its title bar and centres itself over its parent each time it is shown.
class TevkDialog : public QDialog
{
    Q_OBJECT
public:
    TevkDialog(QString title, QWidget* parent = nullptr);
    ~TevkDialog() override;

    // Clears the content area's object name, so that the derived form's setupUi names it and the
    // style sheet rules for that name apply.
    QWidget* contentWidget();
    void setContent(QWidget* content);
    void initWidget(QString title);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_m_pBtnTevkDialogClose_clicked();

private:
    std::unique_ptr<Ui_TevkDialog> m_ui;
};
