// Automatic support generation end to end: the worker on a thread of its own with a context that
// shares the view's, progress, cancelling, the hand-over to the support manager, and what the
// sampling finds on simple shapes.
#include "TevkCollectFacePoint.h"
#include "TevkCreateSupportStrategy.h"
#include "TevkCreateSupports.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkProgressHandler.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkTestEnv.h"
#include "helper_supports.h"

#include "TevkUndoStack.h"
#include <QMutex>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

using Record = TevkSupportTreeData;

// What the worker reported, as the stepped values it passed (fraction x step count).
struct ProgressLog
{
    QMutex mutex;
    QVector<int> percents;
    QVector<int> values;
    int stepCount = 0;
    std::function<void(int)> onValue; // runs on the worker thread
};

class RecordingHandler : public TevkProgressHandler
{
public:
    explicit RecordingHandler(ProgressLog* log) : log(log) {}
    void update(float fraction) override
    {
        const int value = int(std::lround(fraction * float(stepCount)));
        {
            QMutexLocker lock(&log->mutex);
            log->percents << int(std::min(100.0f, std::ceil(fraction * 100.0f)));
            log->values << value;
            log->stepCount = stepCount;
        }
        if (log->onValue)
            log->onValue(value);
    }
    ProgressLog* log;
};

// A box hanging with its flat underside at z 10.
QSharedPointer<TevkModelInstance> floatingBox(const QVector3D& at = {})
{
    return pickableInstance(boxMesh({-10, -10, 10}, {10, 10, 20}), at);
}

} // namespace

class TestGlSupportGenerate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void progress_data();
    void progress();
    void resultsAndContextHandBack();
    void requestWithoutInstances();
    void nothingToSupport();
    void cancelDuringFaceSampling();
    void cancelKeepsOldSupportsWithoutStep();
    void flatUndersideCoverage();
    void smallIslandGetsSupport();
    void mirroredInstanceIsSampled();
    void tiledPictureSamplesTheSame();
    void innerCeilingWithInternalSupports_data();
    void innerCeilingWithInternalSupports();

private:
    struct Outcome
    {
        int adds = 0;
        int commands = 0;
        int finishes = 0;
        QVector<TevkModelInstance*> added;
        QVector<spSupportInstanceList> lists;
        QVector<QPair<TevkModelInstance*, int>> empty; // instances that got nothing, and why
    };
    // Runs one request on a worker thread as the workspace does; manager, when given, receives
    // the results as in the application.
    Outcome generate(const QVector<TevkModelInstance*>& instances, ProgressLog& log,
                     TevkSupportManager* manager = nullptr);
    // A strategy on the test's own context, through the sampling and record stages.
    QList<QSharedPointer<Record>> strategyRecords(TevkModelInstance& instance, bool sampleOnly,
                                                  QVector<QSharedPointer<TouchPoint>>* points = nullptr);

    QOffscreenSurface m_viewSurface;
    QOpenGLContext m_view; // stands for the 3D view's context
    ProgressLog* m_log = nullptr;
    TevkCreateSupports* m_cancelTarget = nullptr; // the running worker, for the cancel hooks
};

void TestGlSupportGenerate::initTestCase()
{
    m_viewSurface.create();
    QVERIFY(m_view.create());
    TevkProgressHandler::installMaker([this]() -> TevkProgressHandler* { return new RecordingHandler(m_log); });
}

void TestGlSupportGenerate::init()
{
    useDefaultSupportSettings(true, true);
}

void TestGlSupportGenerate::cleanupTestCase()
{
    TevkProgressHandler::installMaker({});
}

