/*
 * Drives an OpenGL widget that shows a scene graph of models, supports, plate and indicators, all
 * hung below one camera transform. The constructor assembles the graph, initializeGL gives its
 * nodes their programs and colours once a context exists, and paintGL sends the render visitor
 * through it. Zoom is one stored distance: setCameraDistance turns it into the frustum height and
 * rescales whatever must keep its size on screen. A standard view becomes a short keyframe
 * animation, which a timer advances by sending the update visitor through the same graph. After
 * each paint the support manager gets the viewing angle, the direction to the viewer and the
 * scene-to-window matrix, so these match the picture just drawn.
 */
#include "TevkWorldView.h"

#include "BasicAnimationManager.h"
#include "BlendFunc.h"
#include "LineWidth.h"
#include "PolygonOffset.h"
#include "TevkAdvanceSettingModel.h"
#include "TevkAnimation.h"
#include "TevkAnimationTypes.h"
#include "TevkBillBoard.h"
#include "TevkBox.h"
#include "TevkColorSetting.h"
#include "TevkHemispheroidIndicator.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkNormalIndicator.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgram.h"
#include "TevkRenderSceneVistor.h"
#include "TevkSegmentsShowNode.h"
#include "TevkSliceSettingManager.h"
#include "TevkStateSet.h"
#include "TevkSupportManager.h"
#include "TevkTrackBall.h"
#include "TevkUpdateVisitor.h"
#include "TevkViewSetting.h"
#include "TevkViewSettingsUtils.h"
#include "TevkViewTrayIndicator.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"
#include "TevkWorldViewTray.h"
#include "Uniform.h"
#include "UpdateTevkWorldViewTransfrom.h"
#include "ViewerNameUpdater.h"
#include "WorldViewDrawCallBack.h"

#include <QLabel>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QtMath>

#include <cstdlib>

