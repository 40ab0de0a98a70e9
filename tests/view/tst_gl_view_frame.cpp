// The 3D view drawing on a real OpenGL 2.1 context: the frustum and the plate-to-window matrix,
// the colours the plate, the container's passes and the snapshot groups give, the camera moves
// of the standard views, and that the view paints only when something changed.
#include "TevkTestEnv.h"
#include "helper_supports.h"
#include "helper_view.h"

#include "BasicAnimationManager.h"
#include "TevkAnimation.h"
#include "TevkHemispheroidIndicator.h"
#include "TevkLogCapture.h"
#include "TevkMessageBox.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkNormalIndicator.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgram.h"
#include "TevkRenderSceneVistor.h"
#include "TevkSegmentsShowNode.h"
#include "TevkStateSet.h"
#include "TevkSupportManager.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"
#include "TevkWorldViewTray.h"
#include "Uniform.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QOpenGLFramebufferObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

// Opens the view in real windows and checks the pixels, matrices, camera state and paint counts
// that come out. Most tests build a Scene, change something through the view's slots or its
// private data, then either read a frame back and compare a colour, or let the event loop run and
// compare the paint counter. Grabbing a frame paints too, so a count is sampled after earlier
// grabs and a short wait. The executable also starts itself again in a child mode, chosen in
// main() by an environment variable, to watch a process end. The declaration below lets a bounding
// box be a test-table column.
Q_DECLARE_METATYPE(TevkBoundingBoxf)

namespace {
// The 2:1 shape is built into expected numbers further down, such as the frustum of 571.4286 by
// 285.7143 and the label positions; a new size means new numbers there.
constexpr int kWidth = 1200;
constexpr int kHeight = 600;
const QColor kBackground(234, 234, 234); // 0.917 of 255, as the clear colour rounds

// Counts paints; paints as the view does.
class CountingView : public TevkWorldView
{
public:
    using TevkWorldView::resizeGL;
    // Grows with paints from the event loop and with those grabFramebuffer() forces, so a test
    // that waits for a repaint must read its starting value after its last grab.
    int paints = 0;

protected:
    void paintGL() override
    {
        ++paints;
        TevkWorldView::paintGL();
    }
};

// Counts how often the renderer draws it.
class CountingDrawable : public TevkDrawable
{
public:
    // Issues no OpenGL at all; the number of calls in one frame tells how many passes of the
    // container visited this child.
    void draw(TevkRenderInfo&) override { ++draws; }
    int draws = 0;
};

// The tolerance is absolute and inclusive. A NaN on either side makes the comparison false, so it
// fails the test instead of slipping through.
bool near(float a, float b, float eps)
{
    return qAbs(a - b) <= eps;
}

// q and -q are the same rotation, hence the inner qAbs: a turn of 360 degrees about x gives a
// scalar of -1, its dot product with the identity is -1, and the two still count as equal. The
// tolerance applies to the cosine of half the angle between them, not to degrees.
bool sameQuat(const QQuaternion& a, const QQuaternion& b, float eps = 1e-4f)
{
    return qAbs(qAbs(QQuaternion::dotProduct(a.normalized(), b.normalized())) - 1.0f) < eps;
}

// Compares channel by channel with an inclusive tolerance and leaves alpha out.
bool closeColour(const QColor& a, const QColor& b, int tolerance = 4)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString text(const QColor& c)
{
    return QString("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The lit program's colour of a face turned to the viewer under the fixed light: ambient 0.5,
// diffuse cos = 1/sqrt(3); the specular part is below a thousandth there.
QColor litFacingViewer(const QColor& material)
{
    // k is about 1.0774, so the selection blue (71, 140, 187) becomes (76, 151, 201). Channels
    // above 236 would pass 255 and are clamped, as the framebuffer does.
    const float k = 0.5f + 1.0f / std::sqrt(3.0f);
    auto channel = [k](int c) { return qMin(255, qRound(c * k)); };
    return QColor(channel(material.red()), channel(material.green()), channel(material.blue()));
}

// A view showing at the test size, looking straight down on the plate, scene x to the right.
struct Scene
{
    // The members exist before this body runs, so the printer type is switched with the view
    // already built. A failed check in here could not end the calling test, which is why the
    // exposure result goes into ok and the tests verify it first.
    Scene()
    {
        TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
        view.resize(kWidth, kHeight);
        view.show();
        ok = QTest::qWaitForWindowExposed(&view);
        d = view.viewPrivate();
        view.getModelInstanceManager()->setUndoRedoStack(&stack);
        view.getSupportManager()->setUndoRedoStack(&stack);
        lookDown();
    }
    // An identity attitude looks along the scene's -z, with y up. This replaces the view's own
    // start position; tests that need that one call camera->reset() afterwards.
    void lookDown()
    {
        d->camera->setAttitude(QQuaternion());
        d->camera->setPosition(QVector3D());
    }
    // The colour at a scene point in a fresh frame.
    QColor at(const QVector3D& point)
    {
        // The grab paints synchronously, so a change made just before is already in the image and
        // no event loop has to run.
        const QImage frame = view.grabFramebuffer();
        const QVector3D window = view.obtainWorldViewTrayMVPWMatrix().map(point);
        // Window y counts from the bottom edge and image rows from the top: in a 600-pixel frame,
        // window y 150 is row 449. The point has to project inside the frame, as pixelColor() has
        // no valid colour beyond it.
        return frame.pixelColor(int(window.x()), frame.height() - 1 - int(window.y()));
    }
    // Adds the box through the instance manager, as a loaded model would be, so it ends up
    // selected and a repaint is requested. Tests that need the unselected look must deselect it.
    // The tests probe it at the coordinates given here.
    QSharedPointer<TevkModelInstance> addBox(const QVector3D& lo, const QVector3D& hi)
    {
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = drawableBox(lo, hi);
        entry->name = "box.stl";
        view.getModelInstanceManager()->addInstanceEntryListWithoutLocation({entry});
        return entry->instance;
    }

    // Declared before the view and therefore destroyed after it: the view's managers are handed
    // the address of this stack.
    TevkUndoStack stack;
    CountingView view;
    // Stays null until the constructor has shown the view. It is borrowed from the view and not
    // deleted here.
    TevkWorldViewPrivate* d = nullptr;
    bool ok = false;
};
} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase() first. A slot ending
// in _data fills the table for its namesake, which then runs once for each row.
class TestGlViewFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void contextIsBuiltWithoutShaderErrors();
    void brokenShadersAreReported_data();
    void brokenShadersAreReported();
    void versionCheck_data();
    void versionCheck();
    void lowVersionEndsTheProgram();
    void frustumAndStartView();
    void flatWidgetKeepsAFiniteFrustum();
    void plateAndWallColours_data();
    void plateAndWallColours();
    void addedInstanceIsDrawnAfterOneRepaint();
    void passesDrawEachChildOnceAPass_data();
    void passesDrawEachChildOnceAPass();
    void layerRangesColourTheModel();
    void supportEditingGreysModelsNotSupports();
    void snapshotGroupsPaintInSelectionBlue();
    void standardViewsEndAtTheirTargets_data();
    void standardViewsEndAtTheirTargets();
    void newerStandardViewAloneDrivesTheCamera();
    void sameStandardViewAgainRepaintsWithoutMoving();
    void hiddenViewDoesNotAnimate();
    void stillViewDoesNotPaint();
    void trackballSettingRepaints();
    void hiddenIndicatorsMakeNoBuffers();
    void sceneNameSitsInTheBottomLeftCorner();
    void supportedPlateLooksAsItAlwaysDid_data();
    void supportedPlateLooksAsItAlwaysDid();
};

// The hook is static, so it stays in place for the tests that follow. A box waiting for a click
// would stall an unattended run.
void TestGlViewFrame::initTestCase()
{
    // Modal boxes answer themselves.
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return 1; });
}

