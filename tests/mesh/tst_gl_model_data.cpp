/*
 * Draws small TevkModelData meshes into a 32 x 32 offscreen framebuffer with OpenGL 2.1 and reads
 * single pixels back to see what reached the screen. Meshes are rectangles with known edges, so a
 * pixel inside or outside one tells whether it was drawn and from which data. One context and
 * framebuffer, made in initTestCase, stay current for the tests, and a test that switches contexts
 * has to restore them. Covered are drawing from a second context, picking colours, changed arrays
 * and arrays that are too short.
 */
#include "TevkGeneratePickColorFunctor.h"
#include "TevkModelData.h"
#include "TevkRenderInfo.h"
#include "TevkTestEnv.h"
#include "TriangleIndexFunctor.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QtTest>
#include <memory>

namespace {

// One world unit is one pixel of a 32 x 32 target, origin bottom left.
const char* kVertex = R"(
#version 120
attribute vec3 a_position;
attribute vec3 a_normal;
varying vec3 v_normal;
void main()
{
    v_normal = a_normal;
    gl_Position = vec4(a_position.xy / 16.0 - 1.0, 0.0, 1.0);
}
)";
// Shows the normal as a colour: the normal (0, 0, 1) of the stripes comes out as pure blue, which
// is easy to tell from the black background.
const char* kNormalFragment = R"(
#version 120
varying vec3 v_normal;
void main() { gl_FragColor = vec4(abs(v_normal), 1.0); }
)";
// Uses the same mapping as kVertex, in which x = 16 becomes 16 / 16 - 1 = 0, the middle of the
// target.
const char* kColorVertex = R"(
#version 120
attribute vec3 a_position;
attribute vec4 a_color;
varying vec4 v_color;
void main()
{
    v_color = a_color;
    gl_Position = vec4(a_position.xy / 16.0 - 1.0, 0.0, 1.0);
}
)";
const char* kColorFragment = R"(
#version 120
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)";

// Rectangles from x0 to x1 over the whole height, two triangles each, normal (0, 0, 1), picking
// colours numbered in index order.
QSharedPointer<TevkModelData> stripes(const QVector<QPair<float, float>>& spans)
{
    auto mesh = QSharedPointer<TevkModelData>::create();
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    for (const auto& span : spans) {
        // Each rectangle adds four vertices, so its indices start at the count so far: 0 for the
        // first, 4 for the second.
        const unsigned int base = unsigned(vertices->size());
        *vertices << QVector3D(span.first, 0, 0) << QVector3D(span.second, 0, 0) << QVector3D(span.second, 32, 0)
                  << QVector3D(span.first, 32, 0);
        *indices << base << base + 1 << base + 2 << base << base + 2 << base + 3;
    }
    mesh->setVertexArray(vertices);
    mesh->setIndiceArray(indices);
    // Normals are stored per index entry, six for each rectangle, although its triangles share
    // corners in the vertex array.
    mesh->setNormalArray(QSharedPointer<QVector<QVector3D>>::create(indices->size(), QVector3D(0, 0, 1)));
    auto colors = QSharedPointer<QVector<QVector4D>>::create();
    TriangleIndexFunctor<TevkGeneratePickColorFunctor> numbering;
    numbering.setColorArray(colors.data());
    // The walk runs over the mesh's own arrays, so the vertices and indices have to be set before
    // it. Two rectangles give the triangles the numbers 0 to 3.
    mesh->accept(static_cast<PrimitiveIndexFunctor&>(numbering));
    mesh->setColorArray(colors);
    return mesh;
}

} // namespace

