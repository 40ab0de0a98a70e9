// The slicer worker on a real thread: job names, the failure and cancel paths, whole tasks over a
// box on the plate that end as job files of each series, automatic values and print time.
#include "SliderInfo.h"
#include "TevkAdvanceSettingModel.h"
#include "TevkExportSlice.h"
#include "TevkGroup.h"
#include "TevkLayerFilter.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressHandler.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceSettingModel.h"
#include "TevkSliceWoker.h"
#include "TevkTestEnv.h"
#include "TevkVectorJobWriter.h"
#include "helper_slice_meshes.h"
#include "helper_vector_jobs.h"

#include <QBuffer>
#include <QImage>
#include <QLockFile>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <polyclipping/clipper.hpp>
#include <quazip.h>

#include <algorithm>
#include <atomic>

namespace {

QString tempDir()
{
    return CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR");
}

void clearTempDir()
{
    QDir dir(tempDir());
    for (const QString& name : dir.entryList(QDir::Files))
        dir.remove(name);
}

// Everything in the temporary folder, folders included (a job leaves no working folder behind).
QStringList tempEntries()
{
    return QDir(tempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QStringList zipEntries(const QString& path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    return zip.getFileNameList();
}

SliderInfo sliderOf(double thickness, double modelHeight, int infill = 10)
{
    SliceSegment segment;
    segment.upRatio = 1.0;
    segment.thickness = thickness;
    segment.infill = infill;
    segment.exposure = 2.0f;
    segment.cooldown = 1;
    segment.speed = 3;
    segment.height = 5;
    SliderInfo info;
    info.segments = {segment};
    info.firstLayerHeight = thickness * 0.5;
    info.modelHeight = modelHeight;
    return info;
}

// Stops the task at the first report under the given title (and step name, when given) and waits
// there until the test thread has called cancel(), so that the cancel arrives from another thread
// at a known point.
struct CancelGate
{
    QString title;
    QString suffix;
    QSemaphore reached;
    QSemaphore released;
    bool done = false;
};

class GateHandler : public TevkProgressHandler
{
public:
    explicit GateHandler(CancelGate* gate) : m_gate(gate) {}
    void update(float) override
    {
        if (!m_gate || m_gate->done || title != m_gate->title ||
            (!m_gate->suffix.isEmpty() && suffix != m_gate->suffix))
            return;
        m_gate->done = true;
        m_gate->reached.release();
        m_gate->released.acquire();
    }

private:
    CancelGate* m_gate;
};

// A worker whose job goes where the test says.
class PathWorker : public TevkSliceWoker
{
public:
    QString jobPath;

protected:
    QString allocateSliceFileName() override { return jobPath; }
};

// Keeps every report as the status bar would get it: caption parts and fraction.
struct Report
{
    QString title;
    QString suffix;
    float fraction;
};

class RecordingHandler : public TevkProgressHandler
{
public:
    RecordingHandler(QMutex* lock, QVector<Report>* reports) : m_lock(lock), m_reports(reports) {}
    void update(float fraction) override
    {
        QMutexLocker locker(m_lock);
        m_reports->append(Report{title, suffix, fraction});
    }

private:
    QMutex* m_lock;
    QVector<Report>* m_reports;
};

// The reports outlive the worker, which the task runner deletes.
struct Reports
{
    QMutex lock;
    QVector<Report> list;
};

class RecordingWorker : public TevkSliceWoker
{
public:
    Reports* reports = nullptr;

protected:
    TevkProgressHandler* createProgressHandler() override
    {
        return new RecordingHandler(&reports->lock, &reports->list);
    }
};

class GatedWorker : public TevkSliceWoker
{
public:
    CancelGate* gate = nullptr;

protected:
    TevkProgressHandler* createProgressHandler() override { return new GateHandler(gate); }
};

// Notes at each report whether the job file is in place yet, on the reporting thread.
class JobWatchingHandler : public TevkProgressHandler
{
public:
    JobWatchingHandler(QMutex* lock, QVector<Report>* afterJob, QString jobPath)
        : m_lock(lock), m_afterJob(afterJob), m_jobPath(std::move(jobPath))
    {
    }
    void update(float fraction) override
    {
        if (!QFileInfo::exists(m_jobPath))
            return;
        QMutexLocker locker(m_lock);
        m_afterJob->append(Report{title, suffix, fraction});
    }

private:
    QMutex* m_lock;
    QVector<Report>* m_afterJob;
    QString m_jobPath;
};

class JobWatchingWorker : public TevkSliceWoker
{
public:
    QString jobPath;
    Reports* afterJob = nullptr;

protected:
    QString allocateSliceFileName() override { return jobPath; }
    TevkProgressHandler* createProgressHandler() override
    {
        return new JobWatchingHandler(&afterJob->lock, &afterJob->list, jobPath);
    }
};

// The scene of the workspace: an instance manager whose container holds the instances.
struct Scene
{
    TevkModelInstanceManager manager;
    QSharedPointer<TevkGroup> container = QSharedPointer<TevkGroup>::create();
    TestMesh mesh;

    // Without an instance until addInstance(); with one, the instance is there at once.
    explicit Scene(bool withInstance, float side = 10.0f) : mesh(SliceMeshes::box(side, 10.0f))
    {
        manager.setInstanceContainerNode(container);
        if (withInstance)
            addInstance();
    }
    void addInstance()
    {
        auto data = QSharedPointer<TevkModelData>::create();
        data->setVertexArray(mesh.vertices);
        data->setHalfEdgeArray(mesh.halfEdges);
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = QSharedPointer<TevkModelInstance>::create();
        entry->instance->addChild(data);
        entry->name = "part.stl";
        manager.internalAddInstanceList({entry});
    }
};

// Runs the worker on its own thread for the duration of a test.
struct WorkerThread
{
    QThread thread;
    explicit WorkerThread(TevkSliceWoker* worker)
    {
        worker->moveToThread(&thread);
        thread.start();
    }
    ~WorkerThread()
    {
        thread.quit();
        thread.wait();
    }
};

// What the worker sends, received on the test thread as the Slice panel receives it (queued),
// so that nothing here is written by two threads.
struct Results
{
    QVector<int> failures;
    QVector<TevkSliceWoker::SliceTaskInfo> finished;
    QStringList previews;

    // Without hearPreview nothing asks for a preview, as when no 3D view is connected.
    Results(TevkSliceWoker* worker, QObject* receiver, bool hearPreview = true)
    {
        QObject::connect(worker, &TevkSliceWoker::sliceWorkFailed, receiver, [this](int code) { failures << code; });
        QObject::connect(worker, &TevkSliceWoker::sliceWorkFinished, receiver,
                         [this](const TevkSliceWoker::SliceTaskInfo& info) { finished << info; });
        if (hearPreview)
            QObject::connect(worker, &TevkSliceWoker::savePreviewImage, receiver,
                             [this](const QString& path) { previews << path; });
    }
};

// The stand-in for the 3D view's overview snapshot: a small picture written as the view does.
void writePreviewStub(const QString& path)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    TevkExportSlice::writePreview(image, path);
}

// Runs one task on a worker thread and returns what it sent.
struct TaskRun
{
    QVector<int> failures;
    QVector<TevkSliceWoker::SliceTaskInfo> finished;
    QStringList warnings;
};

TaskRun runTask(TevkSliceWoker* worker, const SliderInfo& slider, QObject* receiver)
{
    TaskRun run;
    Results results(worker, receiver, false);
    QObject::connect(worker, &TevkSliceWoker::sliceWorkWarning, receiver,
                     [&run](const QString& title, const QString& text) { run.warnings << title + ": " + text; });
    {
        WorkerThread thread(worker);
        QMetaObject::invokeMethod(worker, "onSliderInfoChanged", Qt::QueuedConnection, Q_ARG(SliderInfo, slider));
        QMetaObject::invokeMethod(worker, "onSlicingModel", Qt::QueuedConnection);
        (void)QTest::qWaitFor([&results] { return results.failures.size() + results.finished.size() >= 1; }, 30000);
        QMetaObject::invokeMethod(worker, "deleteLater", Qt::QueuedConnection);
    }
    QCoreApplication::processEvents();
    run.failures = results.failures;
    run.finished = results.finished;
    return run;
}

} // namespace

class TestSliceWorker : public QObject
{
    Q_OBJECT
private slots:
    void init() { clearTempDir(); }
    void jobNames_data();
    void jobNames();
    void nothingToSlice();
    void cancel_data();
    void cancel();
    void exportStepsNamedAndRising();
    void resultFollowsTheJobFile();
    void wholeTask();
    void vectorJob_data();
    void vectorJob();
    void automaticValues_data();
    void automaticValues();
    void writeFailure_data();
    void writeFailure();
    void noViewNoPreview();
    void unregisterWhileTypesChange();
    void refusedTasks_data();
    void refusedTasks();
    void openTriangleIsNothingToPrint();
    void layersAreTheCutLayers();
    void shrinkErodesEveryLayer_data();
    void shrinkErodesEveryLayer();
    void negativeShrinkJoinsNearParts_data();
    void negativeShrinkJoinsNearParts();
    void staleFoldersRemoved();
    void layersThroughSlitsAreWhole_data();
    void layersThroughSlitsAreWhole();
};

void TestSliceWorker::jobNames_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("image job, two taken") << "TORVU C" << QStringList{"part.kcode", "part(1).kcode"} << "part(2).kcode";
    QTest::newRow("vector job ignores kcode") << "TORVU 2" << QStringList{"part.kcode", "part(1).kcode"} << "part.kstl";
    QTest::newRow("vector job, one taken") << "TORVU 2" << QStringList{"part.kstl"} << "part(1).kstl";
    QTest::newRow("free name") << "TORVU B" << QStringList{} << "part.kcode";
}

