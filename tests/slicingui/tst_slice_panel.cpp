// The Slice panel against the slicer's answers: what a finished job reports and announces, that
// a job is started once, what each failure says, and when "Show Slices" opens the viewer.
#include "TevkImageViewer.h"
#include "TevkSlice3DViewer.h"
#include "TevkSliceLayer.h"
#include "TevkSliceModelHost.h"
#include "TevkSliceModelWidget.h"
#include "TevkSliceView.h"
#include "helper_slice_jobs.h"
#include "helper_slicingui.h"

#include "TevkAdvanceSettingModel.h"
#include "TevkGroup.h"
#include "TevkMessageBox.h"
#include "TevkMessageCollection.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "helper_instances.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace SliceJobs;

namespace {
class Host : public TevkSliceModelHost
{
public:
    bool isOnePrintMode() const override { return onePrint; }
    TevkProgressBar* progressBar() const override { return const_cast<TevkProgressBar*>(&bar); }
    QWidget* sliceMessageParent() override { return &workspace; }
    TevkSupportManager* sliceSupportManager() const override { return nullptr; }

    bool onePrint = false;
    TevkProgressBar bar;
    QWidget workspace;
};

TevkSliceWoker::SliceTaskInfo job(const QString& file, int seconds = 3725, float volume = 12.3456f, int layers = 3)
{
    TevkSliceWoker::SliceTaskInfo info;
    info.fileName = file;
    info.printTime = seconds;
    info.volume = volume;
    info.layerCount = layers;
    info.layers = pictureLayers(layers);
    return info;
}

QList<QPushButton*> controls(TevkSliceModelWidget& panel)
{
    return {panel.findChild<QPushButton*>(QStringLiteral("sliceButton")),
            panel.findChild<QPushButton*>(QStringLiteral("showSlicesButton"))};
}

bool controlsEnabled(TevkSliceModelWidget& panel)
{
    bool all = panel.findChild<QCheckBox*>()->isEnabled();
    for (QPushButton* b : controls(panel))
        all = all && b->isEnabled();
    return all;
}

// Opens "Show Slices" and, while the viewer runs, notes its slider's range and page, then closes it.
struct ViewerProbe
{
    explicit ViewerProbe(TevkSliceModelWidget& panel)
    {
        // Owned by the probe: a probe whose click opened nothing takes its timer with it.
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            if (auto* viewer = qobject_cast<TevkSliceView*>(QApplication::activeModalWidget())) {
                // The first layer is made on the viewer's maker thread.
                if (viewer->isDrawing()) {
                    timer.start(10);
                    return;
                }
                opened = true;
                layers = viewer->slider()->maximum();
                size = viewer->size();
                picture = viewer->currentPage() == 1 ? viewer->slice3DViewer()->layer()->getImage()
                                                     : viewer->imageViewer()->image();
                viewer->closeView();
            }
        });
        timer.start(0);
        panel.onshowSliceBtnClicked();
    }
    QTimer timer;
    bool opened = false;
    int layers = 0;
    QSize size;
    QImage picture;
};
} // namespace

class TestSlicePanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void layoutAndSliceRequest();
    void finishedJobReport_data();
    void finishedJobReport();
    void gapWarning_data();
    void gapWarning();
    void oneStartPerJob_data();
    void oneStartPerJob();
    void failures_data();
    void failures();
    void showSlices();
    void printerChangedWhileSlicing();
    void jobBackWithItsPrinter_data();
    void jobBackWithItsPrinter();
    void staleFigures_data();
    void staleFigures();
    void plateBeyondTheVolume_data();
    void plateBeyondTheVolume();
    void closedOpeningsAreNamed_data();
    void closedOpeningsAreNamed();
    void currentJob_data();
    void currentJob();

private:
    QTemporaryDir m_dir;
    QString m_job;
};

void TestSlicePanel::initTestCase()
{
    m_job = m_dir.path() + QStringLiteral("/part.kcode");
    QVERIFY(writePackage(m_job, {{QStringLiteral("1.png"), png(greyPicture(16, 10, 10))},
                                 {QStringLiteral("2.png"), png(greyPicture(16, 10, 20))},
                                 {QStringLiteral("3.png"), png(greyPicture(16, 10, 30))}}));
}

