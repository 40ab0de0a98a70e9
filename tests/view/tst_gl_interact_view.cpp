// The 3D view under real input: QTest events on a shown view under Xvfb with Mesa. Camera moves,
// picks and ray casts, the operation modes' gestures, click and rubber-band selection, laying a
// model on a face and editing supports by click and band.
#include "TevkTestEnv.h"

#include "helper_loaded_model.h"
#include "helper_supports.h"

#include "TevkBillBoard.h"
#include "TevkBox.h"
#include "TevkDragRect.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkTrackBall.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"

#include <QSignalSpy>
#include <QWheelEvent>
#include <QtMath>

namespace {
using Entry = TevkModelInstanceManager::InstanceEntry;

// A shown view with an undo stack, looking straight down on the plate (+x right, +y up).
class Rig
{
public:
    // Builds the fixture in an order the tests depend on: size, undo stacks, show, wait for
    // exposure, then a first paint through lookFrom. Picks on a view that is not visible return
    // nothing, so they have to come after the wait.
    Rig()
    {
        // Several tests use literal widget positions, such as (400, 450) for the eye axis and
        // (760, 300) near the right edge. They hold only at this size of 800 by 600.
        view.resize(800, 600);
        // Both managers push onto the same stack, so undo.count() covers model edits, support
        // edits and selection changes alike. Tests compare it with a count taken just before the
        // gesture.
        view.getModelInstanceManager()->setUndoRedoStack(&undo);
        view.getSupportManager()->setUndoRedoStack(&undo);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        lookFrom(QQuaternion());
    }

    TevkWorldViewPrivate* d() const { return view.viewPrivate(); }
    TevkModelInstanceManager* instances() const { return view.getModelInstanceManager(); }

    // Turns the camera (no pan) and paints, so the picks use the new matrices.
    void lookFrom(const QQuaternion& attitude)
    {
        // The reset comes first so that nothing of an earlier zoom or turn carries over. The pan
        // is then set to zero explicitly, since the tests read getPosition() as the pan.
        d()->camera->reset();
        d()->camera->setAttitude(attitude);
        d()->camera->setPosition(QVector3D());
        paint();
    }
    // grabFramebuffer renders at once and the image is thrown away. Unlike update(), it does not
    // wait for the event loop, so matrices and manipulators are current when the next line of a
    // test picks.
    void paint() { view.grabFramebuffer(); }

    // With supports touching the model at the given tops (plate mm) when given.
    TevkModelInstance* addBox(const QVector3D& lo, const QVector3D& hi, const QVector3D& at = QVector3D(),
                              const QVector<QVector3D>& supportTops = {})
    {
        // The returned pointer does not own the model: the entry does, and the manager holds the
        // entry. It is valid as long as the entry stays in the manager, so it must not be used
        // after removeAllInstanceEntryList.
        auto entry = QSharedPointer<Entry>::create();
        entry->instance = loadedModel(boxMesh(lo, hi), at);
        entry->name = QStringLiteral("box%1.stl").arg(++m_boxes);
        // The supports are built and put into the entry before it is handed over, so model and
        // supports enter the manager together. Tops are given in plate coordinates, so a caller
        // that moves the box with "at" has to move the tops as well.
        if (!supportTops.isEmpty()) {
            TestSupports supports = makeSupports(entry->instance.data(), supportTops, false);
            entry->supportGroup = supports.group;
            entry->supportList = supports.list;
        }
        instances()->addInstanceEntryListWithoutLocation({entry});
        // A test starts with nothing selected, whatever adding an entry does to the selection, and
        // then selects what it needs by itself.
        instances()->deselectAllInstances();
        paint();
        return entry->instance.data();
    }