TestGlSupportGenerate::Outcome TestGlSupportGenerate::generate(const QVector<TevkModelInstance*>& instances,
                                                               ProgressLog& log, TevkSupportManager* manager)
{
    Outcome out;
    m_log = &log;
    QThread thread;
    auto* worker = new TevkCreateSupports;
    worker->moveToThread(&thread);
    thread.start();

    auto context = QSharedPointer<QOpenGLContext>::create();
    context->setFormat(m_view.format());
    context->setShareContext(&m_view);
    if (!context->create()) {
        qWarning("no context");
        return out;
    }
    context->moveToThread(&thread);
    auto surface = QSharedPointer<QOffscreenSurface>::create();
    surface->create();
    worker->setInstances(instances);
    worker->setContext(context);
    worker->setOffscreenSurface(surface);
    QObject receiver; // the connections below end with this function
    connect(worker, &TevkCreateSupports::sig_addInstanceSupport, &receiver,
            [&](TevkModelInstance* instance, spTevkGroup, spSupportInstanceList list) {
                ++out.adds;
                out.added << instance;
                out.lists << list;
            });
    connect(worker, &TevkCreateSupports::sig_instanceWithoutSupports, &receiver,
            [&](TevkModelInstance* instance, int reason) { out.empty << qMakePair(instance, reason); });
    connect(worker, &TevkCreateSupports::sig_generateCommand, &receiver, [&] { ++out.commands; });
    connect(worker, &TevkCreateSupports::sig_generateFinish, &receiver, [&] { ++out.finishes; });
    if (manager) {
        connect(worker, &TevkCreateSupports::sig_addInstanceSupport, manager,
                &TevkSupportManager::onAddSupportsToInstance);
        connect(worker, &TevkCreateSupports::sig_generateCommand, manager,
                &TevkSupportManager::onGenerateSupportCommand);
        connect(worker, &TevkCreateSupports::sig_generateFinish, manager, &TevkSupportManager::onGenerateSupportFinish);
        connect(manager, &TevkSupportManager::sig_startGenerateSupport, worker, &TevkCreateSupports::createSupport);
        m_cancelTarget = worker;
        emit manager->sig_startGenerateSupport();
    } else {
        m_cancelTarget = worker;
        QMetaObject::invokeMethod(worker, "createSupport", Qt::QueuedConnection);
    }
    if (!QTest::qWaitFor([&] { return out.finishes > 0; }, 120000))
        qWarning("the worker did not finish");
    QTest::qWait(20); // anything still queued after the finish would show up here

    // Handed back: released on the worker thread and owned by the GUI thread again.
    [&] {
        QCOMPARE(context->thread(), QThread::currentThread());
        QVERIFY(!context->surface());
    }();
    thread.quit();
    thread.wait();
    delete worker;
    m_cancelTarget = nullptr;
    m_log = nullptr;
    return out;
}

QList<QSharedPointer<Record>> TestGlSupportGenerate::strategyRecords(TevkModelInstance& instance, bool sampleOnly,
                                                                     QVector<QSharedPointer<TouchPoint>>* points)
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    context.setShareContext(&m_view);
    context.create();
    context.makeCurrent(&surface);
    TevkCreateSupportStrategy strategy;
    strategy.setCurrentModel(&instance);
    strategy.getWorldPoints();
    strategy.generateLowestPoints();
    strategy.filterLowestPoints();
    strategy.generateFacePoints();
    if (points)
        *points = strategy.touchPointList();
    if (!sampleOnly) {
        strategy.generateSupportTreeDatas();
        strategy.generateSupportFootTreeData();
    }
    context.doneCurrent();
    return strategy.treeData();
}

void TestGlSupportGenerate::progress_data()
{
    QTest::addColumn<int>("structure");
    QTest::addColumn<bool>("bracing");
    QTest::addColumn<int>("instances");
    QTest::addColumn<int>("stepCount");
    QTest::addColumn<QVector<int>>("values");

    QTest::newRow("Tree with bracing") << int(TevkSupportParam::Tree) << true << 1 << 40
                                       << QVector<int>{1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 35, 40};
    QTest::newRow("Single without bracing")
        << int(TevkSupportParam::Single) << false << 1 << 30 << QVector<int>{1, 2, 3, 4, 5, 10, 15, 20, 25, 30};
    QTest::newRow("two instances") << int(TevkSupportParam::Tree) << true << 2 << 80
                                   << QVector<int>{1,  2,  3,  4,  5,  10, 15, 20, 25, 30, 35, 40,
                                                   41, 42, 43, 44, 49, 54, 59, 64, 69, 74, 79};
}

