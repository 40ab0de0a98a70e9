// One running instance per user, and the command line a second start hands to it.
#include "TevkInstanceMessage.h"
#include "TevkSingleInstance.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A start of an older build: the framed text, then the one answer byte it reads before it hangs up.
void sendAsAnOlderStart(const QString& server, std::atomic_char& answer)
{
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(2000))
        return;
    const QByteArray text = "/a.stl";
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(text.size()), frame.data());
    socket.write(frame + text);
    socket.waitForBytesWritten(2000);
    if (socket.bytesAvailable() < 1 && !socket.waitForReadyRead(2000))
        return;
    char byte = 0;
    if (socket.getChar(&byte))
        answer = byte;
}

// What the sender answered when the running side asked whether it still waits: 1 yes, 0 no,
// -1 no answer within 10 s.
int confirmed(const TevkSingleInstance::Done& done, QObject* context)
{
    int said = -1;
    done.confirm(context, [&said](bool stillWaits) { said = stillWaits ? 1 : 0; });
    return QTest::qWaitFor([&said] { return said != -1; }, 10000) ? said : -1;
}

// A raw sender that hands its text over and then never reads or answers again, as a stopped
// process would; it keeps its end open until it is destroyed.
class StoppedSender
{
public:
    explicit StoppedSender(const QString& server, const QByteArray& text)
    {
        m_socket.connectToServer(server);
        QByteArray frame(4, '\0');
        qToBigEndian<quint32>(quint32(text.size()), frame.data());
        m_socket.write(frame + text);
        m_socket.flush();
    }
    bool connected() { return m_socket.state() == QLocalSocket::ConnectedState; }

private:
    QLocalSocket m_socket;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void fieldsFromArguments_data();
    void fieldsFromArguments();
    void roundTripKeepsFields_data();
    void roundTripKeepsFields();
    void decodeRefuses_data();
    void decodeRefuses();

    void firstTakesLockLaterFinds();
    void deadOwnersLockIsTakenOver();
    void deliversWholeMessageWithReceipt();
    void answersWhatTheAcceptorSays_data();
    void answersWhatTheAcceptorSays();
    void olderSenderCountsRefusalAsFailure();
    void checkedTextWaitsForTheVerdict_data();
    void checkedTextWaitsForTheVerdict();
    void olderSenderOfACheckedText();
    void newerSenderOfAnOlderInstance();
    void unansweredMessageFails_data();
    void unansweredMessageFails();
    void stoppedSenderIsNotCarriedOut();
    void waitingSenderIsToldOnce_data();
    void waitingSenderIsToldOnce();
    void unansweredQuestionEndsTheWait();
    void limitCountsOnlyWhileAQuestionIsOpen();
    void confirmedSenderThatGivesUpIsUnsure();
    void stoppedSenderThatGoesOnHearsWhatHappened();
    void stoppedSendersDoNotHoldTheThread();
    void senderThatGivesUpIsGone();
    void copyThatEndsIsNamed();
    void refusesOversizedMessage();
    void nothingRunningSendsNothing();
    void activationBringsWindowForward_data();
    void activationBringsWindowForward();
};

void TestSingleInstance::fieldsFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    const QString cwd = "/home/u/work";
    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("one relative") << QStringList{"rel.stl"} << QStringList{cwd + "/rel.stl"};
    QTest::newRow("one up a folder") << QStringList{"../m/a.obj"} << QStringList{"/home/u/m/a.obj"};
    QTest::newRow("one absolute") << QStringList{"/data/x.stl"} << QStringList{"/data/x.stl"};
    QTest::newRow("question mark kept") << QStringList{"what?.stl"} << QStringList{cwd + "/what?.stl"};
    QTest::newRow("two") << QStringList{"a.stl", "b.stl"} << QStringList{};
    QTest::newRow("three") << QStringList{"a", "b", "c"} << QStringList{};
    QTest::newRow("four: each file absolute")
        << QStringList{"a.stl;/abs/b.obj", "TORVU PRO", "Standard", "0.05"}
        << QStringList{cwd + "/a.stl;/abs/b.obj", "TORVU PRO", "Standard", "0.05"};
    QTest::newRow("four: empty part stays empty")
        << QStringList{"a.stl;;", "TORVU", "r", "0.1"} << QStringList{cwd + "/a.stl;;", "TORVU", "r", "0.1"};
    QTest::newRow("five") << QStringList{"a.stl", "TORVU", "r", "0.1", "0"}
                          << QStringList{cwd + "/a.stl", "TORVU", "r", "0.1", "0"};
    QTest::newRow("six") << QStringList{"a", "b", "c", "d", "e", "f"} << QStringList{};
}

void TestSingleInstance::fieldsFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QCOMPARE(TevkInstanceMessage::fieldsFromArguments(arguments, "/home/u/work"), expected);
}

