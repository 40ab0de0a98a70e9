// The manipulators of the 3D view on their own: the trackball's geometry, looks and pick colours,
// the billboards' facing, drag and pick ids, the rubber band and the updater that follows the
// selection. Pixels are read from an off-screen framebuffer.
#include "TevkTestEnv.h"

#include "helper_gl.h"

#include "TevkBillBoard.h"
#include "TevkDragRect.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPickBillboradVistor.h"
#include "TevkPickTrackBallVistor.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkProgram.h"
#include "TevkRenderSceneVistor.h"
#include "TevkStateSet.h"
#include "TevkTrackBall.h"
#include "TrackBallUpdater.h"
#include "helper_instances.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QtMath>

// Lets QTest::addColumn() and QFETCH carry these types, and QVector of the second one with them.
// The macro specializes a Qt template, so it has to stand at global scope, before the first use
// and outside the unnamed namespace.
Q_DECLARE_METATYPE(TevkCylinderAxis::CylinderAxis)
Q_DECLARE_METATYPE(TevkTrackBall::DrawStep)

namespace {
using Axis = TevkCylinderAxis::CylinderAxis;
using Step = TevkTrackBall::DrawStep;

// An even size puts the scene origin on the corner between four pixels: pixel 40 covers 0 to 1 and
// its centre lies at 0.5. The half pixels in the checks below come from this.
constexpr int kFrame = 80; // pixels; with frameProjection one scene unit is one pixel
const QVector4D kWhite(1, 1, 1, 1);
const QVector4D kGrey(0.8f, 0.8f, 0.8f, 1);

// Orthographic, one unit a pixel, the scene origin in the middle of the frame.
QMatrix4x4 frameProjection()
{
    // The depth range of -100 to 100 leaves room for lookFrom(), which puts the scene origin 50
    // units in front of the eye; a ball reaching 27.5 units then lies between 22.5 and 77.5.
    QMatrix4x4 m;
    m.ortho(-kFrame / 2.0f, kFrame / 2.0f, -kFrame / 2.0f, kFrame / 2.0f, -100.0f, 100.0f);
    return m;
}

QMatrix4x4 lookFrom(const QVector3D& eye, const QVector3D& up)
{
    // Here eye is a unit direction from the origin, not a place. With an orthographic projection
    // the distance of 50 does not change the size of the picture. The up vector must not be
    // parallel to eye.
    QMatrix4x4 m;
    m.lookAt(eye * 50.0f, QVector3D(), up);
    return m;
}

QSharedPointer<TevkTrackBall> builtTrackBall(float radius = 25.0f)
{
    // build() comes last because it makes the vertices from the values set before it. With the
    // default radius of 25 the rings reach out to 27.5, well inside the 40 units from the frame's
    // centre to its edge.
    auto ball = QSharedPointer<TevkTrackBall>::create();
    ball->setNumSegments(100)->setRadius(radius)->build();
    return ball;
}

// A 64 x 64 picture, opaque except for a transparent corner square of 16 pixels.
QImage cornerCutImage(const QColor& fill)
{
    // Row 0 of a QImage is the top one, so the cut is the upper left corner: a quarter of each
    // side and a sixteenth of the area.
    QImage image(64, 64, QImage::Format_RGBA8888);
    image.fill(fill);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 0, 0));
    return image;
}
} // namespace

// The tests that draw use one GL context, one flat program and one render visitor, all set up in
// initTestCase(). They draw in two ways: a pick visitor is given its matrices and a bound program
// directly, while normal drawing takes the program from a state set on a root group and goes
// through renderThrough(). Each drawing starts with beginFrame(), so no test depends on pixels of
// an earlier one.
class TestGlInteractManipulators : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before all others and runs none of them if it fails, so the tests
    // need not check context and program again.
    void initTestCase();

    void trackBallRingsClearTheSphere();
    void trackBallKeepsHundredSegments_data();
    void trackBallKeepsHundredSegments();
    void trackBallDrawsOnlyThePushedRing_data();
    void trackBallDrawsOnlyThePushedRing();
    void trackBallHoverGreysOneRing_data();
    void trackBallHoverGreysOneRing();
    void trackBallPicksRingColours_data();
    void trackBallPicksRingColours();
    void trackBallNeedsSelectionAndBothFlags_data();
    void trackBallNeedsSelectionAndBothFlags();
    void pushedRingLeavesTheSphereUndrawn();

    void billboardFollowsTheCursor_data();
    void billboardFollowsTheCursor();
    void billboardKeepsScreenSize();
    void billboardHoverSwapsPicture();
    void billboardIdsInSceneOrder();
    void billboardTransparentCornerPicks();
    void billboardHiddenDrawsNothing();

    void dragRectCoversItsBand_data();
    void dragRectCoversItsBand();
    void dragRectKeepsQuadWhileHidden();

    void updaterFollowsTheSelection();

private:
    QSharedPointer<TevkStateSet> programSet(const QSharedPointer<QOpenGLShaderProgram>& program);
    // Renders a subtree for picking with the trackball visitor and returns the pixel at (x, y).
    QColor pickTrackBall(TevkTrackBall& ball, const QMatrix4x4& view, int x, int y);
    int countNonClear(const QColor& clear);
    // Draws a subtree through the render traversal, as a frame of the view draws it.
    void renderThrough(TevkNode& root, const QMatrix4x4& projection, const QMatrix4x4& modelView);

    // Members are destroyed in reverse order, so the context declared here outlives the program
    // and the render visitor that depend on it.
    GlFixture m_gl;
    QSharedPointer<QOpenGLShaderProgram> m_picked;
    TevkRenderSceneVistor m_render;
};

