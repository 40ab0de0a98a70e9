// The progress handler's arithmetic (percent rounded up, the cap, negative values, steps) and the
// path of its reports to the status bar, on the GUI thread and from a worker thread.
#include "TevkDefaltProgressHandler.h"
#include "TevkProgressBar.h"
#include "TevkTestEnv.h"

#include <QSignalSpy>
#include <QThread>

#include <climits>
#include <cmath>
#include <limits>

namespace {
// Records what the step arithmetic hands to update().
class RecordingHandler : public TevkProgressHandler
{
public:
    // One entry for each update() call, so its size shows whether stepUpdate() reported at all.
    QVector<float> fractions;
    void update(float fraction) override { fractions << fraction; }
};

// Records every caption the bar paints and the thread each offered report arrived on.
class RecordingBar : public TevkProgressBar
{
public:
    QStringList painted;
    // Starts true and can only be cleared, so a single report on another thread is enough to fail
    // the check.
    bool reportsOnGuiThread = true;
    // Time of a made-up clock in milliseconds. It moves when the bar reads it, so the tests do not
    // depend on real time.
    qint64 now = 0;

    RecordingBar()
    {
        // Every report is a second after the one before, so the throttle takes each new percent.
        setClock([this] {
            // The callback runs on whichever thread asks for the time, which is how the thread of
            // a report becomes visible here.
            if (QThread::currentThread() != qApp->thread())
                reportsOnGuiThread = false;
            return now += 1000;
        });
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Compares with the last entry alone: a repaint of the same caption adds nothing, while a
        // caption that comes back after another one is recorded again. The empty check must come
        // first because last() needs an element.
        if (painted.isEmpty() || painted.last() != getCaption())
            painted << getCaption();
        TevkProgressBar::paintEvent(event);
    }
};
} // namespace

class TestProgressHandler : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this after each test function and each data row. The designated bar and the
    // installed maker are shared by the whole process, so a leftover maker would break the first
    // half of installedHandlerServesWorkers().
    void cleanup()
    {
        probar_wid = nullptr;
        TevkProgressHandler::installMaker({});
    }

    void percentAndCaption_data();
    void percentAndCaption();
    void everyCallReports();
    void stepArithmetic_data();
    void stepArithmetic();
    void stepReports_data();
    void stepReports();
    void withoutBarReportsGoNowhere();
    void reportOnGuiThreadReachesBarAtOnce();
    void workerReportsReachBarInOrder();
    void destroyedBarIsNotDesignated();
    void installedHandlerServesWorkers();
};

void TestProgressHandler::percentAndCaption_data()
{
    // The column type must match the type named in QFETCH, and float keeps the value that update()
    // receives exactly as written in the row.
    QTest::addColumn<float>("fraction");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("caption");
    // The product is about 42.1: the nearest whole number is 42, rounding up gives 43.
    QTest::newRow("rounded up, not to nearest") << 0.421f << "" << 43 << "Loading: 43%";
    // 0.42f * 100 is exactly 42 in single precision.
    QTest::newRow("exact product") << 0.42f << "" << 42 << "Loading: 42%";
    QTest::newRow("zero") << 0.0f << "" << 0 << "Loading: 0%";
    // 0.001 * 100 is 0.1, which rounds up to 1, so work that has barely begun does not read as 0%.
    QTest::newRow("a little is one") << 0.001f << "" << 1 << "Loading: 1%";
    QTest::newRow("whole") << 1.0f << "" << 100 << "Loading: 100%";
    QTest::newRow("capped") << 1.7f << "" << 100 << "Loading: 100%";
    // The cap works at the upper end; a negative percent passes through unchanged.
    QTest::newRow("negative kept") << -0.25f << "" << -25 << "Loading: -25%";
    QTest::newRow("suffix after percent") << 0.5f << " (2 of 3)" << 50 << "Loading: 50% (2 of 3)";
    // 1e20 * 100 does not fit an int, and converting such a float is undefined in C++, so the cap
    // has to come before the conversion.
    QTest::newRow("huge capped") << 1e20f << "" << 100 << "Loading: 100%";
    // The same concern at the lower end: the result stops at INT_MIN instead of wrapping.
    QTest::newRow("huge negative held in range") << -1e20f << "" << INT_MIN << QString("Loading: %1%").arg(INT_MIN);
    // Comparisons with NaN are false, so a cap made of comparisons alone would let it through to
    // the int conversion.
    QTest::newRow("not a number reads zero") << std::numeric_limits<float>::quiet_NaN() << "" << 0 << "Loading: 0%";
}