void TestGlViewFrame::contextIsBuiltWithoutShaderErrors()
{
    // The log capture and the signal spy both have to exist before show(), because the context is
    // built, and reports itself, while the window first appears.
    TevkLogCapture log;
    TevkWorldView view;
    QSignalSpy constructed(&view, &TevkWorldView::contextConstructed);
    view.resize(320, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(constructed.count(), 1);
    // Only warnings that mention "Shader" fail the test; other warnings, which a driver or
    // platform plugin may print, are let through.
    QVERIFY2(log.lines(QtWarningMsg).filter("Shader").isEmpty(), qPrintable(log.lines(QtWarningMsg).join('\n')));
    QVERIFY(log.has(QtInfoMsg, {"Widget OpenGL: "}));
    QVERIFY(log.has(QtInfoMsg, {"Context valid: true"}));
    QVERIFY(log.has(QtInfoMsg, {"Really used OpenGl: "}));
    TevkWorldViewPrivate* d = view.viewPrivate();
    QVERIFY(d->pickedProgram && d->pickedProgram->isLinked());
    QVERIFY(d->pickFaceProgram && d->pickFaceProgram->isLinked());
    // Every layer program linked.
    for (const QSharedPointer<TevkStateSet>& set :
         {d->sceneRoot->getStateSet(), d->instanceContainer->getStateSet(), d->threeViewGroup->getStateSet(),
          d->overViewGroup->getStateSet()}) {
        QVERIFY(set);
        // The cast relies on whatever is stored under the PROGRAM key being a TevkProgram. A state
        // set without a program gives null, which the next check catches.
        const auto* program = static_cast<const TevkProgram*>(set->getAttribute(TevkStateAttribute::PROGRAM));
        QVERIFY(program && program->getShaderProgram()->isLinked());
    }
}

void TestGlViewFrame::brokenShadersAreReported_data()
{
    QTest::addColumn<QByteArray>("vertex"); // empty: a file that does not exist
    QTest::addColumn<QByteArray>("fragment");
    // Text that must occur in a "Shader" warning. Empty marks the row as sound: no such warning,
    // and a white frame instead of a black one.
    QTest::addColumn<QString>("message");
    const QByteArray vertex = "#version 120\nattribute vec3 a_position;\nvoid main() { gl_Position = "
                              "vec4(a_position, 1.0); }\n";
    const QByteArray fragment = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    QTest::newRow("sound") << vertex << fragment << QString();
    QTest::newRow("missing vertex file") << QByteArray() << fragment << "did not compile";
    QTest::newRow("fragment does not compile")
        << vertex << QByteArray("#version 120\nvoid main() { oops; }\n") << "did not compile";
    // Both compile, but the fragment shader reads a varying the vertex shader never writes.
    QTest::newRow("does not link") << vertex
                                   << QByteArray("#version 120\nvarying vec3 never;\nvoid main() { gl_FragColor = "
                                                 "vec4(never, 1.0); }\n")
                                   << "did not link";
}

void TestGlViewFrame::brokenShadersAreReported()
{
    QFETCH(QByteArray, vertex);
    QFETCH(QByteArray, fragment);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // For an empty source no file is made, but its path is still returned, so the builder is sent
    // to a file that does not exist. The QFile closes at the end of the block, which puts the text
    // on disk before the builder reads it.
    auto write = [&dir](const char* name, const QByteArray& source) {
        const QString path = dir.filePath(name);
        if (!source.isEmpty()) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(source);
        }
        return path;
    };
    Scene s;
    QVERIFY(s.ok);
    // Compiling shaders and creating the framebuffer below need a current context, and outside the
    // view's own paint code nothing else provides one.
    s.view.makeCurrent();
    // Started only after the scene is up, so messages from the view's own programs are not
    // mistaken for those of the program built next.
    TevkLogCapture log;
    const auto program = TevkWorldView::buildShaderProgram(write("v.glsl", vertex), write("f.glsl", fragment));
    // Required in the failing rows too: a failed build must still give callers an object to work
    // with.
    QVERIFY(program);
    const QStringList warnings = log.lines(QtWarningMsg).filter("Shader");
    if (message.isEmpty())
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    else
        QVERIFY2(!warnings.filter(message).isEmpty(), qPrintable(warnings.join('\n')));

    // A triangle over the whole frame: a sound program paints it white, a failed one nothing.
    QOpenGLFramebufferObject fbo(8, 8);
    fbo.bind();
    QOpenGLFunctions* gl = s.view.context()->functions();
    gl->glViewport(0, 0, 8, 8);
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    // With depth test and blending off, whatever state the view's last frame left behind, the
    // program alone decides what colour the pixel gets.
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    // The failing rows have to bind as well; what sets them apart is that the draw then leaves the
    // frame black.
    QVERIFY(program->bind());
    // One triangle covers the whole frame: its long side runs from (3, -1) to (-1, 3) and passes
    // exactly through the corner (1, 1).
    const GLfloat corners[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    const int location = program->attributeLocation("a_position");
    // The location is -1 when the linked program has no such attribute. Otherwise the corners are
    // read from client memory during glDrawArrays, so the array must live until that call.
    if (location >= 0) {
        program->enableAttributeArray(location);
        program->setAttributeArray(location, corners, 3);
    }
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    if (location >= 0)
        program->disableAttributeArray(location);
    program->release();
    const QColor centre = fbo.toImage().pixelColor(4, 4);
    fbo.release();
    s.view.doneCurrent();
    QCOMPARE(centre, message.isEmpty() ? QColor(255, 255, 255) : QColor(0, 0, 0));
}

void TestGlViewFrame::versionCheck_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("supported");
    // The major number decides first: 1.5 is refused despite its higher minor number, while 2.0,
    // the lowest accepted version, passes with minor 0.
    QTest::newRow("1.5") << 1 << 5 << false;
    QTest::newRow("1.1") << 1 << 1 << false;
    QTest::newRow("2.0") << 2 << 0 << true;
    QTest::newRow("2.1") << 2 << 1 << true;
    QTest::newRow("4.5") << 4 << 5 << true;
}

