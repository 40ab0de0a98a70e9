// The slicer worker on a real thread: job names, the failure and cancel paths, and a whole task
// over a box on the plate.
#include "SliderInfo.h"
#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkProgressHandler.h"
#include "TevkSliceWoker.h"
#include "TevkTestEnv.h"
#include "helper_slice_meshes.h"

#include <QImage>
#include <QSemaphore>
#include <QtTest>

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

SliderInfo sliderOf(double thickness, double modelHeight, int infill = 10)
{
    SliceSegment segment;
    segment.upRatio = 1.0;
    segment.thickness = thickness;
    segment.infill = infill;
    SliderInfo info;
    info.segments = {segment};
    info.firstLayerHeight = thickness * 0.5;
    info.modelHeight = modelHeight;
    return info;
}

// Stops the task at the first report under the given title and waits there until the test
// thread has called cancel(), so that the cancel arrives from another thread at a known point.
struct CancelGate
{
    QString title;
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
        if (!m_gate || m_gate->done || title != m_gate->title)
            return;
        m_gate->done = true;
        m_gate->reached.release();
        m_gate->released.acquire();
    }

private:
    CancelGate* m_gate;
};

class GatedWorker : public TevkSliceWoker
{
public:
    CancelGate* gate = nullptr;

protected:
    TevkProgressHandler* createProgressHandler() override { return new GateHandler(gate); }
};

// The scene of the workspace: an instance manager whose container holds the instances.
struct Scene
{
    TevkModelInstanceManager manager;
    QSharedPointer<TevkGroup> container = QSharedPointer<TevkGroup>::create();
    TestMesh mesh = SliceMeshes::box(10.0f, 10.0f);

    explicit Scene(bool withInstance)
    {
        manager.setInstanceContainerNode(container);
        if (!withInstance)
            return;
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

    Results(TevkSliceWoker* worker, QObject* receiver)
    {
        QObject::connect(worker, &TevkSliceWoker::sliceWorkFailed, receiver, [this](int code) { failures << code; });
        QObject::connect(worker, &TevkSliceWoker::sliceWorkFinished, receiver,
                         [this](const TevkSliceWoker::SliceTaskInfo& info) { finished << info; });
        QObject::connect(worker, &TevkSliceWoker::savePreviewImage, receiver,
                         [this](const QString& path) { previews << path; });
    }
};

// The stand-in for the 3D view's overview snapshot: a small PNG at the requested path.
void writePreviewStub(const QString& path)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    image.save(path);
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
    void wholeTask();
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
    QTest::newRow("while cutting") << "Preprocessing: ";
    QTest::newRow("while filtering") << "Slicing: ";
}

void TestSliceWorker::cancel()
{
    QFETCH(QString, stage);
    Scene scene(true);
    CancelGate gate;
    gate.title = stage;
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
                                  Q_ARG(SliderInfo, sliderOf(0.02, 10.0)));
        QMetaObject::invokeMethod(worker, "onSlicingModel", Qt::QueuedConnection);
        QVERIFY(gate.reached.tryAcquire(1, 10000));
        worker->cancel();
        gate.released.release();
        QTRY_COMPARE_WITH_TIMEOUT(results.failures.size(), 1, 10000);
        QMetaObject::invokeMethod(worker, "deleteLater", Qt::QueuedConnection);
    }
    QCoreApplication::processEvents();
    QCOMPARE(results.failures, QVector<int>{5});
    QVERIFY(results.finished.isEmpty());
    QVERIFY(results.previews.isEmpty());
    QVERIFY(QDir(tempDir()).entryList(QDir::Files).isEmpty());
}

void TestSliceWorker::wholeTask()
{
    Scene scene(true);
    auto* worker = new TevkSliceWoker;
    worker->setModelInstanceManager(&scene.manager);
    worker->updateType("TORVU C");
    worker->nameChanged("part");
    TevkSliceJobSettings settings;
    settings.wallThicknessMm = 2;
    worker->setJobSettings(settings);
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
        QTRY_COMPARE(results.previews.size(), 2);
        QCOMPARE(worker->layerHeights().size(), std::size_t(20));
        QMetaObject::invokeMethod(worker, "deleteLater", Qt::QueuedConnection);
    }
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
    // The preview request went to the stub, which wrote it into the temporary folder.
    QCOMPARE(results.previews.at(0), tempDir() + "/preview.png");
    QTRY_VERIFY(!QImage(tempDir() + "/preview.png").isNull());
}

TEVK_TEST_MAIN(TestSliceWorker)
#include "tst_slice_worker.moc"