void TestSlicePanel::layoutAndSliceRequest()
{
    Host host;
    TevkSliceModelWidget panel(nullptr, &host);
    QCOMPARE(panel.width(), 224);
    QCOMPARE(panel.getType(), 5);
    QCOMPARE(panel.findChild<QLabel*>(QStringLiteral("title_label"))->text(), QStringLiteral("Slice"));
    QCOMPARE(panel.findChild<QCheckBox*>()->text(), QStringLiteral("Print When Finished"));
    QCOMPARE(controls(panel).at(1)->text(), QStringLiteral("Show Slices"));
    QStringList order;
    connect(&panel, &TevkSliceModelWidget::beforeSlicingModel, [&]() { order << "before"; });
    connect(&panel, &TevkSliceModelWidget::slicingModel,
            [&]() { order << (controlsEnabled(panel) ? "slice, enabled" : "slice, disabled"); });
    controls(panel).at(0)->click();
    QCOMPARE(order, (QStringList{"before", "slice, disabled"}));
    QVERIFY(panel.isSliceDirty());
}

void TestSlicePanel::finishedJobReport_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<float>("volume");
    QTest::addColumn<int>("layers");
    QTest::addColumn<QString>("status");
    const QString gap(9, ' ');
    QTest::newRow("an hour") << 3725 << 12.3456f << 151
                             << "Estimated Time 01:02:05" + gap + "Volume 12.35mL" + gap + "Layers  151";
    QTest::newRow("nothing") << 0 << 0.0f << 1 << "Estimated Time 00:00:00" + gap + "Volume 0.00mL" + gap + "Layers  1";
    QTest::newRow("hundred hours") << 360000 << 1.005f << 20000
                                   << "Estimated Time 100:00:00" + gap + "Volume 1.00mL" + gap + "Layers  20000";
}

void TestSlicePanel::finishedJobReport()
{
    QFETCH(int, seconds);
    QFETCH(float, volume);
    QFETCH(int, layers);
    QFETCH(QString, status);
    Host host;
    TevkSliceModelWidget panel(nullptr, &host);
    panel.updateType(QStringLiteral("TORVU C"));
    SlicingUiTestHelper::MessageLog boxes;
    QSignalSpy named(&panel, &TevkSliceModelWidget::sliceFileNameChanged);
    QSignalSpy after(&panel, &TevkSliceModelWidget::afterSlicingModel);
    TevkMessageCollection* collection = TevkMessageCollection::getInstance();
    QString resinWhenAsked;
    QObject listener;
    connect(collection, &TevkMessageCollection::collectInfo, &listener, [&]() {
        // The figures are stored before the listeners are asked.
        resinWhenAsked = QString::number(collection->getPrintTime());
    });
    host.bar.setinfo(QStringLiteral("Slicing"), 40);
    controls(panel).at(0)->click();
    panel.onSliceWorkFinished(job(m_job, seconds, volume, 3));
    // The count shown is the slicer's, not the list's.
    panel.onSliceWorkFinished(job(m_job, seconds, volume, layers));
    QCOMPARE(host.bar.getCaption(), status);
    QCOMPARE(host.bar.getPercent(), 100);
    QCOMPARE(collection->getPrintTime(), seconds);
    QCOMPARE(collection->getVolume(), volume);
    QCOMPARE(collection->getPrinterType(), QStringLiteral("TORVU C"));
    QCOMPARE(resinWhenAsked, QString::number(seconds));
    QCOMPARE(named.count(), 2);
    QCOMPARE(named.last(), (QList<QVariant>{m_job, QStringLiteral("TORVU C")}));
    QCOMPARE(after.count(), 2);
    QVERIFY(controlsEnabled(panel));
    QVERIFY(!panel.isSliceDirty());
    QVERIFY(boxes.messages().isEmpty());
    if (seconds == 3725) {
        SlicingUiTestHelper::applyTheme();
        panel.setAutoPrint(true);
        panel.adjustSize();
        SlicingUiTestHelper::saveScreenshot(&panel, QStringLiteral("slice_panel"));
        host.bar.resize(900, 24);
        SlicingUiTestHelper::saveScreenshot(&host.bar, QStringLiteral("slice_panel_status"));
    }
}