    // Widget position (y down) of a scene point.
    QPoint at(const QVector3D& point)
    {
        // The matrix gives window coordinates with y pointing up, and widgets count y downwards.
        // In the 600 pixel high view a window y of 450 becomes widget y 150. Rounding to whole
        // pixels can shift the point by up to half a pixel on each axis, which is why ray tests
        // allow a tolerance.
        const QVector3D window = view.obtainWorldViewTrayMVPWMatrix().map(point);
        return QPoint(qRound(window.x()), view.height() - qRound(window.y()));
    }
    // Scene point on the plate plane under a widget position.
    QVector3D plateAt(const QPoint& pos)
    {
        // The view's function takes its position from a mouse event. This one is passed by hand
        // and not sent, so asking for a plate point triggers no hover or drag handling.
        QMouseEvent event(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        return view.computeLineAndPlaneIntersectionModel(&event);
    }

    void mode(int operationMode)
    {
        // The slot is called directly, without a tool bar. The paint afterwards brings the picture
        // in line with the new mode before a test picks in it.
        view.onOperationModeChanged(operationMode);
        paint();
    }

    void move(const QPoint& pos, Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers mods = {})
    {
        // QTest::mouseMove accepts neither buttons nor modifiers, and the drags need both in the
        // event. sendEvent delivers synchronously, so the handler has finished when this returns.
        QMouseEvent event(QEvent::MouseMove, pos, view.mapToGlobal(pos), Qt::NoButton, buttons, mods);
        QCoreApplication::sendEvent(&view, &event);
    }
    void press(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(&view, button, mods, pos);
    }
    void release(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseRelease(&view, button, mods, pos);
    }
    void click(const QPoint& pos, Qt::KeyboardModifiers mods = {})
    {
        // Moving first lets the view update its hover state at this position, as a real mouse
        // would. The modifiers go with the press and the release, not with this move.
        move(pos);
        press(pos, Qt::LeftButton, mods);
        release(pos, Qt::LeftButton, mods);
        paint();
    }
    // A left drag in steps of the given size, pressed at from.
    void drag(const QPoint& from, const QPoint& stepSize, int steps)
    {
        // The move without buttons sets the hover before the press. The cursor then travels
        // stepSize times steps: QPoint(0, 25) with 4 steps ends 100 pixels lower, and the release
        // is sent at that last position.
        move(from);
        press(from);
        QPoint pos = from;
        for (int i = 0; i < steps; ++i) {
            pos += stepSize;
            move(pos, Qt::LeftButton);
        }
        release(pos);
        paint();
    }
    void wheel(const QPoint& pos, int delta)
    {
        move(pos);
        // The angle delta is in eighths of a degree, so one usual notch is 120, or 15 degrees. The
        // zoom tests expect the camera distance to change by delta / 8, which makes that notch 15
        // units. A positive delta moves closer.
        QWheelEvent event(QPointF(pos), QPointF(view.mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
        paint();
    }

    TevkWorldView view;
    TevkUndoStack undo;

private:
    int m_boxes = 0;
};

// Gives the rotation that, applied after "from", yields "to". The product is taken on the left, so
// its axis is in the outer frame and not in the turned one. Equal arguments give the identity.
QQuaternion turnOf(const QQuaternion& from, const QQuaternion& to)
{
    return to * from.inverted();
}

// A quaternion and its negative are the same rotation, so the angle read from it can lie above
// 180. Folding it back gives the shorter turn: 354 degrees is reported as 6.
float angleOf(const QQuaternion& q)
{
    QVector3D axis;
    float angle = 0;
    q.normalized().getAxisAndAngle(&axis, &angle);
    return angle > 180 ? 360 - angle : angle;
}

// The world direction of a direction of the instance's own mesh.
QVector3D worldDirection(TevkModelInstance* instance, const QVector3D& local)
{
    // Face normals map with the inverse transpose, which keeps them perpendicular to their face
    // under uneven scale and under mirroring. mapVector leaves out the translation. The result is
    // not of unit length, so callers normalise it.
    QMatrix4x4 m;
    instance->computeLocalToWorldMatrix(m);
    return m.inverted().transposed().mapVector(local);
}

// Orders the pointers by address in a copy. Two selections can then be compared as sets, whatever
// order the models were picked in.
QVector<TevkModelInstance*> sorted(QVector<TevkModelInstance*> list)
{
    std::sort(list.begin(), list.end());
    return list;
}
} // namespace

// Qt Test calls init and cleanup around each data row as well as around each plain test, so every
// run has a new view, undo stack and scene in m_rig. Tests that draw supports call supportRig()
// instead and share one view, which has to be brought back to a known state by hand.
class TestGlInteractView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    // Camera
    void dragTurnsOrPans_data();
    void dragTurnsOrPans();
    void wheelAtTheLimitDoesNotShift();
    void zoomKeepsThePointUnderTheCursor_data();
    void zoomKeepsThePointUnderTheCursor();
    void rightClickMenu_data();
    void rightClickMenu();
    void arrowsMoveTheSelection_data();
    void arrowsMoveTheSelection();
    void altGrowsVerticallyWhileHeld();

    // Picks
    void picksNameWhatIsSeen();
    void ringsPickByColour_data();
    void ringsPickByColour();
    void ringBehindTheSphereIsNotPicked();
    void hiddenViewPicksNothing();
    void rayOntoBoxTop_data();
    void rayOntoBoxTop();
    void supportPicksFollowTransparency();
    void supportHitOffThePlate();

    // Modes and gestures
    void manipulatorsOnlyWithSelection_data();
    void manipulatorsOnlyWithSelection();
    void ringAndBillboardBeatTheModel_data();
    void ringAndBillboardBeatTheModel();
    void scaleDrag_data();
    void scaleDrag();
    void modelDragsAreOneStepEach_data();
    void modelDragsAreOneStepEach();
    void releaseEndsThePressesGesture();

    // Selection
    void clickSelection_data();
    void clickSelection();
    void bandSelectsVisibleModels();
    void thinBandReadsOneColumn();
    void clickOnEmptySpaceDeselects();
    void laysModelOnHoveredFace_data();
    void laysModelOnHoveredFace();
    void selectFaceWithoutHoverDoesNothing();

    // Supports (Normal style)
    void supportClickAddSelectAndBand();

private:
    Rig& supportRig();

    // Owned here and replaced for each run; a pointer taken from it, such as a box, is dead in the
    // next one.
    Rig* m_rig = nullptr;
    // Created by the first test that asks for it and kept until cleanupTestCase. It stays null in
    // a run that selects no support test, and deleting null does no harm.
    Rig* m_supportRig = nullptr;
};

void TestGlInteractView::init()
{
    m_rig = new Rig;
}

void TestGlInteractView::cleanup()
{
    delete m_rig;
    m_rig = nullptr;
}

void TestGlInteractView::cleanupTestCase()
{
    delete m_supportRig;
    m_supportRig = nullptr;
}

Rig& TestGlInteractView::supportRig()
{
    // Support parts keep the buffers of the first view that drew them; a second view in the same
    // process would draw them with the first one's lost context. One view serves every support
    // test, as one view serves the application.
    if (!m_supportRig)
        m_supportRig = new Rig;
    Rig& r = *m_supportRig;
    // The shared view still carries the last test's models, mode and camera, so these three are
    // put back. lookFrom also paints, which derives the support transparency from the camera again
    // after a test has set it by hand. The undo stack keeps its old steps, so support tests must
    // count relative to a starting value.
    r.instances()->removeAllInstanceEntryList();
    r.view.onOperationModeChanged(0);
    r.lookFrom(QQuaternion());
    return r;
}

// ---- Camera

void TestGlInteractView::dragTurnsOrPans_data()
{
    // The buttons held during the move. The press in the test is the right button in all rows, so
    // it is the buttons and modifiers of the move event that decide between turning and panning.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("turns");
    QTest::addColumn<bool>("pans");
    QTest::newRow("right") << int(Qt::RightButton) << int(Qt::NoModifier) << true << false;
    QTest::newRow("right and left") << int(Qt::RightButton | Qt::LeftButton) << int(Qt::NoModifier) << true << false;
    QTest::newRow("right with shift") << int(Qt::RightButton) << int(Qt::ShiftModifier) << false << true;
    QTest::newRow("right and left with shift")
        << int(Qt::RightButton | Qt::LeftButton) << int(Qt::ShiftModifier) << false << true;
    QTest::newRow("middle") << int(Qt::MiddleButton) << int(Qt::NoModifier) << false << true;
}

void TestGlInteractView::dragTurnsOrPans()
{
    QFETCH(int, buttons);
    QFETCH(int, modifiers);
    QFETCH(bool, turns);
    QFETCH(bool, pans);
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-10, -10, 0}, {10, 10, 20});
    // With a selected model in the scene, a drag wrongly taken for a model move would show as a
    // changed position or an extra undo step.
    r.instances()->selectInstanceWithClear(box);
    const QQuaternion before = r.d()->camera->getAttitude();
    const QVector3D panBefore = r.d()->camera->getPosition();
    const int steps = r.undo.count();
    const QPoint start(300, 300);
    r.move(start);
    r.press(start, Qt::RightButton, Qt::KeyboardModifiers(modifiers));
    r.move(start + QPoint(20, 0), Qt::MouseButtons(buttons), Qt::KeyboardModifiers(modifiers));
    // The drag is 20 pixels to the right, so at 0.3 degree a pixel the turn comes to 6 degrees.
    const float turned = angleOf(turnOf(before, r.d()->camera->getAttitude()));
    const QVector3D panned = r.d()->camera->getPosition() - panBefore;
    if (turns)
        QVERIFY2(qAbs(turned - 6.0f) < 0.01f, qPrintable(QString::number(turned))); // 0.3 degree a pixel
    else
        QVERIFY2(turned < 1e-3f, qPrintable(QString::number(turned)));
    // Checks both directions: panning rows must shift by more than 0.1, and turning rows must stay
    // at or below it, so a turn may not drag the scene along.
    QCOMPARE(panned.length() > 0.1f, pans);
    if (pans) {
        // The scene point under the cursor stays under it: 20 px are 20 px of frustum width.
        const float mmPerPixel = r.view.getFrustumWidth() / r.view.width();
        QVERIFY(qAbs(panned.x() - 20 * mmPerPixel) < 1e-3f);
    }
    // Neither a model drag nor a rubber band.
    QCOMPARE(r.undo.count(), steps);
    // The button is still down here. After a release the band would be hidden in any case, and the
    // check would prove nothing.
    QVERIFY(!r.d()->dragRect->getVisible());
    QCOMPARE(box->getPosition(), QVector3D());
}