void TestGlInteractManipulators::initTestCase()
{
    // The order matters: the GL functions can be resolved and the shaders compiled only once the
    // context exists.
    QString error;
    QVERIFY2(m_gl.init(&error), qPrintable(error));
    m_render.initFunctionsProc();
    m_picked = GlFixture::program(":/shader/vshaderPicked.glsl", ":/shader/fshaderPicked.glsl");
    QVERIFY(m_picked);
}

QSharedPointer<TevkStateSet> TestGlInteractManipulators::programSet(const QSharedPointer<QOpenGLShaderProgram>& program)
{
    // Put on a root group, this set hands the program down to the subtree, so the nodes under test
    // can be drawn without the rest of the scene. The program itself remains shared with its
    // caller.
    auto set = QSharedPointer<TevkStateSet>::create();
    auto attribute = QSharedPointer<TevkProgram>::create();
    attribute->setShaderProgram(program);
    set->setAttribute(attribute, TevkStateSet::OFF);
    return set;
}

void TestGlInteractManipulators::renderThrough(TevkNode& root, const QMatrix4x4& projection,
                                               const QMatrix4x4& modelView)
{
    // The visitor is a member and serves one frame after another, so it is reset first, every push
    // has its pop in reverse order, and the state sets are cleared at the end. Anything left over
    // would go into the next frame.
    m_render.reset();
    m_render.pushProjectionMatrix(projection);
    m_render.pushModelViewMatrix(modelView);
    root.accept(m_render);
    m_render.popModelViewMatrix();
    m_render.popProjectionMatrix();
    m_render.ClearAllStateSet();
}

QColor TestGlInteractManipulators::pickTrackBall(TevkTrackBall& ball, const QMatrix4x4& view, int x, int y)
{
    // The clear colour is neither black nor one of the ring colours, so a pixel tells background,
    // sphere and rings apart.
    m_gl.beginFrame(kFrame, kFrame, QColor(234, 234, 234));
    // The program is bound here and also handed to the visitor; the binding has to last for the
    // whole traversal and is released only after it.
    m_picked->bind();
    TevkPickTrackBallVistor visitor;
    visitor.setProgram(m_picked.data());
    visitor.setProjectionMatrix(frameProjection());
    visitor.setViewMatrix(view);
    ball.accept(visitor);
    m_picked->release();
    return m_gl.pixel(x, y);
}

