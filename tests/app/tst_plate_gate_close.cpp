// The plate's gate during the window's close: the close's save goes ahead of every request that
// waits, whatever comes meanwhile waits too and asks nothing, and the close decides. Given up, the
// requests run in the order they came, a print that gave its turn back first; the window closed,
// none runs any more, not even a close's save that had not started.
#include "TevkMessageBox.h"
#include "TevkPlateGate.h"
#include "TevkTestEnv.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

class TestPlateGateClose : public QObject
{
    Q_OBJECT

private:
    bool m_busy = false;
    QStringList m_ran;
    QStringList m_boxes;

    // A running load that could be stopped: a request that may ask to stop it would ask.
    TevkPlateGate::Host host()
    {
        TevkPlateGate::Host host;
        host.busy = [this] { return m_busy; };
        host.task = [] { return TevkPlateGate::Loading; };
        host.hold = [] { return quint64(1); };
        host.cancel = [](quint64) {};
        return host;
    }
    std::function<void()> record(const QString& what)
    {
        return [this, what] { m_ran << what; };
    }
    // Long enough for the gate's look every 50 ms to have run whatever it would.
    static void settle() { QTest::qWait(4 * TevkPlateGate::kLookMs); }

private slots:
    void init()
    {
        m_busy = false;
        m_ran.clear();
        m_boxes.clear();
        TevkMessageBox::setAnswerHook([this](TevkMessageBox&) {
            m_boxes << QStringLiteral("asked");
            return int(TevkMessageBox::No); // go on afterwards
        });
    }
    void cleanup() { TevkMessageBox::setAnswerHook(nullptr); }

    void closeDecidesWhatWaits_data()
    {
        QTest::addColumn<bool>("busyAtClose"); // the close's save waits for the running task
        QTest::addColumn<bool>("windowCloses");
        QTest::addColumn<QStringList>("ranAtClose"); // once the task has ended, before the close is decided
        QTest::addColumn<QStringList>("ranAfter");
        const QStringList all{"save", "print a.stl", "open a.stl", "open b.stl"};
        QTest::newRow("save at once, given up") << false << false << QStringList{"save"} << all;
        QTest::newRow("save after the task, given up") << true << false << QStringList{"save"} << all;
        QTest::newRow("save after the task, closed") << true << true << QStringList{"save"} << QStringList{"save"};
    }

    void closeDecidesWhatWaits()
    {
        QFETCH(bool, busyAtClose);
        QFETCH(bool, windowCloses);
        QFETCH(QStringList, ranAtClose);
        QFETCH(QStringList, ranAfter);
        TevkPlateGate gate(host(), nullptr);
        QSignalSpy dropped(&gate, &TevkPlateGate::requestDropped);
        QSignalSpy ended(&gate, &TevkPlateGate::closeEnded);

        m_busy = true;
        QVERIFY(!gate.pass("open a.stl", "Open", TevkPlateGate::AskToStop, record("open a.stl")));
        QCOMPARE(m_boxes.size(), 1);
        // A print that was let through before gives its turn back for the close.
        gate.putBack("print a.stl", record("print a.stl"));
        m_busy = busyAtClose;
        gate.beginClose(
            [&] { QCOMPARE(gate.pass("save", "Save", TevkPlateGate::Wait, record("save")), !busyAtClose); });
        QVERIFY(gate.closing());
        // Comes during the close: waits without asking to stop the task, even on a free plate.
        QVERIFY(!gate.pass("open b.stl", "Open", TevkPlateGate::AskToStop, record("open b.stl")));
        QVERIFY(!gate.pass("clear the plate", "Clear", TevkPlateGate::Refuse, record("clear")));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(dropped.count(), 1);

        m_busy = false;
        gate.plateMayBeFree();
        settle();
        QCOMPARE(m_ran, ranAtClose);
        QCOMPARE(gate.waiting(), 3);
        // What waits for the close is said to wait for it, not for a task.
        QCOMPARE(gate.notice(), QString("Will print a.stl if the window stays open (2 more waiting)"));
        QCOMPARE(ended.count(), 0);

        gate.endClose(windowCloses);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toBool(), windowCloses);
        settle();
        QCOMPARE(m_ran, ranAfter);
        QCOMPARE(gate.closing(), windowCloses);
        if (windowCloses) {
            // A closed window changes no plate.
            QVERIFY(!gate.pass("open c.stl", "Open", TevkPlateGate::AskToStop, record("open c.stl")));
            gate.endClose(false);
            gate.endClose(true);
            settle();
            QCOMPARE(m_ran, ranAfter);
            QCOMPARE(ended.count(), 1); // told once
        }
    }

    // The close's first question holds what comes while it is open, even on a free plate and
    // without a save; the answer decides as a save's end does.
    void closeQuestionHolds_data()
    {
        QTest::addColumn<bool>("windowCloses");
        QTest::newRow("given up") << false;
        QTest::newRow("closed") << true;
    }

    void closeQuestionHolds()
    {
        QFETCH(bool, windowCloses);
        TevkPlateGate gate(host(), nullptr);
        QSignalSpy ended(&gate, &TevkPlateGate::closeEnded);
        gate.holdForClose();
        QVERIFY(gate.closing());
        QVERIFY(!gate.pass("open a.stl", "Open", TevkPlateGate::AskToStop, record("open a.stl")));
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(gate.notice(), QString("Will open a.stl if the window stays open"));
        settle();
        QCOMPARE(m_ran, QStringList());
        gate.endClose(windowCloses);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toBool(), windowCloses);
        QCOMPARE(gate.windowClosed(), windowCloses);
        settle();
        QCOMPARE(m_ran, windowCloses ? QStringList() : QStringList{"open a.stl"});
        QCOMPARE(gate.notice(), windowCloses ? QString("Will open a.stl if the window stays open") : QString());
    }

    // A second close while the first one's save still waits, answered No: the window closes and
    // the save that had not started never runs.
    void closedBeforeItsSaveRan()
    {
        TevkPlateGate gate(host(), nullptr);
        m_busy = true;
        gate.beginClose([&] { gate.pass("save", "Save", TevkPlateGate::Wait, record("save")); });
        gate.endClose(true);
        m_busy = false;
        gate.plateMayBeFree();
        settle();
        QCOMPARE(m_ran, QStringList());
    }
};

TEVK_TEST_MAIN(TestPlateGateClose)
#include "tst_plate_gate_close.moc"