namespace {
// Milliseconds between ticks, about 62 a second, so a camera move of kAnimationSeconds gets some
// 18 steps.
constexpr int kTickMs = 16;
// Node mask bit that only the animation tick's update visitor tests. The container of models and
// supports clears it: nothing below it has an update callback, and walking its thousands of
// nodes at every animation tick cost about 2 ms.
constexpr quint32 kUpdateTraversalBit = 0x80000000u;
// Seconds, the unit of the keyframe times and of the clock values divided by 1000 below.
constexpr double kAnimationSeconds = 0.3;

// Components lie in 0 to 1 and the alpha is dropped; transparency goes through the separate
// material.transparent uniform.
QVector3D rgbOf(const QColor& colour)
{
    return QVector3D(float(colour.redF()), float(colour.greenF()), float(colour.blueF()));
}

// The unit quaternion of the matrix's rotation part; of the four squared components the largest
// is taken directly (ties keep the earlier of w, x, y, z) and the rest follow from it, so the
// result stays accurate near half turns.
QQuaternion quaternionOf(const QMatrix4x4& m)
{
    // For a rotation matrix these are 4w², 4x², 4y² and 4z². The matrix terms cancel in their sum,
    // which is 4, so the largest is at least 1.
    const float trace[4] = {1 + m(0, 0) + m(1, 1) + m(2, 2), 1 + m(0, 0) - m(1, 1) - m(2, 2),
                            1 - m(0, 0) + m(1, 1) - m(2, 2), 1 - m(0, 0) - m(1, 1) + m(2, 2)};
    int largest = 0;
    for (int i = 1; i < 4; ++i) {
        // The strict comparison is what keeps the earlier component on a tie. A quarter turn about
        // z gives 2, 0, 0, 2 and stays with w.
        if (trace[i] > trace[largest])
            largest = i;
    }
    const float s = 0.5f * std::sqrt(qMax(trace[largest], 0.0f)); // the largest component
    // As the largest entry is at least 1, s is at least 0.5 and this never divides by zero. The
    // sums and differences below equal four times a product of two components, so multiplying by
    // 1/(4s) leaves the other one.
    const float f = 0.25f / s;
    float w = 0, x = 0, y = 0, z = 0;
    switch (largest) {
    case 0:
        // For the quarter turn about z, s is 0.707 and f is 0.354; m(1, 0) - m(0, 1) is 2, so z
        // also becomes 0.707 and x and y are 0.
        w = s;
        x = (m(2, 1) - m(1, 2)) * f;
        y = (m(0, 2) - m(2, 0)) * f;
        z = (m(1, 0) - m(0, 1)) * f;
        break;
    case 1:
        // A half turn about x ends here: the entries are 0, 4, 0, 0, so x is 1 and the rest are 0.
        // Dividing by w would fail, since w is 0.
        x = s;
        w = (m(2, 1) - m(1, 2)) * f;
        y = (m(0, 1) + m(1, 0)) * f;
        z = (m(0, 2) + m(2, 0)) * f;
        break;
    case 2:
        y = s;
        w = (m(0, 2) - m(2, 0)) * f;
        x = (m(0, 1) + m(1, 0)) * f;
        z = (m(1, 2) + m(2, 1)) * f;
        break;
    default:
        z = s;
        w = (m(1, 0) - m(0, 1)) * f;
        x = (m(0, 2) + m(2, 0)) * f;
        y = (m(1, 2) + m(2, 1)) * f;
        break;
    }
    // Takes out the rounding left in the matrix, so that callers can rotate vectors with the
    // result without changing their length.
    return QQuaternion(w, x, y, z).normalized();
}

// Compiles and links at once, so a context must be current. Each call builds a program of its own,
// even for a pair of files used before.
void setProgram(TevkStateSet& stateSet, const QString& vertex, const QString& fragment)
{
    auto attribute = QSharedPointer<TevkProgram>::create();
    attribute->setShaderProgram(TevkWorldView::buildShaderProgram(vertex, fragment));
    stateSet.setAttribute(attribute, TevkStateSet::OFF);
}

// The uniform's type is deduced from the argument, so literals matter: 0 makes an integer for a
// sampler, 1.0f a float. Writing 1 for a float uniform would create one of the wrong type.
template <typename T> void addUniform(TevkStateSet& stateSet, const char* name, const T& value, unsigned int flags)
{
    stateSet.addUniform(QSharedPointer<Uniform>::create(QString::fromLatin1(name), value), flags);
}

// The lit program with the light and material of the models; the material colours carry the
// given colour and flags.
void fillLitStateSet(TevkStateSet& stateSet, const QColor& colour, unsigned int colourFlags)
{
    setProgram(stateSet, QStringLiteral(":/shader/vshaderLight.glsl"), QStringLiteral(":/shader/fshaderLight.glsl"));
    addUniform(stateSet, "viewPos", QVector3D(0, 0, 0), TevkStateSet::ON);
    // Only the ambient and diffuse colours take the caller's flags: ON for the models' container,
    // OVERRIDE for the snapshot groups. The other values are plain ON in both cases.
    addUniform(stateSet, "material.ambient", rgbOf(colour), colourFlags);
    addUniform(stateSet, "material.diffuse", rgbOf(colour), colourFlags);
    addUniform(stateSet, "material.specular", QVector3D(0.2f, 0.2f, 0.2f), TevkStateSet::ON);
    addUniform(stateSet, "material.shininess", 16.0f, TevkStateSet::ON);
    addUniform(stateSet, "material.transparent", 1.0f, TevkStateSet::ON);
    addUniform(stateSet, "light.ambient", QVector3D(0.5f, 0.5f, 0.5f), TevkStateSet::ON);
    addUniform(stateSet, "light.diffuse", QVector3D(1, 1, 1), TevkStateSet::ON);
    addUniform(stateSet, "light.specular", QVector3D(1, 1, 1), TevkStateSet::ON);
    addUniform(stateSet, "light.position", QVector3D(900, 900, 900), TevkStateSet::ON);
}

// Replaces just the two colour uniforms; program, light and the other material values still come
// from the state set of a node above. PROTECTED marks the colours as ones that a state set above
// should not replace.
void setSingleNodeColour(TevkStateSet& stateSet, const QColor& colour)
{
    addUniform(stateSet, "material.ambient", rgbOf(colour), TevkStateSet::PROTECTED);
    addUniform(stateSet, "material.diffuse", rgbOf(colour), TevkStateSet::PROTECTED);
}

// Multiplies every transform's local matrix into one matrix along a node path.
class TransfromVisitor : public TevkNodeVistor
{
public:
    // Without traversal of its own the visitor touches only the node that accepts it; the caller
    // walks the path node by node. The matrix starts as identity.
    TransfromVisitor() : TevkNodeVistor(TRAVERSE_NONE) {}
    using TevkNodeVistor::apply;
    // Other node types fall to the base class's overloads, which the using declaration keeps
    // visible beside this one, and leave the matrix alone.
    void apply(TevkTransform& node) override { node.computeLocalToWorldMatrix(matrix); }
    QMatrix4x4 matrix;
};
} // namespace

