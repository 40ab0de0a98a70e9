/*
 * Runs TevkModelLoader on a worker thread and checks its answers, progress reports and cancelling
 * from the test's thread. LoaderRun queues a request with a cancel token; the loader's signals
 * travel back to Receiver, which stores the result and emits signals of its own for the spies to
 * count. TestLoader supplies a progress handler that forwards each report and can cancel in the
 * middle of a request. Answers arrive only while the test's thread processes events, so a test has
 * to go through load or wait before it looks at the results.
 */
#include "HalfEdge.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkProgressHandler.h"
#include "TevkTestEnv.h"
#include "helper_mesh.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using MeshTest::Facet;

namespace {

// The twin value of a half-edge on an open border. It has to be ruled out before a twin is used as
// an index.
constexpr unsigned int kNoTwin = 0xFFFFFFFFu;

// Passes every report on as a signal, so that the test sees the loader's steps on its own thread.
class ProbeHandler : public TevkProgressHandler
{
    Q_OBJECT
public:
    // The fraction covers the whole request, not the current step: in step 4 of 9 it lies between
    // 3/9 and 4/9.
    void update(float fraction) override { emit reported(step, stepCount, fraction); }
signals:
    void reported(int step, int stepCount, float fraction);
};

// Declared ahead because TestLoader holds a pointer to it; createProgressHandler is defined below
// Receiver, where the connect can see its members.
class Receiver;

class TestLoader : public TevkModelLoader
{
public:
    // Has to be set before the first request, since each new handler is connected to it.
    Receiver* receiver = nullptr;
    int cancelAtStep = 0; // cancel from inside the request at the first report of this step

protected:
    TevkProgressHandler* createProgressHandler() override;
};

// Lives on the test's thread; the loader's signals reach it queued, as they reach the workspace.
class Receiver : public QObject
{
    Q_OBJECT
public:
    TevkModelLoader::ModelInfo info;
    QVector<int> steps;
    // Runs parallel to steps: entry i of both belongs to the same report.
    QVector<float> fractions;
    int stepCount = 0;

public slots:
    void onFinished(TevkModelLoader::ModelInfo modelInfo)
    {
        // Stored before the signal goes out, so that info is already in place when finishedSpy
        // counts the answer.
        info = modelInfo;
        emit finished();
    }
    void onCanceled() { emit canceled(); }
    void onFailed() { emit failed(); }
    void onReported(int step, int count, float fraction)
    {
        steps.append(step);
        fractions.append(fraction);
        stepCount = count;
        emit progress();
    }
signals:
    void finished();
    void canceled();
    void failed();
    void progress();
};

TevkProgressHandler* TestLoader::createProgressHandler()
{
    auto* handler = new ProbeHandler;
    // Receiver lives on another thread than the one reporting, so this connection queues each
    // report. It is made before the cancelling one, so the report that triggers a cancel is still
    // recorded.
    QObject::connect(handler, &ProbeHandler::reported, receiver, &Receiver::onReported);
    if (cancelAtStep > 0) {
        // With the handler as context the lambda runs within the emit, on the worker. A queued
        // call would let the loader go on past the chosen step before the cancel came.
        QObject::connect(handler, &ProbeHandler::reported, handler, [this](int step, int, float) {
            if (step == cancelAtStep)
                cancel();
        });
    }
    return handler;
}

// One loader on a worker thread of its own, as the workspace runs it.
class LoaderRun
{
public:
    // With probed false a plain TevkModelLoader runs with its default handler; testLoader then
    // stays null and receiver gets no progress reports.
    explicit LoaderRun(bool probed = true)
    {
        m_thread.start();
        if (probed) {
            auto* loader = new TestLoader;
            loader->receiver = &receiver;
            testLoader = loader;
            this->loader = loader;
        } else {
            loader = new TevkModelLoader;
        }
        // The loader has no parent, which moveToThread requires. From here on its queued calls run
        // on the worker.
        loader->moveToThread(&m_thread);
        // The loader belongs to the worker thread, so it is deleted there as that thread finishes
        // rather than by this class.
        QObject::connect(&m_thread, &QThread::finished, loader, &QObject::deleteLater);
        QObject::connect(loader, &TevkModelLoader::loadModelFinished, &receiver, &Receiver::onFinished);
        QObject::connect(loader, &TevkModelLoader::taskCanceled, &receiver, &Receiver::onCanceled);
        QObject::connect(loader, &TevkModelLoader::loadedFailed, &receiver, &Receiver::onFailed);
    }
    // Stops the worker before any member goes away: a request still running would otherwise signal
    // a receiver that is being destroyed, and a QThread must not be destroyed while it runs.
    ~LoaderRun()
    {
        m_thread.quit();
        m_thread.wait();
    }