void TestGlViewFrame::versionCheck()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, supported);
    // The format only carries numbers here. No context is created, so the outcome does not depend
    // on the machine's driver.
    QSurfaceFormat format;
    format.setVersion(major, minor);
    QCOMPARE(TevkWorldView::isSupportedFormat(format), supported);
}

void TestGlViewFrame::lowVersionEndsTheProgram()
{
    // The refusal ends the process, so it has to happen in a second run of this same executable.
    // The variable sends the child into the first branch of main().
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TEVK_VIEW_LOW_GL_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), TevkWorldView::OpenGLTooOldExitCode);
    // Guards the constant itself: were it 0, the comparison above would still pass although
    // callers would see an ordinary successful exit.
    QVERIFY(child.exitCode() != 0);
    // The streams are joined because the test needs both the logged version line and the box text,
    // whichever of the two each was written to.
    const QString output = QString::fromLocal8Bit(child.readAllStandardError() + child.readAllStandardOutput());
    QVERIFY2(output.contains("OpenGL 1.4 is below the required 2.0"), qPrintable(output));
    QVERIFY2(output.contains("box: ") && output.contains("OpenGL Error") &&
                 output.contains("OpenGL version too low to display the graph. OpenGL 2.0 or higher is required."),
             qPrintable(output));
}

void TestGlViewFrame::frustumAndStartView()
{
    Scene s;
    QVERIFY(s.ok);
    QCOMPARE(s.view.size(), QSize(kWidth, kHeight));
    QCOMPARE(s.view.getCameraDistance(), 1000.0f);
    // Scene left the camera looking straight down; the numbers below belong to the start position.
    s.d->camera->reset();
    s.view.grabFramebuffer();
    QVERIFY(near(s.view.getFrustumWidth(), 571.4286f, 1e-3f));
    QVERIFY(near(s.view.getFrustumHeight(), 285.7143f, 1e-3f));
    const QMatrix4x4 projection = s.view.getProjectionMatrix();
    // The visible height of 285.7143 is split unevenly around the origin, a quarter below (-71.43)
    // and three quarters above (214.29), while the width is split evenly. The corners of that
    // rectangle must land on -1 and 1.
    const QVector3D lowLeft = projection.map(QVector3D(-285.714f, -71.43f, 0));
    const QVector3D upRight = projection.map(QVector3D(285.714f, 214.29f, 0));
    QVERIFY(near(lowLeft.x(), -1, 1e-4f) && near(lowLeft.y(), -1, 1e-4f));
    QVERIFY(near(upRight.x(), 1, 1e-4f) && near(upRight.y(), 1, 1e-4f));
    // The plate centre at the horizontal middle, a quarter of the height above the bottom edge.
    const QVector3D centre = s.view.obtainWorldViewTrayMVPWMatrix().map(QVector3D(0, 0, 0));
    QVERIFY(near(centre.x(), kWidth / 2.0f, 1e-3f));
    QVERIFY(near(centre.y(), kHeight / 4.0f, 1e-3f));
    // Strictly between 0 and 1 means the plate centre lies between the near and far planes and is
    // not clipped.
    QVERIFY(centre.z() > 0.0f && centre.z() < 1.0f);
}