void TestSingleInstance::roundTripKeepsFields_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("path with ? and ;") << QStringList{"/a/b?c;d.stl"};
    QTest::newRow("print with empty fields") << QStringList{"/a.stl", "", "", "0.05", ""};
    QTest::newRow("quotes and unicode") << QStringList{"/tmp/\"é\"/\\x.stl"};
}

void TestSingleInstance::roundTripKeepsFields()
{
    QFETCH(QStringList, fields);
    QStringList decoded;
    QVERIFY(TevkInstanceMessage::decode(TevkInstanceMessage::encode(fields), &decoded));
    QCOMPARE(decoded, fields);
}

void TestSingleInstance::decodeRefuses_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("plain path") << "/a/b.stl";
    QTest::newRow("old joined form") << "/a.stl?TORVU?r?0.1";
    QTest::newRow("no tag") << R"(["/a.stl"])";
    QTest::newRow("tag only") << R"(["tevk-args"])";
    QTest::newRow("six fields") << R"(["tevk-args","a","b","c","d","e","f"])";
    QTest::newRow("number field") << R"(["tevk-args",5])";
    QTest::newRow("object") << R"({"tevk-args":"a"})";
    QTest::newRow("overlong field")
        << QString(R"(["tevk-args","%1"])").arg(QString(TevkInstanceMessage::kMaxFieldChars + 1, 'a'));
}

void TestSingleInstance::decodeRefuses()
{
    QFETCH(QString, message);
    QStringList fields{"untouched"};
    QVERIFY(!TevkInstanceMessage::decode(message, &fields));
    QCOMPARE(fields, QStringList{"untouched"});
}

void TestSingleInstance::firstTakesLockLaterFinds()
{
    TevkSingleInstance first("lock-test");
    QVERIFY(!first.isRunning());
    QVERIFY(!first.isRunning()); // asking again does not change sides
    TevkSingleInstance second("lock-test");
    QVERIFY(second.isRunning());
    TevkSingleInstance other("another-name");
    QVERIFY(!other.isRunning());
}

void TestSingleInstance::deadOwnersLockIsTakenOver()
{
    // A process that has ended leaves its lock file behind, as after a crash.
    QProcess finished;
    finished.start("sleep", QStringList{"0.1"});
    QVERIFY(finished.waitForStarted());
    const qint64 deadPid = finished.processId();
    QVERIFY(finished.waitForFinished());
    TevkSingleInstance probe("dead-owner");
    QFile lock(probe.lockFilePath());
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(deadPid) + "\nTevk Desktop\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    // A stale socket file too: listen() must still succeed.
    QFile socketFile(probe.serverName());
    QVERIFY(socketFile.open(QIODevice::WriteOnly));
    socketFile.close();

    QVERIFY(!probe.isRunning());
    TevkSingleInstance later("dead-owner");
    QVERIFY(later.isRunning());
    std::atomic_bool sent{false};
    QSignalSpy received(&probe, &TevkSingleInstance::messageReceived);
    std::thread sender([&] { sent = later.sendMessage("after takeover", 5000) == TevkSingleInstance::Answer::Taken; });
    QVERIFY(received.wait(5000));
    sender.join();
    QVERIFY(sent);
}

void TestSingleInstance::deliversWholeMessageWithReceipt()
{
    TevkSingleInstance running("delivery");
    QVERIFY(!running.isRunning());
    TevkSingleInstance starter("delivery");
    QVERIFY(starter.isRunning());
    QSignalSpy received(&running, &TevkSingleInstance::messageReceived);
    // Big enough to arrive in several reads.
    const QString text = TevkInstanceMessage::encode({QString(100000, 'x') + "?.stl"});
    std::atomic_bool sent{false};
    std::thread sender([&] { sent = starter.sendMessage(text, 5000) == TevkSingleInstance::Answer::Taken; });
    QVERIFY(received.wait(5000));
    sender.join();
    QVERIFY(sent);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toString(), text);
}

void TestSingleInstance::answersWhatTheAcceptorSays_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("takes"); // what the acceptor says, when one is set
    QTest::addColumn<bool>("acceptorSet");
    QTest::addColumn<QString>("why"); // the acceptor's reason
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("heard"); // the reason the sender hears
    const int taken = int(TevkSingleInstance::Answer::Taken);
    const int refused = int(TevkSingleInstance::Answer::Refused);
    const QString gone = "Cannot open /gone.stl: no such file.";
    QTest::newRow("taken") << "/a.stl" << true << true << QString() << taken << QString();
    QTest::newRow("refused") << "/gone.stl" << false << true << QString() << refused << QString();
    QTest::newRow("refused with a reason") << "/gone.stl" << false << true << gone << refused << gone;
    QTest::newRow("taken, a reason is not sent") << "/a.stl" << true << true << gone << taken << QString();
    QTest::newRow("no acceptor takes all") << "/gone.stl" << false << false << QString() << taken << QString();
    QTest::newRow("the window is always shown") << QString() << false << true << gone << taken << QString();
}