void TestSliceWorker::jobNames()
{
    QFETCH(QString, type);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    for (const QString& name : existing) {
        QFile file(tempDir() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TevkSliceWoker worker;
    worker.updateType(type);
    worker.nameChanged("part");
    QCOMPARE(worker.allocateSliceFileName(), tempDir() + "/" + expected);
    QCOMPARE(QDir(tempDir()).entryList(QDir::Files).size(), existing.size()); // nothing created
}

void TestSliceWorker::nothingToSlice()
{
    Scene scene(false);
    auto* worker = new TevkSliceWoker;
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType("TORVU C");
    connect(worker, &TevkSliceWoker::savePreviewImage, this, &writePreviewStub);
    Results results(worker, this);
    {
        WorkerThread thread(worker);
        QMetaObject::invokeMethod(worker, "onSliderInfoChanged", Qt::QueuedConnection,
                                  Q_ARG(SliderInfo, sliderOf(0.1, 10.0)));
        QMetaObject::invokeMethod(worker, "onSlicingModel", Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(results.failures.size(), 1, 10000);
        QMetaObject::invokeMethod(worker, "deleteLater", Qt::QueuedConnection);
    }
    QCoreApplication::processEvents();
    QCOMPARE(results.failures, QVector<int>{2});
    QVERIFY(results.finished.isEmpty());
    QVERIFY(QDir(tempDir()).entryList(QDir::Files).isEmpty());
}

void TestSliceWorker::cancel_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("step");
    QTest::addColumn<double>("thickness");
    QTest::newRow("while cutting") << "Preprocessing: " << QString() << 0.02;
    QTest::newRow("while filtering") << "Slicing: " << QString() << 0.02;
    QTest::newRow("while drawing the layers") << "Exporting Slice: "
                                              << " - layer images" << 0.1;
    QTest::newRow("while writing the job description") << "Exporting Slice: "
                                                       << " - job description" << 0.1;
    QTest::newRow("while packing") << "Exporting Slice: "
                                   << " - packing" << 0.1;
    // The job is in place but not yet handed over: a stop still takes it away, whole.
    QTest::newRow("while finishing") << "Exporting Slice: "
                                     << " - finishing: removing the working files" << 0.1;
}

void TestSliceWorker::cancel()
{
    QFETCH(QString, stage);
    QFETCH(QString, step);
    QFETCH(double, thickness);
    Scene scene(true);
    CancelGate gate;
    gate.title = stage;
    gate.suffix = step;
    auto* worker = new GatedWorker;
    worker->gate = &gate;
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType("TORVU C");
    worker->nameChanged("part");
    connect(worker, &TevkSliceWoker::savePreviewImage, this, &writePreviewStub);
    Results results(worker, this);
    {
        WorkerThread thread(worker);
        QMetaObject::invokeMethod(worker, "onSliderInfoChanged", Qt::QueuedConnection,
                                  Q_ARG(SliderInfo, sliderOf(thickness, 10.0)));
        QMetaObject::invokeMethod(worker, "onSlicingModel", Qt::QueuedConnection);
        QVERIFY(gate.reached.tryAcquire(1, 20000));
        worker->cancel();
        gate.released.release();
        QTRY_COMPARE_WITH_TIMEOUT(results.failures.size() + results.finished.size(), 1, 10000);
        QMetaObject::invokeMethod(worker, "deleteLater", Qt::QueuedConnection);
    }
    QCoreApplication::processEvents();
    // Exactly one answer, at every step up to the hand-over, and nothing made beside it: no job,
    // no part file, no working folder.
    QCOMPARE(results.failures, QVector<int>{5});
    QVERIFY(results.finished.isEmpty());
    QCOMPARE(tempEntries(), QStringList());
    // Asked for only once the export starts.
    QCOMPARE(results.previews.size(), stage.startsWith("Exporting") ? 1 : 0);
}

void TestSliceWorker::exportStepsNamedAndRising()
{
    // What the status bar shows while an image job is exported: every step names itself after
    // the percentage, the steps come in order, and the percentage rises through all of them with
    // a report per picture, packed entry and removed file.
    Scene scene(true);
    Reports reports;
    auto* worker = new RecordingWorker;
    worker->reports = &reports;
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType("TORVU C");
    worker->nameChanged("part");
    connect(worker, &TevkSliceWoker::savePreviewImage, this, &writePreviewStub);
    const TaskRun run = runTask(worker, sliderOf(0.1, 10.0), this);
    QCOMPARE(run.finished.size(), 1);
    const int layers = run.finished.first().layerCount;
    QCOMPARE(layers, 100);

    QVector<Report> exported;
    {
        QMutexLocker locker(&reports.lock);
        for (const Report& r : qAsConst(reports.list)) {
            if (r.title == "Exporting Slice: ")
                exported << r;
        }
    }
    const QStringList steps{" - layer images", " - job description", " - packing",
                            " - finishing: removing the working files"};
    QStringList seen;
    QMap<QString, int> perStep;
    for (int i = 0; i < exported.size(); ++i) {
        const Report& r = exported[i];
        QVERIFY2(steps.contains(r.suffix), qPrintable(QString("report %1 names no step: \"%2\"").arg(i).arg(r.suffix)));
        if (seen.isEmpty() || seen.last() != r.suffix)
            seen << r.suffix;
        ++perStep[r.suffix];
        if (i > 0)
            QVERIFY2(
                r.fraction >= exported[i - 1].fraction,
                qPrintable(QString("report %1: %2 after %3").arg(i).arg(r.fraction).arg(exported[i - 1].fraction)));
    }
    QCOMPARE(seen, steps);
    QCOMPARE(exported.first().fraction, 0.0f);
    QCOMPARE(exported.last().fraction, 1.0f);
    // One picture per layer; task.xml, lcd.gcode, the pictures and the preview packed and removed.
    QVERIFY2(perStep.value(steps[0]) >= layers, qPrintable(QString::number(perStep.value(steps[0]))));
    QVERIFY2(perStep.value(steps[2]) >= layers + 3, qPrintable(QString::number(perStep.value(steps[2]))));
    QVERIFY2(perStep.value(steps[3]) >= layers + 3, qPrintable(QString::number(perStep.value(steps[3]))));
}

// From the moment the job file is in place to the result, the worker does nothing that is not
// its named last step: the window can say "done" as soon as the job is there. At the result (seen
// on the worker's thread, before anything else runs there) the job is whole and the working
// folder gone.
void TestSliceWorker::resultFollowsTheJobFile()
{
    Scene scene(true);
    Reports afterJob;
    auto* worker = new JobWatchingWorker;
    worker->jobPath = tempDir() + QStringLiteral("/handed-over.kcode");
    worker->afterJob = &afterJob;
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType("TORVU C");
    connect(worker, &TevkSliceWoker::savePreviewImage, this, &writePreviewStub);
    bool jobAtResult = false;
    QStringList entriesAtResult;
    int reportsAtResult = -1;
    const QString jobPath = worker->jobPath;
    connect(
        worker, &TevkSliceWoker::sliceWorkFinished, worker,
        [&, jobPath](const TevkSliceWoker::SliceTaskInfo&) {
            jobAtResult = QFileInfo(jobPath).size() > 0;
            entriesAtResult = tempEntries();
            QMutexLocker locker(&afterJob.lock);
            reportsAtResult = afterJob.list.size();
        },
        Qt::DirectConnection);
    const TaskRun run = runTask(worker, sliderOf(0.1, 10.0), this);
    QCOMPARE(run.finished.size(), 1);
    QCOMPARE(run.finished.first().fileName, jobPath);
    QVERIFY(jobAtResult);
    QCOMPARE(entriesAtResult, QStringList{QStringLiteral("handed-over.kcode")});
    QMutexLocker locker(&afterJob.lock);
    // Every report made once the job was in place names the finishing step, the last says it is
    // through, and none came after the result.
    QVERIFY(!afterJob.list.isEmpty());
    for (const Report& r : qAsConst(afterJob.list))
        QCOMPARE(r.title + r.suffix, QStringLiteral("Exporting Slice:  - finishing: removing the working files"));
    QCOMPARE(afterJob.list.last().fraction, 1.0f);
    QCOMPARE(reportsAtResult, afterJob.list.size());
}

void TestSliceWorker::wholeTask()
{
    // The hollowing wall comes from the advanced settings.
    TevkAdvanceSettingModel* advanced =
        Singleton<TevkSliceSettingManager>::getInstance()->getSliceAdvanceSettingModel();
    const int oldWall = advanced->getWallThickness();
    advanced->setWallThickness(2);
    Scene scene(false);
    auto* worker = new TevkSliceWoker;
    worker->setModelInstanceManager(&scene.manager);
    // The worker hears the scene's job name as the instance manager makes it.
    scene.addInstance();
    worker->updateType("TORVU C");
    connect(worker, &TevkSliceWoker::savePreviewImage, this, &writePreviewStub);
    Results results(worker, this);
    {
        WorkerThread thread(worker);
        // The later of two slider reports counts. A cancel pressed while a request waits in the
        // queue reaches it; the request sent after the cancel runs.
        QMetaObject::invokeMethod(worker, "onSliderInfoChanged", Qt::QueuedConnection,
                                  Q_ARG(SliderInfo, sliderOf(0.05, 10.0)));
        QMetaObject::invokeMethod(worker, "onSliderInfoChanged", Qt::QueuedConnection,
                                  Q_ARG(SliderInfo, sliderOf(0.1, 10.0, 0)));
        QMetaObject::invokeMethod(worker, "onSlicingModel", Qt::QueuedConnection,
                                  Q_ARG(TevkCancelTokens::Token, worker->makeCancelToken()));
        worker->cancel();
        QMetaObject::invokeMethod(worker, "onSlicingModel", Qt::QueuedConnection,
                                  Q_ARG(TevkCancelTokens::Token, worker->makeCancelToken()));
        QTRY_COMPARE_WITH_TIMEOUT(results.finished.size(), 1, 20000);
        QCOMPARE(results.failures, QVector<int>{5});
        QMetaObject::invokeMethod(worker, "onSliderInfoChanged", Qt::QueuedConnection,
                                  Q_ARG(SliderInfo, sliderOf(0.5, 10.0)));
        QMetaObject::invokeMethod(worker, "onSlicingModel", Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(results.finished.size(), 2, 20000);
        QCOMPARE(results.previews.size(), 2);
        QCOMPARE(worker->layerHeights().size(), std::size_t(20));
        QMetaObject::invokeMethod(worker, "deleteLater", Qt::QueuedConnection);
    }
    advanced->setWallThickness(oldWall);
    QCOMPARE(results.failures, QVector<int>{5});
    const TevkSliceWoker::SliceTaskInfo first = results.finished.at(0);
    const TevkSliceWoker::SliceTaskInfo second = results.finished.at(1);
    QCOMPARE(first.layerCount, 100);
    QCOMPARE(first.layers->size(), 100);
    QVERIFY(std::fabs(first.layers->at(0).z - 0.05f) < 1e-6f);
    QVERIFY(std::fabs(first.layers->at(99).thickness - 0.1f) < 1e-6f);
    QCOMPARE(first.modelHeight, 10.0f);
    QVERIFY(!first.gap);
    // Hollowed with a 2 mm wall: 100 - 36 mm² per layer over 10 mm.
    QVERIFY2(std::fabs(first.volume - 0.64f) < 1e-3f, qPrintable(QString::number(double(first.volume))));
    // Each task has a list of its own; the earlier one stays as it was.
    QCOMPARE(second.layerCount, 20);
    QVERIFY(first.layers != second.layers);
    QCOMPARE(first.layers->size(), 100);
    QVERIFY(std::fabs(second.volume - 1.0f) < 1e-3f);
    // Each task ends as a job file of its own, named after the scene, with one image per layer
    // and the preview the view wrote; no working folder is left beside them.
    QCOMPARE(first.fileName, tempDir() + "/part.kcode");
    QCOMPARE(second.fileName, tempDir() + "/part(1).kcode");
    QCOMPARE(tempEntries(), (QStringList{"part(1).kcode", "part.kcode"}));
    const QStringList entries = zipEntries(first.fileName);
    QCOMPARE(entries.size(), 100 + 3);
    for (const QString& needed : QStringList{"task.xml", "lcd.gcode", "preview.png", "1.png", "100.png"})
        QVERIFY2(entries.contains(needed), qPrintable(needed));
    QCOMPARE(zipEntries(second.fileName).size(), 20 + 3);
    // One range with fixed values: every layer after the first repeats its predecessor.
    QVERIFY(!first.layers->at(0).sameAsPrevious);
    QVERIFY(first.layers->at(1).sameAsPrevious);
    QVERIFY(first.layers->at(99).sameAsPrevious);
}

void TestSliceWorker::vectorJob_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("head"); // the file's first bytes
    // The second series starts with its version record, the first series with a layer record.
    QTest::newRow("second series") << "TORVU 2" << QByteArray::fromHex("0BFFFFFF00000014");
    QTest::newRow("first series") << "VK5" << QByteArray::fromHex("0AFF");
}

void TestSliceWorker::vectorJob()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, head);
    Scene scene(false);
    auto* worker = new TevkSliceWoker;
    worker->setModelInstanceManager(&scene.manager);
    scene.addInstance();
    worker->updateType(type);
    const TaskRun run = runTask(worker, sliderOf(0.5, 10.0), this);
    QCOMPARE(run.failures, QVector<int>{});
    QCOMPARE(run.finished.size(), 1);
    const TevkSliceWoker::SliceTaskInfo info = run.finished.at(0);
    QCOMPARE(info.fileName, tempDir() + "/part.kstl");
    QFile file(info.fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(head));
    const QString litApart = VectorJobs::litAlike(bytes, TevkPrinterTypeMgr::isSeriesOne(type));
    QVERIFY2(litApart.isEmpty(), qPrintable(litApart));
    // Every layer's record sits where its offset says: full for the first, a repeat after.
    QCOMPARE(info.layers->size(), 20);
    QCOMPARE(info.layers->at(0).sameAsPrevious, false);
    QCOMPARE(info.layers->at(1).sameAsPrevious, true);
    int previous = -1;
    for (const TevkSliceWoker::LayerInfo& layer : qAsConst(*info.layers)) {
        QVERIFY(layer.fileOffset > previous);
        QVERIFY(layer.fileOffset < bytes.size());
        previous = layer.fileOffset;
    }
    QCOMPARE(quint8(bytes.at(info.layers->at(1).fileOffset)), quint8(0x1A));
}