    // Sends the request and waits for its answer; then makes sure nothing else follows it.
    bool load(const QStringList& paths)
    {
        clear();
        send(paths);
        // True means exactly one answer of whichever kind; the tests then tell finished, canceled
        // and failed apart by the counts.
        return wait(1);
    }
    // Queues a request with its own cancel token, made here as the workspace makes it.
    void send(const QStringList& paths)
    {
        // The token is made at sending time, on the sender's thread. A cancel that comes while the
        // request still waits in the queue therefore applies to it, and one that came earlier does
        // not.
        const TevkModelLoader::CancelToken token = loader->makeCancelToken();
        // A queued call by name copies its arguments into an event, so both types must be known to
        // Qt's meta-type system, and loadModels must be invokable under this signature.
        QMetaObject::invokeMethod(loader, "loadModels", Qt::QueuedConnection, Q_ARG(QStringList, paths),
                                  Q_ARG(TevkModelLoader::CancelToken, token));
    }
    void clear()
    {
        // Without this a second load on the same run would count the first one's answer and stop
        // waiting at once.
        for (QSignalSpy* spy : {&finishedSpy, &canceledSpy, &failedSpy, &progressSpy})
            spy->clear();
        receiver.steps.clear();
        receiver.fractions.clear();
    }
    // Waits for this many answers, then for the worker to go idle; true when exactly so many came.
    bool wait(int count)
    {
        QElapsedTimer timer;
        timer.start();
        // The limit of 60 seconds keeps a lost answer from hanging the test; the count is then too
        // low and wait returns false.
        while (answers() < count && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The empty call gets its turn only after everything queued on the worker before it. Once
        // it returns, a surplus answer has already been posted to this thread, and the
        // processEvents below delivers it to the spies.
        QMetaObject::invokeMethod(
            loader, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        finished = finishedSpy.count();
        canceled = canceledSpy.count();
        failed = failedSpy.count();
        return answers() == count;
    }
    int answers() const { return finishedSpy.count() + canceledSpy.count() + failedSpy.count(); }

    // Null when the file did not load, as there is no instance then, or when the first child is no
    // TevkModelData. The mesh is not owned by the caller; it belongs to the instance held in
    // receiver.info, which the next finished request replaces.
    TevkModelData* mesh(int item) const
    {
        const auto& instance = receiver.info.at(item).instance;
        return instance ? dynamic_cast<TevkModelData*>(instance->getChild(0).data()) : nullptr;
    }

    Receiver receiver;
    // The spies watch receiver instead of the loader, so they count on the test's thread. They
    // connect while being constructed, which is why receiver is declared before them.
    QSignalSpy finishedSpy{&receiver, &Receiver::finished};
    QSignalSpy canceledSpy{&receiver, &Receiver::canceled};
    QSignalSpy failedSpy{&receiver, &Receiver::failed};
    QSignalSpy progressSpy{&receiver, &Receiver::progress};
    TevkModelLoader* loader = nullptr;
    TestLoader* testLoader = nullptr;
    int finished = 0;
    int canceled = 0;
    int failed = 0;

private:
    QThread m_thread;
};

QVector<Facet> grid(int cells)
{
    // An open, finely divided square: cells x cells quads, two facets each.
    QVector<Facet> facets;
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            const QVector3D a(i, j, 0), b(i + 1, j, 0), c(i + 1, j + 1, 0), d(i, j + 1, 0);
            // Both facets run counter-clockwise seen from +z and pass the diagonal in opposite
            // directions, c to a here and a to c in the next, so the two half-edges can pair up as
            // twins.
            facets.append(Facet{a, b, c});
            facets.append(Facet{a, c, d});
        }
    }
    return facets;
}

// Every invariant a freshly loaded record keeps.
void checkRecord(TevkModelData* mesh, bool expectClosed)
{
    QVERIFY(mesh);
    const QVector<unsigned int>& indices = *mesh->getIndexArray();
    const int corners = indices.size();
    QCOMPARE(corners % 3, 0);
    // Normals and colours are stored per corner, not per vertex: a cube has 8 vertices but 36 of
    // each.
    QCOMPARE(mesh->getNormalArray()->size(), corners);
    QCOMPARE(mesh->getColorArray()->size(), corners);
    QCOMPARE(int(mesh->getHalfEdgeArray()->size()), corners);
    QCOMPARE(int(mesh->getFaceArray()->size()), corners / 3);
    QVERIFY(mesh->getOverlapTriangle());
    const std::vector<HalfEdge>& halfEdges = *mesh->getHalfEdgeArray();
    bool allTwinned = true;
    for (int k = 0; k < corners; ++k) {
        QVERIFY(indices[k] < unsigned(mesh->getVertexArray()->size()));
        QCOMPARE(halfEdges[size_t(k)].vertex, indices[k]);
        // The next half-edge stays within its triangle: 3 leads to 4, 4 to 5, and 5 back to 3.
        QCOMPARE(halfEdges[size_t(k)].next, unsigned(k - k % 3 + (k % 3 + 1) % 3));
        const unsigned int twin = halfEdges[size_t(k)].twin;
        // The border value would index far outside the vector, so it is sorted out first; a real
        // twin has to point back to k.
        if (twin == kNoTwin)
            allTwinned = false;
        else
            QCOMPARE(halfEdges[twin].twin, unsigned(k));
        // Once per triangle, at its first corner: the three vertices differ, and the face refers
        // to the half-edge of that corner, so face 2 holds 6.
        if (k % 3 == 0) {
            QVERIFY(indices[k] != indices[k + 1] && indices[k + 1] != indices[k + 2] && indices[k] != indices[k + 2]);
            QCOMPARE((*mesh->getFaceArray())[size_t(k / 3)].halfEdge, quint32(k));
        }
    }
    // Closed means that not a single half-edge lacks a twin.
    QCOMPARE(allTwinned, expectClosed);
}

} // namespace