// Zooming also shifts the pan to hold the point under the cursor. At the far limit of 3500 the
// distance cannot grow, so that shift has to stay out too; otherwise the scene would creep
// sideways with each notch.
void TestGlInteractView::wheelAtTheLimitDoesNotShift()
{
    Rig& r = *m_rig;
    r.view.updateCameraDist(3500.0f);
    r.paint();
    const QVector3D pan = r.d()->camera->getPosition();
    // The cursor is kept well away from the eye axis, because on the axis the shift is zero and
    // the test could not fail.
    const QPoint corner(100, 80);
    r.wheel(corner, -120); // outwards
    r.wheel(corner, -120);
    QCOMPARE(r.view.getCameraDistance(), 3500.0f);
    QCOMPARE(r.d()->camera->getPosition(), pan);
    // One notch the other way gives 3500 - 120 / 8 = 3485. The notches turned at the limit are not
    // stored up and do not have to be unwound first.
    r.wheel(corner, 120); // inwards: 15 closer
    QCOMPARE(r.view.getCameraDistance(), 3485.0f);
}

void TestGlInteractView::zoomKeepsThePointUnderTheCursor_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<int>("delta");
    // Deltas of 120, 240 and -360 change the distance by -15, -30 and +45. The rows cover both
    // directions, with the cursor on the eye axis and far from it.
    QTest::newRow("eye axis, in") << QPoint(400, 450) << 120;
    QTest::newRow("corner, in") << QPoint(90, 70) << 240;
    QTest::newRow("right edge, out") << QPoint(760, 300) << -360;
}

void TestGlInteractView::zoomKeepsThePointUnderTheCursor()
{
    QFETCH(QPoint, cursor);
    QFETCH(int, delta);
    Rig& r = *m_rig;
    // Taken with the matrices from before the zoom. The second plateAt runs after wheel() has
    // painted, so the two points differ by exactly what the zoom did to the scene under this
    // pixel.
    const QVector3D before = r.plateAt(cursor);
    const float distance = r.view.getCameraDistance();
    r.wheel(cursor, delta);
    QCOMPARE(r.view.getCameraDistance(), distance - delta / 8.0f);
    const QVector3D after = r.plateAt(cursor);
    QVERIFY2(
        (after - before).length() < 0.05f,
        qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
    // Where the eye axis crosses the viewport the scene does not move at all.
    if (cursor == QPoint(400, 450))
        QCOMPARE(r.d()->camera->getPosition(), QVector3D());
}

void TestGlInteractView::rightClickMenu_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<bool>("emitted");
    // The modes in which a still right click on a selected model reports its position. In modes 5,
    // 6 and 7 the same click must stay silent.
    for (int mode : {0, 1, 2, 3, 4, 10})
        QTest::addRow("mode %d, still", mode) << mode << true << QPoint() << true;
    for (int mode : {5, 6, 7})
        QTest::addRow("mode %d", mode) << mode << true << QPoint() << false;
    // A single pixel of movement already makes the press a camera drag, so no menu may open at the
    // end of it.
    QTest::newRow("one pixel moved") << 0 << true << QPoint(1, 0) << false;
    QTest::newRow("unselected model") << 0 << false << QPoint() << false;
}

void TestGlInteractView::rightClickMenu()
{
    QFETCH(int, mode);
    QFETCH(bool, selected);
    QFETCH(QPoint, moved);
    QFETCH(bool, emitted);
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-10, -10, 0}, {10, 10, 20});
    if (selected)
        r.instances()->selectInstanceWithClear(box);
    r.mode(mode);
    QSignalSpy spy(&r.view, &TevkWorldView::rightBtnClicked);
    const QPoint pos = r.at(QVector3D(3, 3, 20));
    r.press(pos, Qt::RightButton);
    // A null QPoint means that no move event is sent at all, as opposed to a move to the same
    // place.
    if (!moved.isNull())
        r.move(pos + moved, Qt::RightButton);
    r.release(pos + moved, Qt::RightButton);
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(spy.at(0).at(0).toPoint(), r.view.mapToGlobal(pos));
    // A click on empty space says nothing either.
    r.press(QPoint(5, 5), Qt::RightButton);
    r.release(QPoint(5, 5), Qt::RightButton);
    // The count must be what it was before the click in the corner, so this proves that the second
    // click added nothing, both in rows that emitted and in rows that did not.
    QCOMPARE(spy.count(), emitted ? 1 : 0);
}

void TestGlInteractView::arrowsMoveTheSelection_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("oblique");
    QTest::addColumn<int>("key");
    QTest::addColumn<QVector3D>("expected"); // from above; under the oblique camera only its length
    QTest::newRow("right") << 2 << true << false << int(Qt::Key_Right) << QVector3D(1, 0, 0);
    QTest::newRow("up") << 2 << true << false << int(Qt::Key_Up) << QVector3D(0, 1, 0);
    QTest::newRow("left") << 2 << true << false << int(Qt::Key_Left) << QVector3D(-1, 0, 0);
    QTest::newRow("down") << 2 << true << false << int(Qt::Key_Down) << QVector3D(0, -1, 0);
    QTest::newRow("up, tilted camera") << 2 << true << true << int(Qt::Key_Up) << QVector3D(0, 1, 0);
    QTest::newRow("nothing selected") << 2 << false << false << int(Qt::Key_Right) << QVector3D();
    QTest::newRow("other mode") << 0 << true << false << int(Qt::Key_Right) << QVector3D();
}

void TestGlInteractView::arrowsMoveTheSelection()
{
    QFETCH(int, mode);
    QFETCH(bool, selected);
    QFETCH(bool, oblique);
    QFETCH(int, key);
    QFETCH(QVector3D, expected);
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-10, -10, 0}, {10, 10, 20});
    if (selected)
        r.instances()->selectInstanceWithClear(box);
    // The right factor is applied first: the scene is turned 30 degrees about Z and then tilted by
    // 60. Under this camera the screen axes no longer match the plate axes.
    if (oblique)
        r.lookFrom(QQuaternion::fromAxisAndAngle(1, 0, 0, -60) * QQuaternion::fromAxisAndAngle(0, 0, 1, 30));
    r.mode(mode);
    // Each key press moves the selection by 1 mm, so two of them must add up to 2. This would also
    // show a step that worked once or was measured from the start position.
    QTest::keyClick(&r.view, Qt::Key(key));
    QTest::keyClick(&r.view, Qt::Key(key));
    const QVector3D moved = box->getPosition();
    // The direction depends on how the screen's up is laid onto the plate, so only the distance is
    // checked. The z value must stay zero: an arrow slides the model along the plate and does not
    // lift it, even with a tilted camera.
    if (oblique) {
        QVERIFY(qAbs(moved.length() - 2.0f) < 1e-4f);
        QCOMPARE(moved.z(), 0.0f);
    } else {
        QVERIFY2((moved - 2 * expected).length() < 1e-4f,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(moved.x()).arg(moved.y()).arg(moved.z())));
    }
}