void TestGlViewFrame::flatWidgetKeepsAFiniteFrustum()
{
    Scene s;
    QVERIFY(s.ok);
    s.view.makeCurrent();
    // Called directly, since a shown window is not expected to deliver a height of 0. A zero
    // height must count as 1: the ratio is then 800 / 1, and the width 800 times the frustum
    // height.
    s.view.resizeGL(800, 0);
    s.view.doneCurrent();
    QVERIFY(qIsFinite(s.view.getFrustumWidth()));
    QVERIFY(near(s.view.getFrustumWidth(), 800 * s.view.getFrustumHeight(), 1e-2f));
}

void TestGlViewFrame::plateAndWallColours_data()
{
    // The TORVU plate: 192 x 120 x 200 mm, walls at x = +-96.
    QTest::addColumn<TevkBoundingBoxf>("models");
    // Seen from straight above, a side wall is only an edge, so the wall rows need the tilted
    // start view to have a face to probe.
    QTest::addColumn<bool>("startView"); // else straight down on the plate
    QTest::addColumn<QVector3D>("probe");
    QTest::addColumn<bool>("red");
    const QVector3D plate(5, 5, 0);   // mid-cell of the grid
    const QVector3D wall(96, 0, 100); // middle of the +X wall
    // The limits are inclusive. A model 0.2 mm below the plate leaves it white and 0.21 mm turns
    // it red; a model ending exactly at x = 96 leaves the wall unlit and 96.5 lights it.
    QTest::newRow("resting 0.2 mm low") << TevkBoundingBoxf(-5, -5, -0.2f, 5, 5, 10) << false << plate << false;
    QTest::newRow("sunk 0.21 mm") << TevkBoundingBoxf(-5, -5, -0.21f, 5, 5, 10) << false << plate << true;
    QTest::newRow("at the +X wall") << TevkBoundingBoxf(80, -5, 0, 96, 5, 10) << true << wall << false;
    QTest::newRow("past the +X wall") << TevkBoundingBoxf(80, -5, 0, 96.5f, 5, 10) << true << wall << true;
}

void TestGlViewFrame::plateAndWallColours()
{
    QFETCH(TevkBoundingBoxf, models);
    QFETCH(bool, startView);
    QFETCH(QVector3D, probe);
    QFETCH(bool, red);
    Scene s;
    QVERIFY(s.ok);
    if (startView)
        s.d->camera->reset();
    // The box is handed straight to the check and no model is added, so nothing stands in front of
    // the probed plate or wall.
    s.d->tray->checkCollisionWithModels(models);
    const QColor colour = s.at(probe);
    // A lit wall, or the plate drawn red in place of white, is translucent red (alpha 0.4) over
    // the grey background; otherwise the white plate or the background shows.
    const QColor plain = startView ? kBackground : QColor(255, 255, 255);
    // Worked out: red is 0.4 * 255 + 0.6 * 234 = 242, green and blue are 0.6 * 234 = 140.
    const QColor redOver(qRound(0.4 * 255 + 0.6 * kBackground.red()), qRound(0.6 * kBackground.green()),
                         qRound(0.6 * kBackground.blue()));
    QVERIFY2(closeColour(colour, red ? redOver : plain), qPrintable(text(colour)));
}

void TestGlViewFrame::addedInstanceIsDrawnAfterOneRepaint()
{
    Scene s;
    QVERIFY(s.ok);
    // On the top face of the box added below. Until then the same pixel shows the white plate, so
    // blue found there later can only come from the box.
    const QVector3D probe(2, 3, 20);
    QVERIFY(closeColour(s.at(probe), QColor(255, 255, 255)));
    // Lets repaints still queued from the set-up arrive before the count is taken; otherwise one
    // of them could pass for the manager's request.
    QTest::qWait(100);
    const int before = s.view.paints;
    s.addBox(QVector3D(-10, -10, 0), QVector3D(10, 10, 20));
    // The manager's repaint request alone brings the model to the screen.
    QTRY_VERIFY(s.view.paints > before);
    const QColor colour =
        s.view.grabFramebuffer().pixelColor(int(s.view.obtainWorldViewTrayMVPWMatrix().map(probe).x()),
                                            kHeight - 1 - int(s.view.obtainWorldViewTrayMVPWMatrix().map(probe).y()));
    // A new model is selected: the selection blue, lit from the front.
    QVERIFY2(closeColour(colour, litFacingViewer(QColor(71, 140, 187))), qPrintable(text(colour)));
}

void TestGlViewFrame::passesDrawEachChildOnceAPass_data()
{
    QTest::addColumn<int>("segments");
    QTest::addColumn<bool>("slices");
    QTest::addColumn<bool>("whiteLine");
    QTest::addColumn<bool>("supportEdit");
    QTest::addColumn<int>("modelDraws");
    QTest::addColumn<int>("supportDraws");
    // How the counts add up: a slicing pass draws both children once per range, the height line
    // adds one draw for the model only, and support editing draws both once. So two ranges with
    // the height line give 2 + 1 = 3 and 2. Slicing without ranges draws nothing, and ranges with
    // slicing off leave the single ordinary draw.
    QTest::newRow("no pass") << 3 << false << false << false << 1 << 1;
    QTest::newRow("slicing, no ranges") << 0 << true << false << false << 0 << 0;
    QTest::newRow("slicing, three ranges") << 3 << true << false << false << 3 << 3;
    QTest::newRow("slicing mode with height line") << 2 << true << true << false << 3 << 2;
    QTest::newRow("support editing, off the model") << 0 << false << false << true << 1 << 1;
    QTest::newRow("support editing, over the model") << 0 << false << true << true << 2 << 1;
}