// The sender learns whether its text was taken, and why not, and the receiver still gets a
// refused text, to say why it refused it.
void TestSingleInstance::answersWhatTheAcceptorSays()
{
    QFETCH(QString, message);
    QFETCH(bool, takes);
    QFETCH(bool, acceptorSet);
    QFETCH(QString, why);
    QFETCH(int, answer);
    QFETCH(QString, heard);
    TevkSingleInstance running("answer");
    QVERIFY(!running.isRunning());
    QStringList asked;
    if (acceptorSet)
        running.setAcceptor([&](const QString& text, QString* reason) {
            asked << text;
            *reason = why;
            return takes;
        });
    TevkSingleInstance starter("answer");
    QVERIFY(starter.isRunning());
    QSignalSpy received(&running, &TevkSingleInstance::messageReceived);
    QSignalSpy activation(&running, &TevkSingleInstance::activationRequested);
    std::atomic_int said{-1};
    QString senderHeard = "not set";
    std::thread sender([&] { said = int(starter.sendMessage(message, 5000, 0, &senderHeard)); });
    QVERIFY(message.isEmpty() ? activation.wait(5000) : received.wait(5000));
    sender.join();
    QCOMPARE(int(said), answer);
    QCOMPARE(senderHeard, heard);
    if (message.isEmpty()) {
        QVERIFY(asked.isEmpty());
        QCOMPARE(received.size(), 0);
    } else {
        QCOMPARE(asked, acceptorSet ? QStringList{message} : QStringList{});
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), message);
    }
}

// A sender that knows only the receipt byte: a refusal reads as a failed delivery.
void TestSingleInstance::olderSenderCountsRefusalAsFailure()
{
    TevkSingleInstance running("older-sender");
    QVERIFY(!running.isRunning());
    // With a reason after the refusal, which it does not read.
    running.setAcceptor([](const QString&, QString* why) {
        *why = "Cannot open /a.stl: no such file.";
        return false;
    });
    QSignalSpy received(&running, &TevkSingleInstance::messageReceived);
    std::atomic_char answer{0};
    std::thread older([&] { sendAsAnOlderStart(running.serverName(), answer); });
    QVERIFY(received.wait(5000));
    older.join();
    QVERIFY(answer != 0);
    QVERIFY(answer != 'K');
}

void TestSingleInstance::checkedTextWaitsForTheVerdict_data()
{
    QTest::addColumn<int>("verdict"); // -1 the checker takes no part, 0 it refuses, 1 it takes, 2 the copy ends first
    QTest::addColumn<QString>("why"); // the reason the checker gives with its verdict
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("heard"); // the reason the sender hears
    QTest::addColumn<int>("received");
    const int lost = int(TevkSingleInstance::Answer::Lost);
    const int taken = int(TevkSingleInstance::Answer::Taken);
    const int refused = int(TevkSingleInstance::Answer::Refused);
    const QString reason = "Cannot open /a.stl: line 11: the vertex coordinate \"blah\" is not a number.";
    QTest::newRow("not checked") << -1 << QString() << taken << QString() << 1;
    QTest::newRow("refused after the check") << 0 << QString() << refused << QString() << 0;
    QTest::newRow("refused with a reason") << 0 << reason << refused << reason << 0;
    QTest::newRow("refused with a reason beyond the longest")
        << 0 << QString(TevkSingleInstance::kMaxReasonBytes + 10, 'x') << refused
        << QString(TevkSingleInstance::kMaxReasonBytes, 'x') << 0;
    QTest::newRow("refused with a reason not in ASCII")
        << 0 << QString::fromUtf8("Ünïcödé: ✓") << refused << QString::fromUtf8("Ünïcödé: ✓") << 0;
    // The checker carries a text it took out itself: the program does not get it twice.
    QTest::newRow("taken after the check") << 1 << QString() << taken << QString() << 0;
    QTest::newRow("taken, a reason is not sent") << 1 << reason << taken << QString() << 0;
    QTest::newRow("the running copy ends first") << 2 << QString() << lost << QString() << 0;
}