TevkWorldView::TevkWorldView(QWidget* parent)
    : QOpenGLWidget(parent, Qt::WindowFlags()), d(new TevkWorldViewPrivate(this))
{
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);

    d->sceneNameLabel = new QLabel(this);
    d->sceneNameLabel->setObjectName("sceneNameLabel");

    // Comes before the scene is assembled, which works because it reaches the nodes through the
    // private record and not through the tree.
    resetDeviceType();
    d->clock.start();

    // The ring is built once with radius 25; zooming changes only the scale of its holder, so it
    // needs no rebuild.
    d->trackBall->setNumSegments(100)->setRadius(25.0f);
    d->trackBall->build();
    d->trackBall->setVisible(false);
    d->trackBallCylinderRadius = 25.0f;
    d->trackBallCylinderHeight = 30.0f;

    // Beside the trackball, relative to its centre.
    d->translateIndicator->setLocalPosition(QVector3D(-26, 26, 0));
    d->scaleIndicator->setLocalPosition(QVector3D(26, 26, 0));

    // The camera is the root's one child here and carries the rest, so a single transform turns
    // and pans plate, models and indicators together.
    d->sceneRoot->addChild(d->camera);
    d->sceneRoot->setUpdateCallback(d->animationManager);
    d->camera->addChild(d->instanceContainer);
    d->camera->addChild(d->boundingBox);
    d->camera->addChild(d->tray);
    d->camera->addChild(d->trayIndicator);
    d->camera->addChild(d->trackBallHolder);
    d->camera->addChild(d->normalIndicatorHolder);
    d->camera->addChild(d->hemispheroidHolder);
    d->camera->addChild(d->translateIndicator);
    d->camera->addChild(d->scaleIndicator);
    d->camera->setUpdateCallback(d->cameraCallback);
    d->updateVisitor->setTraversalMask(kUpdateTraversalBit);
    // Only this bit is removed. The container's other mask bits stay as they were, for visitors
    // that test those.
    d->instanceContainer->setNodeMask(d->instanceContainer->getNodeMask() & ~kUpdateTraversalBit);
    d->trackBallHolder->addChild(d->trackBall);
    d->hemispheroidHolder->addChild(d->hemispheroidIndicator);
    d->normalIndicatorHolder->addChild(d->normalIndicator);

    // The type manager holds on to this view from here on, which is why the destructor unregisters
    // it first.
    TevkPrinterTypeMgr::getInstance()->registerUpdater(this);

    // The managers receive raw pointers to objects held by the private record, so the callbacks
    // must stay alive as long as the managers use them.
    d->instanceManager->setRequestDrawCallBack(d->drawCallBack.data());
    d->instanceManager->setViewerNameListener(d->nameUpdater.data());
    d->supportManager->setRequestDrawCallBack(d->drawCallBack.data());

    TevkAdvanceSettingModel* advanced = TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel();
    // The settings model may be null; the trackball then keeps its default global visibility and
    // no change signal is connected.
    if (advanced)
        d->trackBall->setGlobalVisible(advanced->getTrackBallVisible());

    d->tickTimer.setInterval(kTickMs);
    connect(&d->tickTimer, &QTimer::timeout, this, &TevkWorldView::onUpdateTick);
    d->tickTimer.start();
    if (advanced)
        connect(advanced, &TevkAdvanceSettingModel::trackballVisbleChanged, this,
                &TevkWorldView::onTrackballVisibleChanged);
    initInteraction();
}

TevkWorldView::~TevkWorldView()
{
    // The type does not change after the view is gone, but a notification must never reach a
    // destroyed observer.
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
    // The tick handler reads the private record, so the timer stops before that record goes.
    d->tickTimer.stop();
    // GPU buffers of the scene nodes belong to this view's context.
    if (context())
        makeCurrent();
    // Deleted while the context is current. A view that was never shown has no context, and then
    // the record is deleted without one.
    delete d;
    d = nullptr;
    if (context())
        doneCurrent();
}

TevkModelInstanceManager* TevkWorldView::getModelInstanceManager() const
{
    return d->instanceManager.data();
}

TevkSupportManager* TevkWorldView::getSupportManager() const
{
    return d->supportManager.data();
}

void TevkWorldView::setViewerShowName(const QString& name)
{
    d->viewerName = name;
    d->sceneNameLabel->setText(name);
}

QString TevkWorldView::getViewerShowName() const
{
    return d->viewerName;
}

void TevkWorldView::updateType(const QString&)
{
    resetDeviceType();
}

// Reads everything that depends on the type first, then applies it. The build area and the banner
// limit must be stored before setCameraDistance, which sizes the axis labels from the one and
// shows or hides them by the other.
void TevkWorldView::resetDeviceType()
{
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    d->defaultCameraDistance = TevkViewSettingsUtils::getCamOringin(type);
    d->bannerMaxDistance = TevkViewSettingsUtils::getBannerMaxDist(type);
    // A type without margins of its own keeps the TORVU series values.
    float interval = TevkViewSetting::PAN_INTERVAL;
    float marginX = TevkViewSetting::PAN_MARGINX_TORVU_SERIES;
    float marginY = TevkViewSetting::PAN_MARGINY_TORVU_SERIES;
    TevkViewSettingsUtils::getPanIntevalAndMargin(type, interval, marginX, marginY);
    d->buildArea = TevkPrinterPropertyManager::getInstance()->getPrinterProperty(type).computeBuildArea();

    setCameraDistance(d->defaultCameraDistance);
    // The new default also becomes the previous distance, so no zoom level of the former printer
    // type is left over.
    d->previousDistance = d->defaultCameraDistance;

    d->tray->setBuildArea(d->buildArea)->setMarginX(marginX)->setMarginY(marginY)->setTrayInterval(interval);
    d->tray->build();
    d->camera->reset();
    update();
}

// Makes zooming finer when close. With the exponent 2 and maximum 3500 given in the header, a
// distance of 1750 yields a height of 875 mm and 700 yields 140 mm; at the maximum both are equal.
float TevkWorldView::cameraDistanceGammaFilter(float distance)
{
    const float max = float(TevkViewSetting::VIEW_MAX);
    return max * std::pow(distance / max, TevkViewSetting::GAMMA_FACTOR);
}