void TestGlInteractView::altGrowsVerticallyWhileHeld()
{
    Rig& r = *m_rig;
    r.mode(6);
    TevkSupportManager* supports = r.view.getSupportManager();
    // Sends a raw key event because the test has to set the auto-repeat flag, which tells repeats
    // from real presses while the key is held.
    auto key = [&](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_Alt, Qt::AltModifier, QString(), repeat);
        QCoreApplication::sendEvent(&r.view, &event);
    };
    // ignoreMessage also expects the message: the test fails if it does not arrive. It thereby
    // shows that the handler for a real press has run.
    QTest::ignoreMessage(QtDebugMsg, "onKeyPressAlt_Growing");
    key(QEvent::KeyPress, false);
    QVERIFY(supports->getSupportGrowVertical());
    // Auto-repeat and a second press while held change nothing; a repeated release neither.
    supports->setSupportGrowVertical(false);
    key(QEvent::KeyPress, true);
    key(QEvent::KeyPress, false);
    QVERIFY(!supports->getSupportGrowVertical());
    supports->setSupportGrowVertical(true);
    key(QEvent::KeyRelease, true);
    QVERIFY(supports->getSupportGrowVertical());
    QTest::ignoreMessage(QtDebugMsg, "onKeyReleaseAlt_Growing");
    key(QEvent::KeyRelease, false);
    QVERIFY(!supports->getSupportGrowVertical());
    // Released once: the next press switches it on again.
    QTest::ignoreMessage(QtDebugMsg, "onKeyPressAlt_Growing");
    key(QEvent::KeyPress, false);
    QVERIFY(supports->getSupportGrowVertical());
}

// ---- Picks

void TestGlInteractView::picksNameWhatIsSeen()
{
    Rig& r = *m_rig;
    TevkModelInstance* low = r.addBox({-10, -10, 0}, {10, 10, 5});
    TevkModelInstance* tall = r.addBox({-3, -3, 0}, {3, 3, 30}, QVector3D(40, 0, 0));
    // Seen from above, a box shows its top face, so the picked points lie on the tops at z = 5 and
    // z = 30. Under perspective, a point at the base could project to another pixel.
    QCOMPARE(r.view.getInstanceByScreen(r.at({0, 0, 5})), low);
    QCOMPARE(r.view.getInstanceByScreen(r.at({40, 0, 30})), tall);
    const QPoint empty = r.at({-80, 60, 0});
    QCOMPARE(r.view.getInstanceByScreen(empty), nullptr);
    QCOMPARE(r.view.getCylinderByScreen(empty), TevkWorldView::AxisNone);
    QCOMPARE(r.view.getBillboardByScreen(empty), nullptr);
    QCOMPARE(r.view.getSupportByScreen(empty, true), nullptr);
    // Off the widget: nothing, whatever lies beside it.
    QCOMPARE(r.view.getInstanceByScreen(QPoint(-5, 300)), nullptr);
}

void TestGlInteractView::ringsPickByColour_data()
{
    // Seen from above, the X and Y rings stand on edge and draw as straight lines through the
    // centre, while the Z ring is a circle. The offset (0.7071, 0.7071, 0) has length 1 and so
    // lies on the circle, midway between the two lines. The sphere row, at 0.4 and 0.4, lies
    // inside the circle and off both lines.
    QTest::addColumn<QVector3D>("offset"); // from the selection centre, in ring radii (26.5)
    QTest::addColumn<int>("axis");
    const float c = 0.7071f;
    QTest::newRow("Z ring") << QVector3D(c, c, 0) << int(TevkWorldView::AxisZ);
    QTest::newRow("Y ring over the sphere") << QVector3D(0.45f, 0, 1) << int(TevkWorldView::AxisY);
    QTest::newRow("X ring over the sphere") << QVector3D(0, -0.45f, 1) << int(TevkWorldView::AxisX);
    QTest::newRow("sphere") << QVector3D(0.4f, 0.4f, 1) << int(TevkWorldView::AxisNone);
}

void TestGlInteractView::ringsPickByColour()
{
    QFETCH(QVector3D, offset);
    QFETCH(int, axis);
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-5, -5, 0}, {5, 5, 10});
    r.instances()->selectInstanceWithClear(box);
    r.mode(2);
    const QVector3D centre = r.d()->trackBallHolder->getPosition();
    // The trackball is scaled through its holder, so the radius in scene units is 26.5 times that
    // scale. A fixed radius would miss the ring once the scale is not 1.
    const float ring = 26.5f * r.d()->trackBallHolder->getScale().x();
    const QPoint pos = r.at(centre + offset * ring);
    QCOMPARE(r.view.getCylinderByScreen(pos), TevkWorldView::CylinderAxis(axis));
    // Hovering greys that ring alone.
    r.move(pos);
    const TevkTrackBall::Look looks[] = {TevkTrackBall::XAxisLook, TevkTrackBall::YAxisLook, TevkTrackBall::ZAxisLook};
    // The loop index doubles as the axis value, so the order of looks has to match the
    // CylinderAxis enumerators. In the sphere row no index equals the axis, and none of the three
    // rings may turn grey.
    for (int a = 0; a < 3; ++a)
        QCOMPARE(r.d()->trackBall->getLookColor(looks[a]).x() < 0.9f, a == axis);
    // Without a selection the rings are neither drawn nor picked.
    r.instances()->deselectAllInstances();
    r.paint();
    QCOMPARE(r.view.getCylinderByScreen(r.at(centre + offset * ring)), TevkWorldView::AxisNone);
}

void TestGlInteractView::ringBehindTheSphereIsNotPicked()
{
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-5, -5, 0}, {5, 5, 10});
    r.instances()->selectInstanceWithClear(box);
    // Tilted 40 degrees from above: the far half of the Z ring runs behind the sphere on screen.
    r.lookFrom(QQuaternion::fromAxisAndAngle(1, 0, 0, -40));
    r.mode(2);
    const QVector3D centre = r.d()->trackBallHolder->getPosition();
    const float ring = 26.5f * r.d()->trackBallHolder->getScale().x();
    // Away from where the X ring crosses: the near point shows the Z ring, the far one the sphere.
    QCOMPARE(r.view.getCylinderByScreen(r.at(centre + QVector3D(0.5f, -0.866f, 0) * ring)), TevkWorldView::AxisZ);
    QCOMPARE(r.view.getCylinderByScreen(r.at(centre + QVector3D(0.5f, 0.866f, 0) * ring)), TevkWorldView::AxisNone);
}

void TestGlInteractView::hiddenViewPicksNothing()
{
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-10, -10, 0}, {10, 10, 20});
    const QPoint pos = r.at({0, 0, 20});
    QCOMPARE(r.view.getInstanceByScreen(pos), box);
    r.view.hide();
    QCOMPARE(r.view.getInstanceByScreen(pos), nullptr);
    // Set to a valid model beforehand, so the check below shows that a failed ray cast clears the
    // pointer. A caller that looks at the pointer alone then does not see an old hit.
    TevkModelInstance* hit = box;
    QVector3D point, normal;
    QVERIFY(!r.view.getLineModelIntersection(pos, hit, point, normal));
    QCOMPARE(hit, nullptr);
    // Showing the view again must bring picking back, so hiding may not leave lasting state
    // behind. The wait is needed because show() returns before the window is exposed.
    r.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&r.view));
    QCOMPARE(r.view.getInstanceByScreen(pos), box);
}

void TestGlInteractView::rayOntoBoxTop_data()
{
    QTest::addColumn<QQuaternion>("camera");
    QTest::newRow("from above") << QQuaternion();
    QTest::newRow("tilted") << QQuaternion::fromAxisAndAngle(1, 0, 0, -50);
}