void TestGlViewFrame::passesDrawEachChildOnceAPass()
{
    QFETCH(int, segments);
    QFETCH(bool, slices);
    QFETCH(bool, whiteLine);
    QFETCH(bool, supportEdit);
    QFETCH(int, modelDraws);
    QFETCH(int, supportDraws);
    Scene s;
    QVERIFY(s.ok);
    auto model = QSharedPointer<CountingDrawable>::create();
    auto support = QSharedPointer<CountingDrawable>::create();
    // Support parts leave the height-line pass.
    support->setNodeMask(support->getNodeMask() & ~TevkNode::WhiteLineMask);
    TevkSegmentsShowNode* container = s.d->instanceContainer.data();
    container->addChild(model);
    container->addChild(support);
    // Default-made segments are enough, because only their number matters for the draw counts.
    container->setSliceSegments(QVector<TevkSegmentsShowNode::Segment>(segments));
    container->setSliceShowEnable(slices);
    container->setWhiteLineEnable(whiteLine);
    container->setSupportEditShowEnable(supportEdit);
    s.view.grabFramebuffer();
    // Clears what the first frame counted. No event loop runs before the next grab, so the
    // counters then hold exactly one frame.
    model->draws = support->draws = 0;
    s.view.grabFramebuffer();
    QCOMPARE(model->draws, modelDraws);
    QCOMPARE(support->draws, supportDraws);
    // The renderer is left as it was: no height-line state after the container.
    QVERIFY(!s.d->renderVisitor->getWhiteLine());
}

void TestGlViewFrame::layerRangesColourTheModel()
{
    Scene s;
    QVERIFY(s.ok);
    // Seen from the front: the box's face y = -10 towards the viewer.
    s.d->camera->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, 270));
    s.addBox(QVector3D(-10, -10, 0), QVector3D(10, 10, 40));
    SliderShowInfo info;
    // A segment gives its upper bound, its lower bound and its colour. The bands meet at 10 and 25
    // mm, and the probes at 5, 17 and 33 mm stay clear of those borders.
    info.segments = {{10, 0, QColor(255, 0, 0)}, {25, 10, QColor(0, 255, 0)}, {40, 25, QColor(0, 0, 255)}};
    s.view.onSliderShowInfoChanged(info);
    s.d->instanceContainer->setSliceShowEnable(true);
    // The front face, lit at an angle: each band shows only its own colour channel.
    struct Probe
    {
        float z;
        int channel; // 0 red, 1 green, 2 blue
    };
    for (const Probe& p : {Probe{5, 0}, Probe{17, 1}, Probe{33, 2}}) {
        const QColor c = s.at(QVector3D(0, -10, p.z));
        const int values[3] = {c.red(), c.green(), c.blue()};
        for (int k = 0; k < 3; ++k) {
            if (k == p.channel)
                QVERIFY2(values[k] > 100, qPrintable(QString("z %1: %2").arg(p.z).arg(text(c))));
            else
                QVERIFY2(values[k] < 60, qPrintable(QString("z %1: %2").arg(p.z).arg(text(c))));
        }
    }
    // The height line at 17 mm: white over the green band.
    s.view.onWhiteLineHeightChanged(17.0);
    s.d->instanceContainer->setWhiteLineEnable(true);
    const QColor band = s.at(QVector3D(0, -10, 17));
    // The green band alone keeps red and blue under 60 at this height, so high values in all three
    // channels show the line on top.
    QVERIFY2(band.red() > 150 && band.green() > 150 && band.blue() > 150, qPrintable(text(band)));
    // 2 mm above the line and still inside the 10 to 25 mm band, so green here shows that the line
    // stays narrow.
    const QColor beside = s.at(QVector3D(0, -10, 19));
    QVERIFY2(beside.red() < 60 && beside.green() > 100, qPrintable(text(beside)));
}

void TestGlViewFrame::supportEditingGreysModelsNotSupports()
{
    Scene s;
    QVERIFY(s.ok);
    // A model held 10 mm above the plate by supports beside it.
    auto instance = s.addBox(QVector3D(-10, -10, 10), QVector3D(10, 10, 20));
    TestSupports supports = makeSupports(instance.data(), {QVector3D(30, 30, 10)}, false);
    TevkSupportManager* manager = s.view.getSupportManager();
    // The supports are added first, then the command is generated and finished; the view's final
    // frames are probed only after the three steps.
    manager->onAddSupportsToInstance(instance.data(), supports.group, supports.list);
    manager->onGenerateSupportCommand();
    manager->onGenerateSupportFinish();
    // 6 is the support-editing mode, the value the table of the reference-picture test uses for it
    // as well.
    manager->setCurrentOperationMode(6);
    // addBox() leaves the model selected, and its selection blue would spoil the check for the
    // unselected grey at the end.
    s.view.getModelInstanceManager()->deselectAllInstances();
    s.d->instanceContainer->setSupportEditShowEnable(true);

    const QColor model = s.at(QVector3D(0, 0, 20));
    QVERIFY2(closeColour(model, litFacingViewer(QColor(76, 76, 76))), qPrintable(text(model)));
    // The support keeps its own protected editing green. Its foot, 1 mm high, at (30, 30).
    const QColor support = s.at(QVector3D(30, 30, 1));
    // Tests that green dominates by a clear margin instead of an exact colour, as the lighting on
    // the foot depends on how its surface is turned.
    QVERIFY2(support.green() > support.red() + 60 && support.green() > support.blue() + 60, qPrintable(text(support)));

    // Without the pass the model has its own unselected grey.
    s.d->instanceContainer->setSupportEditShowEnable(false);
    const QColor own = s.at(QVector3D(0, 0, 20));
    QVERIFY2(closeColour(own, litFacingViewer(QColor(163, 163, 164))), qPrintable(text(own)));
}