// A text that the running copy still checks after taking it: the sender waits for the verdict
// and hears the reason of a refusal.
void TestSingleInstance::checkedTextWaitsForTheVerdict()
{
    QFETCH(int, verdict);
    QFETCH(QString, why);
    QFETCH(int, answer);
    QFETCH(QString, heard);
    QFETCH(int, received);
    auto running = std::make_unique<TevkSingleInstance>("checked");
    QVERIFY(!running->isRunning());
    QStringList checked;
    TevkSingleInstance::Done done;
    running->setChecker([&](const QString& text, TevkSingleInstance::Done verdictLater) {
        if (verdict < 0)
            return false;
        checked << text;
        done = std::move(verdictLater);
        return true;
    });
    QSignalSpy receivedSpy(running.get(), &TevkSingleInstance::messageReceived);
    TevkSingleInstance starter("checked");
    QVERIFY(starter.isRunning());
    std::atomic_int said{-1};
    QString senderHeard = "not set";
    std::thread sender([&] { said = int(starter.sendMessage("/a.stl", 5000, 5000, &senderHeard)); });
    if (verdict >= 0) {
        QTRY_VERIFY(bool(done));
        QCOMPARE(checked, QStringList{"/a.stl"});
        // Longer than the sender would wait for a byte that no verdict follows.
        QTest::qWait(300);
        QCOMPARE(said.load(), -1);
        QCOMPARE(receivedSpy.size(), 0);
        if (verdict == 2)
            running.reset();
        else
            done(verdict == 1, why);
    }
    QTRY_VERIFY(said.load() != -1);
    sender.join();
    QCOMPARE(said.load(), answer);
    QCOMPARE(senderHeard, heard);
    QCOMPARE(receivedSpy.size(), received);
}

// A sender that knows only the receipt byte stops after it; the verdict, even one with a reason,
// is written to no one.
void TestSingleInstance::olderSenderOfACheckedText()
{
    TevkSingleInstance running("older-checked");
    QVERIFY(!running.isRunning());
    TevkSingleInstance::Done done;
    running.setChecker([&](const QString&, TevkSingleInstance::Done verdictLater) {
        done = std::move(verdictLater);
        return true;
    });
    QSignalSpy received(&running, &TevkSingleInstance::messageReceived);
    std::atomic_char answer{0};
    std::thread older([&] { sendAsAnOlderStart(running.serverName(), answer); });
    QTRY_VERIFY(bool(done));
    older.join();
    QCOMPARE(answer.load(), 'K');
    done(false, "the window closed before it could open /a.stl");
    QCOMPARE(received.size(), 0);
}

// A newer sender meets an instance of the build before reasons: the verdict without a reason,
// then the connection closes. A refusal, heard without waiting for a reason that never comes.
void TestSingleInstance::newerSenderOfAnOlderInstance()
{
    const TevkSingleInstance names("older-instance"); // only its file names: it never runs
    QLockFile lock(names.lockFilePath());
    QVERIFY(lock.tryLock(0));
    QLocalServer::removeServer(names.serverName());
    QLocalServer older;
    QVERIFY(older.listen(names.serverName()));
    connect(&older, &QLocalServer::newConnection, &older, [&older] {
        QLocalSocket* socket = older.nextPendingConnection();
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("KWR");
            socket->flush();
            socket->disconnectFromServer();
        });
    });
    TevkSingleInstance starter("older-instance");
    QVERIFY(starter.isRunning());
    std::atomic_int said{-1};
    std::atomic<qint64> tookMs{0};
    QString heard = "not set";
    std::thread sender([&] {
        QElapsedTimer clock;
        clock.start();
        said = int(starter.sendMessage("/a.stl", 5000, 5000, &heard));
        tookMs = clock.elapsed();
    });
    QTRY_VERIFY(said.load() != -1);
    sender.join();
    QCOMPARE(said.load(), int(TevkSingleInstance::Answer::Refused));
    QCOMPARE(heard, QString());
    QVERIFY2(tookMs.load() < 1500, qPrintable(QString::number(tookMs.load())));
}

void TestSingleInstance::unansweredMessageFails_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("checked"); // a checker takes the text on
    QTest::newRow("a text") << "/a.stl" << false;
    QTest::newRow("a text the checker takes on") << "/a.stl" << true;
    QTest::newRow("the window") << QString() << false;
}

