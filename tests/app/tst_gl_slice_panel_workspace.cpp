// The Slice panel in the workspace: a picture-job slice of a cube from the panel, what it
// announces and leaves in the report collector, the viewer over the job, a slice that cannot be
// written, a moved model that makes the job stale, Ctrl+Q in each step of a slice and in its first
// moment, and Slice again with nothing changed.
#include "TevkAdvancedSettingDlg.h"
#include "TevkColorSlider.h"
#include "TevkDefaltProgressHandler.h"
#include "TevkImageViewer.h"
#include "TevkLayout.h"
#include "TevkLineEdit.h"
#include "TevkMessageCollection.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSlice3DViewer.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceLayer.h"
#include "TevkSliceModelWidget.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceView.h"
#include "TevkTestEnv.h"
#include "TevkTextButton.h"
#include "TevkThicknessConfigWidget.h"
#include "TevkWorkspaceWindow.h"
#include "TevkWorldView.h"
#include "helper_workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QtTest>

#include <quazip.h>

#include <atomic>
#include <functional>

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

// The window's own status-bar handler, with a look at every report first: the caption's parts
// and the whole task's fraction, on the thread that reports.
class WatchedProgress : public TevkDefaltProgressHandler
{
public:
    using Watch = std::function<void(const QString& title, const QString& suffix, float fraction)>;
    explicit WatchedProgress(Watch watch) : m_watch(std::move(watch)) {}
    void update(float fraction) override
    {
        m_watch(title, suffix, fraction);
        TevkDefaltProgressHandler::update(fraction);
    }

private:
    Watch m_watch;
};

// Every long task of the window reports through a watched handler while this lives.
struct WatchedTasks
{
    explicit WatchedTasks(WatchedProgress::Watch watch)
    {
        TevkProgressHandler::installMaker([watch] { return new WatchedProgress(watch); });
    }
    ~WatchedTasks() { TevkDefaltProgressHandler::install(); }
};

QStringList jobFolderEntries()
{
    return QDir(CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("TEMP_DIR")))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