class TestGlModelData : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the framebuffer goes before the context it was
    // made in, and the context before its surface.
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    QScopedPointer<QOpenGLFramebufferObject> m_target;

    // Reads from the framebuffer bound in the current context, with y counted from the bottom as
    // in OpenGL.
    QColor pixel(int x, int y)
    {
        unsigned char rgba[4] = {};
        QOpenGLContext::currentContext()->functions()->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return QColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }

    void clear()
    {
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        // A context that has just been created does not have a viewport of this size, and without
        // it a world unit would not be one pixel.
        gl->glViewport(0, 0, 32, 32);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }

    void draw(TevkModelData& mesh, QOpenGLShaderProgram& program)
    {
        program.bind();
        TevkRenderInfo info;
        info.setProgram(&program);
        mesh.draw(info);
        program.release();
    }

    // Returns a null pointer if a shader does not compile or the program does not link. A context
    // must be current.
    static QSharedPointer<QOpenGLShaderProgram> program(const char* vertex, const char* fragment)
    {
        auto program = QSharedPointer<QOpenGLShaderProgram>::create();
        if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
            !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program->link())
            return {};
        return program;
    }

private slots:
    void initTestCase()
    {
        QSurfaceFormat format;
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        m_surface.setFormat(format);
        m_surface.create();
        m_context.setFormat(format);
        // If this fails, Qt Test skips the other tests, so they can count on a current context.
        // The framebuffer is made after it because it needs one.
        QVERIFY2(m_context.create() && m_context.makeCurrent(&m_surface), "needs an X display (xvfb-run)");
        m_target.reset(new QOpenGLFramebufferObject(32, 32));
        QVERIFY(m_target->bind());
    }

    // A second view draws the same meshes in its own context, sharing with the first one or not,
    // and perhaps after the first one is gone (its function table with it).
    void anotherContextDrawsTheMesh_data()
    {
        QTest::addColumn<bool>("share");
        QTest::addColumn<bool>("firstGone");
        QTest::newRow("shared, first gone") << true << true;
        QTest::newRow("own group, first gone") << false << true;
        QTest::newRow("own group, first alive") << false << false;
    }

    void anotherContextDrawsTheMesh()
    {
        QFETCH(bool, share);
        QFETCH(bool, firstGone);
        auto mesh = stripes({{0, 16}});
        // A failed check inside the lambda leaves just the lambda, but the test is still marked as
        // failed.
        const auto drawIn = [&](QOpenGLContext& context) {
            QVERIFY(context.makeCurrent(&m_surface));
            {
                // The inner block ends before doneCurrent, so the framebuffer and the program are
                // released while their context is still current.
                QOpenGLFramebufferObject target(32, 32);
                QVERIFY(target.bind());
                auto shaded = program(kVertex, kNormalFragment);
                QVERIFY(shaded);
                clear();
                draw(*mesh, *shaded);
                QCOMPARE(pixel(4, 10), QColor(0, 0, 255));
                QCOMPARE(pixel(28, 10), QColor(0, 0, 0));
            }
            context.doneCurrent();
        };
        auto first = std::make_unique<QOpenGLContext>();
        first->setFormat(m_surface.format());
        QVERIFY(first->create());
        drawIn(*first);
        QOpenGLContext second;
        second.setFormat(m_surface.format());
        // Sharing has to be set up before create, as it has no effect on a context that already
        // exists.
        if (share)
            second.setShareContext(first.get());
        QVERIFY(second.create());
        if (firstGone)
            first.reset();
        drawIn(second);
        // Puts back the shared context and framebuffer, which the tests that follow draw into
        // without binding them again.
        QVERIFY(m_context.makeCurrent(&m_surface));
        QVERIFY(m_target->bind());
    }

    void drawsWithoutAColourAttribute()
    {
        auto shaded = program(kVertex, kNormalFragment);
        QVERIFY(shaded);
        // The program has no such attribute, while the mesh does carry colours. The draw has to
        // cope with location -1 and still show the normals.
        QCOMPARE(shaded->attributeLocation("a_color"), -1);
        auto mesh = stripes({{0, 16}});
        clear();
        draw(*mesh, *shaded);
        QCOMPARE(pixel(4, 10), QColor(0, 0, 255));
        QCOMPARE(pixel(28, 10), QColor(0, 0, 0));
    }

    void picksTrianglesByColour()
    {
        auto picking = program(kColorVertex, kColorFragment);
        QVERIFY(picking);
        auto mesh = stripes({{0, 8}, {16, 32}});
        clear();
        draw(*mesh, *picking);
        // Below the diagonal of a stripe lies its first triangle, above it the second.
        QCOMPARE(pixel(6, 1).red(), 0);
        QCOMPARE(pixel(1, 30).red(), 1);
        QCOMPARE(pixel(30, 2).red(), 2);
        // The second stripe runs from 16 to 32, so its diagonal is about 3 high at x = 17. The
        // pixel at y = 30 lies above it and belongs to triangle 3.
        QCOMPARE(pixel(17, 30).red(), 3);
        QCOMPARE(pixel(12, 16), QColor(0, 0, 0));
    }

    void positionsFollowTheArrays()
    {
        auto shaded = program(kVertex, kNormalFragment);
        auto mesh = stripes({{0, 8}});
        clear();
        draw(*mesh, *shaded);
        QCOMPARE(pixel(4, 16), QColor(0, 0, 255));
        // Move the stripe right by 20: only updateVertexSequence brings the change to the buffer.
        for (QVector3D& v : *mesh->getVertexArray())
            v += QVector3D(20, 0, 0);
        clear();
        draw(*mesh, *shaded);
        // The array has changed but the buffer has not, so the stripe still shows in its old
        // place.
        QCOMPARE(pixel(4, 16), QColor(0, 0, 255));
        mesh->updateVertexSequence();
        clear();
        draw(*mesh, *shaded);
        QCOMPARE(pixel(4, 16), QColor(0, 0, 0));
        // The stripe now spans 20 to 28, so x = 24 is inside it and x = 4 is not.
        QCOMPARE(pixel(24, 16), QColor(0, 0, 255));
    }

    void rewrittenArraysAreDrawnOnceMarked()
    {
        // As a repair leaves a mesh: the first stripe's triangles removed, a second stripe's
        // added, normals and colours following; the buffers filled before must not be drawn.
        auto shaded = program(kVertex, kNormalFragment);
        auto mesh = stripes({{0, 8}});
        clear();
        draw(*mesh, *shaded);
        QCOMPARE(pixel(4, 16), QColor(0, 0, 255));
        auto repaired = stripes({{16, 24}});
        *mesh->getVertexArray() += *repaired->getVertexArray();
        // The new vertices are appended behind the four old ones, so the second stripe's indices 0
        // to 3 become 4 to 7. The old vertices stay in the array but no triangle uses them.
        QVector<unsigned int>& indices = *mesh->getIndexArray();
        indices.clear();
        for (unsigned int i : *repaired->getIndexArray())
            indices << i + 4;
        // The fill also sets the length, so there is again one normal per index entry.
        mesh->getNormalArray()->fill(QVector3D(0, 0, 1), indices.size());
        *mesh->getColorArray() = *repaired->getColorArray();
        mesh->markGeometryChanged();
        clear();
        draw(*mesh, *shaded);
        QCOMPARE(pixel(4, 16), QColor(0, 0, 0));
        QCOMPARE(pixel(20, 16), QColor(0, 0, 255));
        // Drawing takes up the change and clears the mark, so the next draw need not do it again.
        QVERIFY(!mesh->isGeometryChanged());
    }

    void shortArraysAreNotReadPast()
    {
        // Normals for the first stripe only: the draw stops where the shortest enabled buffer ends.
        auto shaded = program(kVertex, kNormalFragment);
        auto mesh = stripes({{0, 8}, {16, 24}});
        // Two stripes have twelve index entries, and six normals cover just the first. The second
        // stripe is therefore left out altogether, not drawn with a wrong normal.
        mesh->getNormalArray()->resize(6);
        clear();
        draw(*mesh, *shaded);
        QCOMPARE(pixel(4, 16), QColor(0, 0, 255));
        QCOMPARE(pixel(20, 16), QColor(0, 0, 0));
    }
};

TEVK_TEST_MAIN(TestGlModelData)
#include "tst_gl_model_data.moc"