// Stores the raw distance before anything else, because the two indicator scale updates at the end
// read it back from the record. The build area must be set already.
void TevkWorldView::setCameraDistance(float distance)
{
    d->cameraDistance = distance;
    const float filtered = cameraDistanceGammaFilter(distance);

    d->instanceContainer->setWhiteLineSize(filtered * 0.001);

    // The ring's radius becomes 25 x 0.003, or 7.5 percent of the frustum height, at every zoom
    // level. The cylinder radius gets the same factor so that it keeps matching the drawn ring.
    const float s = filtered * 0.003f;
    d->trackBallCylinderRadius = 25.0f * s;
    d->trackBallHolder->setScale(QVector3D(s, s, s));
    d->translateIndicator->setFrustumFactor(s);
    d->scaleIndicator->setFrustumFactor(s);

    d->trayIndicator->setBuildArea(d->buildArea)->setCamdist(filtered);
    // The label vertices depend on both values just set, so they are rebuilt on each zoom change
    // rather than scaled by a holder.
    d->trayIndicator->build();
    // Compares the raw distance, not the filtered height; the limit itself still shows the labels.
    d->trayIndicator->setVisible(distance <= d->bannerMaxDistance);

    updateNormalIndicatorScale();
    updateHemispheroidIndicatorScale();

    // resizeGL computes the same pair of values, so a change to the formula belongs in both
    // places.
    d->frustumHeight = filtered;
    d->frustumWidth = d->aspectRatio * filtered;
}

float TevkWorldView::getCameraDistance() const
{
    return d->cameraDistance;
}

float TevkWorldView::getPreviousDistance() const
{
    return d->previousDistance;
}

float TevkWorldView::getDefaultCameraDistance() const
{
    return d->defaultCameraDistance;
}

// Unlike setCameraDistance this also moves the previous distance along, so both agree after every
// step.
void TevkWorldView::updateCameraDist(float distance)
{
    setCameraDistance(distance);
    d->previousDistance = distance;
    update();
}

// Works from the stored distance, so it can also run by itself after normalIndicatorFactor has
// changed without a zoom.
void TevkWorldView::updateNormalIndicatorScale()
{
    const float s = cameraDistanceGammaFilter(d->cameraDistance) * d->normalIndicatorFactor * 0.004f;
    d->normalIndicatorHolder->setScale(QVector3D(s, s, s));
}

void TevkWorldView::updateHemispheroidIndicatorScale()
{
    const float s = cameraDistanceGammaFilter(d->cameraDistance) * d->hemispheroidFactor * 0.005f;
    d->hemispheroidHolder->setScale(QVector3D(s, s, s));
}

float TevkWorldView::getFrustumWidth() const
{
    return d->frustumWidth;
}

float TevkWorldView::getFrustumHeight() const
{
    return d->frustumHeight;
}

QVector3D TevkWorldView::getBuildArea() const
{
    return d->buildArea;
}

void TevkWorldView::TopView()
{
    // A turn of 360 degrees is the same attitude as none: the plate's up axis points at the
    // viewer. The pan lifts the plate 60 mm, since the eye-space origin lies in the lower part of
    // the view.
    doAnimation(QVector3D(360, 0, 0), QVector3D(0, 60, 0));
}

void TevkWorldView::FrontView()
{
    // Turning 270 degrees about x makes the plate's up axis point up on screen and its -Y side
    // face the viewer.
    doAnimation(QVector3D(270, 0, 0), QVector3D(0, -40, 0));
}

void TevkWorldView::RightView()
{
    // The 270 degree turn about z comes first and brings the +X side to the front; LeftView uses
    // 90 for the -X side.
    doAnimation(QVector3D(270, 0, 270), QVector3D(0, -40, 0));
}

void TevkWorldView::LeftView()
{
    doAnimation(QVector3D(270, 0, 90), QVector3D(0, -40, 0));
}

void TevkWorldView::BottomView()
{
    // Despite its name an oblique view from above: after 295 degrees about x the plate's up axis
    // still leans towards the viewer, by cos 295 = 0.42, and the plate is turned 25 degrees about
    // z.
    doAnimation(QVector3D(295, 0, 25), QVector3D(0, 0, 0));
}

