/*
 * Draws the sliced models cut open at the current layer, with the layer itself as a picture or as
 * outlines at that height. The constructor builds a scene tree that paintGL hands to the render
 * visitor, and the setters swap nodes or geometry in it and ask for a repaint. Shader programs and
 * uniforms are attached in initializeGL, once a context exists. Mouse and wheel handlers move the
 * camera node or change the camera distance, from which the size of the orthographic view is
 * derived.
 */
#include "TevkSlice3DViewer.h"

#include "TevkClipGroup.h"
#include "TevkColorSetting.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkOutline.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterType.h"
#include "TevkProgram.h"
#include "TevkRenderSceneVistor.h"
#include "TevkSliceLayer.h"
#include "TevkStateSet.h"
#include "TevkSupportInstance.h"
#include "TevkViewSetting.h"
#include "TevkViewSettingsUtils.h"
#include "TevkWorldView.h"
#include "TevkWorldViewTransfrom.h"
#include "TevkWorldViewTray.h"
#include "Uniform.h"

#include <QMouseEvent>
#include <QOpenGLShaderProgram>
#include <QWheelEvent>

#include <cmath>

namespace {
template <typename T> void addUniform(TevkStateSet& set, const char* name, const T& value, unsigned int flags)
{
    set.addUniform(QSharedPointer<Uniform>::create(QString::fromLatin1(name), value), flags);
}

QVector3D rgbOf(const QColor& c)
{
    // Scales 0 to 255 down to 0 to 1, so 51 becomes 0.2.
    return QVector3D(float(c.red()) / 255.0f, float(c.green()) / 255.0f, float(c.blue()) / 255.0f);
}

void setProgram(TevkStateSet& set, const QSharedPointer<QOpenGLShaderProgram>& program)
{
    auto attribute = QSharedPointer<TevkProgram>::create();
    attribute->setShaderProgram(program);
    set.setAttribute(attribute, TevkStateSet::OFF);
}

} // namespace

TevkSlice3DViewer::TevkSlice3DViewer(QWidget* parent) : QOpenGLWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    // Moves without a pressed button have to arrive too: they keep m_lastPosition current, and the
    // wheel zooms about that point.
    setMouseTracking(true);
    m_render = QSharedPointer<TevkRenderSceneVistor>::create();
    m_render->setWhiteLine(false);
    m_root = QSharedPointer<TevkGroup>::create();
    m_camera = QSharedPointer<TevkWorldViewTransfrom>::create();
    m_plate = QSharedPointer<TevkWorldViewTray>::create();
    m_clipGroup = QSharedPointer<TevkClipGroup>::create();
    m_modelGroup = QSharedPointer<TevkGroup>::create();
    m_supportGroup = QSharedPointer<TevkGroup>::create();
    m_layer = QSharedPointer<TevkSliceLayer>::create();
    m_layerOutline = QSharedPointer<TevkOutline>::create();
    m_layerOutline->setColor(QVector4D(0.4f, 0.4f, 0.4f, 1.0f));
    m_layerOutline->setWidth(2.0f);
    m_fillGroup = QSharedPointer<TevkGroup>::create();
    m_fill = QSharedPointer<TevkSliceLayerFill>::create();
    // Copied from the outline, so its colour and width have to be set before this.
    m_fill->setLineColor(m_layerOutline->getColor());
    m_fill->setLineWidth(m_layerOutline->getWidth());
    m_root->addChild(m_camera);
    m_camera->addChild(m_plate);
    // Models and supports hang below the clip group and share its plane and materials; the picture
    // layer and the fill are its siblings and get neither from it.
    m_camera->addChild(m_clipGroup);
    m_camera->addChild(m_layerOutline);
    m_camera->addChild(m_fillGroup);
    m_clipGroup->addChild(m_modelGroup);
    m_clipGroup->addChild(m_supportGroup);
    m_layerOutline->addChild(m_layer);
    m_fillGroup->addChild(m_fill);
    // A starting type, so that the build area and the view size are set before the first paint.
    setupViewSetting(TevkPrinterType::TORVU);
}