void TestSliceWorker::automaticValues_data()
{
    QTest::addColumn<float>("side"); // of the square box, mm
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("cooldown");
    QTest::addColumn<int>("printTime"); // s
    // Areas: 3600 mm² above the upper bound, 400 between the bounds, 49 at or below the lower.
    // Print time of the 200 layers, by hand from the "C" table of the slicing defaults at
    // 0.05 mm (speed 10 / height 15: 24000 ms, 5 / 8: 5100 ms, 3 / 3: 2600 ms): 200 x (exposure
    // 2.5 + cooldown + movement), the movement in single precision (ms x 0.001f: 24.0000019,
    // 5.1000004 and 2.6000001 s), the total cut to whole seconds.
    QTest::newRow("large") << 60.0f << 10 << 15 << 4 << 6100; // 200 x 30.5000019 = 6100.0004
    QTest::newRow("middle") << 20.0f << 5 << 8 << 3 << 2120;  // 200 x 10.6000004 = 2120.0001
    QTest::newRow("small") << 7.0f << 3 << 3 << 2 << 1420;    // 200 x 7.1000001 = 1420.00003
}

void TestSliceWorker::automaticValues()
{
    QFETCH(float, side);
    QFETCH(int, speed);
    QFETCH(int, height);
    QFETCH(int, cooldown);
    QFETCH(int, printTime);
    Scene scene(false, side);
    auto* worker = new TevkSliceWoker;
    worker->setModelInstanceManager(&scene.manager);
    scene.addInstance();
    worker->updateType("TORVU C");
    SliderInfo slider = sliderOf(0.05, 10.0);
    slider.segments[0].speed = -1;
    slider.segments[0].height = -1;
    slider.segments[0].cooldown = -1;
    slider.segments[0].exposure = 2.5f;
    const TaskRun run = runTask(worker, slider, this);
    QCOMPARE(run.finished.size(), 1);
    const TevkSliceWoker::SliceTaskInfo info = run.finished.at(0);
    QCOMPARE(info.layerCount, 200);
    for (const TevkSliceWoker::LayerInfo& layer : qAsConst(*info.layers)) {
        QCOMPARE(layer.liftSpeed, speed);
        QCOMPARE(layer.liftHeight, height);
        QCOMPARE(layer.cooldown, float(cooldown));
    }
    QCOMPARE(info.printTime, printTime);
}

