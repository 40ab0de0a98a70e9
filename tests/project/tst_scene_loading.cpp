/*
 * Packs small project archives into a temporary directory, loads them with the model loader on a
 * worker thread, and checks the answer, the loaded scene and the progress reports.
 * LoaderRun::load() queues the request to the worker. The loader's signals come back queued to a
 * Receiver on the test thread, which stores their data and emits plain signals that spies count.
 * The reader factory is static state shared by the tests: init() installs a counting one before a
 * test runs, because refused() leaves it empty.
 */
#include "HalfEdge.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkProgressHandler.h"
#include "TevkSceneImporter.h"
#include "TevkTestEnv.h"
#include "helper_scene_zip.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

// Passes every report on as a signal, so that the test sees the loader's steps on its own thread.
class ProbeHandler : public TevkProgressHandler
{
    Q_OBJECT
public:
    // Copies the step along with the fraction, so a report delivered later on the test thread
    // still carries the step it was made in.
    void update(float fraction) override { emit reported(step, stepCount, fraction); }
signals:
    void reported(int step, int stepCount, float fraction);
};

// Lives on the test thread, where LoaderRun is built, so signals emitted by the worker reach its
// slots queued, as that thread handles its events.
class Receiver : public QObject
{
    Q_OBJECT
public:
    TevkModelLoader::SceneInfo info;
    QVector<int> steps;
    QVector<float> fractions;
    int stepCount = 0;

public slots:
    // Stores the scene before emitting, so once finishedSpy has counted the answer, info is
    // already filled.
    void onFinished(TevkModelLoader::SceneInfo sceneInfo)
    {
        info = sceneInfo;
        emit finished();
    }
    // Both lists grow together, so the same index in steps and fractions belongs to one report.
    void onReported(int step, int count, float fraction)
    {
        steps.append(step);
        fractions.append(fraction);
        stepCount = count;
    }
signals:
    void finished();
    void canceled();
    void failed();
};

class ProbedLoader : public TevkModelLoader
{
public:
    // Must be set before the first load, as createProgressHandler() passes it to connect().
    Receiver* receiver = nullptr;

protected:
    TevkProgressHandler* createProgressHandler() override
    {
        auto* handler = new ProbeHandler;
        QObject::connect(handler, &ProbeHandler::reported, receiver, &Receiver::onReported);
        return handler;
    }
};

// One loader on a worker thread of its own, as the workspace runs it.
class LoaderRun
{
public:
    LoaderRun()
    {
        // The thread's event loop runs first; the loader then moves over without a parent, since
        // moveToThread() refuses an object that has one.
        m_thread.start();
        auto* probed = new ProbedLoader;
        probed->receiver = &receiver;
        loader = probed;
        loader->moveToThread(&m_thread);
        // Deletes the loader on its own thread as that thread ends, so the destructor below has no
        // delete of its own.
        QObject::connect(&m_thread, &QThread::finished, loader, &QObject::deleteLater);
        QObject::connect(loader, &TevkModelLoader::loadSceneFinished, &receiver, &Receiver::onFinished);
        QObject::connect(loader, &TevkModelLoader::taskCanceled, &receiver, &Receiver::canceled);
        QObject::connect(loader, &TevkModelLoader::loadedFailed, &receiver, &Receiver::failed);
    }
    ~LoaderRun()
    {
        // Waiting is required: destroying a QThread that still runs aborts the program, and the
        // receiver must outlive a worker that may still emit to it.
        m_thread.quit();
        m_thread.wait();
    }