TevkSlice3DViewer::~TevkSlice3DViewer()
{
    // Members would otherwise be destroyed with no context made current.
    releaseGL();
}

void TevkSlice3DViewer::releaseGL()
{
    // The layer's buffers and texture belong to this widget's context: they go while it is
    // current. The shared model and support nodes only leave this viewer's groups.
    if (context())
        makeCurrent();
    // The groups hold references of their own, so their children are removed before the pointers
    // are reset; a reset alone would leave the layer alive in its group. The tree is gone
    // afterwards, so no setter or paint may follow.
    m_modelGroup->removeChildren(0, m_modelGroup->getNumChildren());
    m_supportGroup->removeChildren(0, m_supportGroup->getNumChildren());
    m_layerOutline->removeChildren(0, m_layerOutline->getNumChildren());
    m_fillGroup->removeChildren(0, m_fillGroup->getNumChildren());
    m_layer.reset();
    m_fill.reset();
    m_fillGroup.reset();
    m_root.reset();
    m_camera.reset();
    m_plate.reset();
    m_clipGroup.reset();
    m_layerOutline.reset();
    m_render.reset();
    if (context())
        doneCurrent();
}

void TevkSlice3DViewer::setupViewSetting(const QString& type)
{
    m_printerType = type;
    // Both distances are set together; otherwise the next wheel step would shift the camera by the
    // difference between two printer types.
    m_cameraDistance = m_previousCameraDistance = TevkViewSettingsUtils::getCamOringin(type);
    // setImage takes its corners from this area, so a layer already on show keeps the old size
    // until the next picture.
    m_buildArea = TevkPrinterPropertyManager::getInstance()->getPrinterProperty(type).computeBuildArea();
    float interval = 10.0f;
    float marginX = 6.0f;
    float marginY = 10.0f;
    TevkViewSettingsUtils::getPanIntevalAndMargin(type, interval, marginX, marginY);
    m_plate->setBuildArea(m_buildArea)->setTrayInterval(interval)->setMarginX(marginX)->setMarginY(marginY);
    m_plate->build();
    updateFrustumWidthAndHeight();
}

void TevkSlice3DViewer::setSlicedInst(const QVector<QSharedPointer<TevkModelInstance>>& instances)
{
    // The groups share the instances with the caller, so this drops references and leaves the
    // caller's models alone.
    m_modelGroup->removeChildren(0, m_modelGroup->getNumChildren());
    for (const QSharedPointer<TevkModelInstance>& instance : instances)
        if (instance)
            m_modelGroup->addChild(instance);
    update();
}

void TevkSlice3DViewer::setSlicedSupports(const QMap<TevkModelInstance*, SupportList>& supports)
{
    // Supports of the different models end up in one flat group; the map's keys are not used.
    m_supportGroup->removeChildren(0, m_supportGroup->getNumChildren());
    for (auto it = supports.constBegin(); it != supports.constEnd(); ++it) {
        if (!it.value())
            continue; // a model without a list has no supports
        for (const QSharedPointer<TevkSupportInstance>& support : *it.value())
            if (support)
                m_supportGroup->addChild(support);
    }
    update();
}

int TevkSlice3DViewer::modelCount() const
{
    return int(m_modelGroup->getNumChildren());
}

int TevkSlice3DViewer::supportCount() const
{
    return int(m_supportGroup->getNumChildren());
}

QVector4D TevkSlice3DViewer::clipPlane() const
{
    return m_clipGroup->getClipPlane();
}