// The running side's thread is this one, blocked in the send: nobody answers within the sender's
// limit, and it gives up. Once the running side runs again, nothing of the given-up text is done;
// a later text that waits is, and is the only one.
void TestSingleInstance::unansweredMessageFails()
{
    QFETCH(QString, message);
    QFETCH(bool, checked);
    TevkSingleInstance running("stuck");
    QVERIFY(!running.isRunning());
    QStringList carriedOut;
    QStringList notCarriedOut;
    running.setChecker([&](const QString& text, TevkSingleInstance::Done done) {
        if (!checked)
            return false;
        // As the window does, right before it acts.
        done.confirm(&running, [&carriedOut, &notCarriedOut, text, done](bool stillWaits) {
            if (stillWaits) {
                carriedOut << text;
                done(true);
            } else {
                notCarriedOut << text;
            }
        });
        return true;
    });
    TevkSingleInstance starter("stuck");
    QVERIFY(starter.isRunning());
    QSignalSpy received(&running, &TevkSingleInstance::messageReceived);
    QSignalSpy activation(&running, &TevkSingleInstance::activationRequested);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(starter.sendMessage(message, 300), TevkSingleInstance::Answer::None);
    QVERIFY(clock.elapsed() >= 290);
    QVERIFY(clock.elapsed() < 3000);

    std::atomic_int later{-1};
    std::thread sender([&] { later = int(starter.sendMessage("/b.stl", 10000)); });
    QTRY_VERIFY_WITH_TIMEOUT(later.load() != -1, 10000);
    sender.join();
    QCOMPARE(later.load(), int(TevkSingleInstance::Answer::Taken));
    QCOMPARE(activation.size(), 0);
    if (checked) {
        QCOMPARE(received.size(), 0);
        QCOMPARE(carriedOut, QStringList{"/b.stl"});
        QTRY_COMPARE(notCarriedOut, message.isEmpty() ? QStringList() : QStringList{message});
    } else {
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), "/b.stl");
    }
}

// A sender that was stopped (or hangs) cannot say that it still waits: its text is not carried
// out, and once it goes on it reads why.
void TestSingleInstance::stoppedSenderIsNotCarriedOut()
{
    TevkSingleInstance running("stopped-sender");
    QVERIFY(!running.isRunning());
    QSignalSpy received(&running, &TevkSingleInstance::messageReceived);
    std::atomic_bool asked{false};
    std::atomic_bool goOn{false};
    std::atomic_bool finished{false};
    QByteArray heard;
    std::thread stopped([&] {
        QLocalSocket socket;
        socket.connectToServer(running.serverName());
        if (!socket.waitForConnected(2000))
            return;
        const QByteArray text = "/a.stl";
        QByteArray frame(4, '\0');
        qToBigEndian<quint32>(quint32(text.size()), frame.data());
        socket.write(frame + text);
        socket.waitForBytesWritten(2000);
        while (!heard.contains('?') && socket.waitForReadyRead(5000))
            heard += socket.readAll();
        asked = true;
        // Stopped here: the question is not answered.
        while (!goOn)
            std::this_thread::yield();
        // The refusal comes once the copy has given up on the answer; the connection is left open
        // for the sender, which ends it.
        while (!heard.contains("nothing was done") && socket.waitForReadyRead(3 * TevkSingleInstance::kConfirmMs))
            heard += socket.readAll();
        heard += socket.readAll();
        finished = true;
    });
    QTRY_VERIFY(asked.load());
    goOn = true;
    // The copy runs on this thread, which goes on meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 4 * TevkSingleInstance::kConfirmMs);
    stopped.join();
    QCOMPARE(received.size(), 0);
    QVERIFY2(heard.startsWith("KW?R"), heard.constData());
    QVERIFY2(heard.contains("did not confirm in time"), heard.constData());
}

void TestSingleInstance::waitingSenderIsToldOnce_data()
{
    QTest::addColumn<bool>("question"); // a question opens in the running copy while the text waits
    QTest::newRow("the running copy is busy") << false;
    QTest::newRow("the running copy asks the user") << true;
}

// A sender waits as long as the running copy lives, and is told once why: the copy has not read
// its text yet, or asks the user something first.
void TestSingleInstance::waitingSenderIsToldOnce()
{
    QFETCH(bool, question);
    TevkSingleInstance running("told-once");
    QVERIFY(!running.isRunning());
    QWidget window;
    TevkSingleInstance::Done held;
    running.setChecker([&](const QString&, TevkSingleInstance::Done done) {
        held = std::move(done);
        return true;
    });
    TevkSingleInstance starter("told-once");
    QVERIFY(starter.isRunning());
    std::mutex mutex;
    QStringList notices;
    TevkSingleInstance::Waiting waiting;
    waiting.noticeAfterMs = 200;
    waiting.noticed = [&](TevkSingleInstance::Notice notice) {
        const std::lock_guard<std::mutex> lock(mutex);
        notices << (notice == TevkSingleInstance::Notice::Asking ? "asking" : "no receipt");
    };
    const auto told = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        return notices;
    };
    std::atomic_int said{-1};
    std::thread sender([&] { said = int(starter.sendMessage("/a.stl", waiting)); });
    if (!question) {
        // Busy with something else, well past the notice: this thread answers nothing meanwhile.
        QElapsedTimer busy;
        busy.start();
        while (told().isEmpty() && busy.elapsed() < 10000)
            std::this_thread::yield();
        QCOMPARE(told(), QStringList{"no receipt"});
    }
    QTRY_VERIFY(bool(held));
    if (question) {
        // Two questions: the sender is told once.
        for (int i = 0; i < 2; ++i) {
            QDialog box(&window);
            box.setModal(true);
            box.show();
            QTRY_COMPARE(told(), QStringList{"asking"});
            box.hide();
        }
    }
    QCOMPARE(confirmed(held, &window), 1);
    held(true);
    QTRY_VERIFY(said.load() != -1);
    sender.join();
    QCOMPARE(said.load(), int(TevkSingleInstance::Answer::Taken));
    QCOMPARE(told(), QStringList{question ? "asking" : "no receipt"});
}