void TestSlicePanel::gapWarning_data()
{
    QTest::addColumn<bool>("gap");
    QTest::addColumn<double>("height");
    QTest::addColumn<QStringList>("boxes");
    const QString tail = QStringLiteral(" mm,  and your print may fail.Please re-check your model,and try again.");
    QTest::newRow("gap at 2.5") << true << 2.5 << QStringList{"Slices Warning|There is no slice at 2.5" + tail};
    QTest::newRow("six significant digits")
        << true << 12.3456789 << QStringList{"Slices Warning|There is no slice at 12.3457" + tail};
    QTest::newRow("no gap") << false << 2.5 << QStringList{};
}

void TestSlicePanel::gapWarning()
{
    QFETCH(bool, gap);
    QFETCH(double, height);
    QFETCH(QStringList, boxes);
    Host host;
    TevkSliceModelWidget panel(nullptr, &host);
    SlicingUiTestHelper::MessageLog log;
    QSignalSpy named(&panel, &TevkSliceModelWidget::sliceFileNameChanged);
    TevkSliceWoker::SliceTaskInfo info = job(m_job);
    info.gap = gap;
    info.gapHeight = height;
    panel.onSliceWorkFinished(info);
    QCOMPARE(log.messages(), boxes);
    // A job with a gap is still a job: announced and kept, and the first press of Show Slices after
    // the warning opens it, with no other word.
    QCOMPARE(named.count(), 1);
    QVERIFY(!panel.isSliceDirty());
    const ViewerProbe probe(panel);
    QVERIFY(probe.opened);
    QCOMPARE(log.messages(), boxes);
}

void TestSlicePanel::oneStartPerJob_data()
{
    QTest::addColumn<bool>("oneClick");
    QTest::addColumn<bool>("printWhenFinished");
    QTest::addColumn<QList<int>>("starts");
    QTest::newRow("neither") << false << false << QList<int>{};
    QTest::newRow("print when finished") << false << true << QList<int>{0};
    QTest::newRow("one-click") << true << false << QList<int>{1};
    QTest::newRow("one-click with the box ticked") << true << true << QList<int>{1};
}

void TestSlicePanel::oneStartPerJob()
{
    QFETCH(bool, oneClick);
    QFETCH(bool, printWhenFinished);
    QFETCH(QList<int>, starts);
    Host host;
    host.onePrint = oneClick;
    TevkSliceModelWidget panel(nullptr, &host);
    panel.setAutoPrint(printWhenFinished);
    QList<int> emitted;
    QStringList order;
    connect(&panel, &TevkSliceModelWidget::sliceFileNameChanged, [&]() { order << "named"; });
    connect(&panel, &TevkSliceModelWidget::startPrint, [&](int request) {
        emitted << request;
        order << "start";
    });
    connect(&panel, &TevkSliceModelWidget::afterSlicingModel, [&]() { order << "after"; });
    panel.onSliceWorkFinished(job(m_job));
    QCOMPARE(emitted, starts);
    // The printer bar has the job before it is asked to start it.
    QCOMPARE(order.first(), QStringLiteral("named"));
    QCOMPARE(order.last(), QStringLiteral("after"));
}

void TestSlicePanel::failures_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("caption");
    QTest::newRow("nothing to slice") << 2 << QStringList{} << "Ready";
    QTest::newRow("no disk space") << 3 << QStringList{"Warning|Not enough space on system partition."} << "Ready";
    // The slicer's own warning came before, through the workspace: the panel adds none.
    QTest::newRow("write failed") << 4 << QStringList{} << "Ready";
    // Ctrl+Q is seen to have worked.
    QTest::newRow("cancelled") << 5 << QStringList{} << "Slice stopped: no job was made.";
    QTest::newRow("no layers") << 6 << QStringList{} << "Ready";
}

