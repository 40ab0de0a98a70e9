// A later start's request is carried out only while that start still waits for it: one that gave
// up while the window could not answer leaves nothing behind, one that waits hears what became of
// its file (placed, or declined at the window's question, with the reason), and is told while the
// window asks the user first. A project that was opened and left as it was is not offered for
// saving when another one is handed over.
#include "TevkCloudAddress.h"
#include "TevkDeviceInformationBar.h"
#include "TevkHandOverCheck.h"
#include "TevkInstanceMessage.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainImpl.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkOperationMode.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSceneInfoManager.h"
#include "TevkSingleInstance.h"
#include "TevkTestEnv.h"
#include "helper_plate.h"
#include "helper_workspace.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace PlateTesting;
using namespace WorkspaceTesting;

namespace {

const QString kOpenProjectQuestion = QStringLiteral("Would you like to save current project?");

// A later start on a thread of its own, with what it heard.
class LaterStart
{
public:
    LaterStart(TevkSingleInstance& starter, const QStringList& fields, int limitMs, int noticeAfterMs = 30000,
               int questionLimitMs = -1)
    {
        TevkSingleInstance::Waiting waiting;
        waiting.limitMs = limitMs;
        waiting.noticeAfterMs = noticeAfterMs;
        waiting.questionLimitMs = questionLimitMs;
        waiting.noticed = [this](TevkSingleInstance::Notice notice) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_notices << (notice == TevkSingleInstance::Notice::Asking ? "asking" : "no receipt");
        };
        m_thread = std::thread([this, &starter, fields, waiting] {
            QString why;
            const auto answer = starter.sendMessage(TevkInstanceMessage::encode(fields), waiting, &why);
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_why = why;
            }
            m_answer = int(answer);
        });
    }
    ~LaterStart() { join(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool answered() const { return m_answer != -1; }
    int answer() const { return m_answer; }
    QString why()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_why;
    }
    QStringList notices()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_notices;
    }

private:
    std::thread m_thread;
    std::atomic_int m_answer{-1};
    std::mutex m_mutex;
    QString m_why;
    QStringList m_notices;
};

// Counts how often a file is opened, by anyone, from its construction on. Its closes are watched
// too: the system folds an event into the same one still unread before it.
class OpenCounter
{
public:
    explicit OpenCounter(const QString& path) : m_fd(inotify_init1(IN_NONBLOCK))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool valid() const { return m_fd >= 0; }
    // The opens since the last call.
    int take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return opens;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++opens;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd = -1;
};

} // namespace