// A question nobody answers holds the sender only up to its limit for questions; its text is then
// no longer carried out, even once the question is answered.
void TestSingleInstance::unansweredQuestionEndsTheWait()
{
    TevkSingleInstance running("question-limit");
    QVERIFY(!running.isRunning());
    QWidget window;
    TevkSingleInstance::Done held;
    running.setChecker([&](const QString&, TevkSingleInstance::Done done) {
        held = std::move(done);
        return true;
    });
    TevkSingleInstance starter("question-limit");
    QVERIFY(starter.isRunning());
    std::atomic_bool asked{false};
    TevkSingleInstance::Waiting waiting;
    waiting.questionLimitMs = 300;
    waiting.noticed = [&](TevkSingleInstance::Notice notice) {
        if (notice == TevkSingleInstance::Notice::Asking)
            asked = true;
    };
    std::atomic_int said{-1};
    std::thread sender([&] { said = int(starter.sendMessage("/a.stl", waiting)); });
    QTRY_VERIFY(bool(held));
    QDialog box(&window);
    box.setModal(true);
    box.show();
    QTRY_VERIFY(asked.load());
    // The box stays open past the limit: the sender ends its wait on its own.
    QTRY_VERIFY_WITH_TIMEOUT(said.load() != -1, 10000);
    sender.join();
    QCOMPARE(said.load(), int(TevkSingleInstance::Answer::None));
    box.hide();
    QCOMPARE(confirmed(held, &window), 0);
}

// A running copy that ends while the sender waits for it, before it read the text: the sender
// says so, and does not wait on.
void TestSingleInstance::copyThatEndsIsNamed()
{
    auto running = std::make_unique<TevkSingleInstance>("ends");
    QVERIFY(!running->isRunning());
    TevkSingleInstance starter("ends");
    QVERIFY(starter.isRunning());
    std::atomic_bool noticed{false};
    TevkSingleInstance::Waiting waiting;
    waiting.noticeAfterMs = 100;
    waiting.noticed = [&](TevkSingleInstance::Notice) { noticed = true; };
    std::atomic_int said{-1};
    std::thread sender([&] { said = int(starter.sendMessage("/a.stl", waiting)); });
    QElapsedTimer busy;
    busy.start();
    while (!noticed && busy.elapsed() < 10000)
        std::this_thread::yield();
    QVERIFY(noticed.load());
    running.reset();
    QTRY_VERIFY(said.load() != -1);
    sender.join();
    QCOMPARE(said.load(), int(TevkSingleInstance::Answer::Lost));
}

void TestSingleInstance::refusesOversizedMessage()
{
    TevkSingleInstance running("oversized");
    QVERIFY(!running.isRunning());
    TevkSingleInstance starter("oversized");
    QVERIFY(starter.isRunning());
    QCOMPARE(starter.sendMessage(QString(TevkSingleInstance::kMaxMessageBytes + 1, 'a'), 1000),
             TevkSingleInstance::Answer::None);

    // A sender that is not ours announcing more than the limit is cut off without a message.
    QSignalSpy received(&running, &TevkSingleInstance::messageReceived);
    std::thread rogue([&] {
        QLocalSocket socket;
        socket.connectToServer(running.serverName());
        if (socket.waitForConnected(2000)) {
            socket.write(QByteArray::fromHex("7fffffff") + "abc");
            socket.waitForBytesWritten(2000);
            socket.waitForDisconnected(2000);
        }
    });
    QTest::qWait(500);
    rogue.join();
    QCOMPARE(received.size(), 0);
}

void TestSingleInstance::nothingRunningSendsNothing()
{
    TevkSingleInstance alone("alone");
    QVERIFY(!alone.isRunning());
    // The running instance itself has nobody to send to but itself, which it does not do.
    QCOMPARE(alone.sendMessage("x", 200), TevkSingleInstance::Answer::None);
}

void TestSingleInstance::activationBringsWindowForward_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("activateOnMessage");
    QTest::newRow("minimised") << "minimised" << true;
    QTest::newRow("maximised, then minimised") << "maximised minimised" << true;
    QTest::newRow("behind another window") << "behind" << true;
    QTest::newRow("behind, not raised for files") << "behind" << false;
}