// Builds three channels with one key at the current state and one at the target, and starts them
// together. It returns at once; onUpdateTick does the moving.
void TevkWorldView::doAnimation(const QVector3D& rotation, const QVector3D& position)
{
    // The newer request alone drives the camera: blending two moves would leave the picture
    // between both targets until the older one ends.
    if (d->currentAnimation) {
        d->animationManager->stopAnimation(d->currentAnimation.data());
        d->animationManager->unregisterAnimation(d->currentAnimation);
    }

    // The start is read from the camera as it stands, not from the last target, so a move that
    // interrupts another continues without a jump.
    QMatrix4x4 current;
    d->camera->computeLocalToWorldMatrix(current);
    const QVector3D startPosition(current(0, 3), current(1, 3), current(2, 3));
    const QQuaternion startAttitude = quaternionOf(current);
    // The right factor acts first: the scene turns about its own z axis and is then tilted about
    // the screen's x axis. Swapping the factors would tip the plate sideways in the left and right
    // views.
    const QQuaternion targetAttitude =
        QQuaternion::fromAxisAndAngle(1, 0, 0, rotation.x()) * QQuaternion::fromAxisAndAngle(0, 0, 1, rotation.z());

    auto positionChannel = QSharedPointer<TevkVec3LinearChannel>::create();
    auto positionKeys = positionChannel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    positionKeys->append(TemplateKeyframe<QVector3D>(0.0, startPosition));
    positionKeys->append(TemplateKeyframe<QVector3D>(kAnimationSeconds, position));
    positionChannel->setName(QStringLiteral("position"));
    positionChannel->setTargetName(QStringLiteral("TrayAnimation"));

    auto rotateChannel = QSharedPointer<TevkQuatSphericalLinearChannel>::create();
    auto rotateKeys = rotateChannel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    rotateKeys->append(TemplateKeyframe<QQuaternion>(0.0, startAttitude));
    rotateKeys->append(TemplateKeyframe<QQuaternion>(kAnimationSeconds, targetAttitude));
    rotateChannel->setName(QStringLiteral("rotate"));
    rotateChannel->setTargetName(QStringLiteral("TrayAnimation"));

    auto distanceChannel = QSharedPointer<TevkFloatLinearChannel>::create();
    auto distanceKeys = distanceChannel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    // The keys hold raw distances, not filtered heights. Every standard view also returns the zoom
    // to the printer type's default.
    distanceKeys->append(TemplateKeyframe<float>(0.0, d->cameraDistance));
    distanceKeys->append(TemplateKeyframe<float>(kAnimationSeconds, d->defaultCameraDistance));
    distanceChannel->setName(QStringLiteral("cameraDistance"));
    distanceChannel->setTargetName(QStringLiteral("TrayAnimation"));

    d->currentAnimation = QSharedPointer<TevkAnimation>::create();
    d->currentAnimation->setPlayMode(TevkAnimation::Once);
    d->currentAnimation->addChannel(positionChannel);
    d->currentAnimation->addChannel(rotateChannel);
    d->currentAnimation->addChannel(distanceChannel);
    // Must come from the same clock, in the same unit, as the simulation time in onUpdateTick;
    // otherwise the move would start late or be over at once.
    d->currentAnimation->setStartTime(d->clock.elapsed() / 1000.0);

    d->animationManager->registerAnimation(d->currentAnimation);
    d->animationManager->playAnimation(d->currentAnimation, 0, 1.0f);
}

void TevkWorldView::onUpdateTick()
{
    // A hidden view costs one test per tick, and its animation does not advance.
    if (!isVisible())
        return;
    // The clock runs on while the view is hidden, so the first tick after it is shown again
    // carries the whole elapsed time.
    d->simulationTime = d->clock.elapsed() / 1000.0;
    // Without a playing animation the tick neither walks the graph nor repaints, so an idle view
    // stays cheap.
    if (!d->currentAnimation || !d->animationManager->isPlaying(d->currentAnimation.data()))
        return;
    d->updateVisitor->setSimulationTime(d->simulationTime);
    d->sceneRoot->accept(*d->updateVisitor);
    update();
}

// Turns each height range into two planes (normal, offset) that keep the points with normal · p +
// offset >= 0. Ranges 0 to 10 and 10 to 25 become z from -500 to 10 and z from 10 to 1000. The
// ranges must run from low to high, as the first and last are the ones widened.
void TevkWorldView::onSliderShowInfoChanged(SliderShowInfo info)
{
    QVector<TevkSegmentsShowNode::Segment> segments;
    const int n = info.segments.size();
    segments.reserve(n);
    for (int i = 0; i < n; ++i) {
        const SliderShowSegment& item = info.segments.at(i);
        TevkSegmentsShowNode::Segment segment;
        segment.color = rgbOf(item.color);
        // The lowest range reaches down to -500 mm and the highest up to 1000 mm, so no part of
        // a model falls outside every range.
        segment.topPlane = QVector4D(0, 0, -1, i == n - 1 ? 1000.0f : float(item.top));
        // The offset is the negated height: a bottom at 10 gives z - 10 >= 0. A single range is
        // both first and last and spans -500 to 1000.
        segment.bottomPlane = QVector4D(0, 0, 1, i == 0 ? 500.0f : float(-item.bottom));
        segment.clipTop = true;
        segment.clipBottom = true;
        segments.append(segment);
    }
    d->instanceContainer->setSliceSegments(segments);
    update();
}

void TevkWorldView::onWhiteLineHeightChanged(double height)
{
    d->instanceContainer->setWhiteLineHeight(height);
    update();
}

void TevkWorldView::onTrackballVisibleChanged(bool visible)
{
    d->trackBall->setGlobalVisible(visible);
    update();
}