int TestGlInteractManipulators::countNonClear(const QColor& clear)
{
    // The image format has the byte order of GL_RGBA with unsigned bytes, and four bytes a pixel
    // leave no padding at the row ends, so GL can write straight into the image. GL delivers the
    // bottom row first, which does not matter for counting.
    QImage frame(kFrame, kFrame, QImage::Format_RGBA8888);
    m_gl.context()->functions()->glReadPixels(0, 0, kFrame, kFrame, GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
    int count = 0;
    for (int y = 0; y < kFrame; ++y)
        for (int x = 0; x < kFrame; ++x)
            if (frame.pixelColor(x, y).rgb() != clear.rgb())
                ++count;
    return count;
}

void TestGlInteractManipulators::trackBallRingsClearTheSphere()
{
    // The rings' centre lines run at R + 1.5 and their inner edges 0.5 clear of the sphere.
    auto ball = builtTrackBall(25.0f);
    // The ranges lie one behind the other: sphere, Z ring, Y ring, X ring, then the axis lines.
    // The loops below use this and take the start of the next range as the end of the present one.
    const QVector<QVector3D>& v = ball->getVertices();
    float innerZ = 1e9f, outerZ = 0.0f;
    for (int i = ball->rangeFirst(TevkTrackBall::ZRingRange); i < ball->rangeFirst(TevkTrackBall::YRingRange); ++i) {
        // The Z ring lies in the XY plane, so the reach is measured without z: the distance from
        // the Z axis.
        const float reach = QVector2D(v[i].x(), v[i].y()).length();
        innerZ = qMin(innerZ, reach);
        outerZ = qMax(outerZ, reach);
    }
    QVERIFY(qAbs(innerZ - 25.5f) < 1e-3f);
    // With the inner edge at 25.5 and the middle at 26.5 the outer edge is at 27.5, so the ring is
    // 2 units thick.
    QVERIFY(qAbs((innerZ + outerZ) / 2 - 26.5f) < 1e-3f);
    // The Y ring lies in the XZ plane and the X ring in the YZ plane, with the same reach.
    float innerY = 1e9f, innerX = 1e9f;
    for (int i = ball->rangeFirst(TevkTrackBall::YRingRange); i < ball->rangeFirst(TevkTrackBall::XRingRange); ++i)
        innerY = qMin(innerY, QVector2D(v[i].x(), v[i].z()).length());
    for (int i = ball->rangeFirst(TevkTrackBall::XRingRange); i < ball->rangeFirst(TevkTrackBall::ZAxisLineRange); ++i)
        innerX = qMin(innerX, QVector2D(v[i].y(), v[i].z()).length());
    QVERIFY(qAbs(innerY - 25.5f) < 1e-3f);
    QVERIFY(qAbs(innerX - 25.5f) < 1e-3f);
    float sphereReach = 0.0f;
    // Starts at 0 because the sphere is the first range. The largest distance must be the radius
    // itself, which the gap to the rings is measured from.
    for (int i = 0; i < ball->rangeCount(TevkTrackBall::SphereRange); ++i)
        sphereReach = qMax(sphereReach, v[i].length());
    QVERIFY(qAbs(sphereReach - 25.0f) < 1e-3f);
}

void TestGlInteractManipulators::trackBallKeepsHundredSegments_data()
{
    QTest::addColumn<unsigned int>("segments");
    // Far below and far above the 100 segments the mesh is built with. The getter has to give back
    // the number that was set, while the number of vertices stays the same in all rows.
    QTest::newRow("few") << 3u;
    QTest::newRow("default") << 100u;
    QTest::newRow("many") << 400u;
}

void TestGlInteractManipulators::trackBallKeepsHundredSegments()
{
    QFETCH(unsigned int, segments);
    TevkTrackBall ball;
    ball.setNumSegments(segments)->setRadius(25.0f)->build();
    QCOMPARE(ball.getNumSegments(), segments);
    // 20200 vertices for the sphere and as many for each ring, whether 3, 100 or 400 segments were
    // asked for.
    QCOMPARE(ball.rangeCount(TevkTrackBall::SphereRange), 100 * 202);
    for (auto ring : {TevkTrackBall::ZRingRange, TevkTrackBall::YRingRange, TevkTrackBall::XRingRange})
        QCOMPARE(ball.rangeCount(ring), 100 * 202);
    for (auto line : {TevkTrackBall::ZAxisLineRange, TevkTrackBall::YAxisLineRange, TevkTrackBall::XAxisLineRange})
        QCOMPARE(ball.rangeCount(line), 2);
    // The X axis line runs along X, at the sphere's radius.
    const QVector<QVector3D>& v = ball.getVertices();
    // The second vertex of the pair is the outer end of the line.
    QCOMPARE(v[ball.rangeFirst(TevkTrackBall::XAxisLineRange) + 1], QVector3D(25, 0, 0));
}

void TestGlInteractManipulators::trackBallDrawsOnlyThePushedRing_data()
{
    QTest::addColumn<Axis>("pushed");
    QTest::addColumn<QVector<Step>>("steps");
    using T = TevkTrackBall;
    // With nothing pushed all fills come before the ring outlines, and no axis line is drawn.
    QTest::newRow("none") << TevkCylinderAxis::AxisNone
                          << QVector<Step>{{T::SphereRange, T::SphereLook},      {T::SphereRange, T::SphereOutlineLook},
                                           {T::ZRingRange, T::ZAxisLook},        {T::YRingRange, T::YAxisLook},
                                           {T::XRingRange, T::XAxisLook},        {T::ZRingRange, T::TorusOutlineLook},
                                           {T::YRingRange, T::TorusOutlineLook}, {T::XRingRange, T::TorusOutlineLook}};
    // A pushed ring leaves three steps: its fill, its outline and the dotted line of its own axis.
    // The sphere and the other rings have no step at all.
    QTest::newRow("X") << TevkCylinderAxis::AxisX
                       << QVector<Step>{{T::XRingRange, T::XAxisLook},
                                        {T::XRingRange, T::TorusOutlineLook},
                                        {T::XAxisLineRange, T::DotLineLook}};
    QTest::newRow("Y") << TevkCylinderAxis::AxisY
                       << QVector<Step>{{T::YRingRange, T::YAxisLook},
                                        {T::YRingRange, T::TorusOutlineLook},
                                        {T::YAxisLineRange, T::DotLineLook}};
    QTest::newRow("Z") << TevkCylinderAxis::AxisZ
                       << QVector<Step>{{T::ZRingRange, T::ZAxisLook},
                                        {T::ZRingRange, T::TorusOutlineLook},
                                        {T::ZAxisLineRange, T::DotLineLook}};
}

void TestGlInteractManipulators::trackBallDrawsOnlyThePushedRing()
{
    QFETCH(Axis, pushed);
    QFETCH(QVector<Step>, steps);
    TevkTrackBall ball;
    // Neither build() nor a GL context is needed, since the list of steps follows from the pushed
    // axis alone.
    ball.setAxisPushed(pushed);
    // Comparing the lists also compares their order, which is the order of drawing.
    QCOMPARE(ball.drawSteps(), steps);
}

void TestGlInteractManipulators::trackBallHoverGreysOneRing_data()
{
    // Kept as an int so that a row can carry a number that is no axis; the test casts it when it
    // calls the ball.
    QTest::addColumn<int>("hovered");
    QTest::addColumn<QVector4D>("x");
    QTest::addColumn<QVector4D>("y");
    QTest::addColumn<QVector4D>("z");
    QTest::newRow("X") << int(TevkCylinderAxis::AxisX) << kGrey << kWhite << kWhite;
    QTest::newRow("Y") << int(TevkCylinderAxis::AxisY) << kWhite << kGrey << kWhite;
    QTest::newRow("Z") << int(TevkCylinderAxis::AxisZ) << kWhite << kWhite << kGrey;
    QTest::newRow("none") << int(TevkCylinderAxis::AxisNone) << kWhite << kWhite << kWhite;
    // 7 matches none of the rings, so all three have to go back to white just as for "none".
    QTest::newRow("out of range") << 7 << kWhite << kWhite << kWhite;
}

void TestGlInteractManipulators::trackBallHoverGreysOneRing()
{
    QFETCH(int, hovered);
    QFETCH(QVector4D, x);
    QFETCH(QVector4D, y);
    QFETCH(QVector4D, z);
    TevkTrackBall ball;
    // A ring hovered before must not stay grey.
    ball.setAxisHovered(TevkCylinderAxis::AxisX);
    // Two rings have been hovered before the row's own value is set. In row "Y" both X and Z must
    // therefore have been put back to white.
    ball.setAxisHovered(TevkCylinderAxis::AxisZ);
    ball.setAxisHovered(Axis(hovered));
    QCOMPARE(ball.getLookColor(TevkTrackBall::XAxisLook), x);
    QCOMPARE(ball.getLookColor(TevkTrackBall::YAxisLook), y);
    QCOMPARE(ball.getLookColor(TevkTrackBall::ZAxisLook), z);
}

void TestGlInteractManipulators::trackBallPicksRingColours_data()
{
    QTest::addColumn<QVector3D>("eye");
    QTest::addColumn<QVector3D>("up");
    QTest::addColumn<QPoint>("offset"); // from the frame centre, pixels
    QTest::addColumn<QColor>("expected");
    // Pixel (40 + dx, 40 + dy) shows the scene point (dx + 0.5, dy + 0.5): these lie at a reach
    // of 26.2 from the centre (inside the rings' 25.5 to 27.5), away from where rings cross.
    const int d = 18, e = -19;
    const QColor grey(234, 234, 234);
    // From above the Z ring is seen as a full circle and the other two edge on. The offsets of 18
    // and -19 stand for the scene coordinates 18.5 and -18.5, whose distance from the centre is
    // 18.5 * 1.414 = 26.2.
    QTest::newRow("Z ring from above") << QVector3D(0, 0, 1) << QVector3D(0, 1, 0) << QPoint(d, d) << QColor(Qt::blue);
    QTest::newRow("Y ring from the front")
        << QVector3D(0, -1, 0) << QVector3D(0, 0, 1) << QPoint(e, d) << QColor(Qt::green);
    QTest::newRow("X ring from the side")
        << QVector3D(1, 0, 0) << QVector3D(0, 0, 1) << QPoint(d, e) << QColor(Qt::red);
    // (10.5, 10.5) is 14.8 from the centre, well inside the sphere's 25. The sphere is drawn black
    // when picking: no axis, yet distinct from the grey of the empty frame.
    QTest::newRow("sphere hides the rings behind it")
        << QVector3D(0, -1, 0) << QVector3D(0, 0, 1) << QPoint(10, 10) << QColor(Qt::black);
    QTest::newRow("outside everything") << QVector3D(0, 0, 1) << QVector3D(0, 1, 0) << QPoint(-37, 37) << grey;
}

void TestGlInteractManipulators::trackBallPicksRingColours()
{
    QFETCH(QVector3D, eye);
    QFETCH(QVector3D, up);
    QFETCH(QPoint, offset);
    QFETCH(QColor, expected);
    auto ball = builtTrackBall();
    ball->setVisible(true);
    // Without both of these calls the ball is not drawn for picking, and each row would see only
    // the clear colour.
    ball->setHasSelectedInstance(true);
    const QColor seen = pickTrackBall(*ball, lookFrom(eye, up), kFrame / 2 + offset.x(), kFrame / 2 + offset.y());
    QCOMPARE(seen.rgb(), expected.rgb());
}

void TestGlInteractManipulators::trackBallNeedsSelectionAndBothFlags_data()
{
    QTest::addColumn<bool>("global");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("selected");
    // Each of the first three rows lacks just one of the conditions, so each is shown to be enough
    // to hide the ball.
    QTest::newRow("no selection") << true << true << false;
    QTest::newRow("mode hides it") << true << false << true;
    QTest::newRow("setting hides it") << false << true << true;
    QTest::newRow("shown") << true << true << true;
}

void TestGlInteractManipulators::trackBallNeedsSelectionAndBothFlags()
{
    QFETCH(bool, global);
    QFETCH(bool, visible);
    QFETCH(bool, selected);
    auto ball = builtTrackBall();
    ball->setGlobalVisible(global);
    ball->setVisible(visible);
    ball->setHasSelectedInstance(selected);
    const QColor clear(234, 234, 234);
    // Called for the frame it leaves behind; the returned pixel is not used. The count must be
    // taken before the next beginFrame() clears it.
    pickTrackBall(*ball, lookFrom(QVector3D(0, 0, 1), QVector3D(0, 1, 0)), 0, 0);
    const int pickedPixels = countNonClear(clear);

    // Normal drawing through the render traversal, with a flat program of the "color" uniform.
    m_gl.beginFrame(kFrame, kFrame, clear);
    auto root = QSharedPointer<TevkGroup>::create();
    // The flat program comes from the root, its colour from the ball's own looks.
    root->setStateSet(programSet(m_picked));
    root->addChild(ball);
    renderThrough(*root, frameProjection(), lookFrom(QVector3D(0, 0, 1), QVector3D(0, 1, 0)));
    const int drawnPixels = countNonClear(clear);

    const bool shown = global && visible && selected;
    // From above the ball covers a disc of radius 25, about 1960 pixels, before the ring is added.
    // 1000 therefore tells a drawn ball from stray pixels with a wide margin.
    QCOMPARE(pickedPixels > 1000, shown);
    QCOMPARE(drawnPixels > 1000, shown);
    if (!shown) {
        // Stricter than the comparison above: a hidden ball must not leave a single pixel, neither
        // in the pick frame nor in the normal one.
        QCOMPARE(pickedPixels, 0);
        QCOMPARE(drawnPixels, 0);
    }
}

void TestGlInteractManipulators::pushedRingLeavesTheSphereUndrawn()
{
    // Seen from the front, the pushed Z ring is a thin band at z = 0: the sphere above it and the
    // Y ring around it are gone, the dotted Z axis runs up the middle.
    auto ball = builtTrackBall();
    ball->setVisible(true);
    ball->setHasSelectedInstance(true);
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_picked));
    root->addChild(ball);
    const QColor clear(0, 0, 0);
    // Every probe sets the pushed axis and draws a new frame, so the calls below do not depend on
    // their order.
    auto drawn = [&](Axis pushed, int dx, int dy) {
        ball->setAxisPushed(pushed);
        m_gl.beginFrame(kFrame, kFrame, clear);
        renderThrough(*root, frameProjection(), lookFrom(QVector3D(0, -1, 0), QVector3D(0, 0, 1)));
        return m_gl.pixel(kFrame / 2 + dx, kFrame / 2 + dy) != clear;
    };
    QVERIFY(drawn(TevkCylinderAxis::AxisNone, 10, 10));  // sphere
    // Scene point (-18.5, 19.5) is 26.9 from the centre, between the ring's edges at 25.5 and
    // 27.5.
    QVERIFY(drawn(TevkCylinderAxis::AxisNone, -19, 19)); // Y ring
    QVERIFY(!drawn(TevkCylinderAxis::AxisZ, 10, 10));
    QVERIFY(!drawn(TevkCylinderAxis::AxisZ, -19, 19));
    // Edge on, the Z ring reaches 1 unit above and below z = 0, and this pixel shows the height
    // 0.5.
    QVERIFY(drawn(TevkCylinderAxis::AxisZ, 26, 0)); // the Z ring's band
    // The dotted axis up the middle (x = 0 falls on the pixel column left of the centre): dashes
    // and gaps.
    int dashes = 0;
    // Starts above the ring's band, which ends at z = 1, and stops before the line's end at 25: 21
    // pixels in all.
    for (int dy = 3; dy < 24; ++dy)
        dashes += drawn(TevkCylinderAxis::AxisZ, -1, dy) ? 1 : 0;
    // A solid line would give 21 and a missing one 0. The wide bounds accept different phases of
    // the dash pattern.
    QVERIFY2(dashes > 4 && dashes < 18, qPrintable(QString::number(dashes)));
}