void TestSliceWorker::writeFailure_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("warning"); // what the GUI thread is asked to show
    QTest::newRow("image job") << "TORVU C"
                               << "Error: Failed to create folder:";
    QTest::newRow("vector job") << "TORVU 2"
                                << "Warning: Faile to write file:";
}

void TestSliceWorker::writeFailure()
{
    QFETCH(QString, type);
    QFETCH(QString, warning);
    Scene scene(true);
    auto* worker = new PathWorker;
    // A folder that does not exist: neither the working folder nor the job can be made.
    worker->jobPath = tempDir() + "/missing/part.job";
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType(type);
    const TaskRun run = runTask(worker, sliderOf(0.5, 10.0), this);
    QCOMPARE(run.failures, QVector<int>{int(TevkSliceWoker::WorkWriteFailed)});
    QVERIFY(run.finished.isEmpty());
    QCOMPARE(run.warnings.size(), 1);
    QVERIFY2(run.warnings.at(0).startsWith(warning), qPrintable(run.warnings.at(0)));
    QVERIFY(tempEntries().isEmpty());
}

void TestSliceWorker::noViewNoPreview()
{
    // With nothing to draw the preview the job is written at once, without one.
    Scene scene(true);
    auto* worker = new PathWorker;
    worker->jobPath = tempDir() + "/headless.kcode";
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType("TORVU C");
    QElapsedTimer clock;
    clock.start();
    const TaskRun run = runTask(worker, sliderOf(0.5, 10.0), this);
    QCOMPARE(run.finished.size(), 1);
    QCOMPARE(run.finished.at(0).fileName, tempDir() + "/headless.kcode");
    const QStringList entries = zipEntries(tempDir() + "/headless.kcode");
    QCOMPARE(entries.size(), 20 + 2);
    QVERIFY(!entries.contains("preview.png"));
    QVERIFY2(clock.elapsed() < 4000, "waited for a preview nobody draws");
}