QSharedPointer<QOpenGLShaderProgram> TevkWorldView::buildShaderProgram(const QString& vertexFile,
                                                                       const QString& fragmentFile)
{
    auto program = QSharedPointer<QOpenGLShaderProgram>::create();
    bool compiled = true;
    // Both stages are tried even when the first fails, so one run logs the errors of both files.
    for (const auto& stage :
         {qMakePair(QOpenGLShader::Vertex, vertexFile), qMakePair(QOpenGLShader::Fragment, fragmentFile)}) {
        if (!program->addShaderFromSourceFile(stage.first, stage.second)) {
            qWarning().noquote() << "Shader" << stage.second << "did not compile:" << program->log();
            compiled = false;
        }
    }
    // Linking is attempted only when both stages compiled; the second warning below therefore
    // always means a link failure.
    if (compiled && program->link())
        return program;
    if (compiled)
        qWarning().noquote() << "Shader program" << vertexFile << fragmentFile << "did not link:" << program->log();
    // Left as it is, a program of the one stage that compiled would still link, and even one
    // without stages links in a compatibility context: either draws garbage. In its place a
    // program that puts every vertex outside the view and discards every fragment: the layer
    // draws nothing, and binding it stays quiet.
    program->removeAllShaders();
    program->addShaderFromSourceCode(QOpenGLShader::Vertex,
                                     "#version 120\n"
                                     "void main() { gl_Position = vec4(2.0, 2.0, 2.0, 1.0); }\n");
    program->addShaderFromSourceCode(QOpenGLShader::Fragment, "#version 120\nvoid main() { discard; }\n");
    program->link();
    // Never null, so callers bind the result without a check.
    return program;
}

bool TevkWorldView::isSupportedFormat(const QSurfaceFormat& format)
{
    // Only the major number counts: 2.0 passes, 1.5 does not.
    return format.majorVersion() >= 2;
}

// Qt calls this with the context current. The function table is resolved before the first gl call,
// and the version is checked before any shader is built.
void TevkWorldView::initializeGL()
{
    initializeOpenGLFunctions();
    const QSurfaceFormat widgetFormat = format();
    QOpenGLContext* current = context();
    qInfo().noquote() << "Widget OpenGL: " + QString::number(widgetFormat.majorVersion()) + "." +
                             QString::number(widgetFormat.minorVersion());
    qInfo().noquote() << "Context valid: " + QString(current && current->isValid() ? "true" : "false");
    if (current) {
        const QSurfaceFormat used = current->format();
        qInfo().noquote() << "Really used OpenGl: " + QString::number(used.majorVersion()) + "." +
                                 QString::number(used.minorVersion());
    }
    if (!isSupportedFormat(widgetFormat))
        refuseOpenGLVersion(widgetFormat);

    glClearColor(0.917f, 0.917f, 0.917f, 1.0f);

    initRootNodeStateSet();
    initContainerNodeStateSet();
    initThreeViewNodeStateSet();
    initOverViewNodeStateSet();
    initBoundingBoxStateSet();
    initNormalIndicatorStateSet();
    initHemispheroidIndicatorStateSet();
    initHoveredInstanceStateSet();
    initTrayIndicatorStateSet();
    initTranslateIndicatorStateSet();
    initScaleIndicatorStateSet();
    initHoveredSupportInstanceStateSet();
    initTempSupportInstanceStateSet();

    d->pickedProgram = buildShaderProgram(QStringLiteral(":/shader/vshaderPicked.glsl"),
                                          QStringLiteral(":/shader/fshaderPicked.glsl"));
    d->pickedProgram->bind();
    d->pickFaceProgram = buildShaderProgram(QStringLiteral(":/shader/vshaderPickFace.glsl"),
                                            QStringLiteral(":/shader/fshaderPickFace.glsl"));
    // Binding replaces the program bound just before, so the one release afterwards leaves none
    // bound.
    d->pickFaceProgram->bind();
    d->pickFaceProgram->release();

    d->renderVisitor->initFunctionsProc();
    initInteractionGL();
    // Comes last, so receivers find the state sets and pick programs ready.
    emit contextConstructed();
}

void TevkWorldView::refuseOpenGLVersion(const QSurfaceFormat& format)
{
    qCritical().noquote() << QString("OpenGL %1.%2 is below the required 2.0; the program ends.")
                                 .arg(format.majorVersion())
                                 .arg(format.minorVersion());
    TevkMessageBox::error(nullptr, QPoint(0, 0), tr("OpenGL Error"),
                          tr("OpenGL version too low to display the graph. OpenGL 2.0 or higher is required. "
                             "Please upgrade graphical drivers."),
                          tr("OK"));
    // Nothing after the check may run without OpenGL 2: the view would draw with programs that
    // cannot exist. A non-zero code tells a starting script that the program did not run.
    std::exit(OpenGLTooOldExitCode);
}

// Sets the defaults for the whole tree. The bounding box, the normal indicator and the
// hemispheroid add a color uniform but no program of their own, so they depend on the one set
// here.
void TevkWorldView::initRootNodeStateSet()
{
    QSharedPointer<TevkStateSet> stateSet = d->sceneRoot->getOrCreateStateSet();
    stateSet->setMode(GL_DEPTH_TEST, TevkStateSet::ON);
    stateSet->setMode(GL_MULTISAMPLE, TevkStateSet::ON);
    setProgram(*stateSet, QStringLiteral(":/shader/vshader.glsl"), QStringLiteral(":/shader/fshader.glsl"));
}

