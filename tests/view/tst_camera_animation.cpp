// The camera of the 3D view glides to a requested view: the manager on the scene root blends the
// channels, and the camera's callback copies them to the camera transform and the view.
#include "TevkTestEnv.h"

#include "BasicAnimationManager.h"
#include "TevkAnimationTypes.h"
#include "TevkGroup.h"
#include "TevkUpdateVisitor.h"
#include "TevkWorldView.h"
#include "TevkWorldViewTransfrom.h"
#include "UpdateTevkWorldViewTransfrom.h"

#include <QLabel>

namespace {
// Builds a channel with exactly two keys, at 0.0 and 0.3 seconds, so every animation made from it
// lasts 0.3 seconds, counted from its start time. The value type T has to suit the channel type.
// The default target name is the one the camera callback is created with; a channel under another
// target name would not be meant for that callback.
template <typename Channel, typename T>
QSharedPointer<Channel> twoKeyChannel(const QString& name, const T& from, const T& to,
                                      const QString& targetName = "TrayAnimation")
{
    auto channel = QSharedPointer<Channel>::create();
    auto keys = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    keys->append(TemplateKeyframe<T>(0.0, from));
    keys->append(TemplateKeyframe<T>(0.3, to));
    channel->setName(name);
    channel->setTargetName(targetName);
    return channel;
}

// A quaternion and its negative describe the same rotation, so only the size of the dot product
// counts. The tolerance applies to the cosine of half the angle between the two: 1e-5 lets about
// 0.5 degrees pass, 1e-6 about 0.16 degrees.
bool quatSame(const QQuaternion& a, const QQuaternion& b, float eps = 1e-5f)
{
    return qAbs(qAbs(QQuaternion::dotProduct(a.normalized(), b.normalized())) - 1.0f) < eps;
}

// The scene of the 3D view as far as the camera animation needs it, driven as the view drives it.
struct CameraScene
{
    // The tests declare the view before the scene, so the view is destroyed last and the raw
    // pointer handed to the callback stays valid as long as the callback does.
    explicit CameraScene(TevkWorldView* view)
        : callback(QSharedPointer<UpdateTevkWorldViewTransfrom>::create("TrayAnimation", view))
    {
        // The manager sits on the root and the camera's callback on a child, so one traversal from
        // the root reaches both. That is why tick() needs a single accept().
        root->setUpdateCallback(manager);
        root->addChild(camera);
        camera->setUpdateCallback(callback);
    }

    // As the view's camera move does: three channels from the current to the requested values.
    QSharedPointer<TevkAnimation> move(const QVector3D& position, const QQuaternion& attitude, float distance,
                                       float currentDistance, double now)
    {
        // Starts as identity because computeLocalToWorldMatrix() multiplies into the matrix it is
        // given. The start values are read from the finished matrix, which also contains what
        // pivot and earlier turns contribute, so the move begins at what is really on screen.
        QMatrix4x4 local;
        camera->computeLocalToWorldMatrix(local);
        const QVector3D fromPosition = local.column(3).toVector3D();
        // For a matrix of turns and shifts alone the normal matrix is the rotation part itself.
        // Normalizing removes rounding before the value becomes a key for spherical interpolation.
        const QQuaternion fromAttitude = QQuaternion::fromRotationMatrix(local.normalMatrix()).normalized();
        if (current)
            manager->unregisterAnimation(current);
        // Unregistering does not stop the previous animation: it goes on playing and blending
        // until its own end, which secondMoveAveragesUntilFirstEnds() relies on. From here on
        // tick() looks at the new animation only.
        current = QSharedPointer<TevkAnimation>::create();
        current->setPlayMode(TevkAnimation::Once);
        current->addChannel(twoKeyChannel<TevkVec3LinearChannel>("position", fromPosition, position));
        current->addChannel(twoKeyChannel<TevkQuatSphericalLinearChannel>("rotate", fromAttitude, attitude));
        current->addChannel(twoKeyChannel<TevkFloatLinearChannel>("cameraDistance", currentDistance, distance));
        // The keys are relative to this time, so it must come from the same clock as the argument
        // of tick(): with a start of 12.0, a tick at 12.15 samples the channels at 0.15.
        current->setStartTime(now);
        manager->registerAnimation(current);
        // Each move plays at priority 0 and weight 1, so overlapping moves share the camera
        // equally and the newer one does not simply win.
        manager->playAnimation(current, 0, 1.0f);
        return current;
    }

