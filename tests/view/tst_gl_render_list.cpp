// The render list the view keeps for its container of models and supports: still frames replay
// it, and every change to what the container shows reaches the very next frame, pixel for pixel
// as a frame drawn by a walk of the scene.
#include "TevkTestEnv.h"
#include "helper_supports.h"
#include "helper_view.h"

#include "TevkMessageBox.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkRenderSceneVistor.h"
#include "TevkSegmentsShowNode.h"
#include "TevkStateSet.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"
#include "Uniform.h"

#include <QtTest>

namespace {
// Checks a view's cached drawing by comparing frames and counters. A Plate is built inside each
// test and owns a shown view with a box, supports and a fixed camera. Its frame() grabs what the
// view draws normally, while walkedFrame() turns list keeping off for one grab to get the
// reference picture. The tests depend on frame order: with nothing changed, one frame is only
// seen, the next records a list and the third replays it. The visitor's replay and record counters
// show which path a frame took, and differingPixels() shows whether the pictures agree.
enum class Change
{
    None,
    MoveSupport,
    MoveModel,
    TurnModel,
    SelectModel,
    SelectSupport,
    RecolourModel,
    HideSupport,
    MaskSupport,
    RemoveSupports,
    AddModel,
    TurnCamera,
    WhiteLine,
    LayerRanges,
    SupportEditGrey
};

// A box on 25 supports and a raft, seen from the side and above (the plate of the view's frame
// references).
struct Plate
{
    // The steps run in this order because the private part is read once the window has been waited
    // for, and the supports need the box they are attached to. A failed wait does not stop the
    // constructor; it only leaves ok false.
    Plate()
    {
        TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
        view.getModelInstanceManager()->setUndoRedoStack(&stack);
        view.getSupportManager()->setUndoRedoStack(&stack);
        view.resize(480, 320);
        view.show();
        ok = QTest::qWaitForWindowExposed(&view);
        d = view.viewPrivate();
        // The underside lies at height 35, the same height as the support tops below. Both loops
        // take -20, -10, 0, 10 and 20, giving 5 times 5 tops, all inside the box's footprint of
        // -30 to 30.
        model = addBox(QVector3D(-30, -30, 35), QVector3D(30, 30, 50));
        QVector<QVector3D> tops;
        for (int x = -20; x <= 20; x += 10)
            for (int y = -20; y <= 20; y += 10)
                tops << QVector3D(float(x), float(y), 35);
        supports = makeSupports(model.data(), tops, true);
        TevkSupportManager* manager = view.getSupportManager();
        manager->onAddSupportsToInstance(model.data(), supports.group, supports.list);
        manager->onGenerateSupportCommand();
        manager->onGenerateSupportFinish();
        // The row that selects the model must change the picture, so the plate has to start with
        // nothing selected.
        view.getModelInstanceManager()->deselectAllInstances();
        // In a quaternion product the right-hand rotation applies first: 30 degrees about z, then
        // a tilt of -75 about x.
        d->camera->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, -75) *
                               QQuaternion::fromAxisAndAngle(0, 0, 1, 30));
        d->camera->setPosition(QVector3D());
    }
    QSharedPointer<TevkModelInstance> addBox(const QVector3D& lo, const QVector3D& hi)
    {
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = drawableBox(lo, hi);
        entry->name = "box.stl";
        view.getModelInstanceManager()->addInstanceEntryListWithoutLocation({entry});
        return entry->instance;
    }
    // The common format gives every pixel an opaque alpha, so comparisons see colour differences
    // only.
    QImage frame() { return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
    // A frame of a walk of the whole scene, as the view drew before it kept render lists.
    QImage walkedFrame()
    {
        // Keeping must be switched on again after the one grab, or the later frames of the test
        // could not replay anything.
        d->renderVisitor->setKeepsRenderLists(false);
        const QImage image = frame();
        d->renderVisitor->setKeepsRenderLists(true);
        return image;
    }
    quint64 replays() const { return d->renderVisitor->replayedListCount(); }
    // A support part of the first chain (a body: long enough to show when it moves).
    TevkSupportInstance* someSupport() const
    {
        // Null nodes, nodes without children and parts no taller than 5 are passed over. If
        // nothing qualifies, the first entry is returned, so the list must not be empty.
        for (const QSharedPointer<TevkSupportInstance>& node : *supports.list)
            if (node && node->getNumChildren() > 0 && node->getBoundingBox().zMax - node->getBoundingBox().zMin > 5)
                return node.data();
        return supports.list->first().data();
    }

    // Members are destroyed in reverse order, so the stack, declared before the view, outlives the
    // view whose managers were given its address.
    TevkUndoStack stack;
    TevkWorldView view;
    // Borrowed from the view, so it is usable only while the view lives.
    TevkWorldViewPrivate* d = nullptr;
    QSharedPointer<TevkModelInstance> model;
    TestSupports supports;
    // Each test checks this right after building a Plate, since a failed check inside the
    // constructor would not end the test itself.
    bool ok = false;
};