void TestSlicePanel::failures()
{
    QFETCH(int, code);
    QFETCH(QStringList, boxes);
    QFETCH(QString, caption);
    Host host;
    TevkSliceModelWidget panel(nullptr, &host);
    panel.updateType(QStringLiteral("TORVU C"));
    panel.onSliceWorkFinished(job(m_job));
    SlicingUiTestHelper::MessageLog log;
    QSignalSpy named(&panel, &TevkSliceModelWidget::sliceFileNameChanged);
    QSignalSpy after(&panel, &TevkSliceModelWidget::afterSlicingModel);
    QSignalSpy starts(&panel, &TevkSliceModelWidget::startPrint);
    controls(panel).at(0)->click();
    QVERIFY(!controlsEnabled(panel));
    panel.onSliceWorkFailed(code);
    QCOMPARE(log.messages(), boxes);
    QCOMPARE(host.bar.getCaption(), caption);
    QCOMPARE(host.bar.getPercent(), 100);
    QCOMPARE(after.count(), 1);
    QVERIFY(named.isEmpty());
    QVERIFY(starts.isEmpty());
    QVERIFY(controlsEnabled(panel));
    // The last good job is still the one to show.
    QCOMPARE(panel.lastResult().fileName, m_job);
    QVERIFY(!panel.isSliceDirty());
    const ViewerProbe probe(panel);
    QVERIFY(probe.opened);
    QCOMPARE(probe.layers, 3);
}

void TestSlicePanel::showSlices()
{
    Host host;
    TevkSliceModelWidget panel(nullptr, &host);
    panel.updateType(QStringLiteral("TORVU C"));
    SlicingUiTestHelper::MessageLog log;
    const QString warning = QStringLiteral("Warning|Slice not found, please slice a model first.");
    {
        const ViewerProbe probe(panel);
        QVERIFY(!probe.opened);
        QCOMPARE(log.messages(), QStringList{warning});
    }
    panel.onSliceWorkFinished(job(m_job));
    {
        const ViewerProbe probe(panel);
        QVERIFY(probe.opened);
        QCOMPARE(probe.layers, 3);
        QCOMPARE(probe.size, QSize(1024, 720));
        QCOMPARE(qGray(probe.picture.pixel(0, 0)), 10);
    }
    // Any change of the plate or of the ranges makes the job stale until the next slice.
    for (int change = 0; change < 2; ++change) {
        log.clear();
        if (change == 0)
            panel.sceneDirtied();
        else
            panel.onSliderInfoChanged();
        const ViewerProbe stale(panel);
        QVERIFY(!stale.opened);
        QCOMPARE(log.messages(), QStringList{warning});
        panel.onSliceWorkFinished(job(m_job));
    }
    // A cancelled slice leaves the job that nothing has changed since.
    panel.onSliceButtonClicked();
    panel.onSliceWorkFailed(5);
    const ViewerProbe again(panel);
    QVERIFY(again.opened);
    // Another printer chosen after the slice: the job was made for the one before, so it is
    // stale like a job of another plate, and the printers it went to lose it.
    QSignalSpy named(&panel, &TevkSliceModelWidget::sliceFileNameChanged);
    log.clear();
    panel.updateType(QStringLiteral("TORVU 2"));
    QVERIFY(panel.isSliceDirty());
    QCOMPARE(named.count(), 1);
    QCOMPARE(named.first(), (QVariantList{QString(), QStringLiteral("TORVU 2")}));
    QCOMPARE(host.bar.getCaption(), QStringLiteral("The last slice was for TORVU C: slice again for TORVU 2"));
    // Show Slices names the printer the job there was made for.
    const ViewerProbe otherType(panel);
    QVERIFY(!otherType.opened);
    QCOMPARE(log.messages(),
             QStringList{QStringLiteral("Warning|The last slice was for TORVU C: slice again for TORVU 2.")});
    // The same type told again changes nothing.
    panel.updateType(QStringLiteral("TORVU 2"));
    QCOMPARE(named.count(), 1);
}

