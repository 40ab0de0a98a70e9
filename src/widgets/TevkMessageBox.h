#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class Ui_TevkMessageBox;

// The one message box of the application: frameless, modal, 440 pixels wide, with a blue title
// bar, an icon, a word-wrapped message and up to three answer buttons. It is made only through
// the static entry points, which return the Answer as an int. The keyed form of info() adds
// "Don't show this again" and remembers the choice per message until the program version changes.
class TevkMessageBox : public QDialog
{
    Q_OBJECT
public:
    enum MsgType
    {
        Choise = 1,
        Error = 2,
        Info = 3,
        Right = 4,
        Warn = 5
    };

    // What the entry points return.
    enum Answer
    {
        Closed = 0, // the title bar's close button, closeOn or the parent deleted, or a suppressed keyed box
        Yes = 1,
        Cancel = 2,
        No = 3
    };

    // Runs in place of the modal loop when set, so that tests answer boxes without a person: it
    // may click the box's buttons and returns the answer the entry point gives back.
    using AnswerHook = std::function<int(TevkMessageBox& box)>;
    static void setAnswerHook(AnswerHook hook);

    // pos is where the caller would have the box's top-left corner on the screen; a null pos
    // centres the box over its parent's window (over the active window when it has no parent).
    // Whatever pos says, the box opens whole over that window where it fits there, and always whole
    // inside the screen's available area. While the box is open, destruction of closeOn (may be
    // null) or of the parent closes it with Closed.
    static int info(QWidget* parent, QPoint pos, QString title, QString text, QString yesText,
                    QWidget* closeOn = nullptr);
    // Returns 0 at once, showing nothing, when the user asked not to see this message again.
    static int info(QString key, QWidget* parent, QPoint pos, QString title, QString text, QString yesText,
                    QWidget* closeOn = nullptr);
    static int error(QWidget* parent, QPoint pos, QString title, QString text, QString yesText,
                     QWidget* closeOn = nullptr);
    static int warning(QWidget* parent, QPoint pos, QString title, QString text, QString yesText,
                       QWidget* closeOn = nullptr);
    static int submit(QWidget* parent, QPoint pos, QString title, QString text, QString yesText,
                      QWidget* closeOn = nullptr);
    // The refusing text goes on Cancel (result 2, at the left), the confirming one on Yes (1).
    static int choise(QWidget* parent, QPoint pos, QString title, QString text, QString yesText, QString cancelText,
                      QWidget* closeOn = nullptr, QString noText = QString());

    // A button shows only when its text is non-empty.
    TevkMessageBox(QString title, QString text, QWidget* parent, QString yesText, QString cancelText, QString noText);
    ~TevkMessageBox() override;

    void setBoxType(MsgType type);
    void initWidget();

    // The settings key this box remembers its answer under; empty unless it is a keyed info box.
    QString regsItem() const { return m_str_RegsItem; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Places the box again at its final size, just before it appears.
    void showEvent(QShowEvent* event) override;

private slots:
    void on_m_pMessageboxBtnClose_clicked();
    void on_m_pMessageboxBtnNo_clicked();
    void on_m_pMessageboxBtnYes_clicked();
    void on_m_pMessageboxBtnCancel_clicked();

private:
    static int run(MsgType type, const QString& key, QWidget* parent, QPoint pos, const QString& title,
                   const QString& text, const QString& yesText, const QString& cancelText, const QString& noText,
                   QWidget* closeOn);
    // Whether the keyed message is to be shown; clears every remembered choice when the program
    // version changed since they were stored.
    static bool isShowMessagebox(const QString& regsItem);
    void finishWidget();
    void updateRegedit();

    std::unique_ptr<Ui_TevkMessageBox> m_ui;
    // Kept per box, not per process: a keyed box still open while another box comes up (boxes
    // stack through nested event loops) must still remember its own answer.
    QString m_str_RegsItem;
    QPoint m_requestedPos; // the caller's wish; null: centred
};