void TestGlInteractManipulators::billboardFollowsTheCursor_data()
{
    QTest::addColumn<QVector3D>("eye");
    QTest::addColumn<QVector3D>("up");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    // The cursor goes 30 pixels to the right and 12 up, and the billboard has to do the same.
    QTest::newRow("from above") << QVector3D(0, 0, 1) << QVector3D(0, 1, 0) << QPoint(40, 40) << QPoint(70, 52);
    QTest::newRow("from the front") << QVector3D(0, -1, 0) << QVector3D(0, 0, 1) << QPoint(10, 60) << QPoint(3, 8);
    QTest::newRow("oblique") << QVector3D(0.5f, 0.8f, 0.5f).normalized() << QVector3D(0, 0, 1) << QPoint(20, 30)
                             << QPoint(55, 31);
}

void TestGlInteractManipulators::billboardFollowsTheCursor()
{
    QFETCH(QVector3D, eye);
    QFETCH(QVector3D, up);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    m_gl.beginFrame(kFrame, kFrame);
    const QMatrix4x4 view = lookFrom(eye, up);
    // Takes a scene point to eye, clip and window coordinates in that order, the rightmost factor
    // first. It has to be built from the same view and projection as centreOnScreen(), or pixels
    // of the cursor and of the billboard could not be compared.
    const QMatrix4x4 mvpw = m_gl.windowMatrix() * frameProjection() * view;
    TevkBillBoard board;
    board.setPivotPoint(QVector3D(3, -2, 4));
    board.setLocalPosition(QVector3D(26, 26, 0));
    // A factor other than 1 scales the local position on screen. The drag still has to follow the
    // cursor one to one, so this scale must be allowed for.
    board.setFrustumFactor(0.5f);
    auto centreOnScreen = [&]() {
        // A copy, because computeMatrix() changes the matrix it is given and view is needed again.
        QMatrix4x4 modelView = view;
        board.computeMatrix(modelView);
        // The local origin is the centre of the square, so this is the centre in window pixels.
        return (m_gl.windowMatrix() * frameProjection() * modelView).map(QVector3D());
    };
    const QVector3D rest = centreOnScreen();
    // The matrix has to be known before the drag begins, as it relates cursor pixels to the scene.
    board.setMVPWMatrix(mvpw);
    board.beginMoving(from);
    board.onMoving(to);
    const QVector3D dragged = centreOnScreen();
    QVERIFY2(qAbs(dragged.x() - rest.x() - (to.x() - from.x())) < 1e-3f, qPrintable(QString::number(dragged.x())));
    // Both axes are compared without a change of sign, so the cursor positions count from the
    // bottom of the window, as GL does.
    QVERIFY2(qAbs(dragged.y() - rest.y() - (to.y() - from.y())) < 1e-3f, qPrintable(QString::number(dragged.y())));
    board.endMoving();
    // endMoving() drops the offset of the drag: the billboard returns to its place beside the
    // pivot and does not stay where it was released.
    QVERIFY((centreOnScreen() - rest).length() < 1e-4f);
}