void TevkWorldView::initContainerNodeStateSet()
{
    QSharedPointer<TevkStateSet> stateSet = d->instanceContainer->getOrCreateStateSet();
    stateSet->setMode(GL_BLEND, TevkStateSet::ON);
    auto blend = QSharedPointer<BlendFunc>::create();
    blend->setFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    stateSet->setAttribute(blend, TevkStateSet::OFF);
    // The unselected colour is plain ON, which lets state sets further down, such as the hover
    // one, put theirs in its place.
    fillLitStateSet(*stateSet, TevkColorSetting::UNSELECTED_COLOR, TevkStateSet::ON);
}

void TevkWorldView::initThreeViewNodeStateSet()
{
    QSharedPointer<TevkStateSet> stateSet = d->threeViewGroup->getOrCreateStateSet();
    // Every model of a snapshot in the selection blue, whatever colours the nodes below set.
    stateSet->setMode(GL_DEPTH_TEST, TevkStateSet::ON);
    // The constructor does not place this group below the scene root, so it sets depth test and
    // multisampling itself instead of inheriting them.
    stateSet->setMode(GL_MULTISAMPLE, TevkStateSet::ON);
    fillLitStateSet(*stateSet, TevkColorSetting::SELECTED_COLOR, TevkStateSet::OVERRIDE);
}

void TevkWorldView::initOverViewNodeStateSet()
{
    QSharedPointer<TevkStateSet> stateSet = d->overViewGroup->getOrCreateStateSet();
    stateSet->setMode(GL_DEPTH_TEST, TevkStateSet::ON);
    stateSet->setMode(GL_MULTISAMPLE, TevkStateSet::ON);
    fillLitStateSet(*stateSet, TevkColorSetting::SELECTED_COLOR, TevkStateSet::OVERRIDE);
}

void TevkWorldView::initBoundingBoxStateSet()
{
    QSharedPointer<TevkStateSet> stateSet = d->boundingBox->getOrCreateStateSet();
    stateSet->setMode(GL_POLYGON_OFFSET_LINE, TevkStateSet::ON);
    auto width = QSharedPointer<LineWidth>::create(1.0f);
    width->setWidth(1.5f);
    stateSet->setAttribute(width, TevkStateSet::OFF);
    // Negative offsets pull the box's lines slightly towards the viewer, so that they win the
    // depth test against model faces in the same plane. The mode above applies to polygons drawn
    // as lines.
    stateSet->setAttribute(QSharedPointer<PolygonOffset>::create(-1.0f, -1.0f), TevkStateSet::OFF);
    addUniform(*stateSet, "color", QVector4D(0.61f, 0.82f, 0.98f, 1.0f), TevkStateSet::ON);
}

void TevkWorldView::initNormalIndicatorStateSet()
{
    QSharedPointer<TevkStateSet> stateSet = d->normalIndicator->getOrCreateStateSet();
    auto width = QSharedPointer<LineWidth>::create(1.0f);
    width->setWidth(2.0f);
    stateSet->setAttribute(width, TevkStateSet::OFF);
    addUniform(*stateSet, "color", QVector4D(1.0f, 0.5f, 0.0f, 1.0f), TevkStateSet::ON);
}

void TevkWorldView::initHemispheroidIndicatorStateSet()
{
    QSharedPointer<TevkStateSet> stateSet = d->hemispheroidIndicator->getOrCreateStateSet();
    addUniform(*stateSet, "color", QVector4D(1.0f, 0.5f, 0.0f, 1.0f), TevkStateSet::ON);
}

void TevkWorldView::initHoveredInstanceStateSet()
{
    setSingleNodeColour(*d->hoveredInstanceStateSet, TevkColorSetting::SELECTED_COLOR);
}

void TevkWorldView::initTrayIndicatorStateSet()
{
    QSharedPointer<TevkStateSet> stateSet = d->trayIndicator->getOrCreateStateSet();
    setProgram(*stateSet, QStringLiteral(":/shader/vshaderTexture.glsl"),
               QStringLiteral(":/shader/fshaderTexture.glsl"));
    // The integer 0 names the texture unit the sampler reads, not a texture object.
    addUniform(*stateSet, "texture", 0, TevkStateSet::ON);
}

void TevkWorldView::initTranslateIndicatorStateSet()
{
    QSharedPointer<TevkStateSet> stateSet = d->translateIndicator->getOrCreateStateSet();
    setProgram(*stateSet, QStringLiteral(":/shader/vshaderTexture.glsl"),
               QStringLiteral(":/shader/fshaderTexture.glsl"));
    addUniform(*stateSet, "texture", 0, TevkStateSet::ON);
}

void TevkWorldView::initScaleIndicatorStateSet()
{
    QSharedPointer<TevkStateSet> stateSet = d->scaleIndicator->getOrCreateStateSet();
    setProgram(*stateSet, QStringLiteral(":/shader/vshaderTexture.glsl"),
               QStringLiteral(":/shader/fshaderTexture.glsl"));
    addUniform(*stateSet, "texture", 0, TevkStateSet::ON);
}