void TestProgressHandler::percentAndCaption()
{
    QFETCH(float, fraction);
    QFETCH(QString, suffix);
    QFETCH(int, percent);
    QFETCH(QString, caption);
    TevkDefaltProgressHandler handler;
    handler.title = "Loading: ";
    handler.suffix = suffix;
    // The spy records signals emitted after its construction, so it must exist before update() is
    // called.
    QSignalSpy spy(&handler, &TevkDefaltProgressHandler::percentUpdate);
    handler.update(fraction);
    // A failed QCOMPARE returns from the function, so at(0) below is reached only when a signal
    // was recorded.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), caption);
    QCOMPARE(spy.at(0).at(1).toInt(), percent);
}

// The handler does not drop repeats: two equal fractions give two signals with equal arguments.
// Thinning them out is left to the bar's throttle.
void TestProgressHandler::everyCallReports()
{
    TevkDefaltProgressHandler handler;
    handler.title = "Loading: ";
    QSignalSpy spy(&handler, &TevkDefaltProgressHandler::percentUpdate);
    handler.update(0.3f);
    handler.update(0.3f);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0), spy.at(1));
}

void TestProgressHandler::stepArithmetic_data()
{
    QTest::addColumn<int>("stepCount");
    QTest::addColumn<int>("step");
    QTest::addColumn<float>("stepFraction");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<float>("whole");
    // Steps count from 1: (2 - 1 + 0.5) / 4 = 0.375.
    QTest::newRow("half of step 2 of 4") << 4 << 2 << 0.5f << true << 0.375f;
    QTest::newRow("end of the last step") << 4 << 4 << 1.0f << true << 1.0f;
    // With no steps the division has no meaning, so nothing is reported; the last column is not
    // read in such rows.
    QTest::newRow("no steps") << 0 << 1 << 0.5f << false << 0.0f;
    QTest::newRow("negative step count") << -2 << 1 << 0.5f << false << 0.0f;
    // (0 - 1 + 0) / 3 is minus a third. A step still at 0 gives a negative fraction, which is
    // handed on and not clamped.
    QTest::newRow("step not yet raised") << 3 << 0 << 0.0f << true << -1.0f / 3.0f;
}