// A start with nothing to hand over asks the running instance for its window, through the real
// socket: the window comes up, restored from the task bar (a maximised one stays maximised), in
// front and active, and no command line reaches the program.
void TestSingleInstance::activationBringsWindowForward()
{
    QFETCH(QString, state);
    QFETCH(bool, activateOnMessage);
    QWidget window;
    window.resize(400, 300);
    QWidget other;
    other.resize(400, 300);
    if (state.startsWith("maximised"))
        window.showMaximized();
    else
        window.show();
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    if (state.endsWith("minimised"))
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
    QVERIFY(!window.isActiveWindow());

    TevkSingleInstance running("activation");
    QVERIFY(!running.isRunning());
    running.setActivationWindow(&window, activateOnMessage);
    TevkSingleInstance starter("activation");
    QVERIFY(starter.isRunning());
    QSignalSpy received(&running, &TevkSingleInstance::messageReceived);
    QSignalSpy asked(&running, &TevkSingleInstance::activationRequested);
    std::atomic_bool sent{false};
    std::thread sender([&] { sent = starter.sendActivation(5000); });
    QVERIFY(asked.wait(5000));
    sender.join();
    QVERIFY(sent);
    QTRY_VERIFY(window.isActiveWindow());
    QVERIFY(!window.isMinimized());
    QCOMPARE(window.isMaximized(), state.startsWith("maximised"));
    QCOMPARE(received.size(), 0);
}

// A question answered near the sender's limit, then a long step before the copy acts (a large
// file's read): the time between questions does not count, so the sender still waits when it is
// asked, and both sides agree that the text was carried out.
void TestSingleInstance::limitCountsOnlyWhileAQuestionIsOpen()
{
    TevkSingleInstance running("limit-between-questions");
    QVERIFY(!running.isRunning());
    QWidget window;
    TevkSingleInstance::Done held;
    running.setChecker([&](const QString&, TevkSingleInstance::Done done) {
        held = std::move(done);
        return true;
    });
    TevkSingleInstance starter("limit-between-questions");
    QVERIFY(starter.isRunning());
    constexpr int kLimitMs = 400;
    std::atomic_bool asked{false};
    TevkSingleInstance::Waiting waiting;
    waiting.questionLimitMs = kLimitMs;
    waiting.noticed = [&](TevkSingleInstance::Notice notice) {
        if (notice == TevkSingleInstance::Notice::Asking)
            asked = true;
    };
    std::atomic_int said{-1};
    std::thread sender([&] { said = int(starter.sendMessage("/a.stl", waiting)); });
    QTRY_VERIFY(bool(held));
    {
        QDialog box(&window);
        box.setModal(true);
        box.show();
        QTRY_VERIFY(asked.load());
        box.hide();
    }
    // The long step: several times the limit with no question open. The sender must not give up.
    QElapsedTimer step;
    step.start();
    QVERIFY(!QTest::qWaitFor([&] { return said.load() != -1; }, 3 * kLimitMs));
    QVERIFY(step.elapsed() >= 3 * kLimitMs);
    QCOMPARE(confirmed(held, &window), 1);
    held(true);
    QTRY_VERIFY(said.load() != -1);
    sender.join();
    QCOMPARE(said.load(), int(TevkSingleInstance::Answer::Taken));
}

// A sender that confirmed, and so may have had its text carried out, and then gives up at a later
// question: it does not say that nothing was done.
void TestSingleInstance::confirmedSenderThatGivesUpIsUnsure()
{
    TevkSingleInstance running("unsure");
    QVERIFY(!running.isRunning());
    QWidget window;
    TevkSingleInstance::Done held;
    running.setChecker([&](const QString&, TevkSingleInstance::Done done) {
        held = std::move(done);
        return true;
    });
    TevkSingleInstance starter("unsure");
    QVERIFY(starter.isRunning());
    TevkSingleInstance::Waiting waiting;
    waiting.questionLimitMs = 300;
    std::atomic_int said{-1};
    std::thread sender([&] { said = int(starter.sendMessage("/a.stl", waiting)); });
    QTRY_VERIFY(bool(held));
    QCOMPARE(confirmed(held, &window), 1);
    QDialog box(&window);
    box.setModal(true);
    box.show();
    QTRY_VERIFY_WITH_TIMEOUT(said.load() != -1, 10000);
    sender.join();
    QCOMPARE(said.load(), int(TevkSingleInstance::Answer::Unsure));
    box.hide();
}