void TestGlViewFrame::snapshotGroupsPaintInSelectionBlue()
{
    Scene s;
    QVERIFY(s.ok);
    s.view.grabFramebuffer(); // the state sets exist after the first paint
    auto instance = drawableBox(QVector3D(-10, -10, 0), QVector3D(10, 10, 10));
    // The model carries its own colour, not protected: the groups' override wins.
    QSharedPointer<TevkStateSet> own = instance->getOrCreateStateSet();
    // Set to ON without a protecting flag, which is what allows a parent's override to replace it.
    // If the override failed, the top would come out red.
    own->addUniform(QSharedPointer<Uniform>::create("material.ambient", QVector3D(1, 0, 0)), TevkStateSet::ON);
    own->addUniform(QSharedPointer<Uniform>::create("material.diffuse", QVector3D(1, 0, 0)), TevkStateSet::ON);

    for (const QSharedPointer<TevkGroup>& group : {s.d->threeViewGroup, s.d->overViewGroup}) {
        group->addChild(instance);
        s.view.makeCurrent();
        // The depth attachment matters: without one the depth test cannot reject anything, and a
        // face drawn later could cover the box's top.
        QOpenGLFramebufferObject fbo(64, 64, QOpenGLFramebufferObject::Depth);
        fbo.bind();
        QOpenGLFunctions* gl = s.view.context()->functions();
        gl->glViewport(0, 0, 64, 64);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        QMatrix4x4 projection;
        // 40 units across 64 pixels make 1.6 pixels per unit, so the box from -10 to 10 fills
        // pixels 16 to 48 and the centre pixel lies on its top.
        projection.ortho(-20, 20, -20, 20, -100, 100);
        TevkRenderSceneVistor& render = *s.d->renderVisitor;
        // This is the visitor the view itself paints with, so it is reset before the test's own
        // matrices go in and its state sets are cleared once the group is drawn.
        render.reset();
        render.pushProjectionMatrix(projection);
        render.pushModelViewMatrix(QMatrix4x4());
        group->accept(render);
        render.ClearAllStateSet();
        const QImage image = fbo.toImage();
        fbo.release();
        s.view.doneCurrent();
        // Takes the box out again, so the next round draws it through the other group alone.
        group->removeChild(instance);
        const QColor top = image.pixelColor(32, 32);
        QVERIFY2(closeColour(top, litFacingViewer(QColor(71, 140, 187))), qPrintable(text(top)));
    }
}

void TestGlViewFrame::standardViewsEndAtTheirTargets_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QQuaternion>("attitude");
    QTest::addColumn<QVector3D>("position");
    // In a quaternion product the right factor acts first: the plate is turned about its own
    // vertical z axis, then tilted about the screen's x axis.
    auto turn = [](float x, float z) {
        return QQuaternion::fromAxisAndAngle(1, 0, 0, x) * QQuaternion::fromAxisAndAngle(0, 0, 1, z);
    };
    // The Home row is reached through BottomView(), as the switch in the test shows.
    QTest::newRow("Home") << 0 << turn(295, 25) << QVector3D(0, 0, 0);
    QTest::newRow("Top") << 1 << turn(360, 0) << QVector3D(0, 60, 0);
    QTest::newRow("Front") << 2 << turn(270, 0) << QVector3D(0, -40, 0);
    QTest::newRow("Right") << 3 << turn(270, 270) << QVector3D(0, -40, 0);
    QTest::newRow("Left") << 4 << turn(270, 90) << QVector3D(0, -40, 0);
}

void TestGlViewFrame::standardViewsEndAtTheirTargets()
{
    QFETCH(int, which);
    QFETCH(QQuaternion, attitude);
    QFETCH(QVector3D, position);
    Scene s;
    QVERIFY(s.ok);
    // Somewhere else first, with a pivot and a zoom of the user's.
    s.d->camera->setPivotPoint(QVector3D(30, -20, 0));
    s.d->camera->rotateYaw(70);
    s.d->camera->move(QVector3D(12, -8, 0));
    s.view.updateCameraDist(420.0f);
    // Repaints caused by moving the camera by hand are over before the count is taken, so the
    // later ones belong to the animation.
    QTest::qWait(50);
    const int before = s.view.paints;
    switch (which) {
    case 0:
        s.view.BottomView();
        break;
    case 1:
        s.view.TopView();
        break;
    case 2:
        s.view.FrontView();
        break;
    case 3:
        s.view.RightView();
        break;
    default:
        s.view.LeftView();
        break;
    }
    QTRY_VERIFY(!s.d->animationManager->isPlaying(s.d->currentAnimation.data()));
    // The ticks repainted while it played.
    QVERIFY(s.view.paints > before + 1);
    QVERIFY(sameQuat(s.d->camera->getAttitude(), attitude, 1e-6f));
    QVERIFY((s.d->camera->getPosition() - position).length() < 1e-4f);
    // The pivot and the zoom set above must be gone as well, not just the rotation and the shift.
    QCOMPARE(s.d->camera->getPivotPoint(), QVector3D());
    QCOMPARE(s.view.getCameraDistance(), 1000.0f);
    QCOMPARE(s.view.getPreviousDistance(), 1000.0f);
}

void TestGlViewFrame::newerStandardViewAloneDrivesTheCamera()
{
    Scene s;
    QVERIFY(s.ok);
    s.view.TopView();
    // Holding a copy keeps the first animation alive after it is replaced. Its address cannot be
    // reused, so comparing the two pointers and asking about the old one stay meaningful.
    const QSharedPointer<TevkAnimation> first = s.d->currentAnimation;
    // Gives the move towards Top, which ends at y = 60, time to get under way, so that the front
    // move starts from wherever the camera is by then.
    QTest::qWait(60);
    s.view.FrontView();
    const QSharedPointer<TevkAnimation> second = s.d->currentAnimation;
    QVERIFY(first != second);
    QVERIFY(!s.d->animationManager->isPlaying(first.data()));
    QVERIFY(s.d->animationManager->isPlaying(second.data()));
    int playing = 0;
    // Adds up the animations in every layer, so one left behind in another layer is noticed too.
    for (const auto& layer : s.d->animationManager->getAnimationLayers())
        playing += layer.size();
    QCOMPARE(playing, 1);
    // Every step on the way lies between the front move's start and its target.
    const float startY = s.d->camera->getPosition().y();
    float lastY = startY;
    while (s.d->animationManager->isPlaying(second.data())) {
        QTest::qWait(10);
        const float y = s.d->camera->getPosition().y();
        // Towards Front, y can only fall, down to -40. The replaced animation would pull it up
        // towards 60, so a rise beyond rounding means both are driving the camera.
        QVERIFY2(y <= lastY + 1e-4f, qPrintable(QString("%1 after %2").arg(y).arg(lastY)));
        lastY = y;
    }
    QVERIFY(near(s.d->camera->getPosition().y(), -40, 1e-4f));
}

