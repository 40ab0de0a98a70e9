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

#include "TevkMessageCollection.h"
#include "TevkProgressBar.h"
#include "TevkTestEnv.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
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
    // A job with a gap is still a job: announced and kept.
    QCOMPARE(named.count(), 1);
    QVERIFY(!panel.isSliceDirty());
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
    QTest::newRow("nothing to slice") << 2 << QStringList{};
    QTest::newRow("no disk space") << 3 << QStringList{"Warning|Not enough space on system partition."};
    // The slicer's own warning came before, through the workspace: the panel adds none.
    QTest::newRow("write failed") << 4 << QStringList{};
    QTest::newRow("cancelled") << 5 << QStringList{};
    QTest::newRow("no layers") << 6 << QStringList{};
}

void TestSlicePanel::failures()
{
    QFETCH(int, code);
    QFETCH(QStringList, boxes);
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
    QCOMPARE(host.bar.getCaption(), QStringLiteral("Ready"));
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
    // Another printer chosen after the slice: the job is still read as the picture job it is.
    panel.updateType(QStringLiteral("TORVU 2"));
    const ViewerProbe otherType(panel);
    QVERIFY(otherType.opened);
    QCOMPARE(otherType.layers, 3);
    QCOMPARE(qGray(otherType.picture.pixel(0, 0)), 10);
}

TEVK_TEST_MAIN(TestSlicePanel)
#include "tst_slice_panel.moc"