void TestGlInteractManipulators::billboardKeepsScreenSize()
{
    // The view sets the factor from the zoom; the square's size on screen is 2 r factor and its
    // centre sits the local position, scaled, from the pivot, whatever the camera's turn.
    TevkBillBoard board;
    board.setRadius(6.0f);
    board.setLocalPosition(QVector3D(-26, 26, 0));
    board.setPivotPoint(QVector3D(10, 5, 2));
    for (float factor : {0.25f, 1.0f, 3.0f}) {
        board.setFrustumFactor(factor);
        // Made anew in each round because computeMatrix() below overwrites it.
        QMatrix4x4 view = lookFrom(QVector3D(0.3f, -0.9f, 0.4f).normalized(), QVector3D(0, 0, 1));
        // Has to be taken before computeMatrix(), after which the matrix no longer maps scene
        // points.
        const QVector3D pivotEye = view.map(QVector3D(10, 5, 2));
        board.computeMatrix(view);
        // The first vertex is the upper left corner, at (-6, 6) for a radius of 6.
        const QVector3D corner = view.map(board.getVertices()[0]);
        const QVector3D centre = view.map(QVector3D());
        // The offset is along the eye's axes and not the scene's: with a factor of 3 the centre
        // lies 78 units left of and 78 above the pivot, and the corner another 18 each way.
        QVERIFY((centre - pivotEye - QVector3D(-26, 26, 0) * factor).length() < 1e-3f);
        QVERIFY((corner - centre - QVector3D(-6, 6, 0) * factor).length() < 1e-3f);
    }
}