void TestGlSupportGenerate::progress()
{
    QFETCH(int, structure);
    QFETCH(bool, bracing);
    QFETCH(int, instances);
    QFETCH(int, stepCount);
    QFETCH(QVector<int>, values);
    TevkSupportParam::Instance()->setSupportStyle(TevkSupportParam::SupportStructure(structure), false);
    TevkSupportParam::Instance()->setHasConn(bracing);

    QVector<QSharedPointer<TevkModelInstance>> models;
    QVector<TevkModelInstance*> list;
    for (int i = 0; i < instances; ++i) {
        models << floatingBox({40.0f * i, 0, 0});
        list << models.last().data();
    }
    ProgressLog log;
    const Outcome out = generate(list, log);
    QCOMPARE(log.stepCount, stepCount);
    QCOMPARE(log.values, values);
    if (instances == 1 && structure == TevkSupportParam::Tree && bracing)
        QCOMPARE(log.percents, (QVector<int>{3, 5, 8, 10, 13, 25, 38, 50, 63, 75, 88, 100}));
    QCOMPARE(out.adds, instances);
    QCOMPARE(out.commands, 1);
}

void TestGlSupportGenerate::resultsAndContextHandBack()
{
    const auto model = floatingBox({3, 4, 0});
    ProgressLog log;
    const Outcome out = generate({model.data()}, log);
    QCOMPARE(out.adds, 1);
    QCOMPARE(out.added.first(), model.data());
    const spSupportInstanceList list = out.lists.first();
    QVERIFY(!list->isEmpty());
    int feet = 0, bases = 0;
    for (int i = 0; i < list->size(); ++i) {
        const QSharedPointer<TevkSupportInstance>& node = list->at(i);
        QCOMPARE(node->index(), i);
        QCOMPARE(node->instance(), model.data());
        const QSharedPointer<Record> r = node->treeRelation();
        QVERIFY(r);
        if (r->type == Record::Foot) {
            ++feet;
            QCOMPARE(r->endPoint.z(), 0.0f);
        }
        if (r->type == Record::Base)
            ++bases;
        // Nothing hangs in the air or sinks into the plate.
        QVERIFY(r->startPoint.z() >= 0.0f);
    }
    QVERIFY(feet > 0);
    QCOMPARE(bases, 1);
}

void TestGlSupportGenerate::requestWithoutInstances()
{
    ProgressLog log;
    const Outcome out = generate({}, log);
    QCOMPARE(out.finishes, 1);
    QCOMPARE(out.commands, 0);
    QCOMPARE(out.adds, 0);
    QVERIFY(log.values.isEmpty() || log.stepCount == 0);
}

void TestGlSupportGenerate::nothingToSupport()
{
    // Standing on its flat underside: nothing to hold up. The worker says so, with the reason the
    // window tells the user; the floating box beside it gets its supports and no such word.
    const auto model = pickableInstance(boxMesh({-5, -5, 0}, {5, 5, 10}));
    const auto floating = floatingBox({40, 0, 0});
    ProgressLog log;
    const Outcome out = generate({model.data(), floating.data()}, log);
    QCOMPARE(out.adds, 1);
    QCOMPARE(out.added, QVector<TevkModelInstance*>{floating.data()});
    QCOMPARE(out.empty.size(), 1);
    QCOMPARE(out.empty.first().first, model.data());
    QCOMPARE(out.empty.first().second, int(TevkCreateSupports::LiesOnPlate));
    QCOMPARE(out.commands, 1);
    QCOMPARE(out.finishes, 1);
}

