#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QWidget;

// One running instance per user: the first process takes a lock file and listens on a local socket
// beside it (both in the user's runtime folder); a later process finds the lock held and hands its
// text to the first one. A lock left by a process that died is taken over. An empty text is no
// command line but a request to show the running instance's window: a start with nothing to hand
// over asks for that.
//
// The running instance answers a text with one byte, 'R' when it refuses it (followed by the
// reason, framed as a text is), or with "KW" when it takes it: what becomes of it follows. A text
// is carried out only while its sender still waits for it: right before the running instance acts
// on it, after every question it asks on the way, it writes '?' and acts only once the sender has
// answered '!' within kConfirmMs, so that a sender that has ended, given up or been stopped leaves
// nothing behind. The running instance does not wait for that answer: it goes on and acts when it
// comes. Meanwhile 'A' says that a question opened in the running instance and 'a' that none is
// open any more: the sender's limit for questions counts only between them. The verdict ends the
// answer: 'K' when it was carried out, 'R' (and the reason) when not. A sender found stopped is
// refused, and the connection is left to it, so that it reads why once it goes on. A connection
// that closes before the verdict means the running instance ended, except after a lone 'K', the
// whole answer of the builds before the verdict; an older sender stops reading after the first byte
// and so confirms nothing.
class TevkSingleInstance : public QObject
{
    Q_OBJECT
public:
    // The longest text one message may carry; a longer one is refused by both ends.
    static constexpr int kMaxMessageBytes = 256 * 1024;

    // `id` names the instance; empty takes the application name.
    explicit TevkSingleInstance(const QString& id = QString(), QObject* parent = nullptr);
    ~TevkSingleInstance() override;

    // True when another live process is the running instance. The first call decides: the
    // process that gets the lock starts listening and stays the running instance.
    bool isRunning();
    // What the running instance said to a text.
    enum class Answer
    {
        None,    // nothing runs, the text is too long, or no answer came within the sender's limit
        Taken,   // it has the whole text and went on with it
        Refused, // it has the whole text and did not go on with it
        Lost,    // the running instance ended before it answered
        Unsure,  // given up after the sender confirmed: the running instance may have carried it out
    };

    // How long the running instance waits for a sender to confirm that it still waits.
    static constexpr int kConfirmMs = 2000;

    // What a sender is told once while it waits.
    enum class Notice
    {
        NoReceipt, // the running instance has not read the text yet: it is busy, or stopped
        Asking,    // a question is open in the running instance: the text waits for its answer
    };
    // How a sender waits: for as long as the running instance lives, unless limitMs says less.
    struct Waiting
    {
        int limitMs = -1;                    // the whole wait; -1 without a limit
        int noticeAfterMs = 5000;            // no receipt by then: NoReceipt is told
        int questionLimitMs = -1;            // how long questions may stay open, summed; -1 without a limit
        std::function<void(Notice)> noticed; // each notice at most once
    };

    // The longest reason a refusal carries.
    static constexpr int kMaxReasonBytes = 16 * 1024;

    // Delivers the text to the running instance and waits for what became of it, confirming
    // meanwhile that it still waits. why, when given, gets the reason of a refusal that carried
    // one, and is emptied otherwise. Giving up (the limit) closes the connection: the running
    // instance then no longer carries the text out.
    Answer sendMessage(const QString& message, const Waiting& waiting, QString* why = nullptr);
    // The same with a receipt due within timeoutMs and the verdict within that time too, or up to
    // verdictTimeoutMs after the receipt when that is later.
    Answer sendMessage(const QString& message, int timeoutMs, int verdictTimeoutMs = 0, QString* why = nullptr);
    // Asks the running instance to bring its window to the front (an empty text); true once it
    // has the request. The window may still be on its way up when this returns.
    bool sendActivation(int timeoutMs) { return sendMessage(QString(), timeoutMs) == Answer::Taken; }

    // The running instance's side of one text it took: asks its sender whether it still waits, and
    // gives it the verdict, once. Copies share one answer; one made empty answers nobody and
    // counts its sender as waiting (a request from within the program).
    class Reply
    {
    public:
        Reply() = default;
        // Asks the sender without waiting for it here: then(true) once it confirms, then(false) at
        // once or later when it has gone, given up, or does not answer within kConfirmMs (stopped);
        // from then on it is answered no more. then runs on this object's thread, and not at all
        // once context is gone.
        void confirm(QObject* context, std::function<void(bool stillWaits)> then) const;
        // The sender closed its end before its verdict (it gave up or ended): known without asking.
        bool gone() const;
        // Runs once when the sender closes its end before its verdict, unless context is gone.
        void onGone(QObject* context, std::function<void()> gone) const;
        // The verdict: carried out, or not and why.
        void operator()(bool taken, const QString& why = QString()) const;
        explicit operator bool() const { return m_state != nullptr; }
        // A question opened, and none is open any more: the sender's limit counts in between.
        void asking() const;
        void askingEnded() const;
        bool answered() const;

    private:
        friend class TevkSingleInstance;
        struct State;
        explicit Reply(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };

    // Whether the running instance takes a text, asked before the sender is answered; unset, every
    // text is taken. The sender waits meanwhile, so it decides without asking the user. A request
    // for the window is always taken. A refusal may give the sender its reason in why.
    using Acceptor = std::function<bool(const QString& message, QString* why)>;
    void setAcceptor(Acceptor acceptor) { m_acceptor = std::move(acceptor); }

    // Asked next for each text the acceptor takes: false when the text needs no further check.
    // True when the checker takes the text on itself: it carries the text out (the text is not
    // received through messageReceived), asking done.confirm() right before it acts, and calls
    // done with the verdict once it knows what became of it, once, later and on this object's
    // thread; the sender waits for it meanwhile. why: the reason of a refusal, for the sender; the
    // checker says it in the window too.
    using Done = Reply;
    void setChecker(std::function<bool(const QString& message, Done done)> checker) { m_checker = std::move(checker); }

    // The window raised and activated after each message received when `activateOnMessage`, and
    // after every request to show it in any case.
    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const { return m_window; }

    QString lockFilePath() const;
    QString serverName() const;

public slots:
    // Restores the window from the task bar, raises it above the other windows and gives it the
    // keyboard; a maximised window stays maximised.
    void activateWindow();

signals:
    // A non-empty text, once its sender confirmed that it still waits (a refused one once it was
    // refused, so that the receiver can say why), but not one the checker took on, which carries
    // it out itself.
    void messageReceived(const QString& message);
    // Another start asked for the window, after it was brought up.
    void activationRequested();

private:
    void onNewConnection();
    void readFrom(QLocalSocket* socket);
    // The reason of a refusal, after its byte, framed as a text is.
    static void writeReason(QLocalSocket* socket, const QString& why);
    // The program gets the text, and the window comes up for it when it should.
    void deliver(const QString& message);
    // A question opens, or the last one closes, while texts wait for their verdict: their senders
    // are told.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watchQuestions();
    void lookWhetherQuestionsClosed();

    QString m_id;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    int m_decided = -1; // -1 not asked yet, 0 this is the running instance, 1 another one is
    QPointer<QWidget> m_window;
    bool m_activateOnMessage = false;
    Acceptor m_acceptor;
    std::function<bool(const QString&, Done)> m_checker;
    std::vector<std::weak_ptr<Reply::State>> m_pending; // texts taken, not answered yet
    bool m_watching = false;
};