    // One tick of the view's timer.
    bool tick(double now)
    {
        // Judged before the traversal: the tick that brings the animation to its end still returns
        // true, and the next one returns false without visiting the scene.
        if (!current || !manager->isPlaying(current.data()))
            return false;
        // The visitor is the only way the time gets into the traversal, so it has to be set before
        // accept().
        visitor.setSimulationTime(now);
        root->accept(visitor);
        return true;
    }

    QSharedPointer<TevkGroup> root = QSharedPointer<TevkGroup>::create();
    QSharedPointer<TevkWorldViewTransfrom> camera = QSharedPointer<TevkWorldViewTransfrom>::create();
    QSharedPointer<BasicAnimationManager> manager = QSharedPointer<BasicAnimationManager>::create();
    QSharedPointer<UpdateTevkWorldViewTransfrom> callback;
    // Null until the first move(), which tick() treats as nothing to drive.
    QSharedPointer<TevkAnimation> current;
    TevkUpdateVisitor visitor;
};
} // namespace

// The first tests run the whole chain of manager, traversal and callback through CameraScene. The
// later ones call link() or the callback directly and set the targets by hand, so a failure there
// points to the callback and not to the blending.
class TestCameraAnimation : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds this slot by its _data suffix and runs endsExactlyAtTarget() once for each row
    // it adds.
    void endsExactlyAtTarget_data();
    void endsExactlyAtTarget();
    void startsFromTheCurrentPicture();
    void secondMoveAveragesUntilFirstEnds();
    void channelNamesAreCaseSensitive();
    void channelOfWrongValueTypeIsRefused();
    void otherVisitorsChangeNothing();
    void nonCameraNodeAndNullView();
    void viewKeepsDistanceAndName();
};

void TestCameraAnimation::endsExactlyAtTarget_data()
{
    QTest::addColumn<double>("lastTick"); // seconds after the start; the view's ticks may be late
    // Just past the 0.3 seconds. The later rows check that a tick long after the last key still
    // yields that key's value and does not run on beyond it.
    QTest::newRow("on time") << 0.3005;
    QTest::newRow("late") << 0.55;
    QTest::newRow("very late") << 4.0;
}

void TestCameraAnimation::endsExactlyAtTarget()
{
    QFETCH(double, lastTick);
    TevkWorldView view;
    CameraScene scene(&view);
    const QVector3D position(0, 60, 0);
    const QQuaternion attitude =
        QQuaternion::fromAxisAndAngle(1, 0, 0, 270) * QQuaternion::fromAxisAndAngle(0, 0, 1, 90);
    // A start other than zero shows that the channels are sampled by the time since the start and
    // not by the absolute time.
    const double start = 12.0;
    scene.move(position, attitude, 480.0f, 900.0f, start);

    QVERIFY(scene.tick(start + 0.15));
    // Halfway through the 0.3 seconds: 900 + (480 - 900) * 0.5 = 690.
    QVERIFY(qAbs(view.getCameraDistance() - 690.0f) < 1e-3f);
    QVERIFY(scene.tick(start + lastTick));
    QCOMPARE(scene.camera->getPosition(), position);
    // Position and distance are compared directly, but the blended attitude may arrive with the
    // opposite sign and still be the same rotation.
    QVERIFY(quatSame(scene.camera->getAttitude(), attitude, 1e-6f));
    QCOMPARE(view.getCameraDistance(), 480.0f);
    // The animation has ended: later ticks drive nothing.
    QVERIFY(!scene.tick(start + lastTick + 0.016));
}