void TestGlInteractManipulators::billboardHoverSwapsPicture()
{
    TevkBillBoard board;
    const QImage normal = cornerCutImage(Qt::red), hovered = cornerCutImage(Qt::blue);
    board.setImage(normal);
    board.setHoveredImage(hovered);
    // The new pictures wait for the next state change.
    QVERIFY(board.getShownImage().isNull());
    // Applies the pending pictures and selects the normal one.
    board.setDefaultState();
    QCOMPARE(board.getShownImage(), normal);
    board.setHovered(true);
    // Hovering twice in a row happens with every mouse move over the square and must have no
    // further effect.
    board.setHovered(true);
    QCOMPARE(board.getShownImage(), hovered);
    // The hovered picture has taken the place of the normal one; a second entry would mean that
    // textures pile up with each change.
    QVERIFY(board.getQuadStateSet()->getTextureAttributeList().value(0).size() == 1);
    board.setHovered(false);
    QCOMPARE(board.getShownImage(), normal);
}

void TestGlInteractManipulators::billboardIdsInSceneOrder()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto move = QSharedPointer<TevkBillBoard>::create();
    auto scale = QSharedPointer<TevkBillBoard>::create();
    auto holder = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    root->addChild(move);
    // One billboard hangs directly on the root and the other below a transform, so the numbering
    // has to follow the traversal through nested nodes and not just the root's children.
    holder->addChild(scale);
    root->addChild(holder);
    TevkPickBillboradVistor visitor;
    // Without a program nothing is drawn and nothing is numbered.
    root->accept(visitor);
    QVERIFY(!visitor.queryPickedBillboard(QColor(0, 0, 0)));
    visitor.setProgram(m_picked.data());
    m_gl.beginFrame(kFrame, kFrame);
    m_picked->bind();
    // The same visitor goes round again. Its ids still start at 0, as the traversal without a
    // program gave out none.
    root->accept(visitor);
    m_picked->release();
    QCOMPARE(visitor.queryPickedBillboard(QColor(0, 0, 0)), move.data());
    // The id is carried in the red channel: 0 is (0, 0, 0) and 1 is (1, 0, 0).
    QCOMPARE(visitor.queryPickedBillboard(QColor(1, 0, 0)), scale.data());
    // Only two ids were given out, so 2 belongs to nobody. The same goes for an id in the green
    // channel and for the grey of an empty frame: all must give null, not some neighbour.
    QVERIFY(!visitor.queryPickedBillboard(QColor(2, 0, 0)));
    QVERIFY(!visitor.queryPickedBillboard(QColor(0, 1, 0)));
    QVERIFY(!visitor.queryPickedBillboard(QColor(234, 234, 234)));
}