// The printer is changed while the slice runs: the job that comes back was made for the printer
// chosen before, so it is neither offered nor printed on the one chosen now.
void TestSlicePanel::printerChangedWhileSlicing()
{
    Host host;
    TevkSliceModelWidget panel(nullptr, &host);
    panel.updateType(QStringLiteral("TORVU C"));
    panel.setAutoPrint(true);
    SlicingUiTestHelper::MessageLog log;
    QSignalSpy named(&panel, &TevkSliceModelWidget::sliceFileNameChanged);
    QSignalSpy starts(&panel, &TevkSliceModelWidget::startPrint);
    panel.onSliceButtonClicked();
    panel.updateType(QStringLiteral("TORVU 2"));
    TevkSliceWoker::SliceTaskInfo made = job(m_job);
    made.printerType = QStringLiteral("TORVU C");
    panel.onSliceWorkFinished(made);
    QVERIFY(named.isEmpty());
    QVERIFY(starts.isEmpty());
    QVERIFY(panel.isSliceDirty());
    QCOMPARE(host.bar.getCaption(), QStringLiteral("The last slice was for TORVU C: slice again for TORVU 2"));
    log.clear();
    const ViewerProbe stale(panel);
    QVERIFY(!stale.opened);

    // Made for the printer still chosen: offered and printed as ever.
    made.printerType = QStringLiteral("TORVU 2");
    panel.onSliceButtonClicked();
    panel.onSliceWorkFinished(made);
    QCOMPARE(named.count(), 1);
    QCOMPARE(named.first(), (QVariantList{m_job, QStringLiteral("TORVU 2")}));
    QCOMPARE(starts.count(), 1);
    QVERIFY(!panel.isSliceDirty());
}

void TestSlicePanel::jobBackWithItsPrinter_data()
{
    QTest::addColumn<bool>("sameRanges");   // the ranges come back as they were sliced
    QTest::addColumn<bool>("plateChanged"); // while the other printer was chosen
    QTest::addColumn<bool>("current");
    QTest::newRow("ranges as sliced") << true << false << true;
    QTest::newRow("other ranges") << false << false << false;
    QTest::newRow("plate changed meanwhile") << true << true << false;
}

// The job's printer chosen again, after another: with the ranges it was sliced with and the same
// plate the job is the plate's again (its figures, Show Slices, the printers); otherwise it stays
// stale and no word names a printer that is not chosen. The layer editor's word on what it set
// aside follows the word on the job.
void TestSlicePanel::jobBackWithItsPrinter()
{
    QFETCH(bool, sameRanges);
    QFETCH(bool, plateChanged);
    QFETCH(bool, current);
    Host host;
    TevkSliceModelWidget panel(nullptr, &host);
    SlicingUiTestHelper::MessageLog log;
    const auto ranges = [](float exposure) {
        SliderInfo info;
        info.segments.resize(2);
        info.segments[0].upRatio = 0.1;
        info.segments[1].downRatio = 0.1;
        info.segments[1].exposure = exposure;
        info.modelHeight = 20.0;
        return info;
    };
    panel.updateType(QStringLiteral("TORVU C"));
    panel.onSliderInfoChanged(ranges(7.25f));
    panel.onSliceButtonClicked();
    panel.onSliceWorkFinished(job(m_job));
    const QString figures = host.bar.getCaption();
    QVERIFY(figures.startsWith(QStringLiteral("Estimated Time ")));
    QSignalSpy named(&panel, &TevkSliceModelWidget::sliceFileNameChanged);

    // The layer editor goes first: the other printer's ranges, then its word, then the type.
    panel.onSliderInfoChanged(ranges(3.0f));
    const QString setAside = QStringLiteral("TORVU C keeps what you set: Exposure Time 7.250 s");
    panel.onPrinterValuesSetAside(setAside);
    panel.updateType(QStringLiteral("TORVU 2"));
    QCOMPARE(host.bar.getCaption(),
             QStringLiteral("The last slice was for TORVU C: slice again for TORVU 2. ") + setAside);
    QCOMPARE(named.count(), 1);
    QCOMPARE(named.last(), (QVariantList{QString(), QStringLiteral("TORVU 2")}));

    if (plateChanged)
        panel.sceneDirtied();
    panel.onSliderInfoChanged(ranges(sameRanges ? 7.25f : 7.5f));
    panel.onPrinterValuesSetAside(QString());
    panel.updateType(QStringLiteral("TORVU C"));
    QCOMPARE(panel.isSliceDirty(), !current);
    QCOMPARE(host.bar.getCaption(), current ? figures : QStringLiteral("Ready"));
    QCOMPARE(named.count(), current ? 2 : 1);
    if (current)
        QCOMPARE(named.last(), (QVariantList{m_job, QStringLiteral("TORVU C")}));
    log.clear();
    const ViewerProbe probe(panel);
    QCOMPARE(probe.opened, current);
    QCOMPARE(log.messages().isEmpty(), current);
}