void TevkSlice3DViewer::setImage(const QImage& image, float heightMm)
{
    const float w = m_buildArea.x(), d = m_buildArea.y();
    // Two triangles spanning the build area, centred on the origin: an area of 200 by 100 gives x
    // from -100 to 100 and y from -50 to 50. The two corners on the diagonal are listed twice, so
    // the indices simply count up.
    auto vertices = QSharedPointer<QVector<QVector3D>>::create(QVector<QVector3D>{{-w / 2, -d / 2, heightMm},
                                                                                  {w / 2, -d / 2, heightMm},
                                                                                  {w / 2, d / 2, heightMm},
                                                                                  {w / 2, d / 2, heightMm},
                                                                                  {-w / 2, d / 2, heightMm},
                                                                                  {-w / 2, -d / 2, heightMm}});
    auto indices = QSharedPointer<QVector<unsigned int>>::create(QVector<unsigned int>{0, 1, 2, 3, 4, 5});
    m_layer->setVertexArray(vertices);
    m_layer->setIndexArray(indices);
    m_layer->setImage(image);
    // Picture and outlines exclude each other, so the outlines of an earlier layer are emptied
    // here.
    m_fill->setOutlines(TevkSliceOutlines());
    // By the usual plane rule a point stays where -z + height is not negative. At a height of 5
    // mm, z = 3 gives 2 and stays, z = 7 gives -2 and is cut.
    m_clipGroup->setClipPlane(QVector4D(0, 0, -1, heightMm));
    update();
}

void TevkSlice3DViewer::setLayerPolygons(const QVector<QVector<QVector3D>>& polygons, float heightMm)
{
    TevkSliceOutlines outlines;
    outlines.heightMm = heightMm;
    for (const QVector<QVector3D>& outline : polygons)
        outlines.append(outline);
    setLayerOutlines(outlines);
}

void TevkSlice3DViewer::setLayerOutlines(const TevkSliceOutlines& outlines)
{
    // A viewer of a vector job holds no picture: the picture layer only goes empty.
    m_layer->setVertexArray(QSharedPointer<QVector<QVector3D>>::create());
    m_layer->setIndexArray(QSharedPointer<QVector<unsigned int>>::create());
    m_fill->setOutlines(outlines);
    // Cuts the models at the height that came with the outlines, so the two stay in step.
    m_clipGroup->setClipPlane(QVector4D(0, 0, -1, outlines.heightMm));
    update();
}

float TevkSlice3DViewer::cameraDistanceGammaFilter(float distance)
{
    const float max = float(TevkViewSetting::VIEW_MAX);
    // Bends the distance along a power curve that leaves 0 and VIEW_MAX in place. With a factor of
    // 2, for example, half of VIEW_MAX would become a quarter of it.
    return std::pow(distance / max, TevkViewSetting::GAMMA_FACTOR) * max;
}

void TevkSlice3DViewer::updateFrustumWidthAndHeight()
{
    // The height follows from the distance and the width from the height, so this has to run after
    // a change of distance or aspect.
    m_frustumHeight = cameraDistanceGammaFilter(m_cameraDistance);
    m_frustumWidth = m_aspect * m_frustumHeight;
}

void TevkSlice3DViewer::manipulateCamera()
{
    const float w = m_frustumWidth, h = m_frustumHeight;
    m_projection.setToIdentity();
    // The plate centre a quarter of the height above the bottom edge.
    m_projection.ortho(-w / 2, w / 2, -h / 4, 3 * h / 4, -1000.0f, 1000.0f);
    m_modelView.setToIdentity();
    // With the depth range of -1000 to 1000 this keeps z from -500 to 1500 in view; in an
    // orthographic view the shift does not change sizes.
    m_modelView.translate(0.0f, 0.0f, -500.0f);
}