// Images of different sizes count as wholly different: a 480 by 320 image against one of another
// size gives 153600.
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}
} // namespace

// Lets the enum travel through a test data column. It has to stand at global scope, after the enum
// and before the column and the fetch that use it.
Q_DECLARE_METATYPE(Change)

class TestGlRenderList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stillFramesReplayTheWalkedPicture();
    void changeShowsInTheNextFrame_data();
    void changeShowsInTheNextFrame();
    void turningCameraRecordsNothing();
};

// Runs once before the tests. The hook answers 1 for message boxes, so none of them has to wait
// for a user.
void TestGlRenderList::initTestCase()
{
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return 1; });
}

void TestGlRenderList::stillFramesReplayTheWalkedPicture()
{
    Plate p;
    QVERIFY(p.ok);
    const QImage walked = p.walkedFrame();
    p.frame(); // seen
    p.frame(); // recorded
    // Read after the recording frame, so the difference below belongs to the third frame alone.
    const quint64 before = p.replays();
    const QImage replayed = p.frame();
    QCOMPARE(p.replays(), before + 1);
    QCOMPARE(differingPixels(replayed, walked), 0);
}

// The rows expecting a replay change a uniform in an existing state set or a setting of the
// container. The others alter a node, the set of nodes or the camera, and there the next frame
// must not replay.
void TestGlRenderList::changeShowsInTheNextFrame_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("replayedAfter"); // the change leaves the container's list valid
    QTest::newRow("support moved") << Change::MoveSupport << false;
    QTest::newRow("model moved") << Change::MoveModel << false;
    QTest::newRow("model turned") << Change::TurnModel << false;
    QTest::newRow("model selected") << Change::SelectModel << false;
    QTest::newRow("support selected") << Change::SelectSupport << false;
    QTest::newRow("model recoloured in its state set") << Change::RecolourModel << true;
    QTest::newRow("support hidden") << Change::HideSupport << false;
    QTest::newRow("support masked") << Change::MaskSupport << false;
    QTest::newRow("supports removed") << Change::RemoveSupports << false;
    QTest::newRow("model added") << Change::AddModel << false;
    QTest::newRow("camera turned") << Change::TurnCamera << false;
    QTest::newRow("white line") << Change::WhiteLine << true;
    QTest::newRow("layer ranges") << Change::LayerRanges << true;
    QTest::newRow("support editing grey") << Change::SupportEditGrey << true;
}

