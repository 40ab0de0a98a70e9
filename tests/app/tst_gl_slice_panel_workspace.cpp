// The Slice panel in the workspace: a picture-job slice of a cube from the panel, what it
// announces and leaves in the report collector, the viewer over the job, a slice that cannot be
// written, and a moved model that makes the job stale.
#include "TevkColorSlider.h"
#include "TevkImageViewer.h"
#include "TevkLayout.h"
#include "TevkMessageCollection.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceModelWidget.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceView.h"
#include "TevkTestEnv.h"
#include "TevkWorldView.h"
#include "helper_workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QtTest/QtTest>

#include <quazip.h>

using namespace WorkspaceTesting;

namespace {
QPoint onScreen(TevkWorldView* view, const QVector3D& scenePoint)
{
    const QVector3D window = view->obtainWorldViewTrayMVPWMatrix().map(scenePoint);
    return QPoint(qRound(window.x()), view->height() - qRound(window.y()));
}

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

QStringList entriesOf(const QString& package)
{
    QuaZip zip(package);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    return zip.getFileNameList();
}

struct ViewerProbe
{
    explicit ViewerProbe(TevkSliceModelWidget* panel)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            if (auto* viewer = qobject_cast<TevkSliceView*>(QApplication::activeModalWidget())) {
                opened = true;
                layers = viewer->slider()->maximum();
                page = viewer->currentPage();
                picture = viewer->imageViewer()->image();
                viewer->closeView();
            }
        });
        timer.start(0);
        panel->findChild<QPushButton*>(QStringLiteral("showSlicesButton"))->click();
    }
    QTimer timer;
    bool opened = false;
    int layers = 0;
    int page = -1;
    QImage picture;
};
} // namespace

class TestSlicePanelWorkspace : public QObject
{
    Q_OBJECT
private slots:
    void sliceReportShowFailMove();
};

void TestSlicePanelWorkspace::sliceReportShowFailMove()
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
    Window w;
    BoxLog boxes;
    TevkLayout* page = w.layout();
    TevkSliceModelWidget* panel = page->sliceModelWidget();
    QVERIFY(w.open({QStringLiteral(TEVK_FIXTURES_DIR "/mesh/cube_binary.stl")}));
    TevkModelInstance* cube = page->getModelInstanceManager()->getAllInstances().first();
    const TevkBoundingBoxf box = cube->getBoundingBox();

    // Slice from the panel.
    w.button("ToolSlice")->click();
    QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
    QSignalSpy starts(page, &TevkLayout::startPrint);
    panel->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
    QVERIFY(QTest::qWaitFor([&] { return named.count() > 0 && !page->isBusy(); }, 300000));
    QCOMPARE(named.count(), 1);
    QVERIFY(starts.isEmpty());
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.shown().join('\n')));
    const TevkSliceWoker::SliceTaskInfo job = panel->lastResult();
    QCOMPARE(named.first().at(0).toString(), job.fileName);
    QCOMPARE(named.first().at(1).toString(), QStringLiteral("TORVU C"));
    QVERIFY(page->progressBar()->getCaption().endsWith(QStringLiteral("Layers  ") + QString::number(job.layerCount)));

    // The package carries the preview beside the layers; the viewer never counts it as one.
    const QStringList entries = entriesOf(job.fileName);
    QVERIFY2(entries.contains(QStringLiteral("preview.png")), qPrintable(entries.join(' ')));
    QVERIFY(entries.contains(QStringLiteral("1.png")));

    // What the report collector holds now.
    TevkMessageCollection* c = TevkMessageCollection::getInstance();
    QCOMPARE(c->getPrintTime(), job.printTime);
    QCOMPARE(c->getVolume(), job.volume);
    QCOMPARE(c->getPrinterType(), QStringLiteral("TORVU C"));
    const SliderInfo ranges = page->colorSlider()->sliderInfo();
    QVERIFY(!ranges.segments.isEmpty());
    const QString resin = TevkSliceSettingManager::getInstance()
                              ->getSliceConfigModel()
                              ->getResinSetting(ranges.segments.first().resinType)
                              .name;
    QVERIFY(!resin.isEmpty());
    QCOMPARE(c->getResinType(), resin);
    QCOMPARE(c->getModelLength(), box.xMax - box.xMin);
    QCOMPARE(c->getModelWidth(), box.yMax - box.yMin);
    QCOMPARE(c->getModelHeight(), box.zMax - box.zMin);
    for (const QImage* picture : {&c->getTopView(), &c->getFrontView(), &c->getPerspectiveView()})
        QCOMPARE(picture->size(), QSize(600, 450));

    // The viewer over the job: the 3D page first, every layer a layer picture.
    {
        const ViewerProbe probe(panel);
        QVERIFY(probe.opened);
        QCOMPARE(probe.layers, job.layerCount);
        QCOMPARE(probe.page, 1);
        QCOMPARE(probe.picture.size(), QSize(3840, 2400));
    }

    // A slice that cannot be written: the temporary folder is a file now.
    const QString temp = CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("TEMP_DIR"));
    const QString moved = temp + QStringLiteral(".away");
    QVERIFY(QDir().rename(temp, moved));
    {
        QFile blocker(temp);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QSignalSpy after(panel, &TevkSliceModelWidget::afterSlicingModel);
    panel->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
    QVERIFY(QTest::qWaitFor([&] { return after.count() > 0 && !page->isBusy(); }, 300000));
    QVERIFY(QFile::remove(temp));
    QVERIFY(QDir().rename(moved, temp));
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY2(boxes.shown().first().startsWith(QStringLiteral("Error|")), qPrintable(boxes.shown().first()));
    QCOMPARE(page->progressBar()->getCaption(), QStringLiteral("Ready"));
    QCOMPARE(named.count(), 1);
    QVERIFY(panel->findChild<QPushButton*>(QStringLiteral("sliceButton"))->isEnabled());
    QVERIFY(panel->findChild<QPushButton*>(QStringLiteral("showSlicesButton"))->isEnabled());
    QVERIFY(panel->findChild<QCheckBox*>()->isEnabled());
    QCOMPARE(QDir(temp).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(job.fileName).fileName()});
    QCOMPARE(panel->lastResult().fileName, job.fileName);
    {
        const ViewerProbe probe(panel);
        QVERIFY2(probe.opened, "the last good job is still shown");
        QCOMPARE(probe.layers, job.layerCount);
    }
    boxes.clear();

    // A moved model: the job no longer shows what the plate holds.
    w.button("ToolMove")->click();
    TevkWorldView* view = page->worldView();
    const QPoint from = onScreen(view, box.center());
    sendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i)
        sendMouse(view, QEvent::MouseMove, from + QPoint(10 * i, 0), Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, from + QPoint(80, 0), Qt::NoButton);
    QVERIFY((cube->getBoundingBox().center() - box.center()).length() > 1.0f);
    w.button("ToolSlice")->click();
    const ViewerProbe stale(panel);
    QVERIFY(!stale.opened);
    QCOMPARE(boxes.shown(), QStringList{QStringLiteral("Warning|Slice not found, please slice a model first.")});
}

TEVK_TEST_MAIN(TestSlicePanelWorkspace)
#include "tst_gl_slice_panel_workspace.moc"