void TestSlicePanel::staleFigures_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("taskCaption"); // what another task shows when the change comes
    QTest::addColumn<QString>("caption");     // in the status bar afterwards
    QTest::newRow("plate changed") << "plate" << QString() << "Ready";
    QTest::newRow("ranges changed") << "ranges" << QString() << "Ready";
    // The plate changed by a task's end, reported from the worker thread.
    QTest::newRow("plate changed from the worker") << "plate, worker" << QString() << "Ready";
    // A task's own caption is not the panel's to clear.
    QTest::newRow("plate changed while loading") << "plate"
                                                 << "Loading: 0%"
                                                 << "Loading: 0%";
}

// The last job's time, volume and layers describe the plate it was sliced from: once the plate or
// the ranges change, "Show Slices" has no job to show and the status bar must not keep its figures.
void TestSlicePanel::staleFigures()
{
    QFETCH(QString, change);
    QFETCH(QString, taskCaption);
    QFETCH(QString, caption);
    Host host;
    TevkSliceModelWidget panel(nullptr, &host);
    SlicingUiTestHelper::MessageLog log;
    panel.onSliceWorkFinished(job(m_job, 3725, 12.3456f, 3));
    const QString figures = TevkSliceModelWidget::statusText(3725, 12.3456f, 3);
    QCOMPARE(host.bar.getCaption(), figures);
    if (!taskCaption.isEmpty())
        host.bar.setinfo(taskCaption, 0);
    if (change == "ranges") {
        panel.onSliderInfoChanged();
    } else if (change == "plate") {
        panel.sceneDirtied();
    } else {
        QScopedPointer<QThread> worker(QThread::create([&panel] { panel.sceneDirtied(); }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QCoreApplication::processEvents();
    }
    QCOMPARE(host.bar.getCaption(), caption);
    QCOMPARE(host.bar.getPercent(), taskCaption.isEmpty() ? 100 : 0);
    QVERIFY(panel.isSliceDirty());
    // The task ends and says so: the old figures do not come back with a later change either.
    host.bar.setinfo(QStringLiteral("Ready"), 100);
    panel.sceneDirtied();
    QCOMPARE(host.bar.getCaption(), QStringLiteral("Ready"));
    // The next job's figures are shown again, and go again with the next change.
    panel.onSliceWorkFinished(job(m_job, 60, 1.0f, 2));
    QCOMPARE(host.bar.getCaption(), TevkSliceModelWidget::statusText(60, 1.0f, 2));
    panel.sceneDirtied();
    QCOMPARE(host.bar.getCaption(), QStringLiteral("Ready"));
    QVERIFY(log.messages().isEmpty());
}

void TestSlicePanel::plateBeyondTheVolume_data()
{
    const QVector3D a =
        TevkPrinterPropertyManager::getInstance()->getPrinterProperty(QStringLiteral("TORVU C")).computeBuildArea();
    QTest::addColumn<QVector3D>("size"); // of the model, mm
    QTest::addColumn<QVector3D>("at");   // its centre over the plate, and how far it is raised
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("answer"); // to the question, where asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("sliced");
    const int yes = TevkMessageBox::Yes, cancel = TevkMessageBox::Cancel, closed = TevkMessageBox::Closed;
    const QVector3D middle(0, 0, 0);
    // The model of the report: far longer than the plate.
    const QVector3D long879(879, 75, 169);
    QTest::newRow("inside") << QVector3D(20, 20, 20) << middle << false << cancel << false << true;
    QTest::newRow("filling the volume exactly") << a << middle << false << cancel << false << true;
    QTest::newRow("too long, stopped") << long879 << middle << false << cancel << true << false;
    QTest::newRow("too long, closed") << long879 << middle << false << closed << true << false;
    QTest::newRow("too long, sliced anyway") << long879 << middle << false << yes << true << true;
    QTest::newRow("past the +x edge") << QVector3D(20, 20, 20) << QVector3D(a.x() / 2, 0, 0) << false << cancel << true
                                      << false;
    QTest::newRow("past the -y edge") << QVector3D(20, 20, 20) << QVector3D(0, -a.y() / 2, 0) << false << cancel << true
                                      << false;
    QTest::newRow("above the volume") << QVector3D(20, 20, 20) << QVector3D(0, 0, a.z() - 10) << false << cancel << true
                                      << false;
    QTest::newRow("sunk below the plate")
        << QVector3D(20, 20, 20) << QVector3D(0, 0, -5) << false << cancel << true << false;
    // What is hidden is not sliced.
    QTest::newRow("too long but hidden") << long879 << middle << true << cancel << false << true;
}

// Before a job is written for a plate with a model outside the build volume, the user is told and
// chooses: slice anyway, or stop with the plate as it is and the panel ready again.
void TestSlicePanel::plateBeyondTheVolume()
{
    QFETCH(QVector3D, size);
    QFETCH(QVector3D, at);
    QFETCH(bool, hidden);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, sliced);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
    TevkUndoStack stack;
    TevkModelInstanceManager manager;
    manager.setInstanceContainerNode(QSharedPointer<TevkGroup>::create());
    manager.setUndoRedoStack(&stack);
    auto entry = QSharedPointer<InstanceTesting::Entry>::create();
    entry->instance = InstanceTesting::boxInstance(size.x(), size.y(), size.z(), at.x(), at.y());
    entry->instance->setPosition(at);
    entry->name = QStringLiteral("part");
    manager.addInstanceEntryListWithoutLocation({entry});
    // A control: another box that fits, shown whatever the row.
    auto inside = QSharedPointer<InstanceTesting::Entry>::create();
    inside->instance = InstanceTesting::boxInstance(5, 5, 5);
    inside->name = QStringLiteral("small");
    manager.addInstanceEntryListWithoutLocation({inside});
    if (hidden)
        manager.hideInstances({entry->instance.data()});

    Host host;
    TevkSliceModelWidget panel(nullptr, &host);
    panel.updateType(QStringLiteral("TORVU C"));
    panel.setModelInstanceManager(&manager);
    QStringList shown;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        shown << box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelTitle"))->text() + "|" +
                     box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelText"))->text();
        return answer;
    });
    QSignalSpy before(&panel, &TevkSliceModelWidget::beforeSlicingModel);
    QSignalSpy slicing(&panel, &TevkSliceModelWidget::slicingModel);
    controls(panel).at(0)->click();
    TevkMessageBox::setAnswerHook(nullptr);

    QCOMPARE(shown.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY2(shown.first().startsWith(QStringLiteral("Slice|Part of the plate lies outside the build volume")),
                 qPrintable(shown.first()));
    QCOMPARE(slicing.count(), sliced ? 1 : 0);
    QCOMPARE(before.count(), sliced ? 1 : 0);
    // Stopped, nothing waits for a slicer that was never asked.
    QCOMPARE(controlsEnabled(panel), !sliced);
    QCOMPARE(manager.getAllInstances().size(), 2);
}