// After still frames that replay the list, one change, then the next frame against a frame of a
// walk: the same pixels, and not those of before the change.
void TestGlRenderList::changeShowsInTheNextFrame()
{
    QFETCH(Change, change);
    QFETCH(bool, replayedAfter);
    Plate p;
    QVERIFY(p.ok);
    p.frame();
    p.frame();
    const quint64 replays = p.replays();
    // The third still frame has to be a replay, which proves a list exists for the change to
    // invalidate or keep. It is not const because two cases below take it again.
    QImage before = p.frame();
    QCOMPARE(p.replays(), replays + 1);

    TevkSegmentsShowNode& container = *p.d->instanceContainer;
    switch (change) {
    case Change::None:
        break;
    case Change::MoveSupport: {
        TevkSupportInstance* support = p.someSupport();
        support->setPosition(support->getPosition() + QVector3D(6, 0, 0));
        break;
    }
    case Change::MoveModel:
        p.model->setPosition(p.model->getPosition() + QVector3D(0, 8, 0));
        break;
    case Change::TurnModel:
        // The box's footprint is a 60 by 60 square, so a quarter turn would leave its outline the
        // same; 20 degrees does not.
        p.model->setAttitude(QQuaternion::fromAxisAndAngle(0, 0, 1, 20));
        break;
    case Change::SelectModel:
        p.view.getModelInstanceManager()->selectInstanceWithClear(p.model.data());
        break;
    case Change::SelectSupport:
        p.view.onOperationModeChanged(6);
        p.frame(); // the mode's own change, replayed before the selection
        p.frame();
        // Taken again after the mode switch, so the final comparison measures the selection and
        // not the mode's own effect.
        before = p.frame();
        p.view.getSupportManager()->onSelectedSupport(p.someSupport());
        break;
    case Change::RecolourModel: {
        QSharedPointer<TevkStateSet> set = p.model->getOrCreateStateSet();
        // A set the model already had: its uniform changes, not the node.
        QVERIFY(set);
        // Fetching the set may itself touch the model, so three more frames bring the view back to
        // replaying before the uniform changes.
        p.frame();
        p.frame();
        before = p.frame();
        set->addUniform(QSharedPointer<Uniform>::create("material.diffuse", QVector3D(0.9f, 0.1f, 0.1f)),
                        TevkStateSet::OVERRIDE);
        break;
    }
    case Change::HideSupport:
        p.someSupport()->setShowState(TevkSupportInstance::Hidden);
        break;
    case Change::MaskSupport:
        p.someSupport()->setNodeMask(0);
        break;
    case Change::RemoveSupports:
        p.view.getSupportManager()->onRemoveSupportFromInstance(p.model.data());
        break;
    case Change::AddModel:
        p.addBox(QVector3D(40, -10, 0), QVector3D(60, 10, 20));
        break;
    case Change::TurnCamera:
        p.d->camera->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, -60) *
                                 QQuaternion::fromAxisAndAngle(0, 0, 1, 50));
        break;
    case Change::WhiteLine:
        container.setWhiteLineHeight(20);
        container.setWhiteLineSize(1);
        container.setWhiteLineEnable(true);
        break;
    case Change::LayerRanges: {
        TevkSegmentsShowNode::Segment low;
        low.color = QVector3D(1, 0, 0);
        // At height z this plane gives 20 - z: 5 at height 15 and -5 at height 25. The other range
        // uses its exact negative, so the two meet at 20, below the box's underside at 35.
        low.topPlane = QVector4D(0, 0, -1, 20);
        low.clipTop = true;
        TevkSegmentsShowNode::Segment high;
        high.color = QVector3D(0, 0, 1);
        high.bottomPlane = QVector4D(0, 0, 1, -20);
        high.clipBottom = true;
        container.setSliceSegments({low, high});
        container.setSliceShowEnable(true);
        break;
    }
    case Change::SupportEditGrey:
        container.setSupportEditShowEnable(true);
        break;
    }
    // Read after the switch because some cases draw frames of their own, whose replays must not
    // count for the next frame.
    const quint64 replaysBeforeChange = p.replays();
    const QImage after = p.frame();
    // Checked both ways: a row marked true must replay, and a row marked false fails if the old
    // list is still used.
    QCOMPARE(p.replays() > replaysBeforeChange, replayedAfter);
    const QImage walked = p.walkedFrame();
    // Guards against an empty pass: if the change were invisible, a stale frame would also match
    // the walk.
    QVERIFY2(differingPixels(walked, before) > 0, "the change shows in the picture");
    QCOMPARE(differingPixels(after, walked), 0);
    // And the frames after it, replayed again, keep showing it.
    p.frame();
    const QImage later = p.frame();
    QCOMPARE(differingPixels(later, walked), 0);
}

// Frames of a moving camera walk the scene without recording a list they cannot replay.
void TestGlRenderList::turningCameraRecordsNothing()
{
    Plate p;
    QVERIFY(p.ok);
    const quint64 recorded = p.d->renderVisitor->recordedListCount();
    const quint64 replayed = p.replays();
    // The angles are 30, 40, 50, 60 and 70 degrees, so no frame repeats the view of the one before
    // it.
    for (int i = 0; i < 5; ++i) {
        p.d->camera->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, -75) *
                                 QQuaternion::fromAxisAndAngle(0, 0, 1, 30.0f + 10.0f * float(i)));
        p.frame();
    }
    QCOMPARE(p.d->renderVisitor->recordedListCount(), recorded);
    QCOMPARE(p.replays(), replayed);
    // The camera stays at 70 degrees, so this frame repeats the last one, and that is when a list
    // gets recorded.
    p.frame();
    QCOMPARE(p.d->renderVisitor->recordedListCount(), recorded + 1);
}

// The environment is isolated before the application object is built, and the views are created
// inside the tests, when that object already exists. The exit code is the result of the test run,
// zero when nothing failed.
int main(int argc, char** argv)
{
    TevkTestEnv::isolate("TestGlRenderList");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestGlRenderList tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_gl_render_list.moc"