namespace {
// Lives in storage that outlasts it, so that a notification reaching it after its end is seen,
// not a crash; it leaves the manager on its own thread, as the slicer does at shutdown.
struct ProbeUpdater : TevkPrinterTypeUpdater
{
    std::atomic_bool* lateCall;
    std::atomic_bool alive{true};
    explicit ProbeUpdater(std::atomic_bool* late) : lateCall(late)
    {
        TevkPrinterTypeMgr::getInstance()->registerUpdater(this);
    }
    ~ProbeUpdater() override
    {
        TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
        alive = false;
    }
    void updateType(const QString&) override
    {
        if (!alive)
            *lateCall = true;
        QThread::usleep(20); // a notification takes a while, as a real updater's does
        if (!alive)          // and the updater must not end while one runs in it
            *lateCall = true;
    }
};
} // namespace

void TestSliceWorker::unregisterWhileTypesChange()
{
    // Updaters (the slicer among them) come and go on another thread while the GUI thread changes
    // the printer type: no notification may reach one that has unregistered.
    std::atomic_bool stop{false};
    std::atomic_bool lateCall{false};
    std::atomic_int made{0};
    QThread* churn = QThread::create([&] {
        alignas(ProbeUpdater) unsigned char storage[sizeof(ProbeUpdater)];
        while (!stop.load()) {
            auto* probe = new (storage) ProbeUpdater(&lateCall);
            QThread::usleep(50);
            // Its storage stays: a late notification reads "not alive" instead of crashing.
            probe->~ProbeUpdater();
            ++made;
        }
        TevkSliceWoker worker; // the slicer registers and unregisters the same way
        worker.updateType("TORVU C");
    });
    churn->start();
    TevkPrinterTypeMgr* types = TevkPrinterTypeMgr::getInstance();
    const QString before = types->getPrinterType();
    QElapsedTimer clock;
    clock.start();
    // At least 1.5 s and 200 updaters: on a loaded machine the churn thread can get few turns
    // while this loop holds the registry, and the race is only tested while both run.
    for (int i = 0; (clock.elapsed() < 1500 || made < 200) && clock.elapsed() < 30000 && !lateCall; ++i)
        types->updatePrinterType(i % 2 ? "TORVU C" : "TORVU 2");
    stop = true;
    QVERIFY(churn->wait(10000));
    delete churn;
    types->updatePrinterType(before);
    QVERIFY(made >= 200);
    QVERIFY(!lateCall);
}

