#pragma once

#include <QDialog>
#include <QPoint>

#include <functional>

class Ui_TevkAlertClearDialog;

// The question before every print start: is the resin tank clean? Frameless and
// application-modal; exec() gives 1 for "Continue", 2 for "Cancel Job" and the close button, and
// 0 for the Escape key, which the callers treat like "Continue".
class TevkAlertClearDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TevkAlertClearDialog(QWidget* parent = nullptr);
    ~TevkAlertClearDialog() override;

    // Runs in place of the modal loop when set, so that tests answer the question without a
    // person: it may press the dialog's buttons or keys and returns the result ask() gives back.
    using AnswerHook = std::function<int(TevkAlertClearDialog& dialog)>;
    static void setAnswerHook(AnswerHook hook);
    // A dialog without a parent, run modally (or through the hook) and destroyed: its result.
    static int ask();

    void initWidget();
    void drawShadow(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void on_m_pBtnAboutusClose_clicked();
    void on_About_OK_clicked();
    void on_m_pMessageboxBtnCancel_clicked();

private:
    Ui_TevkAlertClearDialog* ui;
};