void TestGlInteractManipulators::billboardTransparentCornerPicks()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto move = QSharedPointer<TevkBillBoard>::create();
    auto scale = QSharedPointer<TevkBillBoard>::create();
    for (const auto& board : {move, scale}) {
        board->setImage(cornerCutImage(Qt::red));
        // The picture becomes the shown one only through this call, so the transparent corner
        // would otherwise play no part in the test.
        board->setDefaultState();
        board->setRadius(10.0f);
        board->setVisible(true);
        board->setHasSelectedInstance(true);
        root->addChild(board);
    }
    // The centres land at x = 25 and x = 55 in the frame. With a radius of 10 the squares cover 15
    // to 35 and 45 to 65 and leave a gap of 10 pixels.
    move->setLocalPosition(QVector3D(-15, 0, 0));
    scale->setLocalPosition(QVector3D(15, 0, 0));
    m_gl.beginFrame(kFrame, kFrame, QColor(234, 234, 234));
    TevkPickBillboradVistor visitor;
    visitor.setProgram(m_picked.data());
    visitor.setProjectionMatrix(frameProjection());
    visitor.setViewMatrix(lookFrom(QVector3D(0, 0, 1), QVector3D(0, 1, 0)));
    m_picked->bind();
    root->accept(visitor);
    m_picked->release();
    // The scale square spans x 45..65, y 30..50 in the frame; its upper left corner is the
    // picture's transparent one and picks all the same.
    for (const QPoint& p : {QPoint(55, 40), QPoint(46, 49)})
        QCOMPARE(visitor.queryPickedBillboard(m_gl.pixel(p.x(), p.y())), scale.data());
    // Close to the lower left corner of the first square. Its id 0 is drawn as black, which only
    // works because the frame is cleared to another colour.
    QCOMPARE(visitor.queryPickedBillboard(m_gl.pixel(16, 31)), move.data());
    // In the gap between the squares; the next point is above both.
    QVERIFY(!visitor.queryPickedBillboard(m_gl.pixel(40, 40)));
    QVERIFY(!visitor.queryPickedBillboard(m_gl.pixel(40, 75)));
}

void TestGlInteractManipulators::billboardHiddenDrawsNothing()
{
    auto board = QSharedPointer<TevkBillBoard>::create();
    board->setImage(cornerCutImage(Qt::red));
    board->setDefaultState();
    board->setVisible(true); // shown in the mode, but nothing is selected
    const QColor clear(234, 234, 234);
    m_gl.beginFrame(kFrame, kFrame, clear);
    TevkPickBillboradVistor visitor;
    visitor.setProgram(m_picked.data());
    visitor.setProjectionMatrix(frameProjection());
    m_picked->bind();
    board->accept(visitor);
    m_picked->release();
    QCOMPARE(countNonClear(clear), 0);
    // Still numbered: ids do not depend on what is shown.
    QCOMPARE(visitor.queryPickedBillboard(QColor(0, 0, 0)), board.data());

    // Normal drawing needs the texture program, since the flat one would fill the transparent
    // corner as well.
    auto texture = GlFixture::program(":/shader/vshaderTexture.glsl", ":/shader/fshaderTexture.glsl");
    QVERIFY(texture);
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(texture));
    root->addChild(board);
    auto render = [&]() {
        m_gl.beginFrame(kFrame, kFrame, clear);
        renderThrough(*root, frameProjection(), QMatrix4x4());
        return countNonClear(clear);
    };
    // The missing selection hides the square in normal drawing as it did when picking.
    QCOMPARE(render(), 0);
    board->setHasSelectedInstance(true);
    // The 10 x 10 square less its transparent 2.5 x 2.5 corner (blended away).
    const int shown = render();
    // 100 - 6.25 leaves about 94 pixels. The lower bound allows for filtering along the cut, and
    // the upper one shows that the corner is really missing.
    QVERIFY2(shown > 60 && shown < 100, qPrintable(QString::number(shown)));
    QCOMPARE(m_gl.pixel(kFrame / 2, kFrame / 2).rgb(), QColor(Qt::red).rgb());
}

void TestGlInteractManipulators::dragRectCoversItsBand_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");
    // 40 by 15 pixels, so exactly 600 must be coloured. The whole window gives 6400.
    QTest::newRow("band") << QPoint(10, 20) << QPoint(50, 35);
    QTest::newRow("whole window") << QPoint(0, 0) << QPoint(kFrame, kFrame);
    // A band without an area must draw nothing, not a line of one pixel.
    QTest::newRow("zero width") << QPoint(30, 10) << QPoint(30, 60);
    QTest::newRow("zero size") << QPoint(30, 30) << QPoint(30, 30);
}