void TestGlSupportGenerate::cancelDuringFaceSampling()
{
    QVector<QSharedPointer<TevkModelInstance>> models{floatingBox({-40, 0, 0}), floatingBox({0, 0, 0}),
                                                      floatingBox({40, 0, 0})};
    ProgressLog log;
    // The second instance has just found its lowest points: face sampling comes next.
    log.onValue = [this](int value) {
        if (value == 44 && m_cancelTarget)
            m_cancelTarget->setTaskCanceled();
    };
    const Outcome out = generate({models[0].data(), models[1].data(), models[2].data()}, log);
    QCOMPARE(out.adds, 1);
    QCOMPARE(out.added.first(), models[0].data());
    QCOMPARE(out.commands, 0);
    QCOMPARE(out.finishes, 1);
    QVERIFY(!log.values.contains(49)); // face sampling of the second instance never finished
}

void TestGlSupportGenerate::cancelKeepsOldSupportsWithoutStep()
{
    TevkUndoStack stack;
    TevkSupportManager manager;
    manager.setUndoRedoStack(&stack);
    spTevkGroup container = spTevkGroup::create();
    manager.setPSupportContainerNode(container);
    QVector<QSharedPointer<TevkModelInstance>> models{floatingBox({-40, 0, 0}), floatingBox({0, 0, 0}),
                                                      floatingBox({40, 0, 0})};
    QVector<TevkModelInstance*> list{models[0].data(), models[1].data(), models[2].data()};
    // Supports from an earlier run on every instance.
    QVector<TestSupports> old;
    for (TevkModelInstance* m : list) {
        old << makeSupports(m, {{m->getPosition().x(), 0, 10}}, false);
        manager.onAddSupportsToInstance(m, old.last().group, old.last().list);
    }
    manager.onGenerateSupportCommand();
    manager.onGenerateSupportFinish();
    QCOMPARE(stack.count(), 1);

    // What the workspace does before a run: take the old supports away as one step.
    manager.onRemoveSupportsFromInstance(list);
    QCOMPARE(stack.count(), 2);
    for (int i = 0; i < list.size(); ++i) {
        QVERIFY(manager.getSupportsByInstance(list[i])->isEmpty());
        QVERIFY(!container->getChildren().contains(old[i].group.staticCast<TevkNode>()));
    }

    ProgressLog log;
    log.onValue = [this](int value) {
        if (value == 44 && m_cancelTarget)
            m_cancelTarget->setTaskCanceled();
    };
    const Outcome out = generate(list, log, &manager);
    QCOMPARE(out.finishes, 1);
    QCOMPARE(out.commands, 0);
    QCOMPARE(stack.count(), 1);
    QVERIFY(manager.getGeneratedSupportGroups().isEmpty());
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(manager.getSupportsByInstance(list[i]), old[i].list);
        QVERIFY(container->getChildren().contains(old[i].group.staticCast<TevkNode>()));
    }

    // A run that completes replaces them in one step on top of the removal.
    manager.onRemoveSupportsFromInstance(list);
    ProgressLog again;
    const Outcome done = generate(list, again, &manager);
    QCOMPARE(done.commands, 1);
    QCOMPARE(stack.count(), 3);
    for (TevkModelInstance* m : list)
        QVERIFY(!manager.getSupportsByInstance(m)->isEmpty());
}

void TestGlSupportGenerate::flatUndersideCoverage()
{
    const auto model = floatingBox();
    QVector<QSharedPointer<TouchPoint>> points;
    const QList<QSharedPointer<Record>> records = strategyRecords(*model, false, &points);
    // About one point per 4.8 mm cell of the 20 x 20 underside, all on it, none closer than the
    // spacing to another.
    QVERIFY2(points.size() >= 12 && points.size() <= 16, qPrintable(QString::number(points.size())));
    for (int i = 0; i < points.size(); ++i) {
        const QVector3D p = points[i]->touchPoint;
        QVERIFY(std::fabs(p.z() - 10.0f) < 1e-3f);
        QVERIFY(std::fabs(p.x()) <= 10.0f && std::fabs(p.y()) <= 10.0f);
        for (int j = i + 1; j < points.size(); ++j)
            QVERIFY(p.distanceToPoint(points[j]->touchPoint) >= 4.8f);
    }
    // Every point got its support, and every support a foot.
    int touches = 0, feet = 0;
    for (const auto& r : records) {
        touches += r->type == Record::TopTouch;
        feet += r->type == Record::Foot;
    }
    QCOMPARE(touches, points.size());
    QCOMPARE(feet, points.size());
}