class TestModelLoader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Written once and used by several tests; it is large enough for reading, welding and
    // connectivity each to report progress. As an open square it loads but is never closed.
    QString m_large; // a binary STL of 51200 facets
    QString m_broken;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_large = MeshTest::writeFile(m_dir.path(), "large.stl", MeshTest::binaryStl(grid(160)));
        // Breaks off inside a facet, so it fails in reading and gives no progress report.
        m_broken = MeshTest::fixture("truncated_binary.stl");
    }

    void loadsTheCube()
    {
        LoaderRun run;
        QVERIFY(run.load({MeshTest::fixture("cube_binary.stl")}));
        QCOMPARE(run.finished, 1);
        QCOMPARE(run.receiver.info.size(), 1);
        const TevkModelLoader::LoadItem& item = run.receiver.info[0];
        QVERIFY(item.loaded);
        QVERIFY(item.closed);
        QCOMPARE(item.path, MeshTest::fixture("cube_binary.stl"));
        QVERIFY(item.supports.isNull() && item.supportGroup.isNull());

        TevkModelData* mesh = run.mesh(0);
        checkRecord(mesh, true);
        // The 36 corners of 12 facets are welded into the 8 distinct points.
        QCOMPARE(mesh->getVertexArray()->size(), 8);
        QCOMPARE(mesh->getIndexArray()->size(), 36);
        QVERIFY(mesh->getOverlapTriangle()->isEmpty());
        // Recentred on its box, standing on the plate.
        for (const QVector3D& v : *mesh->getVertexArray()) {
            for (int axis = 0; axis < 3; ++axis)
                QVERIFY(qAbs(v[axis]) == 5.0f);
        }
        QCOMPARE(mesh->getBoundBox().minimum(), QVector3D(-5, -5, -5));
        QCOMPARE(mesh->getBoundBox().maximum(), QVector3D(5, 5, 5));
        // The mesh is centred on its own origin with its lowest point at -5; the instance's height
        // of 5 brings that point to 0.
        QCOMPARE(item.instance->getPosition(), QVector3D(0, 0, 5));
        QCOMPARE(item.instance->getValueUnit(), QStringLiteral("millimeter"));
        QCOMPARE(mesh->getValueUnit(), QStringLiteral("millimeter"));
        // Flat normals facing outward, and the picking colour of each triangle.
        for (int t = 0; t < 12; ++t) {
            QVector3D centre;
            for (int k = 0; k < 3; ++k)
                centre += mesh->getVertexArray()->at(int(mesh->getIndexArray()->at(3 * t + k))) / 3.0f;
            const QVector3D normal = mesh->getNormalArray()->at(3 * t);
            QVERIFY(qFuzzyCompare(normal.length(), 1.0f));
            // The origin lies inside the recentred cube, so the vector to a triangle's centre
            // points outward, and a positive product means that the normal does too.
            QVERIFY(QVector3D::dotProduct(normal, centre) > 0);
            // The triangle number sits in the red channel, in steps of 1/255: triangle 3 has
            // 3/255. The last corner is looked at here, while the normal was taken from the first.
            QCOMPARE(mesh->getColorArray()->at(3 * t + 2), QVector4D(t / 255.0f, 0, 0, 1));
        }
    }

    void smallFixtures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("vertices");
        QTest::addColumn<int>("triangles");
        QTest::addColumn<int>("borderHalfEdges");
        QTest::addColumn<bool>("closed");
        QTest::newRow("text cube") << "cube_text_crlf_upper.stl" << 8 << 12 << 0 << true;
        // Two triangles have 6 half-edges; the shared edge pairs 2 of them and leaves 4 on the
        // border.
        QTest::newRow("two triangles sharing an edge") << "two_triangles.stl" << 4 << 2 << 4 << false;
        QTest::newRow("binary with a solid header") << "binary_solid_header.stl" << 4 << 2 << 4 << false;
        // Eight triangles have 24 half-edges, of which 8 inner edges pair 16 and leave 8.
        QTest::newRow("open surface") << "open_grid.stl" << 9 << 8 << 8 << false;
    }
    void smallFixtures()
    {
        QFETCH(QString, name);
        QFETCH(int, vertices);
        QFETCH(int, triangles);
        QFETCH(int, borderHalfEdges);
        QFETCH(bool, closed);
        LoaderRun run;
        QVERIFY(run.load({MeshTest::fixture(name)}));
        QCOMPARE(run.finished, 1);
        QVERIFY(run.receiver.info[0].loaded);
        QCOMPARE(run.receiver.info[0].closed, closed);
        TevkModelData* mesh = run.mesh(0);
        checkRecord(mesh, closed);
        QCOMPARE(mesh->getVertexArray()->size(), vertices);
        QCOMPARE(mesh->getIndexArray()->size(), 3 * triangles);
        int border = 0;
        for (const HalfEdge& h : *mesh->getHalfEdgeArray())
            border += h.twin == kNoTwin ? 1 : 0;
        QCOMPARE(border, borderHalfEdges);
        // Flat meshes stand on the plate too.
        QCOMPARE(run.receiver.info[0].instance->getBoundingBox().zMin, 0.0f);
    }

    void singleTriangleIsNotClosed()
    {
        const QString path = MeshTest::writeFile(
            m_dir.path(), "one.stl",
            MeshTest::binaryStl({Facet{QVector3D(0, 0, 0), QVector3D(4, 0, 2), QVector3D(0, 4, 6)}}));
        LoaderRun run;
        QVERIFY(run.load({path}));
        QVERIFY(run.receiver.info[0].loaded);
        QVERIFY(!run.receiver.info[0].closed);
        TevkModelData* mesh = run.mesh(0);
        QCOMPARE(mesh->getHalfEdgeArray()->size(), std::size_t(3));
        for (const HalfEdge& h : *mesh->getHalfEdgeArray())
            QCOMPARE(h.twin, kNoTwin);
        // The triangle spans z from 0 to 6, so it is centred at 3 and lifted by that much.
        QCOMPARE(run.receiver.info[0].instance->getPosition(), QVector3D(0, 0, 3));
    }

    void repeatedEdgesAreRecorded()
    {
        // The cube with one facet twice: a directed edge claimed twice is no closed mesh.
        QVector<Facet> facets = MeshTest::cube();
        // The copy comes after the 12 facets of the cube and so becomes triangle 12, with
        // half-edges 36 to 38.
        facets.append(facets[4]);
        const QString path = MeshTest::writeFile(m_dir.path(), "doubled.stl", MeshTest::binaryStl(facets));
        LoaderRun run;
        QVERIFY(run.load({path}));
        QVERIFY(!run.receiver.info[0].closed);
        TevkModelData* mesh = run.mesh(0);
        QCOMPARE(mesh->getOverlapTriangle()->size(), 3);
        for (auto it = mesh->getOverlapTriangle()->cbegin(); it != mesh->getOverlapTriangle()->cend(); ++it) {
            // Dividing a half-edge number by 3 gives its triangle. The key is the half-edge that
            // claimed the direction first, in triangle 4; the value is the later one, which stays
            // without a twin.
            QCOMPARE(it.key() / 3, 4u);
            QCOMPARE(it.value() / 3, 12u);
            QCOMPARE(mesh->getHalfEdgeArray()->at(it.value()).twin, kNoTwin);
        }
    }

    void collapsedFacetLeavesItsVertices()
    {
        // A facet whose corners weld into two vertices is dropped from every array but the vertex
        // array; its far corner still counts for the box and the recentring.
        QVector<Facet> facets = MeshTest::cube();
        // The first two corners lie one float step apart in z, close enough to be welded into one
        // vertex.
        facets.append(Facet{QVector3D(20, 20, 20), QVector3D(20, 20, 20.000001f), QVector3D(30, 30, 30)});
        const QString path = MeshTest::writeFile(m_dir.path(), "collapsed.stl", MeshTest::binaryStl(facets));
        LoaderRun run;
        QVERIFY(run.load({path}));
        QVERIFY(run.receiver.info[0].loaded);
        QVERIFY(run.receiver.info[0].closed);
        TevkModelData* mesh = run.mesh(0);
        checkRecord(mesh, true);
        // The cube's 8 vertices plus the 2 that remain of the dropped facet.
        QCOMPARE(mesh->getVertexArray()->size(), 10);
        QCOMPARE(mesh->getIndexArray()->size(), 36);
        // The far corner stretches the box to 30 along each axis, so half of that is the maximum
        // after recentring and also the height of the instance.
        QCOMPARE(mesh->getBoundBox().maximum(), QVector3D(15, 15, 15));
        QCOMPARE(run.receiver.info[0].instance->getPosition(), QVector3D(0, 0, 15));
    }

    void emptyRequestFinishesAtOnce()
    {
        LoaderRun run;
        // Even a request without files gets its one answer, so whoever waits for the loader is
        // released.
        QVERIFY(run.load({}));
        QCOMPARE(run.finished, 1);
        QVERIFY(run.receiver.info.isEmpty());
        QCOMPARE(run.progressSpy.count(), 0);
    }

    void filesThatDoNotLoad_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("error");
        // The empty error text selects the stricter check below, which allows exactly one message
        // about the file.
        QTest::newRow("unsupported suffix") << QStringList{"model.txt"} << QString();
        QTest::newRow("empty binary") << QStringList{"empty_binary.stl"} << " has no triangles.";
        QTest::newRow("truncated binary")
            << QStringList{"truncated_binary.stl"} << "facet 5 is cut off after 20 of 50 bytes";
        QTest::newRow("size fits no format") << QStringList{"bad_size.stl"} << "facet 3 is cut off after 7 of 50 bytes";
        QTest::newRow("missing") << QStringList{"missing.stl"} << "  cannot be opened.";
    }
    void filesThatDoNotLoad()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        const QString path = MeshTest::fixture(names[0]);
        // Has to exist before the request starts, or the loader's messages would be missed.
        MeshTest::LogCapture log;
        LoaderRun run;
        QVERIFY(run.load({path}));
        // A file that cannot be read does not fail the request: it finishes, and the file keeps
        // its item, with loaded false and no instance.
        QCOMPARE(run.finished, 1);
        QCOMPARE(run.receiver.info.size(), 1);
        const TevkModelLoader::LoadItem& item = run.receiver.info[0];
        QCOMPARE(item.path, path);
        QVERIFY(!item.loaded);
        QVERIFY(!item.closed);
        QVERIFY(item.instance.isNull());
        if (error.isEmpty())
            // The loader names the file it has no importer for; no importer may have seen it.
            QCOMPARE(log.lines(QtCriticalMsg).filter(path),
                     QStringList{"Loading Error: " + path + " is not an STL, OBJ, 3MF or AMF file."});
        else
            QVERIFY(log.has(QtCriticalMsg, {"Loading Error:", path, error}));
    }

    void goodFileThenUnsupportedOne()
    {
        MeshTest::LogCapture log;
        LoaderRun run;
        // Only the end of the name counts; the .stl in the middle does not make this a model.
        const QString other = m_dir.filePath("notes.stl.bak");
        MeshTest::writeFile(m_dir.path(), "notes.stl.bak", "not a model");
        QVERIFY(run.load({MeshTest::fixture("cube_binary.stl"), other}));
        QCOMPARE(run.receiver.info.size(), 2);
        QVERIFY(run.receiver.info[0].loaded && run.receiver.info[0].closed);
        QVERIFY(!run.receiver.info[1].loaded && !run.receiver.info[1].closed);
        QVERIFY(run.receiver.info[1].instance.isNull());
        QCOMPARE(run.receiver.info[1].path, other);
        QCOMPARE(log.lines(QtCriticalMsg).filter(other),
                 QStringList{"Loading Error: " + other + " is not an STL, OBJ, 3MF or AMF file."});
    }

    void secondFileFailsAndTheThirdUsesItsOwnSteps()
    {
        LoaderRun run;
        QVERIFY(run.load({m_large, m_broken, m_large}));
        QCOMPARE(run.finished, 1);
        QCOMPARE(run.receiver.info.size(), 3);
        QVERIFY(run.receiver.info[0].loaded && !run.receiver.info[1].loaded && run.receiver.info[2].loaded);
        QVERIFY(!run.receiver.info[0].closed && !run.receiver.info[2].closed);

        const Receiver& r = run.receiver;
        QCOMPARE(run.progressSpy.count(), r.steps.size());
        // Three steps for each of three files, fixed by the request and not reduced when a file
        // fails.
        QCOMPARE(r.stepCount, 9);
        // Reading, welding and connectivity of the first and third file report in their own
        // steps; the broken file reads nothing, yet takes up steps 4 to 6.
        for (const int step : {1, 2, 3, 7, 8, 9})
            QVERIFY2(r.steps.contains(step), qPrintable(QString::number(step)));
        for (const int step : {4, 5, 6})
            QVERIFY(!r.steps.contains(step));
        for (int i = 0; i < r.steps.size(); ++i) {
            // Each report lies inside its step, and progress never goes back.
            const float low = (r.steps[i] - 1) / 9.0f, high = r.steps[i] / 9.0f;
            QVERIFY2(r.fractions[i] >= low - 1e-6f && r.fractions[i] <= high + 1e-6f,
                     qPrintable(QString("%1 in step %2").arg(r.fractions[i]).arg(r.steps[i])));
            if (i > 0)
                QVERIFY(r.fractions[i] >= r.fractions[i - 1]);
        }
    }

    void cancelEndsTheRequest_data()
    {
        QTest::addColumn<int>("step");
        // Steps count on through the files: step s belongs to file (s - 1) / 3 and phase (s - 1) %
        // 3, both from 0, so step 5 is the welding of the second file.
        QTest::newRow("reading the first file") << 1;
        QTest::newRow("welding the first file") << 2;
        QTest::newRow("connectivity of the first file") << 3;
        QTest::newRow("reading the second file") << 4;
        QTest::newRow("welding the second file") << 5;
        QTest::newRow("connectivity of the third file") << 9;
    }
    void cancelEndsTheRequest()
    {
        QFETCH(int, step);
        LoaderRun run;
        run.testLoader->cancelAtStep = step;
        // Three files make nine steps, so the last row has a step 9 to cancel in.
        QVERIFY(run.load({m_large, m_large, m_large}));
        QCOMPARE(run.canceled, 1);
        QCOMPARE(run.finished, 0);
        QCOMPARE(run.failed, 0);
        // Nothing after the step it was cancelled in.
        QCOMPARE(run.receiver.steps.last(), step);

        // The next request starts afresh.
        run.testLoader->cancelAtStep = 0;
        QVERIFY(run.load({MeshTest::fixture("cube_binary.stl")}));
        QCOMPARE(run.finished, 1);
        QVERIFY(run.receiver.info[0].loaded);
    }

    void cancelReachesQueuedRequests_data()
    {
        QTest::addColumn<bool>("whileFirstRuns");
        QTest::newRow("both still queued") << false;
        QTest::newRow("while the first one reads") << true;
    }
    void cancelReachesQueuedRequests()
    {
        // Cancel pressed while the second request waits behind the first: both end canceled.
        QFETCH(bool, whileFirstRuns);
        LoaderRun run;
        run.clear();
        // One semaphore tells the test that the worker has stopped inside the lambda, the other
        // lets the worker go on. The lambda captures both by reference, so it has to be done
        // before they go out of scope.
        QSemaphore holding, release;
        // Holds the worker until both requests are queued.
        QMetaObject::invokeMethod(
            run.loader,
            [&] {
                holding.release();
                release.acquire();
            },
            Qt::QueuedConnection);
        // From here the worker is blocked: both requests are sure to be waiting in its queue, and
        // cancelAtStep can be set without the worker reading it meanwhile.
        holding.acquire();
        run.testLoader->cancelAtStep = whileFirstRuns ? 1 : 0;
        run.send({m_large, m_large});
        run.send({MeshTest::fixture("cube_binary.stl")});
        // Comes after both sends, because a cancel reaches only tokens that already exist. In the
        // other row the first request's handler cancels at step 1, while the second still waits.
        if (!whileFirstRuns)
            run.loader->cancel();
        release.release();
        QVERIFY(run.wait(2));
        QCOMPARE(run.canceled, 2);
        QCOMPARE(run.finished, 0);
        // Empty when both were cancelled before they started; otherwise the first request got no
        // further than reading its first file.
        QVERIFY(run.receiver.steps.isEmpty() || run.receiver.steps.last() == 1);

        // A cancel reaches only requests already sent: the next one loads.
        run.testLoader->cancelAtStep = 0;
        QVERIFY(run.load({MeshTest::fixture("cube_binary.stl")}));
        QCOMPARE(run.finished, 1);
        QVERIFY(run.receiver.info[0].loaded);
    }

    void cancelWithNothingSentTouchesNoLaterRequest()
    {
        LoaderRun run;
        // No token has been made yet, so this cancel has nothing to apply to and must not linger
        // until the load below.
        run.loader->cancel();
        QVERIFY(run.load({MeshTest::fixture("cube_binary.stl")}));
        QCOMPARE(run.finished, 1);
        QVERIFY(run.receiver.info[0].loaded);
    }

    void defaultHandlerWithoutStatusBar()
    {
        // No handler maker is installed in a test: the default handler reports nowhere.
        LoaderRun run(false);
        QVERIFY(run.load({m_large, MeshTest::fixture("cube_binary.stl")}));
        QCOMPARE(run.finished, 1);
        QVERIFY(run.receiver.info[0].loaded && run.receiver.info[1].loaded);
    }
};

// The include that follows brings in the moc code for the Q_OBJECT classes of this source file and
// so has to come after their definitions.
TEVK_TEST_MAIN(TestModelLoader)
#include "tst_model_loader.moc"