void TestSliceWorker::refusedTasks_data()
{
    QTest::addColumn<double>("thickness");
    QTest::addColumn<double>("modelHeight");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // part of what the user is shown
    const int refused = int(TevkSliceWoker::WorkLayerPlanRefused);
    const int noLayers = int(TevkSliceWoker::WorkNoLayers);
    // 1e-9 ran out of memory after half a minute, 1e-300 never advanced, 1e30 aborted.
    QTest::newRow("thickness 1e-9 mm") << 1e-9 << 10.0 << refused << "outside the thicknesses";
    QTest::newRow("thickness 1e-300 mm") << 1e-300 << 10.0 << refused << "outside the thicknesses";
    QTest::newRow("thickness 0.6 mm") << 0.6 << 10.0 << refused << "0.01 to 0.5 mm";
    QTest::newRow("plate scaled by 1e30") << 0.05 << 1e30 << refused << "more than 100000 layers";
    // Used to write a job of 0 layers and report it finished.
    QTest::newRow("flat plate") << 0.1 << 0.05 << noLayers << "not higher than the first layer";
    QTest::newRow("scaled to nothing") << 0.1 << 0.0 << noLayers << "not higher than the first layer";
    QTest::newRow("placement not a number") << 0.1 << qQNaN() << noLayers << "not a number";
}

void TestSliceWorker::refusedTasks()
{
    QFETCH(double, thickness);
    QFETCH(double, modelHeight);
    QFETCH(int, code);
    QFETCH(QString, message);
    Scene scene(true);
    auto* worker = new TevkSliceWoker;
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType("TORVU C");
    worker->nameChanged("part");
    const TaskRun run = runTask(worker, sliderOf(thickness, modelHeight), this);
    QCOMPARE(run.failures, QVector<int>{code});
    QVERIFY(run.finished.isEmpty());
    QCOMPARE(run.warnings.size(), 1);
    QVERIFY2(run.warnings.at(0).contains(message), qPrintable(run.warnings.at(0)));
    QVERIFY(tempEntries().isEmpty()); // no job, no working folder
}

void TestSliceWorker::openTriangleIsNothingToPrint()
{
    // One upright triangle: the cutter gives each of the 100 layers an open line, which has no
    // inside; the task fails and says why instead of writing 100 empty images.
    Scene scene(false);
    scene.mesh = TestMesh();
    const int a = scene.mesh.addVertex(QVector3D(0, 0, 0));
    const int b = scene.mesh.addVertex(QVector3D(10, 0, 0));
    const int c = scene.mesh.addVertex(QVector3D(5, 0, 10));
    scene.mesh.addTriangle(a, b, c, QVector3D(0, -1, 0));
    scene.mesh.finish();
    scene.addInstance();
    auto* worker = new TevkSliceWoker;
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType("TORVU C");
    worker->nameChanged("part");
    const TaskRun run = runTask(worker, sliderOf(0.1, 10.0), this);
    QCOMPARE(run.failures, QVector<int>{int(TevkSliceWoker::WorkNoLayers)});
    QVERIFY(run.finished.isEmpty());
    QCOMPARE(run.warnings.size(), 1);
    QVERIFY2(run.warnings.at(0).contains("meshes are open"), qPrintable(run.warnings.at(0)));
    QVERIFY(tempEntries().isEmpty());
}

void TestSliceWorker::layersAreTheCutLayers()
{
    // Three ranges, the middle one ending below the height already reached: every layer of the
    // job is the cutter's layer of the same index, with the thickness of the range it lies in.
    Scene scene(false);
    auto* worker = new TevkSliceWoker;
    worker->setModelInstanceManager(&scene.manager);
    scene.addInstance();
    worker->updateType("TORVU 2");
    SliderInfo slider = sliderOf(0.1, 10.0);
    SliceSegment thin = slider.segments[0];
    thin.upRatio = 0.2;
    thin.thickness = 0.05;
    SliceSegment top = slider.segments[0];
    top.upRatio = 1.0;
    top.thickness = 0.2;
    slider.segments[0].upRatio = 0.5;
    slider.segments << thin << top;
    std::vector<double> cut;
    connect(
        worker, &TevkSliceWoker::sliceWorkFinished, worker,
        [worker, &cut](const TevkSliceWoker::SliceTaskInfo&) { cut = worker->layerHeights(); }, Qt::DirectConnection);
    const TaskRun run = runTask(worker, slider, this);
    QCOMPARE(run.finished.size(), 1);
    const QVector<TevkSliceWoker::LayerInfo>& layers = *run.finished.at(0).layers;
    // 0.05 to 4.95 every 0.1 mm (50 layers), none in the thin range, then 5.05 to 9.85 every 0.2.
    QCOMPARE(layers.size(), 50 + 25);
    QCOMPARE(int(cut.size()), layers.size());
    for (int i = 0; i < layers.size(); ++i) {
        QCOMPARE(layers[i].z, float(cut[std::size_t(i)]));
        QCOMPARE(layers[i].thickness, i < 50 ? 0.1f : 0.2f);
    }
}

namespace {
// Boxes from y0 to y0 + depth, each (x0, x1) in plate mm, as the shells of one mesh.
TestMesh boxesAlongX(const QVector<QPair<double, double>>& spans, double y0, double depth, float height)
{
    TestMesh mesh;
    for (const auto& span : spans) {
        const TestMesh one = SliceMeshes::prism(
            polygonOf({{span.first, y0}, {span.second, y0}, {span.second, y0 + depth}, {span.first, y0 + depth}}), 0.0f,
            height);
        const int base = mesh.vertices->size();
        *mesh.vertices += *one.vertices;
        for (unsigned int index : one.indices)
            mesh.indices << unsigned(base) + index;
    }
    mesh.finish();
    return mesh;
}

// The regions a layer lights under a fill rule, as (x0, x1) of their boxes in plate mm, from left
// to right.
QVector<QPair<double, double>> litSpans(const QVector<QPolygonF>& outlines,
                                        ClipperLib::PolyFillType rule = ClipperLib::pftNonZero)
{
    ClipperLib::Clipper clipper;
    for (const QPolygonF& polygon : outlines) {
        ClipperLib::Path path;
        for (const QPointF& p : polygon)
            path.emplace_back(ClipperLib::cInt(std::llround(p.x() * 1000.0)),
                              ClipperLib::cInt(std::llround(p.y() * 1000.0)));
        clipper.AddPath(path, ClipperLib::ptSubject, true);
    }
    ClipperLib::Paths united;
    clipper.Execute(ClipperLib::ctUnion, united, rule, rule);
    QVector<QPair<double, double>> spans;
    for (const ClipperLib::Path& path : united) {
        if (!ClipperLib::Orientation(path))
            continue; // a hole
        ClipperLib::cInt low = path.front().X, high = low;
        for (const ClipperLib::IntPoint& p : path) {
            low = std::min(low, p.X);
            high = std::max(high, p.X);
        }
        spans.append({double(low) / 1000.0, double(high) / 1000.0});
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}
} // namespace

void TestSliceWorker::shrinkErodesEveryLayer_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<float>("firstShrink"); // mm, the range of the first three layers
    QTest::addColumn<float>("otherShrink"); // mm, the range above it
    QTest::addColumn<QPointF>("corner");    // plate mm, the near corner of the left box
    // Vector jobs of both series and an image job, as a user's resin sets the two ranges.
    for (const char* type : {"TORVU", "TORVU 2", "TORVU C"}) {
        QTest::addRow("%s, both 0.1", type) << type << 0.1f << 0.1f << QPointF(-10.025, -5.0);
        QTest::addRow("%s, first 0.2, others 0.1", type) << type << 0.2f << 0.1f << QPointF(-10.025, -5.0);
    }
    QTest::addRow("off the plate's centre") << "TORVU" << 0.1f << 0.1f << QPointF(0.0, 0.0);
}