void TevkWorldView::initHoveredSupportInstanceStateSet()
{
    // This set is not tied to a node here; like the other single-colour sets it takes effect on
    // the node it is given to.
    setSingleNodeColour(*d->hoveredSupportStateSet, TevkColorSetting::SUPPORT_MODE_EDIT_HOVERED_COLOR);
}

void TevkWorldView::initTempSupportInstanceStateSet()
{
    setSingleNodeColour(*d->tempSupportStateSet, TevkColorSetting::SUPPORT_MODE_EDIT_UNSELECT_COLOR);
}

void TevkWorldView::resizeGL(int w, int h)
{
    glViewport(0, 0, w, h);
    // A height of 0 counts as 1 to avoid dividing by zero. The frustum height depends on the zoom
    // alone and the width follows: at a height of 90 mm, a 1600 x 900 window shows 160 mm across.
    d->aspectRatio = float(w) / float(h == 0 ? 1 : h);
    const float filtered = cameraDistanceGammaFilter(d->cameraDistance);
    d->frustumWidth = d->aspectRatio * filtered;
    d->frustumHeight = filtered;
}

void TevkWorldView::resizeEvent(QResizeEvent* event)
{
    d->sceneNameLabel->setGeometry(10, event->size().height() - 30, 250, 20);
    // The base class handles the framebuffer and calls resizeGL, so leaving this out would freeze
    // the picture at its old size.
    QOpenGLWidget::resizeEvent(event);
}

QMatrix4x4 TevkWorldView::computeProjectionMatrix() const
{
    const float w = d->frustumWidth;
    const float h = d->frustumHeight;
    QMatrix4x4 projection;
    // The eye-space origin sits at the horizontal centre, a quarter of the height above the bottom.
    projection.ortho(-w / 2, w / 2, -h / 4, 3 * h / 4, -1000.0f, 1000.0f);
    return projection;
}

void TevkWorldView::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    d->projectionMatrix = computeProjectionMatrix();
    d->modelViewMatrix.setToIdentity();
    // Moves the scene to the middle of the depth that matters: with the projection's range of
    // -1000 to 1000, points from 500 mm behind to 1500 mm in front of the camera node's origin are
    // drawn.
    d->modelViewMatrix.translate(0.0f, 0.0f, -500.0f);

    TevkRenderSceneVistor& render = *d->renderVisitor;
    render.reset();
    render.pushProjectionMatrix(d->projectionMatrix);
    render.pushModelViewMatrix(d->modelViewMatrix);
    d->sceneRoot->accept(render);
    render.popModelViewMatrix();
    render.popProjectionMatrix();
    // Pushes and pops are balanced above; clearing the state sets keeps this frame's state out of
    // the next traversal.
    render.ClearAllStateSet();

    QMatrix4x4 cameraMatrix;
    d->camera->computeLocalToWorldMatrix(cameraMatrix);
    const QQuaternion q = quaternionOf(cameraMatrix);
    const QQuaternion r = QQuaternion::fromAxisAndAngle(1, 0, 0, 180);
    // Cosine between the scene's up axis in eye space and the viewing direction: -1 looking
    // straight down on the plate, +1 from below.
    d->supportManager->setAngleValue(
        QVector3D::dotProduct(q.rotatedVector(QVector3D(0, 0, 1)), r.rotatedVector(QVector3D(0, 0, 1))));
    d->inverseCameraRotation = q.inverted();
    // The inverse turns eye directions into scene directions, so this is the scene vector pointing
    // at the viewer. In the front view it is (0, -1, 0).
    d->supportManager->setFacingScreenNormal(q.inverted().rotatedVector(QVector3D(0, 0, 1)));
    // Must follow the assignments at the top of this method, since the product uses the stored
    // projection and model-view matrices.
    d->supportManager->setMatrix(obtainWorldViewTrayMVPWMatrix());
}

QMatrix4x4 TevkWorldView::obtainWorldViewTrayMVPWMatrix()
{
    QMatrix4x4 window;
    // The later call acts first: clip coordinates from -1 to 1 are shifted to 0 to 2 and then
    // scaled. In a window 800 wide, 0.5 becomes 1.5 x 400 = 600; a depth of 0 becomes 0.5.
    window.scale(float(width() / 2), float(height() / 2), 0.5f);
    window.translate(1.0f, 1.0f, 1.0f);

    TransfromVisitor path;
    const TevkNodePathList paths = d->tray->getParentalNodePaths();
    // Uses the first path to the tray. Without one the scene part stays identity, and the result
    // covers only view, projection and window.
    if (!paths.empty()) {
        for (TevkNode* node : paths.front())
            node->accept(path);
    }
    return window * d->projectionMatrix * d->modelViewMatrix * path.matrix;
}

QMatrix4x4 TevkWorldView::getProjectionMatrix() const
{
    // This and the model-view matrix are the values of the last paint; a zoom or resize shows in
    // them only after the next one.
    return d->projectionMatrix;
}

QMatrix4x4 TevkWorldView::getModelViewMatrix() const
{
    return d->modelViewMatrix;
}
