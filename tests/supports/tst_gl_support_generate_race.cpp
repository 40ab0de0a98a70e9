// Automatic support generation on the worker thread while the GUI thread makes and frees support
// parts on the same template meshes and draws the model being sampled, as the window does when the
// Model List duplicates a supported model, an undo step holding supports is dropped, or the view
// repaints during a run. Nothing that both threads reach may be written by both: the template
// meshes' parent lists (or whatever the parts leave in a template) must come out exactly as the
// live parts say, round after round, and the worker draws the model it samples only from buffers
// of its own context, never through the mesh's, which the view draws with (a check that holds in
// any build). Run under ThreadSanitizer (TEVK_SANITIZE=thread) it shows any such write at once.
#include "TevkCreateSupports.h"
#include "TevkFaceHitResources.h"
#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkProgressHandler.h"
#include "TevkSupportCopier.h"
#include "TevkSupportData.h"
#include "TevkSupportInstance.h"
#include "TevkSupportParam.h"
#include "TevkSupportTemplates.h"
#include "TevkTestEnv.h"
#include "helper_supports.h"

#include <QElapsedTimer>
#include <QHash>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <deque>
#include <numeric>

namespace {

// Progress goes nowhere: the race is the subject here.
class SilentHandler : public TevkProgressHandler
{
public:
    void update(float) override {}
};

// The templates' own nodes; the parts hold these as their only child.
QVector<TevkNode*> templateMeshes()
{
    QVector<TevkNode*> meshes;
    for (int t = 0; t < TevkSupportTemplates::Count; ++t) {
        TevkNode* mesh = TevkSupportTemplates::get(TevkSupportTemplates::Template(t)).data();
        if (!meshes.contains(mesh))
            meshes << mesh;
    }
    return meshes;
}

// How often each live part holds each template.
QHash<TevkNode*, QHash<TevkGroup*, int>> holdersOf(const QVector<spSupportInstanceList>& lists)
{
    QHash<TevkNode*, QHash<TevkGroup*, int>> holders;
    for (const spSupportInstanceList& list : lists) {
        for (const QSharedPointer<TevkSupportInstance>& part : *list) {
            for (const QSharedPointer<TevkNode>& child : part->getChildren())
                ++holders[child.data()][part.data()];
        }
    }
    return holders;
}

// A model mesh that counts the draws through its own buffers on threads other than the GUI
// thread's. Those buffers and their context binding belong to the view, which draws with them on
// the GUI thread; a worker that drew through them would rewrite both under it.
class WatchedMesh : public TevkModelData
{
public:
    void draw(TevkRenderInfo& renderInfo) override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++guiDraws;
        else
            ++otherDraws;
        TevkModelData::draw(renderInfo);
    }
    std::atomic_int guiDraws{0};
    std::atomic_int otherDraws{0};
};

// The instance with its mesh replaced by a watched one over the same arrays.
QSharedPointer<WatchedMesh> watchMesh(TevkModelInstance& instance)
{
    QSharedPointer<TevkModelData> plain;
    for (const QSharedPointer<TevkNode>& child : instance.getChildren()) {
        if (auto mesh = child.dynamicCast<TevkModelData>())
            plain = mesh;
    }
    if (!plain)
        return {};
    auto watched = QSharedPointer<WatchedMesh>::create();
    watched->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(*plain->getVertexArray()));
    watched->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(*plain->getIndexArray()));
    watched->setColorArray(QSharedPointer<QVector<QVector4D>>::create(*plain->getColorArray()));
    watched->setFaceArray(QSharedPointer<std::vector<FacetTri>>::create(*plain->getFaceArray()));
    watched->setHalfEdgeArray(QSharedPointer<std::vector<HalfEdge>>::create(*plain->getHalfEdgeArray()));
    instance.removeChild(plain);
    instance.addChild(watched);
    return watched;
}

// What a template shows of the parts linked to it: its parent list, its revision and its bound.
struct TemplateState
{
    bool keepsParents = false;
    quint64 revision = 0;
    TevkBoundingBoxf bound;
};

} // namespace

class TestGlSupportGenerateRace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void generationBesideCopiesAndFrees();

private:
    QOffscreenSurface m_viewSurface;
    QOpenGLContext m_view; // stands for the 3D view's context
};

void TestGlSupportGenerateRace::initTestCase()
{
    m_viewSurface.create();
    QVERIFY(m_view.create());
    TevkProgressHandler::installMaker([]() -> TevkProgressHandler* { return new SilentHandler; });
    useDefaultSupportSettings(true, true);
}

void TestGlSupportGenerateRace::cleanupTestCase()
{
    TevkProgressHandler::installMaker({});
}