void TestSlicePanel::currentJob_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("slices");
    QTest::newRow("nothing") << "nothing" << false;
    QTest::newRow("one-click print") << "one-click print" << true;
    QTest::newRow("Print When Finished") << "print when finished" << true;
    QTest::newRow("wall thickness, said") << "wall thickness said" << true;
    // Written without a word to the panel: the values the job was cut with are compared too.
    QTest::newRow("fill style, unsaid") << "fill style unsaid" << true;
    QTest::newRow("job file gone") << "job file gone" << true;
}

// Slice once a job is in place: with nothing changed and no print wanted, the panel says that the
// job is current and asks for no slice; a print wanted, a hollowing value changed or a job file
// gone asks for one as before.
void TestSlicePanel::currentJob()
{
    QFETCH(QString, change);
    QFETCH(bool, slices);
    Host host;
    TevkSliceModelWidget panel(nullptr, &host);
    TevkAdvanceSettingModel* advanced = TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel();
    const int wall = advanced->getWallThickness();
    const int fill = advanced->getFillStyle();
    const QString file = m_dir.path() + QStringLiteral("/current.kcode");
    QFile::remove(file);
    QVERIFY(QFile::copy(m_job, file));
    panel.onSliderInfoChanged(SliderInfo());
    panel.onSliceButtonClicked();
    panel.onSliceWorkFinished(job(file));
    QVERIFY(!panel.isSliceDirty());
    QSignalSpy requested(&panel, &TevkSliceModelWidget::slicingModel);

    if (change == "one-click print") {
        host.onePrint = true;
    } else if (change == "print when finished") {
        panel.setAutoPrint(true);
    } else if (change == "wall thickness said") {
        advanced->setWallThickness(wall + 1);
        panel.onAdvancedSettingsChanged();
        QCOMPARE(host.bar.getCaption(), QStringLiteral("Ready"));
        QVERIFY(panel.isSliceDirty());
    } else if (change == "fill style unsaid") {
        advanced->setFillStyle((fill + 1) % 3);
    } else if (change == "job file gone") {
        QVERIFY(QFile::remove(file));
    }
    panel.onSliceButtonClicked();
    advanced->setWallThickness(wall);
    advanced->setFillStyle(fill);
    QCOMPARE(requested.count(), slices ? 1 : 0);
    if (!slices) {
        QCOMPARE(host.bar.getCaption(), QStringLiteral("The job is current: nothing changed since the last slice"));
        QVERIFY(controlsEnabled(panel));
        // The word goes as the figures do once the plate changes.
        panel.sceneDirtied();
        QTRY_COMPARE(host.bar.getCaption(), QStringLiteral("Ready"));
    } else {
        QVERIFY(!host.bar.getCaption().startsWith(QStringLiteral("The job is current")));
    }
}