void TevkSlice3DViewer::initializeGL()
{
    // A context below OpenGL 2.1 (a headless platform's, a remote display's) leaves the functions
    // unresolved: the page then stays empty instead of calling through null pointers.
    m_glReady = initializeOpenGLFunctions();
    if (!m_glReady) {
        qWarning().noquote() << "Slice viewer: no OpenGL 2.1 functions in this context; the 3D page stays empty";
        return;
    }
    glClearColor(0.917f, 0.917f, 0.917f, 1.0f);

    QSharedPointer<TevkStateSet> root = m_root->getOrCreateStateSet();
    root->setMode(GL_DEPTH_TEST, TevkStateSet::ON);
    root->setMode(GL_MULTISAMPLE, TevkStateSet::ON);
    // Set on the root, this program serves the nodes that have no state of their own, such as the
    // plate.
    setProgram(*root, TevkWorldView::buildShaderProgram(QStringLiteral(":/shader/vshader.glsl"),
                                                        QStringLiteral(":/shader/fshader.glsl")));

    QSharedPointer<TevkStateSet> clip = m_clipGroup->getOrCreateStateSet();
    setProgram(*clip, TevkWorldView::buildShaderProgram(QStringLiteral(":/shader/vshaderLightSlice.glsl"),
                                                        QStringLiteral(":/shader/fshaderLightSlice.glsl")));
    // Every model in the selection blue outside and dull red inside, whatever the workspace
    // colours it with: the cut shows the inside.
    const QVector3D front = rgbOf(TevkColorSetting::SELECTED_COLOR);
    const QVector3D back(166.0f / 255.0f, 71.0f / 255.0f, 71.0f / 255.0f);
    addUniform(*clip, "viewPos", QVector3D(0, 0, 0), TevkStateSet::ON);
    // OVERRIDE goes to the ambient and diffuse colours, where a model's own colour would otherwise
    // win; the remaining values are plain ON.
    addUniform(*clip, "frontMaterial.ambient", front, TevkStateSet::OVERRIDE);
    addUniform(*clip, "frontMaterial.diffuse", front, TevkStateSet::OVERRIDE);
    addUniform(*clip, "frontMaterial.specular", QVector3D(0.2f, 0.2f, 0.2f), TevkStateSet::ON);
    addUniform(*clip, "frontMaterial.shininess", 16.0f, TevkStateSet::ON);
    addUniform(*clip, "backMaterial.ambient", back, TevkStateSet::OVERRIDE);
    addUniform(*clip, "backMaterial.diffuse", back, TevkStateSet::OVERRIDE);
    addUniform(*clip, "backMaterial.specular", QVector3D(0.2f, 0.2f, 0.2f), TevkStateSet::ON);
    addUniform(*clip, "backMaterial.shininess", 16.0f, TevkStateSet::ON);
    addUniform(*clip, "light.ambient", QVector3D(0.5f, 0.5f, 0.5f), TevkStateSet::ON);
    addUniform(*clip, "light.diffuse", QVector3D(1, 1, 1), TevkStateSet::ON);
    addUniform(*clip, "light.specular", QVector3D(1, 1, 1), TevkStateSet::ON);
    addUniform(*clip, "light.position", QVector3D(900, 900, 900), TevkStateSet::ON);

    // Without its own program the layer falls back to the root's plain colour program.
    auto layerProgram = QSharedPointer<QOpenGLShaderProgram>::create();
    // The conditions stop at the first failure, so linking is tried after both shaders have
    // compiled.
    if (layerProgram->addShaderFromSourceFile(QOpenGLShader::Vertex,
                                              QStringLiteral(":/shader/vshaderSliceLayer.glsl")) &&
        layerProgram->addShaderFromSourceFile(QOpenGLShader::Fragment,
                                              QStringLiteral(":/shader/fshaderSliceLayer.glsl")) &&
        layerProgram->link()) {
        QSharedPointer<TevkStateSet> outline = m_layerOutline->getOrCreateStateSet();
        setProgram(*outline, layerProgram);
        addUniform(*outline, "color", QVector4D(0.0f, 163.0f / 255.0f, 164.0f / 255.0f, 1.0f), TevkStateSet::ON);
        // The value is a texture unit, so the sampler reads unit 0.
        addUniform(*outline, "texture", 0, TevkStateSet::ON);
        QSharedPointer<TevkStateSet> fill = m_fillGroup->getOrCreateStateSet();
        setProgram(*fill, layerProgram);
    } else {
        qWarning().noquote() << "Slice layer program not built:" << layerProgram->log();
    }
    m_render->initFunctionsProc();
}