void TestGlInteractView::rayOntoBoxTop()
{
    QFETCH(QQuaternion, camera);
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-10, -10, 0}, {10, 10, 20}, QVector3D(5, 0, 0));
    r.lookFrom(camera);
    TevkModelInstance* hit = nullptr;
    QVector3D point, normal;
    // The box is moved by 5 in x and its top spans x from -5 to 15, so the target is on the top
    // but away from its centre. Forgetting the model's position in the ray cast would put the hit
    // in the wrong place.
    const QVector3D target(8, 4, 20);
    QVERIFY(r.view.getLineModelIntersection(r.at(target), hit, point, normal));
    QCOMPARE(hit, box);
    QVERIFY((normal.normalized() - QVector3D(0, 0, 1)).length() < 1e-4f);
    // The height is checked tightly because the hit has to lie in the plane of the top. In the
    // plane the point may be off by up to 1 mm, since at() rounded the target to a whole pixel.
    QVERIFY2(qAbs(point.z() - 20.0f) < 1e-3f, qPrintable(QString::number(point.z())));
    QVERIFY((point - target).length() < 1.0f); // within a pixel or so
}

void TestGlInteractView::supportPicksFollowTransparency()
{
    Rig& r = supportRig();
    // The box starts at z = 10 and the support ends at its underside, so there are 10 mm of
    // support between plate and model to aim at.
    r.addBox({-10, -10, 10}, {10, 10, 20}, QVector3D(), {QVector3D(0, 0, 10)});
    // From the side the body (type 4) lies under the cursor halfway up.
    r.lookFrom(QQuaternion::fromAxisAndAngle(1, 0, 0, -90));
    const QPoint body = r.at(QVector3D(0, 0, 4));
    TevkSupportInstance* bodyNode = r.view.getSupportByScreen(body, true);
    QVERIFY(bodyNode);
    QCOMPARE(bodyNode->treeRelation()->type, int(TevkSupportTreeData::Body));
    QCOMPARE(r.view.getSupportByScreen(body, false), bodyNode); // opaque: alpha makes no difference
    // No paint after this: a paint derives the transparency from the camera again.
    r.view.getSupportManager()->setSupportTransparentValue(0.5f);
    QCOMPARE(r.view.getSupportByScreen(body, false), nullptr);
    QCOMPARE(r.view.getSupportByScreen(body, true), bodyNode);
}

void TestGlInteractView::supportHitOffThePlate()
{
    Rig& r = supportRig();
    const QVector3D area = r.view.getBuildArea();
    // Half the plate width plus 15 puts the centre past the right edge. The box is 5 to either
    // side of it, so box and support stand wholly off the plate.
    const float outside = area.x() / 2 + 15;
    r.addBox({-5, -5, 10}, {5, 5, 15}, QVector3D(outside, 0, 0), {QVector3D(outside, 0, 10)});
    r.lookFrom(QQuaternion::fromAxisAndAngle(1, 0, 0, -90));
    TevkSupportInstance* support = nullptr;
    // The sevens are markers. The support is still named when its hit lies off the plate, but the
    // call returns false and must leave point and normal as the caller passed them.
    QVector3D point(7, 7, 7), normal(7, 7, 7);
    QVERIFY(!r.view.getLineSupportIntersection(r.at(QVector3D(outside, 0, 4)), support, point, normal, true));
    QVERIFY(support);
    QCOMPARE(point, QVector3D(7, 7, 7));
    QCOMPARE(normal, QVector3D(7, 7, 7));
}

// ---- Modes and gestures

void TestGlInteractView::manipulatorsOnlyWithSelection_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("shown");
    for (int mode = 0; mode <= 10; ++mode) {
        const bool manipulator = mode >= 2 && mode <= 4;
        QTest::addRow("mode %d, selected", mode) << mode << true << manipulator;
        QTest::addRow("mode %d, nothing selected", mode) << mode << false << false;
    }
}

void TestGlInteractView::manipulatorsOnlyWithSelection()
{
    QFETCH(int, mode);
    QFETCH(bool, selected);
    QFETCH(bool, shown);
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-10, -10, 0}, {10, 10, 20});
    // Going through mode 2 first means that the tested mode is entered from one that shows the
    // manipulators. It then has to hide them itself and cannot pass by having started hidden.
    r.mode(2);
    r.mode(mode);
    // The selection follows the mode change, so the manipulators must react to the selection as
    // well and not just to the switch of modes.
    if (selected)
        r.instances()->selectInstanceWithClear(box);
    TevkWorldViewPrivate* d = r.d();
    QCOMPARE(d->trackBall->isShown(), shown);
    QCOMPARE(d->translateIndicator->isShown(), shown);
    QCOMPARE(d->scaleIndicator->isShown(), shown);
    QCOMPARE(d->boundingBox->isVisible() && selected, shown);
    // What is not shown is not picked either: the move billboard's centre.
    r.paint();
    const float s = d->translateIndicator->getFrustumFactor();
    QMatrix4x4 modelView = r.view.getModelViewMatrix();
    QMatrix4x4 camera;
    d->camera->computeLocalToWorldMatrix(camera);
    // Rebuilds the matrix the billboard is drawn with, because it is placed in screen axes and
    // at() cannot find it. computeMatrix adjusts the matrix in place, and the mapped origin is
    // then the billboard's centre in eye coordinates.
    modelView = modelView * camera;
    d->translateIndicator->computeMatrix(modelView);
    const QVector3D centreEye = modelView.map(QVector3D());
    QMatrix4x4 window;
    // Takes normalised device coordinates to pixels. The translation is applied first and the
    // scale second: at a width of 800, x = 0 becomes (0 + 1) * 400 = 400 and x = 1 becomes 800.
    // The y value still points up and is flipped when the position is made.
    window.scale(float(r.view.width() / 2), float(r.view.height() / 2), 0.5f);
    window.translate(1, 1, 1);
    const QVector3D w = (window * r.view.getProjectionMatrix()).map(centreEye);
    const QPoint pos(qRound(w.x()), r.view.height() - qRound(w.y()));
    Q_UNUSED(s);
    QCOMPARE(r.view.getBillboardByScreen(pos) == d->translateIndicator.data(), shown);
}

void TestGlInteractView::ringAndBillboardBeatTheModel_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("grab");
    for (int mode : {2, 3, 4}) {
        QTest::addRow("mode %d, Z ring", mode) << mode << "ring";
        QTest::addRow("mode %d, move billboard", mode) << mode << "move";
    }
}

