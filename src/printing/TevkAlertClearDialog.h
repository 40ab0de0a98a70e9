#pragma once

#include <QDialog>
#include <QPoint>

#include <functional>

class Ui_TevkAlertClearDialog;

// The question before every print start: is the resin tank clean? Frameless and
// application-modal. Only "Continue" goes on with the print: exec() and ask() give Continue (1)
// for it and CancelJob (2) for every other way out, "Do not start", the title bar's close button,
// the Escape key and closing the window alike. A caller starts the print only on Continue, so
// that no other result, a test seam's included, sends a job.
class TevkAlertClearDialog : public QDialog
{
    Q_OBJECT
public:
    enum Answer
    {
        Continue = QDialog::Accepted,
        CancelJob = 2
    };

    explicit TevkAlertClearDialog(QWidget* parent = nullptr);
    ~TevkAlertClearDialog() override;

    // Runs in place of the modal loop when set, so that tests answer the question without a
    // person: it may press the dialog's buttons or keys and returns the result ask() gives back.
    using AnswerHook = std::function<int(TevkAlertClearDialog& dialog)>;
    static void setAnswerHook(AnswerHook hook);
    // A dialog without a parent, run modally (or through the hook) and destroyed: its result. It
    // opens centred over the window of `over` (null: the active window), whole on the screen.
    static int ask(const QWidget* over = nullptr);
    // ask() == Continue: the one answer that sends the job.
    static bool askContinue(const QWidget* over = nullptr) { return ask(over) == Continue; }

    void initWidget();
    void drawShadow(QPainter& painter);

    // Escape and closing the window reject the dialog: that is "Do not start".
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void on_m_pBtnAboutusClose_clicked();
    void on_About_OK_clicked();
    void on_m_pMessageboxBtnCancel_clicked();

private:
    Ui_TevkAlertClearDialog* ui;
};