// A sender stopped while the copy asked whether it still waits: the copy drops its text, and the
// sender, once it goes on, reads that nothing was done, not that the copy ended.
void TestSingleInstance::stoppedSenderThatGoesOnHearsWhatHappened()
{
    TevkSingleInstance running("stopped-goes-on");
    QVERIFY(!running.isRunning());
    QWidget window;
    TevkSingleInstance::Done held;
    running.setChecker([&](const QString&, TevkSingleInstance::Done done) {
        held = std::move(done);
        return true;
    });
    TevkSingleInstance starter("stopped-goes-on");
    QVERIFY(starter.isRunning());
    // The sender's thread stands still inside its notice until released: a stopped process.
    std::atomic_bool stopped{false};
    std::atomic_bool goOn{false};
    TevkSingleInstance::Waiting waiting;
    waiting.noticed = [&](TevkSingleInstance::Notice notice) {
        if (notice != TevkSingleInstance::Notice::Asking)
            return;
        stopped = true;
        while (!goOn)
            std::this_thread::yield();
    };
    std::atomic_int said{-1};
    QString why;
    std::thread sender([&] { said = int(starter.sendMessage("/a.stl", waiting, &why)); });
    QTRY_VERIFY(bool(held));
    {
        QDialog box(&window);
        box.setModal(true);
        box.show();
        QTRY_VERIFY(stopped.load());
        box.hide();
    }
    int answer = -1;
    held.confirm(&window, [&answer](bool stillWaits) { answer = stillWaits ? 1 : 0; });
    QTRY_COMPARE_WITH_TIMEOUT(answer, 0, 10000);
    goOn = true;
    QTRY_VERIFY_WITH_TIMEOUT(said.load() != -1, 10000);
    sender.join();
    QCOMPARE(said.load(), int(TevkSingleInstance::Answer::Refused));
    QVERIFY2(why.contains("nothing was done"), qPrintable(why));
}

// Ten senders that never answer are asked at once, and none holds the thread the copy runs on:
// a timer on it keeps its pace (the largest gap between its ticks stays far below the time each
// sender is given to answer), and none of their texts is carried out.
void TestSingleInstance::stoppedSendersDoNotHoldTheThread()
{
    TevkSingleInstance running("ten-stopped");
    QVERIFY(!running.isRunning());
    QWidget window;
    int asked = 0;
    int carriedOut = 0;
    int dropped = 0;
    running.setChecker([&](const QString&, TevkSingleInstance::Done done) {
        ++asked;
        done.confirm(&window, [&carriedOut, &dropped](bool stillWaits) { ++(stillWaits ? carriedOut : dropped); });
        return true;
    });
    QElapsedTimer sinceTick;
    qint64 largestGapMs = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] { largestGapMs = std::max(largestGapMs, sinceTick.restart()); });
    std::vector<std::unique_ptr<StoppedSender>> senders;
    for (int i = 0; i < 10; ++i)
        senders.push_back(std::make_unique<StoppedSender>(running.serverName(), QByteArray("/a.stl")));
    sinceTick.start();
    ticks.start();
    QTRY_VERIFY2_WITH_TIMEOUT(
        dropped == 10,
        qPrintable(QString("asked %1, dropped %2, carried out %3").arg(asked).arg(dropped).arg(carriedOut)), 20000);
    ticks.stop();
    QCOMPARE(asked, 10);
    QCOMPARE(carriedOut, 0);
    // Each sender has kConfirmMs to answer; blocking for even one of them would show here. The
    // bound leaves room for a loaded machine's scheduling.
    QVERIFY2(largestGapMs < 500, qPrintable(QString::number(largestGapMs)));
}

// A sender that gives up closes its end: the copy learns it without asking, and what waited for
// it (a question asked for it) hears it once.
void TestSingleInstance::senderThatGivesUpIsGone()
{
    TevkSingleInstance running("gives-up");
    QVERIFY(!running.isRunning());
    QWidget window;
    TevkSingleInstance::Done held;
    int gone = 0;
    running.setChecker([&](const QString&, TevkSingleInstance::Done done) {
        held = std::move(done);
        held.onGone(&window, [&gone] { ++gone; });
        return true;
    });
    TevkSingleInstance starter("gives-up");
    QVERIFY(starter.isRunning());
    TevkSingleInstance::Waiting waiting;
    waiting.questionLimitMs = 200;
    std::atomic_int said{-1};
    std::thread sender([&] { said = int(starter.sendMessage("/a.stl", waiting)); });
    QTRY_VERIFY(bool(held));
    QVERIFY(!held.gone());
    QDialog box(&window);
    box.setModal(true);
    box.show();
    QTRY_VERIFY_WITH_TIMEOUT(said.load() != -1, 10000);
    sender.join();
    QCOMPARE(said.load(), int(TevkSingleInstance::Answer::None));
    QTRY_COMPARE(gone, 1);
    QVERIFY(held.gone());
    QCOMPARE(confirmed(held, &window), 0);
    QCOMPARE(gone, 1);
    box.hide();
}

TEVK_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