void TestGlViewFrame::sameStandardViewAgainRepaintsWithoutMoving()
{
    Scene s;
    QVERIFY(s.ok);
    s.view.FrontView();
    QTRY_VERIFY(!s.d->animationManager->isPlaying(s.d->currentAnimation.data()));
    QMatrix4x4 before;
    // Comparing the whole matrix covers attitude, position and pivot in one go.
    s.d->camera->computeLocalToWorldMatrix(before);
    QTest::qWait(50);
    const int paints = s.view.paints;
    s.view.FrontView();
    // Equal keyframes: the picture never moves while the animation plays, yet its ticks repaint.
    // Sampled until it ends rather than at a fixed moment: software frames under load take long.
    QVERIFY(s.d->animationManager->isPlaying(s.d->currentAnimation.data()));
    const auto unmoved = [&] {
        QMatrix4x4 during;
        s.d->camera->computeLocalToWorldMatrix(during);
        for (int i = 0; i < 16; ++i)
            if (qAbs(before.constData()[i] - during.constData()[i]) >= 1e-4f)
                return false;
        return true;
    };
    QElapsedTimer waited;
    waited.start();
    // The 10 s limit keeps an animation that never ends from hanging the loop; the wait further
    // down then reports it.
    while (s.d->animationManager->isPlaying(s.d->currentAnimation.data()) && waited.elapsed() < 10000) {
        QTest::qWait(10);
        QVERIFY(unmoved());
    }
    QVERIFY(s.view.paints > paints);
    QVERIFY(unmoved());
    QTRY_VERIFY(!s.d->animationManager->isPlaying(s.d->currentAnimation.data()));
    // Once the animation is over its ticks must stop repainting: 50 ms let the last one through,
    // then the count has to hold for 200 ms.
    QTest::qWait(50);
    const int settled = s.view.paints;
    QTest::qWait(200);
    QCOMPARE(s.view.paints, settled);
}

void TestGlViewFrame::hiddenViewDoesNotAnimate()
{
    Scene s;
    QVERIFY(s.ok);
    s.view.hide();
    const QQuaternion before = s.d->camera->getAttitude();
    s.view.TopView();
    // Longer than the move takes, so a hidden view that did animate would be at its target by now.
    QTest::qWait(450);
    QVERIFY(sameQuat(s.d->camera->getAttitude(), before, 1e-7f));
    // The position is the telling check: the Top attitude is the same rotation as the one
    // lookDown() set, whereas the position would have left zero for y = 60.
    QCOMPARE(s.d->camera->getPosition(), QVector3D());
    // Shown again after its time: the next tick jumps to the end.
    s.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    QTRY_VERIFY(!s.d->animationManager->isPlaying(s.d->currentAnimation.data()));
    QVERIFY((s.d->camera->getPosition() - QVector3D(0, 60, 0)).length() < 1e-4f);
}

void TestGlViewFrame::stillViewDoesNotPaint()
{
    Scene s;
    QVERIFY(s.ok);
    QTRY_VERIFY(s.view.paints > 0);
    QTest::qWait(200);
    // Taken after the paints of the first exposure have settled. A repaint that triggers the next
    // one, or a timer left running, would raise the count within the following second.
    const int settled = s.view.paints;
    QTest::qWait(1000);
    QCOMPARE(s.view.paints, settled);
}

void TestGlViewFrame::trackballSettingRepaints()
{
    Scene s;
    QVERIFY(s.ok);
    QTest::qWait(100);
    const int before = s.view.paints;
    // Only the repaint is checked, not what the trackball looks like.
    s.view.onTrackballVisibleChanged(false);
    QTRY_VERIFY(s.view.paints > before);
}

void TestGlViewFrame::hiddenIndicatorsMakeNoBuffers()
{
    Scene s;
    QVERIFY(s.ok);
    // A whole frame has to pass first, as buffers not made before the first paint would prove
    // nothing.
    s.view.grabFramebuffer();
    QVERIFY(!s.d->normalIndicator->isBufferCreated());
    QVERIFY(!s.d->hemispheroidIndicator->isBufferCreated());
    // Shown at a point of the plate: drawn in the indicators' orange.
    s.d->hemispheroidIndicator->setVisible(true);
    s.d->hemispheroidHolder->setPosition(QVector3D(5, 5, 0));
    // Probed a hundredth of a millimetre above the plate. The orange is compared as it stands,
    // without the lighting factor used for models.
    const QColor marker = s.at(QVector3D(5, 5, 0.01f));
    QVERIFY(s.d->hemispheroidIndicator->isBufferCreated());
    QVERIFY(!s.d->normalIndicator->isBufferCreated());
    QVERIFY2(closeColour(marker, QColor(255, 128, 0), 2), qPrintable(text(marker)));
}