void TestGlInteractView::ringAndBillboardBeatTheModel()
{
    QFETCH(int, mode);
    QFETCH(QString, grab);
    Rig& r = *m_rig;
    // A small selected box and a wide one under the manipulators.
    TevkModelInstance* selected = r.addBox({-3, -3, 0}, {3, 3, 6});
    // At 240 mm square this box reaches under the ring and the billboard, so the press position
    // also lies over a model. Without it there would be nothing for the manipulators to win
    // against.
    TevkModelInstance* under = r.addBox({-120, -120, 0}, {120, 120, 2}, QVector3D(0, 0, 0));
    r.instances()->selectInstanceWithClear(selected);
    r.mode(mode);
    TevkWorldViewPrivate* d = r.d();
    const QVector3D centre = d->trackBallHolder->getPosition();
    const float s = d->trackBallHolder->getScale().x();
    QPoint pos;
    if (grab == "ring") {
        pos = r.at(centre + QVector3D(0.7071f, 0.7071f, 0) * 26.5f * s);
    } else {
        // The billboard sits (-26, 26) scaled units up and left of the centre, in screen axes.
        pos = r.at(centre + QVector3D(-26, 26, 0) * s);
    }
    QVERIFY(r.view.getInstanceByScreen(pos));
    const QQuaternion attitude = selected->getAttitude();
    const QVector3D position = selected->getPosition();
    const int steps = r.undo.count();
    // Four moves of 25 pixels, 100 pixels down in all. The gesture must still leave a single undo
    // step, and the box under the cursor must be neither moved nor selected.
    r.drag(pos, QPoint(0, 25), 4);
    QCOMPARE(r.undo.count(), steps + 1);
    QCOMPARE(under->getPosition(), QVector3D());
    QCOMPARE(r.instances()->getSelectedInstance(), QVector<TevkModelInstance*>{selected});
    if (grab == "ring") {
        // Turned about Z only, in place.
        const QQuaternion turn = turnOf(attitude, selected->getAttitude());
        QVector3D axis;
        float angle = 0;
        turn.getAxisAndAngle(&axis, &angle);
        QVERIFY2(angle > 5.0f, qPrintable(QString::number(angle)));
        // The turn may come out about +Z or -Z depending on the sign of the quaternion and the
        // direction of the drag, so the absolute value is compared.
        QVERIFY(qAbs(qAbs(axis.z()) - 1.0f) < 1e-3f);
    } else {
        QCOMPARE(selected->getAttitude(), attitude);
        const QVector3D moved = selected->getPosition() - position;
        const float mmPerPixel = r.view.getFrustumHeight() / r.view.height();
        // Down on the screen is -y from above, so the expected move is -100 pixels' worth of mm
        // and the sum must be near zero. The half millimetre covers rounding to pixels.
        QVERIFY(qAbs(moved.y() + 100 * mmPerPixel) < 0.5f);
        QVERIFY(qAbs(moved.x()) < 0.5f);
    }
    // The release has to let go of whatever was grabbed, or later moves would continue the
    // finished gesture.
    QVERIFY(d->trackBall->getAxisPushed() == TevkWorldView::AxisNone);
    QCOMPARE(d->pushedBillboard, 2);
}

void TestGlInteractView::scaleDrag_data()
{
    QTest::addColumn<int>("stepX");
    QTest::addColumn<int>("steps");
    // The factor applies to each mouse move and builds on the scale reached so far: 1 + dx / 70.
    // One move of 70 gives 2, ten moves of 7 give 1.1 to the tenth, about 2.59, and -35 gives 0.5.
    // Moves of -70 and -140 would give 0 and -1; both are held at 0.1 so the model cannot collapse
    // or turn inside out.
    QTest::addColumn<double>("factor");
    QTest::newRow("70 px at once") << 70 << 1 << 2.0;
    QTest::newRow("ten steps of 7 px") << 7 << 10 << std::pow(1.1, 10);
    QTest::newRow("35 px left") << -35 << 1 << 0.5;
    QTest::newRow("70 px left at once") << -70 << 1 << 0.1;
    QTest::newRow("140 px left at once") << -140 << 1 << 0.1;
}

void TestGlInteractView::scaleDrag()
{
    QFETCH(int, stepX);
    QFETCH(int, steps);
    QFETCH(double, factor);
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-10, -10, 0}, {10, 10, 20});
    r.instances()->selectInstanceWithClear(box);
    r.mode(2);
    TevkWorldViewPrivate* d = r.d();
    const float s = d->trackBallHolder->getScale().x();
    // The scale billboard sits 26 scaled units right of the centre and 26 up. The camera looks
    // straight down, so plate axes and screen axes agree and the offset can be added in scene
    // coordinates.
    const QPoint pos = r.at(d->trackBallHolder->getPosition() + QVector3D(26, 26, 0) * s);
    QCOMPARE(r.view.getBillboardByScreen(pos), d->scaleIndicator.data());
    // The hovered picture while the cursor is over it, the normal one when it leaves.
    const QImage hovered(QStringLiteral(":/image/scale_indicator_hovered.png"));
    r.move(pos);
    r.move(pos + QPoint(1, 0));
    QCOMPARE(d->scaleIndicator->getShownImage(), hovered);
    r.move(QPoint(5, 5));
    QCOMPARE(d->scaleIndicator->getShownImage(), QImage(QStringLiteral(":/image/scale_indicator.png")));
    const int stepsBefore = r.undo.count();
    r.move(pos);
    r.press(pos);
    QPoint at = pos;
    for (int i = 0; i < steps; ++i) {
        at += QPoint(stepX, 0);
        r.move(at, Qt::LeftButton);
    }
    // The billboard follows the cursor while the button is down...
    QVERIFY(d->scaleIndicator->getMovingOffset().length() > 0.0f);
    r.release(at);
    // ... and returns on release.
    QCOMPARE(d->scaleIndicator->getMovingOffset(), QVector3D());
    const QVector3D scale = box->getScale();
    // The tolerance grows with the factor, since ten multiplied steps also multiply the rounding
    // error.
    QVERIFY2(qAbs(scale.x() - factor) < 1e-3 * factor, qPrintable(QString::number(scale.x())));
    QVERIFY(scale.x() > 0 && scale.y() == scale.x() && scale.z() == scale.x());
    QCOMPARE(r.undo.count(), stepsBefore + 1);
}

void TestGlInteractView::modelDragsAreOneStepEach_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("move") << 2;
    QTest::newRow("rotate") << 3;
    QTest::newRow("scale") << 4;
}

void TestGlInteractView::modelDragsAreOneStepEach()
{
    QFETCH(int, mode);
    Rig& r = *m_rig;
    // Large enough that its top lies outside the trackball's rings.
    TevkModelInstance* box = r.addBox({-60, -60, 0}, {60, 60, 10});
    r.instances()->selectInstanceWithClear(box);
    r.mode(mode);
    const QPoint pos = r.at({45, -45, 10});
    // Makes sure the press will land on the model itself. On a ring it would turn the model in any
    // of these modes, and the mode's own drag would go untested.
    QCOMPARE(r.view.getCylinderByScreen(pos), TevkWorldView::AxisNone);
    const QMatrix4x4 before = [&] {
        QMatrix4x4 m;
        box->computeLocalToWorldMatrix(m);
        return m;
    }();
    const int steps = r.undo.count();
    // Five moves, 30 pixels right and 15 down in total. The movement on both axes gives each of
    // the three modes something to act on.
    r.drag(pos, QPoint(6, 3), 5);
    QCOMPARE(r.undo.count(), steps + 1);
    QMatrix4x4 after;
    box->computeLocalToWorldMatrix(after);
    QVERIFY(!qFuzzyCompare(before, after));
    // The undo step takes the whole gesture back.
    r.undo.undo();
    // Comparing whole matrices covers position, turn and scale together, so one check serves all
    // three modes.
    QMatrix4x4 undone;
    box->computeLocalToWorldMatrix(undone);
    QVERIFY(qFuzzyCompare(before, undone));
}