void TestGlSupportGenerate::smallIslandGetsSupport()
{
    // A 1 mm block hanging at z 10: narrower than one cell, it still gets its one support.
    const auto model = pickableInstance(boxMesh({-0.5f, -0.5f, 10}, {0.5f, 0.5f, 12}));
    QVector<QSharedPointer<TouchPoint>> points;
    strategyRecords(*model, true, &points);
    QCOMPARE(points.size(), 1);
    QVERIFY(std::fabs(points[0]->touchPoint.z() - 10.0f) < 1e-3f);
}

void TestGlSupportGenerate::mirroredInstanceIsSampled()
{
    for (int mirror : {0, 1, 3, 7}) {
        const auto model = pickableInstance(boxMesh({-10, -10, 10}, {10, 10, 20}), {}, mirror);
        QVector<QSharedPointer<TouchPoint>> points;
        strategyRecords(*model, true, &points);
        QVERIFY2(points.size() >= 12, qPrintable(QString("mirror %1: %2").arg(mirror).arg(points.size())));
    }
}

void TestGlSupportGenerate::tiledPictureSamplesTheSame()
{
    // A picture larger than the driver's framebuffers is drawn in tiles; cut into small tiles it
    // must give the very points of one whole picture.
    const auto model = pickableInstance(boxMesh({-10, -7, 10}, {12, 9, 20}), {3, 1, 0});
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    context.setShareContext(&m_view);
    QVERIFY(context.create());
    QVERIFY(context.makeCurrent(&surface));
    auto sample = [&](int tileLimit) {
        TevkCollectFacePoint visitor;
        visitor.setPixelScaleOverride(7);
        visitor.setTileLimit(tileLimit);
        model->accept(visitor);
        QVector<QVector3D> out;
        for (const auto& p : visitor.touchPoints())
            out << p->touchPoint;
        return qMakePair(out, visitor.renderCount());
    };
    const auto whole = sample(0);
    const auto tiled = sample(37);
    context.doneCurrent();
    QCOMPARE(whole.second, 1);
    QVERIFY(tiled.second > 1);
    QVERIFY(whole.first.size() >= 12);
    QCOMPARE(tiled.first, whole.first);
}

void TestGlSupportGenerate::innerCeilingWithInternalSupports_data()
{
    QTest::addColumn<bool>("internal");
    QTest::newRow("internal supports on") << true;
    QTest::newRow("internal supports off") << false;
}

void TestGlSupportGenerate::innerCeilingWithInternalSupports()
{
    QFETCH(bool, internal);
    TevkSupportParam::Instance()->setInternalSupport(internal);
    // A hollow box hanging at z 10: outer underside at 10, the cavity's ceiling at 25.
    TestMesh outer = boxMesh({-10, -10, 10}, {10, 10, 30});
    const TestMesh inner = boxMesh({-7, -7, 15}, {7, 7, 25});
    const unsigned int offset = unsigned(outer.first.size());
    outer.first += inner.first;
    for (int i = 0; i < inner.second.size(); i += 3) // the cavity's faces look inwards
        outer.second << inner.second[i] + offset << inner.second[i + 2] + offset << inner.second[i + 1] + offset;
    const auto model = pickableInstance(outer);
    QVector<QSharedPointer<TouchPoint>> points;
    strategyRecords(*model, true, &points);
    int ceiling = 0, underside = 0;
    for (const auto& p : points) {
        ceiling += std::fabs(p->touchPoint.z() - 25.0f) < 1e-3f;
        underside += std::fabs(p->touchPoint.z() - 10.0f) < 1e-3f;
    }
    QVERIFY(underside >= 12);
    if (internal)
        QVERIFY2(ceiling >= 4, qPrintable(QString::number(ceiling)));
    else
        QCOMPARE(ceiling, 0);
}

TEVK_TEST_MAIN(TestGlSupportGenerate)
#include "tst_gl_support_generate.moc"