    // Sends the request and waits for its one answer, then makes sure nothing else follows it.
    bool load(const QString& path, bool canceled = false)
    {
        // Counts from the answers so far, so one run can load more than once, as refused() does.
        const int before = answers();
        // The token is taken before cancel(), and the request is queued after both, so the
        // cancellation is already in place when loadScene() starts.
        const TevkModelLoader::CancelToken token = loader->makeCancelToken();
        if (canceled)
            loader->cancel();
        QMetaObject::invokeMethod(loader, "loadScene", Qt::QueuedConnection, Q_ARG(QString, path),
                                  Q_ARG(TevkModelLoader::CancelToken, token));
        QElapsedTimer timer;
        timer.start();
        // Answers arrive only while this thread handles events. The 60 second limit turns a
        // missing answer into a false result instead of a hang.
        while (answers() < before + 1 && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Returns once the worker has handled what was queued to the loader before it, so a second
        // answer would already be posted here. The processEvents() below delivers it, and the
        // exact comparison then fails.
        QMetaObject::invokeMethod(
            loader, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        return answers() == before + 1;
    }
    int answers() const { return finishedSpy.count() + canceledSpy.count() + failedSpy.count(); }

    // Declared before the spies, whose initialisers take its address; members are built in this
    // order and destroyed in reverse.
    Receiver receiver;
    QSignalSpy finishedSpy{&receiver, &Receiver::finished};
    QSignalSpy canceledSpy{&receiver, &Receiver::canceled};
    QSignalSpy failedSpy{&receiver, &Receiver::failed};
    TevkModelLoader* loader = nullptr;

private:
    QThread m_thread;
};

// A project of n open squares, one object each.
QByteArray squares(int n)
{
    // The triangles 0-1-2 and 0-2-3 share the diagonal 0-2. The four outer edges belong to one
    // triangle each, which leaves the sheet open.
    QByteArray models;
    for (int i = 0; i < n; ++i) {
        models += "<Model name=\"square " + QByteArray::number(i) +
                  "\"><Meshes><Mesh><Vertexes><Vertex x=\"0\" y=\"0\" z=\"0\"/><Vertex x=\"1\" y=\"0\" z=\"0\"/>"
                  "<Vertex x=\"1\" y=\"1\" z=\"0\"/><Vertex x=\"0\" y=\"1\" z=\"0\"/></Vertexes><Triangles>"
                  "<Triangle v1=\"0\" v2=\"1\" v3=\"2\"/><Triangle v1=\"0\" v2=\"2\" v3=\"3\"/></Triangles></Mesh>"
                  "</Meshes><Objects><Object><Unit>millimeter</Unit></Object></Objects></Model>";
    }
    return "<?xml version=\"1.0\"?><Scene Version=\"2.6.1.11\"><Resource><Models>" + models +
           "</Models></Resource></Scene>";
}

// Atomic because the loader can call the factory on the worker while the count is read on the test
// thread.
std::atomic_int g_readersMade{0};

} // namespace

class TestSceneLoading : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();
    void objectsOfTwoModels();
    void connectivityStepsPerModel();
    void damagedProjectSaysSo();
    void refused_data();
    void refused();
    void canceledBeforeItRuns();

private:
    QString writeProject(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

void TestSceneLoading::init()
{
    TevkModelLoader::setSceneReaderFactory([] {
        ++g_readersMade;
        return std::unique_ptr<TevkSceneReader>(new TevkSceneImporter);
    });
    // Starts again from zero for each data row too, so the tests can compare absolute counts.
    g_readersMade = 0;
}

void TestSceneLoading::cleanupTestCase()
{
    TevkModelLoader::setSceneReaderFactory({});
}

QString TestSceneLoading::writeProject(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    return SceneZip::write(path, bytes) ? path : QString();
}

void TestSceneLoading::objectsOfTwoModels()
{
    const QString path = writeProject("two.tevk", SceneZip::zip(SceneZip::fixture("two_models.xml")));
    LoaderRun run;
    QVERIFY(run.load(path));
    QCOMPARE(run.finishedSpy.count(), 1);
    const TevkModelLoader::SceneInfo& info = run.receiver.info;
    QCOMPARE(info.scenePath, path);
    QCOMPARE(info.printerType, QStringLiteral("Tevk One"));
    QCOMPARE(info.segments.size(), 2);
    QCOMPARE(info.selectedSegment, 1);
    QVERIFY(!info.damaged);

    // Three objects of the closed tetrahedron, then the one of the open sheet.
    QCOMPARE(info.modelInfo.size(), 4);
    const QStringList names{"cube.stl", "cube.stl", "cube.stl", "sheet.obj"};
    for (int i = 0; i < 4; ++i) {
        const TevkModelLoader::LoadItem& item = info.modelInfo.at(i);
        QCOMPARE(item.path, names.at(i));
        QVERIFY(item.loaded);
        QCOMPARE(item.closed, i < 3);
        QVERIFY(!item.supports);
        QVERIFY(!item.supportGroup);
        auto* mesh = dynamic_cast<TevkModelData*>(item.instance->getChild(0).data());
        QVERIFY(mesh);
        // Normals, colours and half-edges come one per triangle corner, faces one per triangle: 4
        // triangles give 12 corners and 4 faces.
        const int corners = mesh->getIndexArray()->size();
        QCOMPARE(mesh->getNormalArray()->size(), corners);
        QCOMPARE(mesh->getColorArray()->size(), corners);
        QCOMPARE(int(mesh->getHalfEdgeArray()->size()), corners);
        QCOMPARE(int(mesh->getFaceArray()->size()), corners / 3);
        QVERIFY(mesh->getOverlapTriangle());
    }
    // The objects of one model share its mesh record, and keep their stored placement: nothing
    // is recentred or dropped onto the plate.
    QCOMPARE(info.modelInfo.at(0).instance->getChild(0), info.modelInfo.at(2).instance->getChild(0));
    QCOMPARE(info.modelInfo.at(0).instance->getPosition(), QVector3D(1.5f, 0, 0));
    QCOMPARE(info.modelInfo.at(1).instance->getValueUnit(), QStringLiteral("inch"));
    auto* mesh = dynamic_cast<TevkModelData*>(info.modelInfo.at(0).instance->getChild(0).data());
    QCOMPARE(mesh->getVertexArray()->at(1), QVector3D(1, 0, 0));
}

void TestSceneLoading::connectivityStepsPerModel()
{
    const QString path = writeProject("four.tevk", SceneZip::zip(squares(4)));
    LoaderRun run;
    QVERIFY(run.load(path));
    QCOMPARE(run.finishedSpy.count(), 1);
    QCOMPARE(run.receiver.info.modelInfo.size(), 4);
    QCOMPARE(run.receiver.stepCount, 2);
    // Inside step 2 of 2 each model's connectivity ends at its share: 1 of 4 ... 4 of 4.
    QVector<float> ends;
    float last = 0.0f;
    for (int i = 0; i < run.receiver.steps.size(); ++i) {
        if (run.receiver.steps.at(i) != 2)
            continue;
        const float fraction = run.receiver.fractions.at(i);
        QVERIFY2(fraction >= last - 1e-6f, "progress went back");
        last = fraction;
        ends.append(fraction);
    }
    // Fractions run over the whole load, so step 2 covers 0.5 to 1. With four models the expected
    // ends are 0.625, 0.75, 0.875 and 1.
    for (int m = 1; m <= 4; ++m) {
        const float end = 0.5f + 0.5f * float(m) / 4.0f;
        bool found = false;
        for (float f : ends)
            found = found || qAbs(f - end) < 1e-6f;
        QVERIFY2(found, qPrintable(QStringLiteral("no report at model %1 of 4").arg(m)));
    }
    QCOMPARE(ends.last(), 1.0f);
}

void TestSceneLoading::damagedProjectSaysSo()
{
    const QByteArray sound = SceneZip::fixture("two_models.xml");
    // The opening tag is 24 characters long, so the cut falls 16 characters into the second model.
    // The first model is whole, and its three objects must still arrive in a finished, not failed,
    // load.
    const QString path =
        writeProject("cut.tevk", SceneZip::zip(sound.left(sound.indexOf("<Model name=\"sheet.obj\">") + 40)));
    LoaderRun run;
    QVERIFY(run.load(path));
    QCOMPARE(run.finishedSpy.count(), 1);
    QVERIFY(run.receiver.info.damaged);
    QCOMPARE(run.receiver.info.modelInfo.size(), 3);
}

void TestSceneLoading::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // How often the reader factory must be called: 0 where the loader refuses the file before
    // making a reader, 1 where it makes a reader and still fails.
    QTest::addColumn<int>("readers");
    QTest::newRow("older scene text") << "old.tevk" << QByteArray("scene\n0 0 0\n") << 0;
    QTest::newRow("missing file") << QString() << QByteArray() << 0;
    QTest::newRow("plain XML") << "plain.tevk" << SceneZip::fixture("two_models.xml") << 1;
    QTest::newRow("no document in the archive") << "empty.tevk" << SceneZip::zip("not a document") << 1;
}

void TestSceneLoading::refused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, readers);
    // An empty name marks the row whose file is not written at all.
    const QString path = name.isEmpty() ? m_dir.filePath("missing.tevk") : writeProject(name, bytes);
    LoaderRun run;
    QVERIFY(run.load(path));
    QCOMPARE(run.failedSpy.count(), 1);
    QCOMPARE(g_readersMade.load(), readers);

    // Without a project reader nothing is read either.
    TevkModelLoader::setSceneReaderFactory({});
    // The same run loads a second time, so the failure count goes from 1 to 2 although this
    // project is sound.
    QVERIFY(run.load(writeProject("sound.tevk", SceneZip::zip(squares(1)))));
    QCOMPARE(run.failedSpy.count(), 2);
}

void TestSceneLoading::canceledBeforeItRuns()
{
    const QString path = writeProject("one.tevk", SceneZip::zip(squares(1)));
    LoaderRun run;
    // load() is true for a canceled answer as well, so the spy tells which kind came; the zero
    // below shows that no reader was made.
    QVERIFY(run.load(path, true));
    QCOMPARE(run.canceledSpy.count(), 1);
    QCOMPARE(g_readersMade.load(), 0);
}

TEVK_TEST_MAIN(TestSceneLoading)
#include "tst_scene_loading.moc"