void TestGlInteractView::releaseEndsThePressesGesture()
{
    // A mode change between press and release (the tool bar by keyboard) must not leave the
    // press's move open: the release ends it.
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-60, -60, 0}, {60, 60, 10});
    r.instances()->selectInstanceWithClear(box);
    r.mode(2);
    const QPoint pos = r.at({45, -45, 10});
    const int steps = r.undo.count();
    r.move(pos);
    r.press(pos);
    r.move(pos + QPoint(20, 0), Qt::LeftButton);
    // Called while the left button is still down. The release then arrives in mode 0 but has to
    // finish the move begun in mode 2, pushing its one step onto the undo stack.
    r.view.onOperationModeChanged(0);
    r.release(pos + QPoint(20, 0));
    QCOMPARE(r.undo.count(), steps + 1);
    QVERIFY(box->getPosition().x() > 1.0f);
    QVERIFY(!r.d()->trackBall->isShown());
    // The next press in the new mode starts clean.
    r.click(r.at({45, -45, 10}));
    QCOMPARE(r.instances()->getSelectedInstance(), QVector<TevkModelInstance*>{box});
}

// ---- Selection

void TestGlInteractView::clickSelection_data()
{
    QTest::addColumn<QString>("before"); // selected boxes, "a" and "b"
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("after");
    // Control alone toggles the clicked model. With Shift held too, the click counts as plain: an
    // unselected model replaces the selection, and a selected one leaves it as it is, so that a
    // group can be dragged by any of its members.
    QTest::newRow("plain on unselected") << "a"
                                         << "b" << int(Qt::NoModifier) << "b";
    QTest::newRow("plain on selected keeps all") << "ab"
                                                 << "a" << int(Qt::NoModifier) << "ab";
    QTest::newRow("control adds") << "a"
                                  << "b" << int(Qt::ControlModifier) << "ab";
    QTest::newRow("control removes one") << "ab"
                                         << "a" << int(Qt::ControlModifier) << "b";
    QTest::newRow("control and shift as plain") << "a"
                                                << "b" << int(Qt::ControlModifier | Qt::ShiftModifier) << "b";
    QTest::newRow("control and shift on selected") << "ab"
                                                   << "a" << int(Qt::ControlModifier | Qt::ShiftModifier) << "ab";
}

void TestGlInteractView::clickSelection()
{
    QFETCH(QString, before);
    QFETCH(QString, target);
    QFETCH(int, modifiers);
    QFETCH(QString, after);
    Rig& r = *m_rig;
    TevkModelInstance* a = r.addBox({-10, -10, 0}, {10, 10, 20}, QVector3D(-40, 0, 0));
    TevkModelInstance* b = r.addBox({-10, -10, 0}, {10, 10, 20}, QVector3D(40, 0, 0));
    auto boxes = [&](const QString& names) {
        QVector<TevkModelInstance*> list;
        if (names.contains('a'))
            list << a;
        if (names.contains('b'))
            list << b;
        return list;
    };
    r.instances()->selectInstances(boxes(before));
    // The click goes to the centre of the top face at z = 20, the part of the box that this camera
    // sees.
    r.click(r.at(target == "a" ? QVector3D(-40, 0, 20) : QVector3D(40, 0, 20)), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(sorted(r.instances()->getSelectedInstance()), sorted(boxes(after)));
}

void TestGlInteractView::bandSelectsVisibleModels()
{
    Rig& r = *m_rig;
    TevkModelInstance* wide = r.addBox({-20, -20, 0}, {20, 20, 30});
    r.addBox({-5, -5, 0}, {5, 5, 10}); // inside the wide one: no pixel of it is seen from above
    TevkModelInstance* beside = r.addBox({-5, -5, 0}, {5, 5, 10}, QVector3D(60, 0, 0));
    TevkModelInstance* outside = r.addBox({-5, -5, 0}, {5, 5, 10}, QVector3D(-90, 0, 0));
    const int steps = r.undo.count();
    // From beside the wide box's left edge to past the right box, top to bottom.
    const QPoint from = r.at({-30, 40, 0});
    const QPoint to = r.at({80, -40, 0});
    // Dividing a QPoint rounds to whole pixels, so four steps may end up to two pixels away from
    // "to". The corners are far enough from the boxes for that not to matter.
    r.drag(from, (to - from) / 4, 4);
    QCOMPARE(sorted(r.instances()->getSelectedInstance()), sorted({wide, beside}));
    QVERIFY(!r.instances()->getSelectedInstance().contains(outside));
    QVERIFY(!r.d()->dragRect->getVisible());
    QCOMPARE(r.undo.count(), steps + 1);
}

void TestGlInteractView::thinBandReadsOneColumn()
{
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-10, -10, 0}, {10, 10, 20});
    r.addBox({-10, -10, 0}, {10, 10, 20}, QVector3D(60, 0, 0));
    // Straight down through the first box: zero width.
    const QPoint from = r.at({0, 40, 0});
    const QPoint to = r.at({0, -40, 0});
    // Guards the premise of the test: both ends must fall into the same pixel column. The band
    // then has zero width and must still be read as one column, not as an empty area.
    QCOMPARE(from.x(), to.x());
    r.drag(from, (to - from) / 3, 3);
    QCOMPARE(r.instances()->getSelectedInstance(), QVector<TevkModelInstance*>{box});
}

void TestGlInteractView::clickOnEmptySpaceDeselects()
{
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-10, -10, 0}, {10, 10, 20});
    r.instances()->selectInstanceWithClear(box);
    for (int mode : {0, 2}) {
        r.mode(mode);
        // The previous pass has just cleared the selection, so the box is selected again, after
        // the mode change, to give the click something to deselect.
        r.instances()->selectInstanceWithClear(box);
        r.click(r.at({-90, 70, 0}));
        QVERIFY2(r.instances()->getSelectedInstance().isEmpty(), qPrintable(QString::number(mode)));
    }
}

void TestGlInteractView::laysModelOnHoveredFace_data()
{
    QTest::addColumn<int>("mirror");
    QTest::addColumn<QQuaternion>("camera");
    QTest::addColumn<QVector3D>("target"); // a point of the hovered face, scene mm
    const QQuaternion fromFront = QQuaternion::fromAxisAndAngle(1, 0, 0, -60);
    const QQuaternion fromSide =
        QQuaternion::fromAxisAndAngle(1, 0, 0, -60) * QQuaternion::fromAxisAndAngle(0, 0, 1, 70);
    // The wedge is symmetric in x, so mirror 1 leaves its outline unchanged and the same targets
    // fit both values. The front ramp runs from y = -20 at z = 0 to y = -10 at z = 20, so (0, -15,
    // 10) is its midpoint.
    for (int mirror : {0, 1}) {
        QTest::addRow("top, mirror %d", mirror) << mirror << QQuaternion() << QVector3D(3, 2, 20);
        QTest::addRow("slanted front, mirror %d", mirror) << mirror << fromFront << QVector3D(0, -15, 10);
        QTest::addRow("side, mirror %d", mirror) << mirror << fromSide << QVector3D(10, 0, 10);
    }
    // Mirrored in Z the wedge hangs below the plate: its old bottom faces up.
    QTest::newRow("top, mirror 4") << 4 << QQuaternion() << QVector3D(3, 2, 0);
    QTest::newRow("side, mirror 4") << 4 << fromSide << QVector3D(10, 0, -10);
}

