// Fixed-function drawing of the older slicer in a real GL context: the sliced instance leaves
// only its colour behind, and the cross-section's drawing keeps the matrix stack balanced.
#include "TevkLoop.h"
#include "TevkSegment.h"
#include "TevkSlice.h"
#include "TevkSlicedInst.h"
#include "TevkTestEnv.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QtTest>

#include <array>

class TestGlOlderSlicer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void newRecordHasZeroScale();
    void renderLeavesOnlyTheColour();
    void sliceDrawing();

private:
    // Reads the top of the modelview stack. Tests take it before and after a drawing call and
    // compare exactly, which works because a balanced push and pop brings back the same floats.
    std::array<float, 16> modelView() const
    {
        std::array<float, 16> m{};
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        return m;
    }

    // Declared before the context so that it is destroyed after it.
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
};

void TestGlOlderSlicer::initTestCase()
{
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    m_context.setFormat(format);
    QVERIFY(m_context.create());
    // The surface takes the format the context really got, not the one asked for, so that the two
    // match in makeCurrent.
    m_surface.setFormat(m_context.format());
    m_surface.create();
    QVERIFY(m_context.makeCurrent(&m_surface));
}

void TestGlOlderSlicer::cleanupTestCase()
{
    m_context.doneCurrent();
}

void TestGlOlderSlicer::newRecordHasZeroScale()
{
    TevkSlicedInst inst(nullptr);
    QCOMPARE(inst.getScale(), QVector3D(0, 0, 0));
    QCOMPARE(inst.getPos(), QVector3D(0, 0, 0));
    inst.setRot(QVector3D(10, 20, 30));
    QCOMPARE(inst.getRot(), QVector3D(10, 20, 30));
    QCOMPARE(TevkSlicedInst::sColor, QColor(71, 140, 187, 255));
}

void TestGlOlderSlicer::renderLeavesOnlyTheColour()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A matrix other than the identity, so that a drawing call that resets the matrix instead of
    // restoring it would show. The white set next differs from the instance's colour in the same
    // way.
    glTranslatef(1, 2, 3);
    glColor3f(1, 1, 1);
    const auto before = modelView();

    TevkSlicedInst inst(nullptr);
    inst.setPos(QVector3D(5, 6, 7));
    inst.setRot(QVector3D(30, 45, 60));
    inst.setScale(QVector3D(2, 2, 2));
    inst.render();

    QCOMPARE(modelView(), before);
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // The current colour is read as floats from 0 to 1; scaled back, it must give the components
    // of sColor.
    QCOMPARE(qRound(colour[0] * 255), 71);
    QCOMPARE(qRound(colour[1] * 255), 140);
    QCOMPARE(qRound(colour[2] * 255), 187);
    QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
}

void TestGlOlderSlicer::sliceDrawing()
{
    QOpenGLFramebufferObject fbo(64, 64);
    QVERIFY(fbo.bind());
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Four units over 64 pixels make 16 pixels per unit, with the origin in the middle.
    glOrtho(-2, 2, -2, 2, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);

    TevkSlice slice(0.5, 1);
    // Each segment ends where the next one starts, and c ends where a starts, so the loop grown
    // from a can close.
    auto* a = new TevkSegment(QVector2D(-1, -1), QVector2D(1, -1));
    auto* b = new TevkSegment(QVector2D(1, -1), QVector2D(0, 1));
    auto* c = new TevkSegment(QVector2D(0, 1), QVector2D(-1, -1));
    for (TevkSegment* s : {a, b, c})
        slice.AddSegment(s);
    slice.SortSegmentsByX();
    slice.ConnectSegmentNeighbors();
    TevkLoop loop(a, &slice);
    loop.Grow();
    QVERIFY(loop.closed);
    TevkLoop& stored = slice.AddLoop(loop);
    // The segment must point at the loop kept in the slice, not at the local one, which ends with
    // this function.
    QCOMPARE(a->loop, &stored);
    // A filled triangle drawn with the dim green of the plain fill (component 1 of 255).
    stored.triangles = {QVector2D(-1, -1), QVector2D(1, -1), QVector2D(0, 1), QVector2D(5, 5)};
    const auto before = modelView();
    // The list holds four points: three make the triangle, and the fourth is one left over that
    // cannot make another.
    slice.Render();
    // Image rows count from the top: row 36 is y = 27.5 / 16 - 2, about -0.28, and column 32 is x
    // = 0.03, well inside the triangle.
    const QColor centre = fbo.toImage().pixelColor(32, 36);
    QCOMPARE(centre.green(), 1);
    QCOMPARE(centre.red(), 0);
    QCOMPARE(fbo.toImage().pixelColor(2, 2).green(), 0); // outside the triangle
    slice.RenderOutlines();
    slice.DebugRender(true, true, true, true);
    QCOMPARE(modelView(), before);
    QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
    // The debug fill adds a much brighter green (signed byte 100).
    QVERIFY(fbo.toImage().pixelColor(32, 40).green() > 150);
    fbo.release();
    glDisable(GL_BLEND);
}

TEVK_TEST_MAIN(TestGlOlderSlicer)
#include "tst_gl_older_slicer.moc"