void TestGlSupportGenerateRace::generationBesideCopiesAndFrees()
{
    // The model the GUI thread duplicates: supports made on the GUI thread alone, before any run.
    const auto standing = pickableInstance(boxMesh({-5, -5, 10}, {5, 5, 20}), {80, 0, 0});
    QVector<QVector3D> tops;
    for (int i = 0; i < 40; ++i)
        tops << QVector3D(80.0f + float(i % 8) - 4.0f, float(i / 8) - 3.0f, 10.0f);
    const TestSupports standingSupports = makeSupports(standing.data(), tops, false);
    // What the GUI thread copies over and over: the parts on the shared templates (a head has a
    // mesh of its own and only slows the copying down).
    auto onTemplates = spSupportInstanceList::create();
    for (const TestChain& chain : standingSupports.chains) {
        for (const QSharedPointer<TevkSupportInstance>& part : chain.nodes) {
            if (part != chain.nodes.at(1))
                onTemplates->append(part);
        }
    }

    // How each template takes a part linked to it, probed on the GUI thread alone: one that keeps
    // a parent list must list exactly the live parts on it at the end of every round; one that
    // keeps none must stay exactly as it is.
    const QVector<TevkNode*> meshes = templateMeshes();
    QHash<TevkNode*, TemplateState> before;
    for (int t = 0; t < TevkSupportTemplates::Count; ++t) {
        const QSharedPointer<TevkSupportData> mesh = TevkSupportTemplates::get(TevkSupportTemplates::Template(t));
        TemplateState state;
        {
            auto probe = QSharedPointer<TevkGroup>::create();
            probe->addChild(mesh);
            state.keepsParents = mesh->getParents().contains(probe.data());
        }
        state.revision = mesh->getRenderRevision();
        state.bound = mesh->getBoundingBox();
        before.insert(mesh.data(), state);
    }

    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        // A wide floating plate: a few hundred supports, built on the worker part by part.
        const auto floating = pickableInstance(boxMesh({-30, -30, 10}, {30, 30, 14}), {0, 0, 0});
        const QSharedPointer<WatchedMesh> floatingMesh = watchMesh(*floating);
        QVERIFY(floatingMesh);

        QThread thread;
        auto* worker = new TevkCreateSupports;
        worker->moveToThread(&thread);
        thread.start();
        auto context = QSharedPointer<QOpenGLContext>::create();
        context->setFormat(m_view.format());
        context->setShareContext(&m_view);
        QVERIFY(context->create());
        context->moveToThread(&thread);
        auto surface = QSharedPointer<QOffscreenSurface>::create();
        surface->create();
        worker->setInstances({floating.data()});
        worker->setContext(context);
        worker->setOffscreenSurface(surface);

        QVector<spSupportInstanceList> generated;
        bool finished = false;
        QObject receiver;
        connect(worker, &TevkCreateSupports::sig_addInstanceSupport, &receiver,
                [&](TevkModelInstance*, spTevkGroup, spSupportInstanceList list) { generated << list; });
        connect(worker, &TevkCreateSupports::sig_generateFinish, &receiver, [&] { finished = true; });
        QMetaObject::invokeMethod(worker, "createSupport", Qt::QueuedConnection);

        // Meanwhile the GUI thread duplicates the standing model's supports again and again and
        // frees the oldest copies, as Duplicate and a dropped undo step do, and draws the model
        // that the worker samples, as a repaint of the view does.
        std::deque<TevkSupportCopier::Result> copies;
        int made = 0;
        QElapsedTimer clock, sinceDrawn;
        clock.start();
        sinceDrawn.start();
        while (!finished && clock.elapsed() < 240000) {
            copies.push_back(TevkSupportCopier::copy(onTemplates, standing.data(), {0, 40, 0}));
            ++made;
            if (copies.size() > 3)
                copies.pop_front();
            if ((made == 1 || sinceDrawn.elapsed() > 250) && m_view.makeCurrent(&m_viewSurface)) {
                sinceDrawn.restart();
                if (TevkFaceHitResources* hits = TevkFaceHitResources::forCurrentContext()) {
                    QMatrix4x4 projection;
                    projection.ortho(-30, 30, -30, 30, 0.1f, 100);
                    hits->render(*floating, projection, TevkFaceHitResources::lookAt({0, 0, 50}, {0, 0, 0}),
                                 TevkFaceHitResources::Cull::None);
                }
                m_view.doneCurrent();
            }
            QCoreApplication::processEvents();
        }
        copies.clear();
        QVERIFY2(finished, "the worker did not finish");
        thread.quit();
        thread.wait();
        delete worker;
        QVERIFY2(made > 2, qPrintable(QStringLiteral("only %1 copies made during the run").arg(made)));
        QCOMPARE(generated.size(), 1);
        QVERIFY(generated.first()->size() > 200);
        // The worker's hit tests drew the model from buffers of their own context; the view's
        // draws (the repaints above) went through the mesh's own.
        QVERIFY(floatingMesh->guiDraws > 0);
        QCOMPARE(int(floatingMesh->otherDraws), 0);

        // What the parts left in the templates: the worker's parts and the standing model's are
        // alive, every copy is gone.
        const auto holders = holdersOf({standingSupports.list, generated.first()});
        for (TevkNode* mesh : meshes) {
            const TemplateState& was = before[mesh];
            if (!was.keepsParents) {
                QVERIFY2(mesh->getParents().isEmpty(), qPrintable(QStringLiteral("round %1").arg(round)));
                QCOMPARE(mesh->getRenderRevision(), was.revision);
                QCOMPARE(mesh->getBoundingBox().minimum(), was.bound.minimum());
                QCOMPARE(mesh->getBoundingBox().maximum(), was.bound.maximum());
                continue;
            }
            QHash<TevkGroup*, int> listed;
            for (TevkGroup* parent : mesh->getParents())
                ++listed[parent];
            int missing = 0, extra = 0;
            const QHash<TevkGroup*, int> live = holders.value(mesh);
            for (auto it = live.cbegin(); it != live.cend(); ++it)
                missing += std::max(0, it.value() - listed.value(it.key()));
            for (auto it = listed.cbegin(); it != listed.cend(); ++it)
                extra += std::max(0, it.value() - live.value(it.key()));
            QVERIFY2(missing == 0 && extra == 0,
                     qPrintable(QStringLiteral("round %1: a template lists %2 parents for %3 live parts on it; "
                                               "%4 live parts missing, %5 entries for doubled or freed parts")
                                    .arg(round)
                                    .arg(mesh->getParents().size())
                                    .arg(std::accumulate(live.cbegin(), live.cend(), 0))
                                    .arg(missing)
                                    .arg(extra)));
        }
    }
}

TEVK_TEST_MAIN(TestGlSupportGenerateRace)
#include "tst_gl_support_generate_race.moc"