class TestHandOverWait : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_ids = 0;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    static TevkLayout* page(TevkMainWindow& w) { return w.displayWidget()->workspace(); }

    // The window on an empty plate, taking what later starts hand to the instance named id.
    void showWindow(TevkMainWindow& w)
    {
        tevkShowMainWindow(w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setExecuteFlag(1);
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU"));
    }
    QString nextId() { return QStringLiteral("hand-over-wait-%1").arg(++m_ids); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TevkMainWindow::setBackgroundServicesEnabled(false);
        TevkCloudAddress::setBase("http://127.0.0.1:9");
        writeBoxStl(path("a.stl"), QVector3D(10, 10, 10));
        writeBoxStl(path("c.stl"), QVector3D(12, 12, 12));
        writeBoxStl(path("open.stl"), QVector3D(10, 10, 10), true);
        // Far larger than any printer's plate: its open asks whether to shrink it.
        writeBoxStl(path("big.stl"), QVector3D(900, 900, 900));
        writeBoxStl(path("big-open.stl"), QVector3D(900, 900, 900), true);
        writeProjectOf(path("a.stl"), path("a.tevk"));
        writeProjectOf(path("c.stl"), path("c.tevk"));
        // A project whose printer is not the one chosen: its open changes the printer, and with it
        // the layer ranges.
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
        writeProjectOf(path("a.stl"), path("other.tevk"));
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU"));
    }

    void cleanup() { TevkMessageBox::setAnswerHook(nullptr); }

    void givenUpWhileTheWindowWasBlocked_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("a model") << QStringList{path("a.stl")};
        QTest::newRow("a project") << QStringList{path("a.tevk")};
        QTest::newRow("a print") << QStringList{path("a.stl"), "TORVU", "Resin", "0.05"};
    }

    // The window's thread is held by a box that is answered only once the later start has given
    // up: the start waited past its notice, gave up, and once the window runs again nothing of its
    // request happens. A start after it is carried out, which shows the first one was dealt with
    // (requests are answered in the order they came).
    void givenUpWhileTheWindowWasBlocked()
    {
        QFETCH(QStringList, fields);
        TevkMainWindow w;
        showWindow(w);
        TevkLayout* p = page(w);
        // A printer the print would go to, were it carried out.
        w.displayWidget()->deviceBar()->addDevice("SN1", "TORVU");
        const QString id = nextId();
        TevkSingleInstance running(id);
        QVERIFY(!running.isRunning());
        TevkHandOverCheck check;
        tevkTakeHandOvers(running, w, check);
        TevkSingleInstance starter(id);
        QVERIFY(starter.isRunning());
        QSignalSpy placed(p, &TevkLayout::filesPlaced);

        LaterStart gaveUp(starter, fields, 1500, 300);
        bool boxOpen = false;
        TevkMessageBox::setAnswerHook([&](TevkMessageBox&) {
            boxOpen = true;
            gaveUp.join(); // the window's thread runs nothing meanwhile
            return int(TevkMessageBox::Yes);
        });
        TevkMessageBox::warning(&w, QPoint(), "Busy", "A long task holds the window.", "OK");
        TevkMessageBox::setAnswerHook(nullptr);
        QVERIFY(boxOpen);
        QCOMPARE(gaveUp.answer(), int(TevkSingleInstance::Answer::None));
        QCOMPARE(gaveUp.notices(), QStringList{"no receipt"});

        LaterBoxes boxes; // whatever would be asked, were the given-up request carried out
        LaterStart waits(starter, {path("c.stl")}, 60000);
        QVERIFY(QTest::qWaitFor([&] { return waits.answered(); }, 60000));
        QCOMPARE(waits.answer(), int(TevkSingleInstance::Answer::Taken));
        QVERIFY(QTest::qWaitFor([&] { return !p->isBusy(); }, 20000));
        QCOMPARE(placed.count(), 1);
        QCOMPARE(modelFiles(p->getModelInstanceManager()), QStringList{"c.stl"});
        QCOMPARE(check.waiting(), 0);
        QCOMPARE(boxes.shown, QStringList());
    }

    void declinedModelIsRefused_data()
    {
        QTest::addColumn<int>("answer"); // to the Defective Model question
        QTest::addColumn<int>("heard");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QStringList>("plate");
        const QString notOpened = "Not opened " + path("open.stl") + ".";
        QTest::newRow("question closed") << int(TevkMessageBox::Closed) << int(TevkSingleInstance::Answer::Refused)
                                         << notOpened << QStringList();
        QTest::newRow("Ignore places it") << int(TevkMessageBox::Cancel) << int(TevkSingleInstance::Answer::Taken)
                                          << QString() << QStringList{"open.stl"};
        QTest::newRow("Repair places it") << int(TevkMessageBox::Yes) << int(TevkSingleInstance::Answer::Taken)
                                          << QString() << QStringList{"open.stl"};
    }

    // The later start waits for the window's question, is told once that the window asks, and
    // learns what the user decided: a declined model fails the start with its reason.
    void declinedModelIsRefused()
    {
        QFETCH(int, answer);
        QFETCH(int, heard);
        QFETCH(QString, why);
        QFETCH(QStringList, plate);
        TevkMainWindow w;
        showWindow(w);
        TevkLayout* p = page(w);
        const QString id = nextId();
        TevkSingleInstance running(id);
        QVERIFY(!running.isRunning());
        TevkHandOverCheck check;
        tevkTakeHandOvers(running, w, check);
        TevkSingleInstance starter(id);
        QVERIFY(starter.isRunning());

        std::unique_ptr<LaterStart> start;
        LaterBoxes boxes;
        // Answered once the start has heard that the window asks.
        boxes.on("is defective", answer, [&] { return start && start->notices().contains("asking"); });
        boxes.on("could not be fully repaired", TevkMessageBox::Yes);
        start = std::make_unique<LaterStart>(starter, QStringList{path("open.stl")}, 60000);
        QVERIFY2(QTest::qWaitFor([&] { return start->answered(); }, 60000), qPrintable(boxes.shown.join('\n')));
        QCOMPARE(start->answer(), heard);
        QCOMPARE(start->why(), why);
        QCOMPARE(start->notices(), QStringList{"asking"});
        QCOMPARE(boxes.shown.filter("is defective").size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return !p->isBusy(); }, 20000));
        QCOMPARE(modelFiles(p->getModelInstanceManager()), plate);
    }

    // A model handed over is read as often as one opened in the window: its load is its check.
    void handedOverModelIsReadOnce()
    {
        TevkMainWindow w;
        showWindow(w);
        TevkLayout* p = page(w);
        QSignalSpy placed(p, &TevkLayout::filesPlaced);
        OpenCounter opens(path("c.stl"));
        QVERIFY(opens.valid());
        p->loadingFiles({path("c.stl")});
        QVERIFY(QTest::qWaitFor([&] { return placed.count() == 1 && !p->isBusy(); }, 30000));
        const int byTheWindow = opens.take();
        QVERIFY(byTheWindow > 0);

        const QString id = nextId();
        TevkSingleInstance running(id);
        QVERIFY(!running.isRunning());
        TevkHandOverCheck check;
        tevkTakeHandOvers(running, w, check);
        TevkSingleInstance starter(id);
        QVERIFY(starter.isRunning());
        LaterStart start(starter, {path("c.stl")}, 60000);
        QVERIFY(QTest::qWaitFor([&] { return start.answered(); }, 60000));
        QCOMPARE(start.answer(), int(TevkSingleInstance::Answer::Taken));
        QCOMPARE(placed.count(), 2);
        QCOMPARE(opens.take(), byTheWindow);
    }

    void untouchedProjectIsNotOfferedForSaving_data()
    {
        QTest::addColumn<QString>("first"); // the project opened first
        QTest::addColumn<bool>("changed");
        QTest::newRow("as opened") << "a.tevk" << false;
        QTest::newRow("as opened, made for another printer") << "other.tevk" << false;
        QTest::newRow("a model added") << "a.tevk" << true;
    }

    // Right after its open a project has nothing unsaved: handing another one over replaces it
    // without a question, and the later start is not held by one. A change brings the question.
    void untouchedProjectIsNotOfferedForSaving()
    {
        QFETCH(QString, first);
        QFETCH(bool, changed);
        TevkMainWindow w;
        showWindow(w);
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        LaterBoxes boxes;
        boxes.on(kOpenProjectQuestion, TevkMessageBox::Cancel); // its "No"
        QSignalSpy placed(p, &TevkLayout::filesPlaced);
        p->loadingFiles({path(first)});
        QVERIFY(QTest::qWaitFor([&] { return placed.count() == 1 && !p->isBusy(); }, 30000));
        QCOMPARE(modelFiles(models), QStringList{"a.stl"});
        QVERIFY(!TevkSceneInfoManager::getInstance()->needSave());
        if (changed) {
            p->loadingFiles({path("c.stl")});
            QVERIFY(QTest::qWaitFor([&] { return placed.count() == 2 && !p->isBusy(); }, 30000));
            QVERIFY(TevkSceneInfoManager::getInstance()->needSave());
        }

        const QString id = nextId();
        TevkSingleInstance running(id);
        QVERIFY(!running.isRunning());
        TevkHandOverCheck check;
        tevkTakeHandOvers(running, w, check);
        TevkSingleInstance starter(id);
        QVERIFY(starter.isRunning());
        LaterStart start(starter, {path("c.tevk")}, 60000);
        QVERIFY(QTest::qWaitFor([&] { return start.answered(); }, 60000));
        QCOMPARE(start.answer(), int(TevkSingleInstance::Answer::Taken));
        QCOMPARE(boxes.shown.filter(kOpenProjectQuestion).size(), changed ? 1 : 0);
        QCOMPARE(start.notices(), changed ? QStringList{"asking"} : QStringList());
        QVERIFY(QTest::qWaitFor([&] { return !p->isBusy(); }, 20000));
        QCOMPARE(modelFiles(models), QStringList{"c.stl"});
        QVERIFY(!TevkSceneInfoManager::getInstance()->needSave());
    }

    void questionForAStartThatGaveUp_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("first"); // a question answered at once, before the last one
        QTest::addColumn<int>("firstAnswer");
        QTest::addColumn<QString>("last");   // the question open when the start gives up
        QTest::addColumn<int>("lastAnswer"); // given once the start gave up; -1 never
        const int never = -1;
        QTest::newRow("too big, Yes") << "big.stl" << QString() << 0 << "is too big" << int(TevkMessageBox::Yes);
        QTest::newRow("too big, never answered") << "big.stl" << QString() << 0 << "is too big" << never;
        QTest::newRow("defective, Ignore")
            << "open.stl" << QString() << 0 << "is defective" << int(TevkMessageBox::Cancel);
        QTest::newRow("defective, Repair")
            << "open.stl" << QString() << 0 << "is defective" << int(TevkMessageBox::Yes);
        QTest::newRow("a second question, Yes")
            << "big-open.stl"
            << "is defective" << int(TevkMessageBox::Cancel) << "is too big" << int(TevkMessageBox::Yes);
    }

    // A question the window asks on the way to placing a later start's file, which that start
    // gives up on: the question closes by itself, nothing of the file is placed (also when the
    // question is answered yes after all), and the status bar says why.
    void questionForAStartThatGaveUp()
    {
        QFETCH(QString, file);
        QFETCH(QString, first);
        QFETCH(int, firstAnswer);
        QFETCH(QString, last);
        QFETCH(int, lastAnswer);
        TevkMainWindow w;
        showWindow(w);
        TevkLayout* p = page(w);
        const QString id = nextId();
        TevkSingleInstance running(id);
        QVERIFY(!running.isRunning());
        TevkHandOverCheck check;
        tevkTakeHandOvers(running, w, check);
        TevkSingleInstance starter(id);
        QVERIFY(starter.isRunning());
        QSignalSpy placed(p, &TevkLayout::filesPlaced);

        std::unique_ptr<LaterStart> start;
        LaterBoxes boxes;
        if (!first.isEmpty())
            boxes.on(first, firstAnswer);
        boxes.on(last, lastAnswer < 0 ? int(TevkMessageBox::Yes) : lastAnswer,
                 [&, lastAnswer] { return lastAnswer >= 0 && start && start->answered(); });
        boxes.on("could not be fully repaired", TevkMessageBox::Yes);
        // The start's limit for questions, made short; the time between questions does not count.
        start = std::make_unique<LaterStart>(starter, QStringList{path(file)}, 60000, 30000, 500);
        QVERIFY2(QTest::qWaitFor([&] { return start->answered(); }, 60000), qPrintable(boxes.shown.join('\n')));
        QCOMPARE(start->answer(), int(TevkSingleInstance::Answer::None));
        QVERIFY(boxes.shown.filter(last).size() == 1);
        QVERIFY2(QTest::qWaitFor([&] { return !boxes.isOpen(last); }, 20000), "the question stays open");
        QVERIFY(QTest::qWaitFor([&] { return !p->isBusy(); }, 20000));
        QCOMPARE(modelFiles(p->getModelInstanceManager()), QStringList());
        QCOMPARE(placed.count(), 0);
        const QString said = p->plateGate()->said();
        QVERIFY2(said.contains(QFileInfo(file).fileName()) && said.contains("gave up"), qPrintable(said));
        QVERIFY2(boxes.shown.filter("could not be fully repaired").isEmpty(), qPrintable(boxes.shown.join('\n')));
    }

    // While the window opens files of its own, a later start's file brings the question whether to
    // stop them: the start gives up while it is open, and the question closes by itself, its file
    // is not opened, and the status bar says why.
    void stopQuestionClosesWhenItsStartGivesUp()
    {
        TevkMainWindow w;
        showWindow(w);
        TevkLayout* p = page(w);
        const QString id = nextId();
        TevkSingleInstance running(id);
        QVERIFY(!running.isRunning());
        TevkHandOverCheck check;
        tevkTakeHandOvers(running, w, check);
        TevkSingleInstance starter(id);
        QVERIFY(starter.isRunning());
        QSignalSpy placed(p, &TevkLayout::filesPlaced);
        TaskHold hold("Loading");
        // Large enough that its load reports its progress, where the hold stops it.
        writeManyCubesStl(path("many.stl"), 2500);
        p->loadingFiles({path("many.stl")});
        QVERIFY(QTest::qWaitFor([&] { return hold.held(); }, 30000));

        LaterBoxes boxes;
        boxes.on("Stop opening them", TevkMessageBox::Yes, [] { return false; }); // nobody answers
        LaterStart start(starter, {path("c.stl")}, 60000, 30000, 300);
        QVERIFY(QTest::qWaitFor([&] { return start.answered(); }, 60000));
        QCOMPARE(start.answer(), int(TevkSingleInstance::Answer::None));
        QCOMPARE(boxes.shown.filter("Stop opening them").size(), 1);
        QVERIFY2(QTest::qWaitFor([&] { return !boxes.isOpen("Stop opening them"); }, 20000), "the question stays");
        const QString said = p->plateGate()->said();
        QVERIFY2(said.contains("open c.stl") && said.contains("gave up"), qPrintable(said));
        hold.release();
        QVERIFY(QTest::qWaitFor([&] { return placed.count() == 1 && !p->isBusy(); }, 30000));
        QCOMPARE(modelFiles(p->getModelInstanceManager()), QStringList{"many.stl"});
    }

    // Slice mode shows the plate as sliced and Ctrl+O is refused there: a handed-over file leaves
    // it first, as the Slice tool's key would, and is then placed as the start asked.
    void handOverInSliceMode()
    {
        TevkMainWindow w;
        showWindow(w);
        TevkLayout* p = page(w);
        QSignalSpy placed(p, &TevkLayout::filesPlaced);
        p->loadingFiles({path("a.stl")});
        QVERIFY(QTest::qWaitFor([&] { return placed.count() == 1 && !p->isBusy(); }, 30000));
        p->findChild<QPushButton*>(QStringLiteral("ToolSlice"))->click();
        QCOMPARE(p->operationMode(), int(TevkOperationMode::SliceMode));
        int modeWhenPlaced = -1;
        connect(p, &TevkLayout::filesPlaced, p, [&] { modeWhenPlaced = p->operationMode(); });

        const QString id = nextId();
        TevkSingleInstance running(id);
        QVERIFY(!running.isRunning());
        TevkHandOverCheck check;
        tevkTakeHandOvers(running, w, check);
        TevkSingleInstance starter(id);
        QVERIFY(starter.isRunning());
        LaterBoxes boxes;
        LaterStart start(starter, {path("c.stl")}, 60000);
        QVERIFY(QTest::qWaitFor([&] { return start.answered(); }, 60000));
        QCOMPARE(start.answer(), int(TevkSingleInstance::Answer::Taken));
        QVERIFY(QTest::qWaitFor([&] { return !p->isBusy(); }, 20000));
        QCOMPARE(modelFiles(p->getModelInstanceManager()), (QStringList{"a.stl", "c.stl"}));
        QCOMPARE(placed.count(), 2);
        // Placed after Slice mode was left, not under the slice panel.
        QVERIFY(modeWhenPlaced != -1);
        QVERIFY(modeWhenPlaced != int(TevkOperationMode::SliceMode));
        QVERIFY(p->operationMode() != int(TevkOperationMode::SliceMode));
        QCOMPARE(boxes.shown, QStringList());
    }
};

TEVK_TEST_MAIN(TestHandOverWait)
#include "tst_gl_hand_over_wait.moc"