struct ViewerProbe
{
    explicit ViewerProbe(TevkSliceModelWidget* panel)
    {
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
                page = viewer->currentPage();
                picture = viewer->slice3DViewer()->layer()->getImage();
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
    void stoppedInEachStep_data();
    void stoppedInEachStep();
    void stoppedInTheFirstMoment_data();
    void stoppedInTheFirstMoment();
    void sliceAgain_data();
    void sliceAgain();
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
    // The bar says the slice has begun at once, before the picture of the plate is rendered.
    QCOMPARE(page->progressBar()->getCaption(),
             QStringLiteral("Preprocessing: 0% - a picture of the plate for the job"));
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

    // The viewer over the job: the 3D page first, with layer 1's picture (at most 2048 pixels
    // wide there), never the preview.
    {
        const ViewerProbe probe(panel);
        QVERIFY(probe.opened);
        QCOMPARE(probe.layers, job.layerCount);
        QCOMPARE(probe.page, 1);
        QCOMPARE(probe.picture.size(), QSize(2048, 1280));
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

void TestSlicePanelWorkspace::stoppedInEachStep_data()
{
    // A step is named by the caption's title and the part after the percentage. Pressed among
    // the layer images once a picture is drawn, so that the threads are at work.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("step");
    // The steps that come after the pressed one: none of them may report once Ctrl+Q is in.
    QTest::addColumn<QStringList>("later");
    const QString exporting = QStringLiteral("Exporting Slice: ");
    const QString finishing = QStringLiteral(" - finishing: removing the working files");
    QTest::newRow("cutting") << "Preprocessing: " << QString() << QStringList{"Slicing: ", exporting};
    QTest::newRow("layers") << "Slicing: " << QString() << QStringList{exporting};
    QTest::newRow("layer images") << exporting << " - layer images"
                                  << QStringList{exporting + " - job description", exporting + " - packing",
                                                 exporting + finishing};
    QTest::newRow("job description") << exporting << " - job description"
                                     << QStringList{exporting + " - packing", exporting + finishing};
    QTest::newRow("packing") << exporting << " - packing" << QStringList{exporting + finishing};
    // The job is in place there: it is taken away again, and the slice ends as stopped.
    QTest::newRow("finishing") << exporting << finishing << QStringList{};
}

// Ctrl+Q pressed while the slicer is in a step (its thread held at the step's report until the
// window has taken the key): the slice ends as stopped without reaching a later step, no job is
// named or left in the job folder, and the status bar says the slice was stopped.
void TestSlicePanelWorkspace::stoppedInEachStep()
{
    QFETCH(QString, title);
    QFETCH(QString, step);
    QFETCH(QStringList, later);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
    Window w;
    BoxLog boxes;
    TevkLayout* page = w.layout();
    TevkSliceModelWidget* panel = page->sliceModelWidget();
    QVERIFY(w.open({QStringLiteral(TEVK_FIXTURES_DIR "/mesh/cube_binary.stl")}));
    w.button("ToolSlice")->click();
    const QStringList jobsBefore = jobFolderEntries();

    std::atomic_bool pressed{false};
    QElapsedTimer sincePress;
    QMutex lock;
    QStringList reportedAfter; // caption parts reported once the key was in
    QObject* gui = page;
    QWidget* window = w.window();
    const WatchedTasks watched([&](const QString& reportTitle, const QString& suffix, float fraction) {
        if (pressed) {
            QMutexLocker locker(&lock);
            reportedAfter << reportTitle + suffix;
            return;
        }
        if (reportTitle != title || suffix != step)
            return;
        if (suffix == QLatin1String(" - layer images") && fraction <= 0.0f)
            return;
        if (pressed.exchange(true))
            return;
        // On the slicer's thread, in the step: the person presses Ctrl+Q, and the slicer goes on
        // once the window has taken the key.
        QMetaObject::invokeMethod(
            gui,
            [&sincePress, window] {
                sincePress.start();
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
            },
            Qt::BlockingQueuedConnection);
    });
    QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
    QSignalSpy after(panel, &TevkSliceModelWidget::afterSlicingModel);
    panel->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
    QVERIFY(QTest::qWaitFor([&] { return after.count() > 0 && !page->isBusy(); }, 300000));
    QVERIFY2(pressed, "the step was never reported");
    const qint64 stopMs = sincePress.elapsed();

    QVERIFY(named.isEmpty());
    QCOMPARE(page->progressBar()->getCaption(), QStringLiteral("Slice stopped: no job was made."));
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.shown().join('\n')));
    QCOMPARE(jobFolderEntries(), jobsBefore);
    {
        QMutexLocker locker(&lock);
        for (const QString& report : qAsConst(reportedAfter)) {
            for (const QString& next : qAsConst(later))
                QVERIFY2(!report.startsWith(next), qPrintable("reported after the stop: " + report));
        }
    }
    // What is left of a step after its check is one layer, entry or file; the bound is for a
    // busy machine.
    QVERIFY2(stopMs < 5000, qPrintable(QString::number(stopMs)));
    QVERIFY(panel->findChild<QPushButton*>(QStringLiteral("sliceButton"))->isEnabled());
}

void TestSlicePanelWorkspace::stoppedInTheFirstMoment_data()
{
    QTest::addColumn<bool>("posted");
    // Taken by the window before the click has even been painted.
    QTest::newRow("sent with the click") << false;
    // Waiting in the queue while the window paints the click and renders the plate's picture.
    QTest::newRow("posted after the click") << true;
}

// Ctrl+Q right after Slice, before the slicer has begun: the slice ends as stopped, with no job
// named, none left in the job folder, and the status bar's word on the stop.
void TestSlicePanelWorkspace::stoppedInTheFirstMoment()
{
    QFETCH(bool, posted);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
    Window w;
    BoxLog boxes;
    TevkLayout* page = w.layout();
    TevkSliceModelWidget* panel = page->sliceModelWidget();
    QVERIFY(w.open({QStringLiteral(TEVK_FIXTURES_DIR "/mesh/cube_binary.stl")}));
    w.button("ToolSlice")->click();
    const QStringList jobsBefore = jobFolderEntries();
    QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
    QSignalSpy after(panel, &TevkSliceModelWidget::afterSlicingModel);
    panel->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
    QVERIFY(page->isBusy());
    if (posted) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.window();
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier));
    } else {
        QTest::keyClick(w.window(), Qt::Key_Q, Qt::ControlModifier);
    }
    QVERIFY(QTest::qWaitFor([&] { return after.count() > 0 && !page->isBusy(); }, 300000));
    QVERIFY(named.isEmpty());
    QCOMPARE(page->progressBar()->getCaption(), QStringLiteral("Slice stopped: no job was made."));
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.shown().join('\n')));
    QCOMPARE(jobFolderEntries(), jobsBefore);
    QVERIFY(panel->lastResult().fileName.isEmpty());
}