void TestSliceWorker::shrinkErodesEveryLayer()
{
    // Two boxes 10 x 10 x 3 mm, 0.05 mm apart, in one mesh: each layer shows both, each moved
    // inward by its range's shrink, so the gap between them widens by twice that.
    QFETCH(QString, type);
    QFETCH(float, firstShrink);
    QFETCH(float, otherShrink);
    QFETCH(QPointF, corner);
    const double x0 = corner.x();
    Scene scene(false);
    scene.mesh = boxesAlongX({{x0, x0 + 10.0}, {x0 + 10.05, x0 + 20.05}}, corner.y(), 10.0, 3.0f);
    scene.addInstance();
    auto* worker = new PathWorker;
    worker->jobPath = tempDir() + "/pair.job";
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType(type);
    SliderInfo slider = sliderOf(0.1, 3.0);
    SliceSegment others = slider.segments[0];
    slider.segments[0].upRatio = 0.1; // three layers of 0.1 mm
    slider.segments[0].pixelShrink = firstShrink;
    others.downRatio = 0.1;
    others.pixelShrink = otherShrink;
    slider.segments << others;
    QVector<QVector<QPolygonF>> layers;
    connect(
        worker, &TevkSliceWoker::sliceWorkFinished, worker,
        [worker, &layers](const TevkSliceWoker::SliceTaskInfo&) { layers = worker->filteredOutlines(); },
        Qt::DirectConnection);
    const TaskRun run = runTask(worker, slider, this);
    QCOMPARE(run.finished.size(), 1);
    QCOMPARE(layers.size(), 30);
    double volumeMm3 = 0.0;
    for (int i = 0; i < layers.size(); ++i) {
        const double shrink = double(i < 3 ? firstShrink : otherShrink);
        const QVector<QPair<double, double>> spans = litSpans(layers[i]);
        QString seen;
        for (const auto& span : spans)
            seen += QStringLiteral(" %1..%2").arg(span.first, 0, 'f', 3).arg(span.second, 0, 'f', 3);
        const auto near = [](double value, double expected) { return std::fabs(value - expected) <= 0.015; };
        QVERIFY2(spans.size() == 2 && near(spans[0].first, x0 + shrink) && near(spans[0].second, x0 + 10.0 - shrink) &&
                     near(spans[1].first, x0 + 10.05 + shrink) && near(spans[1].second, x0 + 20.05 - shrink),
                 qPrintable(QStringLiteral("layer %1, shrink %2 mm, lit:%3").arg(i + 1).arg(shrink).arg(seen)));
        volumeMm3 += 0.1 * 2.0 * (10.0 - 2.0 * shrink) * (10.0 - 2.0 * shrink);
    }
    QVERIFY2(std::fabs(double(run.finished.at(0).volume) * 1000.0 - volumeMm3) < 0.5,
             qPrintable(QString::number(double(run.finished.at(0).volume))));
}

void TestSliceWorker::negativeShrinkJoinsNearParts_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("first series") << "TORVU";
    QTest::newRow("second series") << "TORVU 2";
}

void TestSliceWorker::negativeShrinkJoinsNearParts()
{
    // Two boxes 0.1 mm apart, each grown by 0.1 mm: apart as cut, overlapping once filtered. The
    // vector job fills by the even-odd rule, so it has to store them as one region, or their
    // overlap stays dark, a slot through both parts.
    QFETCH(QString, type);
    const double x0 = -10.05;
    Scene scene(false);
    scene.mesh = boxesAlongX({{x0, x0 + 10.0}, {x0 + 10.1, x0 + 20.1}}, -5.0, 10.0, 1.0f);
    scene.addInstance();
    auto* worker = new PathWorker;
    worker->jobPath = tempDir() + "/pair.job";
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType(type);
    SliderInfo slider = sliderOf(0.1, 1.0);
    slider.segments[0].pixelShrink = -0.1f;
    QVector<QVector<QPolygonF>> layers;
    connect(
        worker, &TevkSliceWoker::sliceWorkFinished, worker,
        [worker, &layers](const TevkSliceWoker::SliceTaskInfo&) { layers = worker->filteredOutlines(); },
        Qt::DirectConnection);
    const TaskRun run = runTask(worker, slider, this);
    QCOMPARE(run.finished.size(), 1);
    QCOMPARE(layers.size(), 10);
    for (int i = 0; i < layers.size(); ++i) {
        const QVector<QPair<double, double>> spans = litSpans(layers[i], ClipperLib::pftEvenOdd);
        QString seen;
        for (const auto& span : spans)
            seen += QStringLiteral(" %1..%2").arg(span.first, 0, 'f', 3).arg(span.second, 0, 'f', 3);
        const auto near = [](double value, double expected) { return std::fabs(value - expected) <= 0.015; };
        QVERIFY2(spans.size() == 1 && near(spans[0].first, x0 - 0.1) && near(spans[0].second, x0 + 20.2),
                 qPrintable(QStringLiteral("layer %1, lit:%2").arg(i + 1).arg(seen)));
    }
    QFile job(run.finished.at(0).fileName);
    QVERIFY(job.open(QIODevice::ReadOnly));
    const QString litApart = VectorJobs::litAlike(job.readAll(), type == QLatin1String("TORVU"));
    QVERIFY2(litApart.isEmpty(), qPrintable(litApart));
}