void TestGlInteractView::laysModelOnHoveredFace()
{
    QFETCH(int, mirror);
    QFETCH(QQuaternion, camera);
    QFETCH(QVector3D, target);
    Rig& r = *m_rig;
    // A wedge: its front face slants (normal (0, -1, 1)), the other faces are a box's.
    // Built from a box whose front top edge is pulled back: a ramp from y = -20 at z = 0.
    TestMesh wedge = boxMesh({-10, -20, 0}, {10, 10, 20});
    // Moves each vertex at the front top edge, including any copies that belong to different
    // triangles. Changing just one copy would tear the surface open.
    for (QVector3D& v : wedge.first)
        if (qFuzzyCompare(v.z(), 20.0f) && qFuzzyCompare(v.y(), -20.0f))
            v.setY(-10.0f);
    auto entry = QSharedPointer<Entry>::create();
    entry->instance = loadedModel(wedge, QVector3D(), mirror);
    entry->name = "wedge.stl";
    r.instances()->addInstanceEntryListWithoutLocation({entry});
    TevkModelInstance* model = entry->instance.data();
    r.lookFrom(camera);
    r.mode(10);
    const QPoint pos = r.at(target);
    r.move(pos);
    QCOMPARE(r.d()->hoveredNode, model);
    // Copied before the press, because laying the model down changes what lies under the cursor.
    // The following steps need the normal as it was when the face was hovered.
    const QVector3D hovered = r.d()->hoverNormal.normalized();
    // The face's direction in the mesh's own frame, before the turn (normals map with the
    // inverse transpose; its inverse is the transpose of the matrix).
    QMatrix4x4 m;
    model->computeLocalToWorldMatrix(m);
    // The face is remembered in the mesh's own frame, which the gesture does not change. Mapping
    // it back with the matrix after the click tells where that same face points now.
    const QVector3D localFace = m.transposed().mapVector(hovered);
    const int steps = r.undo.count();
    r.press(pos);
    r.release(pos);
    QCOMPARE(r.undo.count(), steps + 1);
    const QVector3D now = worldDirection(model, localFace).normalized();
    // The chosen face must now point straight down at the plate. The mirror flag checked below
    // must survive, so the result has to come from a turn and not from undoing the mirroring.
    QVERIFY2((now - QVector3D(0, 0, -1)).length() < 1e-3f,
             qPrintable(QStringLiteral("%1 %2 %3").arg(now.x()).arg(now.y()).arg(now.z())));
    QCOMPARE(model->getMirrorFlag(), mirror);
}

void TestGlInteractView::selectFaceWithoutHoverDoesNothing()
{
    Rig& r = *m_rig;
    TevkModelInstance* box = r.addBox({-10, -10, 0}, {10, 10, 20});
    r.mode(10);
    const int steps = r.undo.count();
    // No model lies under this position, so nothing is hovered and there is no face to lay down.
    // The click may not turn the box or leave an empty undo step.
    r.click(r.at({-90, 70, 0}));
    QCOMPARE(r.undo.count(), steps);
    QCOMPARE(box->getAttitude(), QQuaternion());
    // Leaving the mode gives a hovered model its own colours back.
    r.move(r.at({0, 0, 20}));
    QCOMPARE(r.d()->hoveredNode, box);
    // The hover look is a shared state set placed on the model, so comparing pointers is enough to
    // tell whether the model still wears it after the mode changes.
    QVERIFY(box->getStateSet() == r.d()->hoveredInstanceStateSet);
    r.mode(0);
    QVERIFY(box->getStateSet() != r.d()->hoveredInstanceStateSet);
}

// ---- Supports

void TestGlInteractView::supportClickAddSelectAndBand()
{
    Rig& r = supportRig();
    // The box floats 10 mm above the plate, which leaves room for a support, and the tilted camera
    // sees both its front face and its top.
    TevkModelInstance* box = r.addBox({-10, -10, 10}, {10, 10, 20});
    TevkSupportManager* supports = r.view.getSupportManager();
    r.lookFrom(QQuaternion::fromAxisAndAngle(1, 0, 0, -70));
    r.mode(6);
    // Counts parts over the lists of all groups and takes a null list as empty. One support can
    // consist of several parts, so the tests compare counts for more or fewer and expect no exact
    // number.
    auto supportCount = [&] {
        int n = 0;
        const auto all = supports->getAllSupports();
        for (const auto& list : all)
            n += list ? list->size() : 0;
        return n;
    };
    // The front face is vertical: it counts as facing down.
    const QPoint front = r.at({0, -10, 15});
    r.move(front);
    QVERIFY(r.d()->modelHit);
    QVERIFY(r.d()->facingDown);
    int steps = r.undo.count();
    r.press(front);
    r.release(front);
    r.paint();
    QCOMPARE(r.undo.count(), steps + 1);
    QVERIFY(supportCount() > 0);
    const int parts = supportCount();

    // The top faces up: a click there adds nothing.
    const QPoint top = r.at({0, 0, 20});
    r.move(top);
    QVERIFY(r.d()->modelHit);
    QVERIFY(!r.d()->facingDown);
    steps = r.undo.count();
    r.press(top);
    r.release(top);
    QCOMPARE(r.undo.count(), steps);
    QCOMPARE(supportCount(), parts);

    // A press on the new support's touch point selects it in one step. Find it by its pixels.
    TevkSupportInstance* picked = nullptr;
    QPoint onSupport;
    // Searches a grid around the clicked point in steps of two pixels, farther down than up
    // because the support runs from the face towards the plate. Both loop conditions test picked,
    // so the first hit ends the search.
    for (int dy = -12; dy <= 40 && !picked; dy += 2) {
        for (int dx = -6; dx <= 6 && !picked; dx += 2) {
            const QPoint p = front + QPoint(dx, dy);
            if (TevkSupportInstance* s = r.view.getSupportByScreen(p, false)) {
                picked = s;
                onSupport = p;
            }
        }
    }
    QVERIFY(picked);
    r.move(onSupport);
    QCOMPARE(r.d()->hoveredSupport, picked);
    steps = r.undo.count();
    // The support hovered on the line before is selected by this press, as one undo step. No new
    // support may be added, although the cursor is also near the face clicked earlier.
    r.press(onSupport);
    r.release(onSupport);
    QCOMPARE(r.undo.count(), steps + 1);
    QVERIFY(supports->hasSelectedThisSupport(picked));

    // A click on empty space deselects; a band over the support selects it again in one step.
    r.click(QPoint(20, 20));
    QVERIFY(!supports->hasSelectedThisSupport(picked));
    steps = r.undo.count();
    // Starts 30 pixels up and left of the support and ends 30 pixels down and right of it, after
    // three steps of 20, so the support lies in the middle of the band.
    r.drag(onSupport + QPoint(-30, -30), QPoint(20, 20), 3);
    QVERIFY(supports->hasSelectedThisSupport(picked));
    QCOMPARE(r.undo.count(), steps + 1);
    QVERIFY(!r.d()->dragRect->getVisible());

    // Delete removes the selection in one step; outside support editing it deletes nothing here.
    r.mode(0);
    steps = r.undo.count();
    QTest::keyClick(&r.view, Qt::Key_Delete);
    QCOMPARE(r.undo.count(), steps);
    r.mode(6);
    QTest::keyClick(&r.view, Qt::Key_Delete);
    QCOMPARE(r.undo.count(), steps + 1);
    QVERIFY(supportCount() < parts);
    Q_UNUSED(box);
}

// The test class has Q_OBJECT and is defined in a .cpp file, so its generated meta-object code is
// included below this line, where the class is already complete.
TEVK_TEST_MAIN(TestGlInteractView)
#include "tst_gl_interact_view.moc"