void TestGlViewFrame::sceneNameSitsInTheBottomLeftCorner()
{
    Scene s;
    QVERIFY(s.ok);
    s.view.setViewerShowName("gear.tevk");
    auto* label = s.view.findChild<QLabel*>("sceneNameLabel");
    QVERIFY(label);
    // The label's top is 30 pixels above the lower edge and it is 20 high, which leaves a gap of
    // 10: y = 570 in a 600-pixel view and 470 once it has shrunk to 500.
    QCOMPARE(label->geometry(), QRect(10, kHeight - 30, 250, 20));
    s.view.resize(kWidth, kHeight - 100);
    QTRY_COMPARE(label->geometry(), QRect(10, kHeight - 130, 250, 20));
    QCOMPARE(label->text(), QString("gear.tevk"));
}

void TestGlViewFrame::supportedPlateLooksAsItAlwaysDid_data()
{
    QTest::addColumn<int>("mode"); // the view's operation mode
    QTest::addColumn<bool>("selected");
    // The row names become part of the reference file names, so renaming a row also means renaming
    // its picture.
    QTest::newRow("general") << 0 << false;
    QTest::newRow("selected") << 0 << true;
    QTest::newRow("support-edit") << 6 << false;
}

// A box on 25 supports and a raft, seen from the side and above, against the frame the view drew
// before its state handling was reworked: the same pixels, so the same state reached OpenGL.
// The references were written by this test with TEVK_WRITE_VIEW_REFERENCES=1 (see
// tests/fixtures/view/README).
void TestGlViewFrame::supportedPlateLooksAsItAlwaysDid()
{
    QFETCH(int, mode);
    QFETCH(bool, selected);
    Scene s;
    QVERIFY(s.ok);
    s.view.resize(480, 320);
    auto instance = s.addBox(QVector3D(-30, -30, 35), QVector3D(30, 30, 50));
    QVector<QVector3D> tops;
    // Five steps each way, from -20 to 20, give the 25 support tops. They sit at z = 35, on the
    // underside of the box and within its 30 mm half-width.
    for (int x = -20; x <= 20; x += 10)
        for (int y = -20; y <= 20; y += 10)
            tops << QVector3D(float(x), float(y), 35);
    TestSupports supports = makeSupports(instance.data(), tops, true);
    TevkSupportManager* manager = s.view.getSupportManager();
    manager->onAddSupportsToInstance(instance.data(), supports.group, supports.list);
    manager->onGenerateSupportCommand();
    manager->onGenerateSupportFinish();
    s.view.onOperationModeChanged(mode);
    // Both branches act explicitly, because addBox() has left the box selected.
    if (selected)
        s.view.getModelInstanceManager()->selectInstanceWithClear(instance.data());
    else
        s.view.getModelInstanceManager()->deselectAllInstances();
    s.d->camera->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, -75) * QQuaternion::fromAxisAndAngle(0, 0, 1, 30));
    s.d->camera->setPosition(QVector3D());
    // Both images are brought to the same format without alpha, so a stored PNG and a fresh grab
    // compare on colour alone.
    const QImage frame = s.view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(frame.size(), QSize(480, 320));

    const QString reference = QString(TEVK_FIXTURES_DIR "/view/supported_plate_%1.png").arg(QTest::currentDataTag());
    // Writing ends in a skip rather than a pass, since a frame compared with the file just made
    // from it would prove nothing.
    if (qEnvironmentVariableIsSet("TEVK_WRITE_VIEW_REFERENCES")) {
        QVERIFY(QDir().mkpath(QFileInfo(reference).absolutePath()) && frame.save(reference));
        QSKIP("reference written");
    }
    QImage expected(reference);
    QVERIFY2(!expected.isNull(), qPrintable(reference));
    expected = expected.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(expected.size(), frame.size());
    // Another Mesa may round a channel or an edge pixel otherwise; a state that did not reach
    // OpenGL recolours whole parts.
    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            // Counts mismatches only, and the post-increment is 0 just once, so first keeps the
            // topmost differing pixel.
            if (!closeColour(frame.pixelColor(x, y), expected.pixelColor(x, y), 3) && differing++ == 0)
                first = QPoint(x, y);
        }
    // Integer division allows 480 * 320 / 1000 = 153 differing pixels; the 154th fails the test.
    // By then first holds a real position, so the colours in the message can be read.
    if (differing > frame.width() * frame.height() / 1000)
        QFAIL(qPrintable(QString("%1 pixels differ, the first at (%2, %3): %4 against %5")
                             .arg(differing)
                             .arg(first.x())
                             .arg(first.y())
                             .arg(text(frame.pixelColor(first)))
                             .arg(text(expected.pixelColor(first)))));
}

// Written by hand because the child mode has to branch off before any test object exists. Both
// paths isolate the environment before creating the application, under different names so that
// parent and child stay apart.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("TEVK_VIEW_LOW_GL_CHILD")) {
        TevkTestEnv::isolate("TestGlViewFrameChild");
        QApplication app(argc, argv);
        // Prints the texts of the box's labels on stderr, joined by " | " behind "box: ", which is
        // what the parent searches for. Returning an answer keeps the child from waiting for a
        // click until the parent's 30 s run out.
        TevkMessageBox::setAnswerHook([](TevkMessageBox& box) {
            QStringList texts;
            for (const QLabel* label : box.findChildren<QLabel*>())
                texts << label->text();
            fprintf(stderr, "box: %s\n", qPrintable(texts.join(" | ")));
            return 1;
        });
        QSurfaceFormat format;
        // 1.4 is only written into the format, so the refusal can be tried on a machine whose real
        // OpenGL is recent enough.
        format.setVersion(1, 4);
        // Expected to end the process with the exit code the parent compares, so the child does
        // not go on to the test run below.
        TevkWorldView::refuseOpenGLVersion(format);
    }
    TevkTestEnv::isolate("TestGlViewFrame");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestGlViewFrame tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_gl_view_frame.moc"