namespace {
// A lock file as an exporter leaves it when its process is killed: written by a real lock, with
// the number of a process that has ended put in place of this one's.
bool writeDeadLock(const QString& path)
{
    QProcess ended;
    ended.start("true", QStringList());
    if (!ended.waitForStarted())
        return false;
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    {
        QLockFile lock(path);
        if (!lock.tryLock(0))
            return false;
        lock.unlock();
    }
    // unlock() removed it; write one again with the ended process's number.
    QLockFile lock(path);
    if (!lock.tryLock(0))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    lock.unlock();
    lines[0] = QByteArray::number(pid);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    return out.write(lines.join('\n')) > 0;
}

bool makeFolder(const QString& path, bool withImage = true)
{
    if (!QDir().mkpath(path))
        return false;
    if (!withImage)
        return true;
    QFile image(path + "/1.png");
    return image.open(QIODevice::WriteOnly) && image.write("png") == 3;
}
} // namespace

void TestSliceWorker::staleFoldersRemoved()
{
    // Left by slices: one whose process was killed, one of a slice still running (its lock held
    // here). Not ours to judge: a folder of our name without a lock, a folder of another name
    // with a dead lock, and a link of our name to a folder of the user's.
    const QString lock = TevkExportSlice::lockFileName();
    const QString dir = tempDir();
    const QString stale = dir + "/tmp20240101120000000-Ab3dEf";
    const QString running = dir + "/tmp20240101120000001-Gh5jKl";
    const QString unlocked = dir + "/tmp20240101120000002-Mn7pQr";
    const QString otherName = dir + "/tmp-mine";
    const QString user = dir + "/user";
    const QString link = dir + "/tmp20240101120000003-St9vWx";
    QVERIFY(makeFolder(stale) && writeDeadLock(stale + "/" + lock));
    QVERIFY(makeFolder(running));
    QLockFile held(running + "/" + lock);
    QVERIFY(held.tryLock(0));
    QVERIFY(makeFolder(unlocked));
    QVERIFY(makeFolder(otherName) && writeDeadLock(otherName + "/" + lock));
    QVERIFY(makeFolder(user) && writeDeadLock(user + "/" + lock));
    QVERIFY(QFile::link(user, link));

    Scene scene(true);
    auto* worker = new TevkSliceWoker;
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType("TORVU C");
    worker->nameChanged("part");
    const TaskRun run = runTask(worker, sliderOf(0.5, 10.0), this);
    QCOMPARE(run.finished.size(), 1);
    const QStringList left = tempEntries();
    const bool userKept = QFileInfo::exists(user + "/1.png") && QFileInfo::exists(user + "/" + lock);
    const bool runningKept = QFileInfo::exists(running + "/1.png");
    held.unlock();
    for (const QString& path : {running, unlocked, otherName, user})
        QDir(path).removeRecursively();
    QFile::remove(link);
    QCOMPARE(left, (QStringList{"part.kcode", "tmp-mine", "tmp20240101120000001-Gh5jKl", "tmp20240101120000002-Mn7pQr",
                                "tmp20240101120000003-St9vWx", "user"}));
    QVERIFY(userKept);
    QVERIFY(runningKept);
}

TEVK_TEST_MAIN(TestSliceWorker)
void TestSliceWorker::layersThroughSlitsAreWhole_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("width"); // of each slit, mm
    QTest::addColumn<bool>("closes");
    for (const char* type : {"TORVU", "TORVU 2", "TORVU C"}) {
        QTest::addRow("%s, 0.04 mm", type) << type << 0.04 << true;
        QTest::addRow("%s, 0.3 mm", type) << type << 0.3 << false;
    }
}

// A box whose walls have slits through them, sliced as read: within the closing reach every layer
// is the whole square and the result counts the layers closed; a wider slit stays open, and the
// result counts its layers as open, none as closed.
void TestSliceWorker::layersThroughSlitsAreWhole()
{
    QFETCH(QString, type);
    QFETCH(double, width);
    QFETCH(bool, closes);
    Scene scene(false);
    scene.mesh = SliceMeshes::slitBox(width, 1.0f);
    scene.addInstance();
    auto* worker = new PathWorker;
    worker->jobPath = tempDir() + (type == QLatin1String("TORVU C") ? "/slits.kcode" : "/slits.kstl");
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType(type);
    QVector<QVector<QPolygonF>> layers;
    connect(
        worker, &TevkSliceWoker::sliceWorkFinished, worker,
        [worker, &layers](const TevkSliceWoker::SliceTaskInfo&) { layers = worker->filteredOutlines(); },
        Qt::DirectConnection);
    const TaskRun run = runTask(worker, sliderOf(0.1, 1.0), this);
    QCOMPARE(run.finished.size(), 1);
    const TevkSliceWoker::SliceTaskInfo& info = run.finished.at(0);
    QCOMPARE(layers.size(), 10);
    QCOMPARE(info.closedLayers, closes ? 10 : 0);
    QCOMPARE(info.openLayers, closes ? 0 : 10);
    for (int i = 0; i < layers.size(); ++i) {
        const double area = TevkLayerFilter::unionArea(layers[i]);
        QVERIFY2(closes ? std::fabs(area - 100.0) < 0.01 : area < 80.0,
                 qPrintable(QStringLiteral("layer %1: %2 mm²").arg(i + 1).arg(area)));
    }
    if (closes)
        QVERIFY(std::fabs(double(info.volume) - 0.1) < 0.001); // 100 mm² for 1 mm
    if (type != QLatin1String("TORVU C")) {
        QFile job(info.fileName);
        QVERIFY(job.open(QIODevice::ReadOnly));
        const QString litApart = VectorJobs::litAlike(job.readAll(), type == QLatin1String("TORVU"));
        QVERIFY2(litApart.isEmpty(), qPrintable(litApart));
    }
}

#include "tst_slice_worker.moc"
