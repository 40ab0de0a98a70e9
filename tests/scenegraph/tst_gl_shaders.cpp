// Every shader program of the resources compiles and links under GLSL 1.20, and declares the
// attribute and uniform names the scene graph binds by name.
#include "TevkTestEnv.h"

#include "helper_gl.h"

#include <QOpenGLShaderProgram>

// Qt Test calls initTestCase once, then runs compilesAndLinks once for each row that
// compilesAndLinks_data adds, so a new shader pair needs only a new row.
class TestGlShaders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void compilesAndLinks_data();
    void compilesAndLinks();

private:
    // Kept as a member so that it outlives initTestCase and is still there for each row; building
    // shader programs needs a current OpenGL context.
    GlFixture m_gl;
};

void TestGlShaders::initTestCase()
{
    QString error;
    // A failure here makes Qt Test skip the rows, so a missing context shows up as one error with
    // its reason.
    QVERIFY2(m_gl.init(&error), qPrintable(error));
}

// Qt Test finds this function by the _data suffix on the test's name, so the two must be renamed
// together.
void TestGlShaders::compilesAndLinks_data()
{
    // Each row must stream its values in this column order and with these exact types, and QFETCH
    // looks them up by these names.
    QTest::addColumn<QString>("vertex");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QStringList>("attributes");
    QTest::addColumn<QStringList>("uniforms");
    const QStringList matrices{"modelView", "projection"};
    QTest::newRow("flat") << ":/shader/vshader.glsl"
                          << ":/shader/fshader.glsl" << QStringList{"a_position"} << (matrices + QStringList{"color"});
    QTest::newRow("picked") << ":/shader/vshaderPicked.glsl"
                            << ":/shader/fshaderPicked.glsl" << QStringList{"a_position"}
                            << (matrices + QStringList{"color"});
    QTest::newRow("light") << ":/shader/vshaderLight.glsl"
                           << ":/shader/fshaderLight.glsl" << QStringList{"a_position", "a_normal"}
                           << (matrices + QStringList{"material.diffuse", "light.diffuse"});
    // Struct uniforms are listed by member, since a location lookup on a bare struct name such as
    // frontMaterial gives -1.
    QTest::newRow("light slice") << ":/shader/vshaderLightSlice.glsl"
                                 << ":/shader/fshaderLightSlice.glsl" << QStringList{"a_position", "a_normal"}
                                 << (matrices + QStringList{"frontMaterial.diffuse", "backMaterial.diffuse", "mirror"});
    QTest::newRow("pick face") << ":/shader/vshaderPickFace.glsl"
                               << ":/shader/fshaderPickFace.glsl" << QStringList{"a_position", "a_color"} << matrices;
    QTest::newRow("texture") << ":/shader/vshaderTexture.glsl"
                             << ":/shader/fshaderTexture.glsl" << QStringList{"a_position", "a_texcoord"}
                             << (matrices + QStringList{"texture"});
    QTest::newRow("slice layer") << ":/shader/vshaderSliceLayer.glsl"
                                 << ":/shader/fshaderSliceLayer.glsl" << QStringList{"a_position", "a_texcoord"}
                                 << (matrices + QStringList{"color", "isImage", "texture"});
    QTest::newRow("support faces") << ":/vshaderRendFaceForSupport.glsl"
                                   << ":/fshaderRendFaceForSupport.glsl" << QStringList{"a_position", "a_color"}
                                   << matrices;
}

void TestGlShaders::compilesAndLinks()
{
    QFETCH(QString, vertex);
    QFETCH(QString, fragment);
    QFETCH(QStringList, attributes);
    QFETCH(QStringList, uniforms);
    // Checking the paths first makes a missing resource report its path instead of a build log.
    QVERIFY2(QFile::exists(vertex), qPrintable(vertex));
    QVERIFY2(QFile::exists(fragment), qPrintable(fragment));
    QString log;
    const QSharedPointer<QOpenGLShaderProgram> program = GlFixture::program(vertex, fragment, &log);
    QVERIFY2(program, qPrintable(log));
    // A location is -1 also for a name that is declared but does not contribute to the linked
    // program, so each listed name must really be used. The first miss ends the row.
    for (const QString& name : attributes)
        QVERIFY2(program->attributeLocation(name) != -1, qPrintable(name));
    for (const QString& name : uniforms)
        QVERIFY2(program->uniformLocation(name) != -1, qPrintable(name));
}

TEVK_TEST_MAIN(TestGlShaders)
#include "tst_gl_shaders.moc"