TEVK_TEST_MAIN(TestSlicePanel)
void TestSlicePanel::closedOpeningsAreNamed_data()
{
    QTest::addColumn<int>("closed");
    QTest::addColumn<int>("open");
    QTest::addColumn<QString>("after");
    // The figures stand closer together when words follow them.
    const QString gap(3, ' ');
    QTest::newRow("none") << 0 << 0 << QString();
    QTest::newRow("closed only") << 2 << 0 << gap + "Gaps closed  2";
    // Parts of a layer left open are not exposed: the print loses them, so the bar says so.
    QTest::newRow("open only") << 0 << 3 << gap + "Left open  3: parts not lit";
    QTest::newRow("both") << 21 << 393 << gap + "Gaps closed  21" + gap + "Left open  393: parts not lit";
}

// A job whose layers were closed across narrow openings of a mesh, or left open where an opening
// was too wide, says how many after its figures; one that needed neither reads as it always did.
void TestSlicePanel::closedOpeningsAreNamed()
{
    QFETCH(int, closed);
    QFETCH(int, open);
    QFETCH(QString, after);
    Host host;
    TevkSliceModelWidget panel(nullptr, &host);
    SlicingUiTestHelper::MessageLog log;
    const QString gap(after.isEmpty() ? 9 : 3, ' ');
    const QString figures = "Estimated Time 01:02:05" + gap + "Volume 12.35mL" + gap + "Layers  3";
    TevkSliceWoker::SliceTaskInfo info = job(m_job);
    info.closedLayers = closed;
    info.openLayers = open;
    panel.onSliceWorkFinished(info);
    QCOMPARE(host.bar.getCaption(), figures + after);
    QVERIFY(log.messages().isEmpty());
}

#include "tst_slice_panel.moc"