void TestCameraAnimation::startsFromTheCurrentPicture()
{
    TevkWorldView view;
    CameraScene scene(&view);
    scene.camera->setPosition(QVector3D(3, -4, 0));
    QMatrix4x4 before;
    scene.camera->computeLocalToWorldMatrix(before);
    scene.move(QVector3D(0, -40, 0), QQuaternion::fromAxisAndAngle(1, 0, 0, 270), 500.0f, 700.0f, 1.0);
    // No time has passed since the start, so the callback writes the start keys back. The picture
    // stays the same only if move() took position and attitude from the matrix correctly.
    QVERIFY(scene.tick(1.0));
    QMatrix4x4 after;
    scene.camera->computeLocalToWorldMatrix(after);
    for (int i = 0; i < 16; ++i)
        QVERIFY(qAbs(before.constData()[i] - after.constData()[i]) < 1e-5f);
    QCOMPARE(view.getCameraDistance(), 700.0f);
}

void TestCameraAnimation::secondMoveAveragesUntilFirstEnds()
{
    TevkWorldView view;
    CameraScene scene(&view);
    // Attitude and distance start and end at the same values, so the position alone shows how the
    // two moves mix.
    const QQuaternion same = scene.camera->getAttitude();
    auto first = scene.move(QVector3D(100, 0, 0), same, 300.0f, 300.0f, 0.0);
    QVERIFY(scene.tick(0.1));
    // The first move is a third of the way, at about (33.3, 0, 0), and the second one starts from
    // there.
    const QVector3D atSecondStart = scene.camera->getPosition();
    auto second = scene.move(QVector3D(0, 100, 0), same, 300.0f, 300.0f, 0.1);
    QVERIFY(scene.manager->isPlaying(first.data()));

    // Both play at the same priority and weight: the camera shows their average.
    QVERIFY(scene.tick(0.25));
    // The first move is at (83.3, 0, 0) and the second, halfway from (33.3, 0, 0) to (0, 100, 0),
    // at (16.7, 50, 0). Their average is (50, 25, 0).
    const QVector3D firstAt = QVector3D(100, 0, 0) * float(0.25 / 0.3);
    const QVector3D secondAt = atSecondStart + (QVector3D(0, 100, 0) - atSecondStart) * float(0.15 / 0.3);
    QVERIFY((scene.camera->getPosition() - (firstAt + secondAt) * 0.5f).length() < 1e-3f);

    // After the first one ends, only the second drives the camera, to its exact end.
    QVERIFY(scene.tick(0.31));
    QVERIFY(!scene.manager->isPlaying(first.data()));
    // The second move started at 0.1 and ends at 0.4, so this tick is past its last key.
    QVERIFY(scene.tick(0.45));
    QCOMPARE(scene.camera->getPosition(), QVector3D(0, 100, 0));
    QVERIFY(!scene.manager->isPlaying(second.data()));
}

void TestCameraAnimation::channelNamesAreCaseSensitive()
{
    // Linking concerns names and value types only, so no view is needed.
    UpdateTevkWorldViewTransfrom callback("TrayAnimation", nullptr);
    TevkAnimation animation;
    auto wrong = twoKeyChannel<TevkQuatSphericalLinearChannel>("Rotate", QQuaternion(), QQuaternion());
    auto right = twoKeyChannel<TevkQuatSphericalLinearChannel>("rotate", QQuaternion(), QQuaternion());
    animation.addChannel(wrong);
    animation.addChannel(right);
    // Has to be announced before link() runs, with exactly the text that is logged. The test also
    // fails if the message never comes.
    QTest::ignoreMessage(QtDebugMsg, "do not contains a valid symbolic name for channel.");
    // Both matched the target name and are counted; only one got a target.
    QCOMPARE(callback.link(&animation), 2);
    QVERIFY(wrong->getTarget().isNull());
    // The cast gives both sides the same pointer type, which QCOMPARE needs, and adjusts the
    // address to the base class.
    QCOMPARE(right->getTarget().data(), static_cast<TevkTarget*>(callback.getAttitudeTarget().data()));
}