void TestSlicePanelWorkspace::sliceAgain_data()
{
    // What is changed between the first slice and the next click on Slice.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("slicesAgain");
    QTest::newRow("nothing") << "nothing" << false;
    QTest::newRow("plate moved") << "plate moved" << true;
    QTest::newRow("exposure typed, still in its field") << "exposure" << true;
    QTest::newRow("wall thickness") << "wall thickness" << true;
    QTest::newRow("wall thickness and back") << "wall thickness and back" << false;
    QTest::newRow("printer changed") << "printer changed" << true;
    // The job's printer chosen again with its ranges and plate: the job is the plate's again, its
    // figures and Show Slices come back, and a slice would make the same job.
    QTest::newRow("printer changed and back") << "printer changed and back" << false;
    QTest::newRow("job file gone") << "job file gone" << true;
    QTest::newRow("Print When Finished ticked") << "print when finished" << true;
}

// Slice with nothing changed since the last job says that the job is current and starts no slice:
// the job file is not written again. Each change of what the job is made from slices again, and
// takes the word off the status bar first.
void TestSlicePanelWorkspace::sliceAgain()
{
    QFETCH(QString, change);
    QFETCH(bool, slicesAgain);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
    Window w;
    BoxLog boxes;
    TevkLayout* page = w.layout();
    TevkSliceModelWidget* panel = page->sliceModelWidget();
    QPushButton* sliceButton = panel->findChild<QPushButton*>(QStringLiteral("sliceButton"));
    QVERIFY(w.open({QStringLiteral(TEVK_FIXTURES_DIR "/mesh/cube_binary.stl")}));
    TevkModelInstance* cube = page->getModelInstanceManager()->getAllInstances().first();
    const TevkBoundingBoxf box = cube->getBoundingBox();
    w.button("ToolSlice")->click();
    QSignalSpy after(panel, &TevkSliceModelWidget::afterSlicingModel);
    sliceButton->click();
    QVERIFY(QTest::qWaitFor([&] { return after.count() > 0 && !page->isBusy(); }, 300000));
    const QString job = panel->lastResult().fileName;
    QVERIFY(QFileInfo::exists(job));
    const QString figures = page->progressBar()->getCaption();
    QVERIFY2(figures.startsWith(QStringLiteral("Estimated Time ")), qPrintable(figures));
    const QDateTime written = QFileInfo(job).lastModified();
    const QString current = QStringLiteral("The job is current: nothing changed since the last slice");

    QSignalSpy begun(panel, &TevkSliceModelWidget::beforeSlicingModel);
    QSignalSpy requested(panel, &TevkSliceModelWidget::slicingModel);
    sliceButton->click();
    QCOMPARE(page->progressBar()->getCaption(), current);
    QVERIFY(begun.isEmpty());
    QVERIFY(requested.isEmpty());
    QVERIFY(!page->isBusy());
    QVERIFY(sliceButton->isEnabled());

    if (change == QLatin1String("plate moved")) {
        // As the move tool's drag does it: a step pushed on the undo stack.
        TevkModelInstanceManager* manager = page->getModelInstanceManager();
        manager->selectAllInstances();
        manager->onBeginMoving();
        manager->onMoving(QVector3D(10, 0, 0));
        manager->onEndMoving();
        QVERIFY((cube->getBoundingBox().center() - box.center()).length() > 1.0f);
    } else if (change == QLatin1String("exposure")) {
        auto* upper = page->findChild<TevkThicknessConfigWidget*>(QStringLiteral("upThicknessWidget"));
        QVERIFY(upper);
        QTRY_VERIFY(upper->isVisible());
        auto* exposure = upper->findChild<TevkLineEdit*>();
        QApplication::setActiveWindow(w.window());
        exposure->setFocus();
        QTRY_VERIFY(exposure->hasFocus());
        const double before = exposure->text().toDouble();
        exposure->selectAll();
        // Left in the field: the click on Slice takes it.
        QTest::keyClicks(exposure, QString::number(before + 1.0, 'f', 3));
    } else if (change.startsWith(QLatin1String("wall thickness"))) {
        const auto setWall = [page](int delta) {
            QTimer::singleShot(0, [delta] {
                auto* dialog = qobject_cast<TevkAdvancedSettingDlg*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                auto* wall = dialog->findChild<QSpinBox*>(QStringLiteral("wallThicknessBox"));
                wall->setValue(wall->value() + delta);
                for (TevkTextButton* button : dialog->findChildren<TevkTextButton*>()) {
                    if (button->text() == QLatin1String("OK"))
                        button->click();
                }
            });
            page->showAdvancedSetting();
        };
        setWall(1);
        QTRY_COMPARE(page->progressBar()->getCaption(), QStringLiteral("Ready"));
        if (change.endsWith(QLatin1String("and back"))) {
            setWall(-1);
            QCOMPARE(page->progressBar()->getCaption(), figures);
        }
    } else if (change.startsWith(QLatin1String("printer changed"))) {
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU 2"));
        QTRY_VERIFY(page->progressBar()->getCaption().startsWith(QStringLiteral("The last slice was for TORVU C")));
        if (change.endsWith(QLatin1String("and back"))) {
            TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
            QCOMPARE(page->progressBar()->getCaption(), figures);
        }
    } else if (change == QLatin1String("job file gone")) {
        QVERIFY(QFile::remove(job));
    } else if (change == QLatin1String("print when finished")) {
        panel->findChild<QCheckBox*>(QStringLiteral("printWhenFinished"))->setChecked(true);
    }
    if (change == QLatin1String("plate moved"))
        QTRY_COMPARE(page->progressBar()->getCaption(), QStringLiteral("Ready"));

    sliceButton->click();
    if (!slicesAgain) {
        QCOMPARE(page->progressBar()->getCaption(), current);
        QVERIFY(begun.isEmpty());
        QVERIFY(requested.isEmpty());
        QCOMPARE(QFileInfo(job).lastModified(), written);
        QCOMPARE(panel->lastResult().fileName, job);
        return;
    }
    QCOMPARE(begun.count(), 1);
    QCOMPARE(requested.count(), 1);
    QVERIFY(QTest::qWaitFor([&] { return after.count() > 1 && !page->isBusy(); }, 300000));
    const QString again = panel->lastResult().fileName;
    QVERIFY(QFileInfo::exists(again));
    QVERIFY(again != job || QFileInfo(job).lastModified() != written);
    QVERIFY2(page->progressBar()->getCaption().startsWith(QStringLiteral("Estimated Time ")),
             qPrintable(page->progressBar()->getCaption()));
    // The new job is current in its turn (a print wanted still slices).
    if (change == QLatin1String("print when finished"))
        return;
    begun.clear();
    sliceButton->click();
    QCOMPARE(page->progressBar()->getCaption(), current);
    QVERIFY(begun.isEmpty());
}

TEVK_TEST_MAIN(TestSlicePanelWorkspace)
#include "tst_gl_slice_panel_workspace.moc"