void TevkSlice3DViewer::resizeGL(int w, int h)
{
    if (m_glReady)
        glViewport(0, 0, w, h);
    // A height of 0 counts as 1, which avoids a division by zero. The aspect is kept up even
    // without OpenGL functions, as the mouse handlers use it.
    m_aspect = float(w) / float(h == 0 ? 1 : h);
    updateFrustumWidthAndHeight();
}

void TevkSlice3DViewer::paintGL()
{
    if (!m_glReady)
        return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Rebuilt for each frame from the current view size; the middle button drag later unprojects
    // with the same matrix.
    manipulateCamera();
    m_render->reset();
    m_render->pushProjectionMatrix(m_projection);
    m_render->pushModelViewMatrix(m_modelView);
    m_root->accept(*m_render);
    // The pops mirror the pushes in reverse, so both stacks end the frame as they began it.
    m_render->popModelViewMatrix();
    m_render->popProjectionMatrix();
    m_render->ClearAllStateSet();
}

void TevkSlice3DViewer::mousePressEvent(QMouseEvent* event)
{
    m_lastPosition = event->localPos().toPoint();
}

// Drags are read from the buttons of each move event, so a release has no state to end.
void TevkSlice3DViewer::mouseReleaseEvent(QMouseEvent*) {}

void TevkSlice3DViewer::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    m_lastMove = p - m_lastPosition;
    if (event->buttons() & Qt::RightButton) {
        // A drag of 100 pixels turns the view by 30; with both buttons down the right one wins and
        // nothing is panned.
        m_camera->rotatePitch(float(m_lastMove.y()) * 0.3f);
        m_camera->rotateYaw(float(m_lastMove.x()) * 0.3f);
    } else if (event->buttons() & Qt::MiddleButton) {
        const QRect viewport(0, 0, width(), height());
        const QMatrix4x4 identity;
        // Window y runs downwards and OpenGL's upwards, hence the flip. Both points are
        // unprojected at the same depth, so their difference is the pan that keeps the scene under
        // the mouse: 10 pixels in an 800 pixel wide view spanning 400 units move it by 5.
        const QVector3D from = QVector3D(float(m_lastPosition.x()), float(height() - m_lastPosition.y()), 0)
                                   .unproject(identity, m_projection, viewport);
        const QVector3D to =
            QVector3D(float(p.x()), float(height() - p.y()), 0).unproject(identity, m_projection, viewport);
        m_camera->move(to - from);
    }
    // Updated last, since the steps above need the old position.
    m_lastPosition = p;
    update();
}

void TevkSlice3DViewer::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch of 120 brings the camera 15 closer, before the limits apply.
    double distance = double(m_cameraDistance) + double(event->angleDelta().y()) * -0.125;
    distance = qBound(double(TevkViewSetting::VIEW_MIN), distance, double(TevkViewSetting::VIEW_MAX));
    m_cameraDistance = float(distance);
    const float hn = cameraDistanceGammaFilter(m_cameraDistance);
    const float wn = m_aspect * hn;
    m_frustumHeight = hn;
    m_frustumWidth = wn;
    const float hp = cameraDistanceGammaFilter(m_previousCameraDistance);
    const float wp = m_aspect * hp;
    const float w = float(qMax(1, width())), h = float(qMax(1, height()));
    // Shifts the scene so that the point under the mouse stays there. If the width shrinks from
    // 400 to 360 with the mouse a quarter in from the left, that point would go from -100 to -90,
    // and the move is 40 * 0.25 = 10. The 0.25 in the second term matches the quarter of the
    // height that manipulateCamera leaves below the origin.
    m_camera->move(QVector3D((wp - wn) * (0.5f - float(m_lastPosition.x()) / w),
                             (hp - hn) * (0.25f - (h - float(m_lastPosition.y())) / h), 0.0f));
    // At a distance limit both values are equal on the next step, so the camera does not drift
    // there.
    m_previousCameraDistance = m_cameraDistance;
    event->accept();
    update();
}