void TestCameraAnimation::channelOfWrongValueTypeIsRefused()
{
    UpdateTevkWorldViewTransfrom callback("TrayAnimation", nullptr);
    // The name is a known one, but the position target takes a vector and this channel delivers a
    // float. The same channel type is accepted below under "cameraDistance", so the type is
    // refused for this target only.
    auto scalarPosition = twoKeyChannel<TevkFloatLinearChannel>("position", 0.0f, 1.0f);
    QVERIFY(!callback.link(scalarPosition.data()));
    QVERIFY(scalarPosition->getTarget().isNull());
    auto distance = twoKeyChannel<TevkFloatLinearChannel>("cameraDistance", 0.0f, 1.0f);
    QVERIFY(callback.link(distance.data()));
}

void TestCameraAnimation::otherVisitorsChangeNothing()
{
    TevkWorldView view;
    view.updateCameraDist(250.0f);
    auto camera = QSharedPointer<TevkWorldViewTransfrom>::create();
    UpdateTevkWorldViewTransfrom callback("TrayAnimation", &view);
    // Filled by hand as a running animation would fill them. If the callback acted for either of
    // the two calls below, these values would show up in the camera and the view.
    callback.getPositionTarget()->setValue(QVector3D(1, 2, 3));
    callback.getCameraDistanceTarget()->setValue(99.0f);
    TevkNodeVistor plain;
    callback(camera.data(), &plain);
    callback(camera.data(), nullptr);
    QCOMPARE(camera->getPosition(), QVector3D());
    QCOMPARE(camera->getAttitude(), TevkWorldViewTransfrom::startAttitude());
    QCOMPARE(view.getCameraDistance(), 250.0f);
}

void TestCameraAnimation::nonCameraNodeAndNullView()
{
    TevkWorldView view;
    TevkUpdateVisitor visitor;
    UpdateTevkWorldViewTransfrom withView("TrayAnimation", &view);
    withView.getCameraDistanceTarget()->setValue(77.0f);
    TevkGroup notACamera;
    // The node's type decides only whether position and attitude are written; the distance goes to
    // the view even when the node is no camera.
    withView(&notACamera, &visitor);
    QCOMPARE(view.getCameraDistance(), 77.0f);

    UpdateTevkWorldViewTransfrom noView("TrayAnimation", nullptr);
    noView.getPositionTarget()->setValue(QVector3D(0, 0, 9));
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(0, 1, 0, 20);
    noView.getAttitudeTarget()->setValue(turn);
    TevkWorldViewTransfrom camera;
    // The reverse case: without a view the distance has nowhere to go, but the camera still gets
    // its position and attitude.
    noView(&camera, &visitor);
    QCOMPARE(camera.getPosition(), QVector3D(0, 0, 9));
    QCOMPARE(camera.getAttitude(), turn);
}

void TestCameraAnimation::viewKeepsDistanceAndName()
{
    TevkWorldView view;
    view.updateCameraDist(123.5f);
    QCOMPARE(view.getCameraDistance(), 123.5f);
    view.setViewerShowName("bracket.stl");
    QCOMPARE(view.getViewerShowName(), QString("bracket.stl"));
    // Found by object name, so the label in the view has to keep this name. The check that follows
    // ends the test before a missing label could be dereferenced.
    auto* label = view.findChild<QLabel*>("sceneNameLabel");
    QVERIFY(label);
    QCOMPARE(label->text(), QString("bracket.stl"));
}

// The class uses Q_OBJECT in a source file, so moc's output has to be included here, after the
// class definition.
TEVK_TEST_MAIN(TestCameraAnimation)
#include "tst_camera_animation.moc"