void TestProgressHandler::stepArithmetic()
{
    QFETCH(int, stepCount);
    QFETCH(int, step);
    QFETCH(float, stepFraction);
    QFETCH(bool, reported);
    QFETCH(float, whole);
    RecordingHandler handler;
    handler.stepCount = stepCount;
    handler.step = step;
    // stepUpdate() ends in the virtual update(), which the recording class overrides to catch the
    // fraction before it becomes a percent.
    handler.stepUpdate(stepFraction);
    QCOMPARE(handler.fractions.size(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(handler.fractions.first(), whole);
}

void TestProgressHandler::stepReports_data()
{
    QTest::addColumn<int>("stepCount");
    QTest::addColumn<int>("step");
    QTest::addColumn<float>("stepFraction");
    QTest::addColumn<int>("percent");
    QTest::newRow("0.375 rounds up to 38") << 4 << 2 << 0.5f << 38;
    // Rounding up moves -33.3 towards zero, to -33 and not -34.
    QTest::newRow("minus a third is -33") << 3 << 0 << 0.0f << -33;
}

// Runs the step arithmetic and the percent rounding together, from stepUpdate() to the emitted
// signal.
void TestProgressHandler::stepReports()
{
    QFETCH(int, stepCount);
    QFETCH(int, step);
    QFETCH(float, stepFraction);
    QFETCH(int, percent);
    TevkDefaltProgressHandler handler;
    handler.title = "Repairing: ";
    handler.stepCount = stepCount;
    handler.step = step;
    QSignalSpy spy(&handler, &TevkDefaltProgressHandler::percentUpdate);
    handler.stepUpdate(stepFraction);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toInt(), percent);
    QCOMPARE(spy.at(0).at(0).toString(), QString("Repairing: %1%").arg(percent));
}

void TestProgressHandler::withoutBarReportsGoNowhere()
{
    probar_wid = nullptr;
    TevkDefaltProgressHandler handler; // made while there is no bar
    RecordingBar bar;
    probar_wid = &bar; // a bar that comes later is not connected
    handler.title = "Loading: ";
    QSignalSpy spy(&handler, &TevkDefaltProgressHandler::percentUpdate);
    handler.update(0.5f);
    // The signal is emitted even though no bar is listening.
    QCOMPARE(spy.count(), 1);
    // "Ready" and 100 are what a bar shows before its first report, so both unchanged means
    // nothing arrived.
    QCOMPARE(bar.getCaption(), QString("Ready"));
    QCOMPARE(bar.getPercent(), 100);
}

void TestProgressHandler::reportOnGuiThreadReachesBarAtOnce()
{
    RecordingBar bar;
    probar_wid = &bar;
    // Must come after probar_wid is set, because the handler connects to the bar when it is
    // constructed.
    TevkDefaltProgressHandler handler;
    handler.title = "Saving: ";
    handler.update(0.5f);
    // No event processing in between: on the bar's own thread the call is direct.
    QCOMPARE(bar.getCaption(), QString("Saving: 50%"));
    QCOMPARE(bar.getPercent(), 50);
}

void TestProgressHandler::workerReportsReachBarInOrder()
{
    RecordingBar bar;
    bar.resize(300, 30);
    bar.show();
    // A window that is not exposed gets no paint events, and the captions are collected from
    // those.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    probar_wid = &bar;

    const int reports = 16;
    bool emittedOffGuiThread = false;
    // Like a task on the workspace worker: the handler is made, used and dropped on that thread.
    QScopedPointer<QThread> worker(QThread::create([&] {
        emittedOffGuiThread = QThread::currentThread() != qApp->thread();
        // Destroyed when the lambda ends, possibly before the GUI thread has delivered a single
        // report. Queued calls are held for the receiver, so they outlive the sender.
        TevkDefaltProgressHandler handler;
        handler.title = "Loading: ";
        // With one step, (1 - 1 + f) / 1 = f, so the fractions pass through unchanged.
        handler.stepCount = 1;
        handler.step = 1;
        for (int i = 0; i <= reports; ++i)
            handler.stepUpdate(static_cast<float>(i) / reports); // sixteenths are exact in binary
    }));
    worker->start();
    // Blocks the GUI thread, so the reports queue up until the event loop runs again below. The
    // lambda uses locals by reference, so it must have finished before they go.
    QVERIFY(worker->wait(10000));
    QVERIFY(emittedOffGuiThread);

    // The expected percents are rounded up in integers: for i = 1, (100 + 15) / 16 = 7, where the
    // exact value is 6.25.
    QStringList expected;
    for (int i = 0; i <= reports; ++i)
        expected << QString("Loading: %1%").arg((i * 100 + reports - 1) / reports);
    // Runs the event loop until the last queued report has reached the bar.
    QTRY_COMPARE(bar.getCaption(), expected.last());
    QVERIFY(bar.reportsOnGuiThread);
    QStringList painted = bar.painted;
    // The caption from before the first report is painted when the window appears and is not part
    // of the sequence.
    painted.removeAll("Ready");
    // Demands all 17 captions in order, so merging queued reports into one repaint would fail
    // here.
    QCOMPARE(painted, expected);
}

void TestProgressHandler::destroyedBarIsNotDesignated()
{
    auto* bar = new TevkProgressBar;
    probar_wid = bar;
    delete bar;
    QCOMPARE(probar_wid, nullptr);
    // A task that starts during shutdown reports into nothing instead of a freed bar.
    TevkDefaltProgressHandler handler;
    // There is nothing to compare afterwards: getting past this call is the test.
    handler.update(0.5f);
}

void TestProgressHandler::installedHandlerServesWorkers()
{
    RecordingBar bar;
    probar_wid = &bar;
    // Before the application installs it, a worker's handler reports nowhere.
    QScopedPointer<TevkProgressHandler> silent(TevkProgressHandler::create());
    // Without an installed maker, create() still returns an object, so callers can report without
    // a null check.
    QVERIFY(silent);
    QVERIFY(!qobject_cast<TevkDefaltProgressHandler*>(silent.data()));
    silent->update(0.5f);
    QCOMPARE(bar.getCaption(), QString("Ready"));

    TevkDefaltProgressHandler::install();
    QScopedPointer<TevkProgressHandler> made;
    // Made on a worker thread, as the loader and the exporter make theirs.
    QScopedPointer<QThread> worker(QThread::create([&] { made.reset(TevkProgressHandler::create()); }));
    worker->start();
    // Once wait() has returned, the worker no longer touches the pointer and it can be read here.
    QVERIFY(worker->wait(10000));
    QVERIFY(qobject_cast<TevkDefaltProgressHandler*>(made.data()));
    made->title = "Saving: ";
    made->update(0.25f);
    QTRY_COMPARE(bar.getCaption(), QString("Saving: 25%"));
}

TEVK_TEST_MAIN(TestProgressHandler)
#include "tst_progress_handler.moc"