void TestGlInteractManipulators::dragRectCoversItsBand()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    // The view's own kind of projection: the eye axis a quarter up from the bottom.
    QMatrix4x4 projection;
    // The projection is not symmetrical in y, so a rectangle that took the window's middle for the
    // eye axis would come out too high or too low.
    projection.ortho(-100, 100, -50, 150, -1000, 1000);
    auto rect = QSharedPointer<TevkDragRect>::create();
    // Corners, projection and window are all needed to turn pixels into eye coordinates, so they
    // have to be set before build().
    rect->setMouseStartPoint(start)
        ->setMouseEndPoint(end)
        ->setProjectMatrix(projection)
        ->setWindowRect(QRect(0, 0, kFrame, kFrame));
    rect->build();
    // A band of no size still has its four corners; they merely coincide.
    QCOMPARE(rect->getVertices().size(), 4);
    rect->setVisible(true);

    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_picked));
    // The flat program takes its colour from the "color" uniform, which is supplied here on the
    // root.
    root->getStateSet()->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(1, 0, 0, 1)), TevkStateSet::ON);
    root->addChild(rect);
    m_gl.beginFrame(kFrame, kFrame);
    // The same projection as was given to the rectangle, so that it cancels out. The model view
    // matrix is identity because the corners are already in eye space.
    renderThrough(*root, projection, QMatrix4x4());
    const int area = (end.x() - start.x()) * (end.y() - start.y());
    // An exact count: an edge off by a single pixel row or column would show.
    QCOMPARE(countNonClear(Qt::black), area);
    if (area > 0) {
        QCOMPARE(m_gl.pixel(start.x(), start.y()).rgb(), QColor(Qt::red).rgb());
        // The start pixel belongs to the band and the end pixel does not, so the last one covered
        // in the first row is (49, 34).
        QCOMPARE(m_gl.pixel(end.x() - 1, end.y() - 1).rgb(), QColor(Qt::red).rgb());
    }
}

void TestGlInteractManipulators::dragRectKeepsQuadWhileHidden()
{
    TevkDragRect rect;
    QVERIFY(!rect.getVisible());
    // No projection is set, so eye coordinates are the same as normalized window coordinates from
    // -1 to 1.
    rect.setMouseStartPoint(QPoint(5, 5))->setMouseEndPoint(QPoint(25, 15))->setWindowRect(QRect(0, 0, 40, 40));
    rect.build();
    const QVector<QVector3D> quad = rect.getVertices();
    // Counter-clockwise from the lower left corner, at depth 0 in eye space (identity projection).
    QCOMPARE(quad.size(), 4);
    QVERIFY(quad[0].x() < quad[1].x() && quad[1].y() < quad[2].y() && quad[3].x() < quad[2].x());
    // Pixel 5 of 40 is 5 / 40 * 2 - 1 = -0.75. Both sides are shifted by 2, so the relative
    // comparison works on 1.25.
    QVERIFY(qFuzzyCompare(quad[0].x() + 2, -0.75f + 2));
    rect.setVisible(true);
    rect.setVisible(false);
    rect.setVisible(true);
    // Hiding and showing neither clears nor rebuilds the corners, so a band can be shown again
    // without another build().
    QCOMPARE(rect.getVertices(), quad);
}

void TestGlInteractManipulators::updaterFollowsTheSelection()
{
    TevkModelInstanceManager manager;
    auto container = QSharedPointer<TevkGroup>::create();
    // The container has to be in place before instances are added to the manager.
    manager.setInstanceContainerNode(container);
    InstanceTesting::RecordingSupportDelegate supports;
    manager.setSelectedModelChangedDelegate(&supports);
    TevkTrackBall ball;
    TevkPositionAttitudeTransfrom holder;
    TevkBillBoard move, scale;
    TrackBallUpdater updater(&ball, &holder);
    // Only one of the two billboards is handed over at first, to show that the updater works
    // without the other.
    updater.setTranslateIndicator(&move);
    // Set before the selection is made, because the updater acts on the manager's notifications.
    manager.setOnSelectedListener(&updater);

    auto a = InstanceTesting::boxEntry("a.stl", 10.0f);
    auto b = InstanceTesting::boxEntry("b.stl", 10.0f);
    a->instance = InstanceTesting::boxInstance(10, 10, 10, -20, 0);
    // Boxes 10 wide, centred at x = -20 and x = 40, together span -25 to 45, so the middle is at x
    // = 10.
    b->instance = InstanceTesting::boxInstance(10, 10, 10, 40, 10);
    manager.addInstanceEntryListWithoutLocation({a, b});
    manager.selectInstances({a->instance.data(), b->instance.data()});
    QVERIFY(ball.getHasSelectedInstance());
    QVERIFY(move.getHasSelectedInstance());
    QVERIFY(!scale.getHasSelectedInstance()); // not given to the updater: left alone
    // One centre for the whole selection, not that of the first or last instance. The ball's
    // holder and the billboard's pivot must agree on it, or the handles would not surround the
    // same point.
    const QVector3D centre = manager.getSelectedInstancesBoundingBox().center();
    QCOMPARE(holder.getPosition(), centre);
    QCOMPARE(move.getPivotPoint(), centre);
    QVERIFY(qFuzzyCompare(centre.x(), 10.0f));

    updater.setScaleIndicator(&scale);
    // Deselecting has to take the selected state from the ball and from both billboards, as this
    // state is one of the conditions for drawing them.
    manager.deselectAllInstances();
    QVERIFY(!ball.getHasSelectedInstance());
    QVERIFY(!move.getHasSelectedInstance());
    QVERIFY(!scale.getHasSelectedInstance());
    // The last place stays.
    QCOMPARE(holder.getPosition(), centre);
    QCOMPARE(move.getPivotPoint(), centre);
}

TEVK_TEST_MAIN(TestGlInteractManipulators)
#include "tst_gl_interact_manipulators.moc"
