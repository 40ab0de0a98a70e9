// Picking and ray casts of the 3D view: the scene drawn once more off screen, each pickable
// object in a colour of its own, and the pixel under the cursor read back.
#include "TevkWorldView.h"

#include "TevkBillBoard.h"
#include "TevkCylinderProjector.h"
#include "TevkModelInstance.h"
#include "TevkPickBillboradVistor.h"
#include "TevkPickSupportsVistor.h"
#include "TevkPickTrackBallVistor.h"
#include "TevkPickedRenderSceneVistor.h"
#include "TevkPlaneProjector.h"
#include "TevkRendOneSupportPickVistor.h"
#include "TevkRenderInstancePickedVistor.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkTriangleIntersectVistor.h"
#include "TevkWorldViewPrivate.h"

#include <QMap>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>

namespace {
// The view's background; picks that draw on white say so themselves.
constexpr float kClearChannel = 0.917f;
const QColor kWhite(255, 255, 255);
} // namespace

void TevkWorldView::setKeepPickFramebuffer(bool keep)
{
    d->keepPickFramebuffer = keep;
    if (!keep && d->pickFramebuffer && context()) {
        makeCurrent();
        d->pickFramebuffer.reset();
    }
}

bool TevkWorldView::isBackgroundOrWhite(const QColor& color) const
{
    const int background = qRound(kClearChannel * 255.0f);
    const bool isBackground = color.red() == background && color.green() == background && color.blue() == background;
    return isBackground || (color.red() == 255 && color.green() == 255 && color.blue() == 255);
}

bool TevkWorldView::beginPick(bool depthTest, const QColor& clear)
{
    // A hidden or minimised view has nothing under any cursor: no framebuffer is made for it.
    const QWidget* top = window();
    if (!d->pickedProgram || !context() || !isVisible() || width() <= 0 || height() <= 0 || (top && top->isMinimized()))
        return false;
    makeCurrent();
    const QSize size(width(), height());
    if (!d->pickFramebuffer || d->pickFramebuffer->size() != size || !d->keepPickFramebuffer)
        d->pickFramebuffer = QSharedPointer<QOpenGLFramebufferObject>::create(size, QOpenGLFramebufferObject::Depth);
    if (!d->pickFramebuffer->isValid() || !d->pickFramebuffer->bind()) {
        d->pickFramebuffer.reset();
        return false;
    }
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, width(), height());
    glClearColor(float(clear.redF()), float(clear.greenF()), float(clear.blueF()), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void TevkWorldView::endPick(bool depthTest)
{
    if (depthTest)
        glDisable(GL_DEPTH_TEST);
    d->pickFramebuffer->release();
    glClearColor(kClearChannel, kClearChannel, kClearChannel, 1.0f);
    if (!d->keepPickFramebuffer)
        d->pickFramebuffer.reset();
}

QColor TevkWorldView::readPickPixel(const QPoint& pos)
{
    // Widget row y is framebuffer row H - 1 - y; a position off the widget reads nothing.
    const int x = pos.x();
    const int y = height() - 1 - pos.y();
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return kWhite;
    unsigned char rgb[4] = {255, 255, 255, 255};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return QColor(rgb[0], rgb[1], rgb[2], 255);
}

TevkModelInstance* TevkWorldView::getInstanceByScreen(QPoint pos)
{
    const QColor background = QColor::fromRgbF(kClearChannel, kClearChannel, kClearChannel);
    if (!beginPick(true, background))
        return nullptr;
    d->pickedProgram->bind();
    TevkPickedRenderSceneVistor visitor;
    visitor.setShaderProgram(d->pickedProgram.data());
    visitor.pushProjectionMatrix(d->projectionMatrix);
    visitor.pushModelViewMatrix(d->modelViewMatrix);
    d->sceneRoot->accept(visitor);
    visitor.popModelViewMatrix();
    visitor.popProjectionMatrix();
    d->pickedProgram->release();
    const QColor color = readPickPixel(pos);
    endPick(true);
    return isBackgroundOrWhite(color) ? nullptr : visitor.queryPickedInstance(color);
}

TevkSupportInstance* TevkWorldView::getSupportByScreen(QPoint pos, bool ignoreAlpha)
{
    const QColor background = QColor::fromRgbF(kClearChannel, kClearChannel, kClearChannel);
    if (!beginPick(true, background))
        return nullptr;
    d->pickedProgram->bind();
    TevkPickSupportsVistor visitor;
    visitor.setIgnoreAlpha(ignoreAlpha);
    visitor.setTransparency(d->supportManager->getTransparency());
    visitor.setPProgram(d->pickedProgram.data());
    visitor.pushProjectionMatrix(d->projectionMatrix);
    visitor.pushModelViewMatrix(d->modelViewMatrix);
    d->sceneRoot->accept(visitor);
    visitor.popModelViewMatrix();
    visitor.popProjectionMatrix();
    d->pickedProgram->release();
    const QColor color = readPickPixel(pos);
    endPick(true);
    return isBackgroundOrWhite(color) ? nullptr : visitor.queryPickedSupport(color);
}

TevkWorldView::CylinderAxis TevkWorldView::getCylinderByScreen(const QPoint& pos)
{
    const QColor background = QColor::fromRgbF(kClearChannel, kClearChannel, kClearChannel);
    if (!beginPick(false, background))
        return AxisNone;
    d->pickedProgram->bind();
    TevkPickTrackBallVistor visitor;
    visitor.setProgram(d->pickedProgram.data());
    visitor.setProjectionMatrix(d->projectionMatrix);
    visitor.setViewMatrix(d->modelViewMatrix);
    d->sceneRoot->accept(visitor);
    d->pickedProgram->release();
    const QColor color = readPickPixel(pos);
    endPick(false);
    // The rings are pure red, green and blue; the background has no full channel.
    if (color == kWhite)
        return AxisNone;
    if (color.red() == 255)
        return AxisX;
    if (color.green() == 255)
        return AxisY;
    if (color.blue() == 255)
        return AxisZ;
    return AxisNone;
}

TevkBillBoard* TevkWorldView::getBillboardByScreen(const QPoint& pos)
{
    const QColor background = QColor::fromRgbF(kClearChannel, kClearChannel, kClearChannel);
    if (!beginPick(false, background))
        return nullptr;
    d->pickedProgram->bind();
    TevkPickBillboradVistor visitor;
    visitor.setProgram(d->pickedProgram.data());
    visitor.setProjectionMatrix(d->projectionMatrix);
    visitor.setViewMatrix(d->modelViewMatrix);
    d->sceneRoot->accept(visitor);
    d->pickedProgram->release();
    const QColor color = readPickPixel(pos);
    endPick(false);
    return isBackgroundOrWhite(color) ? nullptr : visitor.queryPickedBillboard(color);
}

bool TevkWorldView::getLineModelIntersection(const QPoint& pos, TevkModelInstance*& instance, QVector3D& point,
                                             QVector3D& normal)
{
    instance = getInstanceByScreen(pos);
    if (!instance || !d->pickFaceProgram)
        return false;
    if (!beginPick(true, kWhite))
        return false;
    d->pickFaceProgram->bind();
    TevkRenderInstancePickedVistor visitor;
    visitor.setProgram(d->pickFaceProgram.data());
    visitor.setProjectionMatrix(d->projectionMatrix);
    visitor.setViewMatrix(d->modelViewMatrix);
    visitor.setRenderedInstance(instance);
    d->sceneRoot->accept(visitor);
    d->pickFaceProgram->release();
    const QColor color = readPickPixel(pos);
    endPick(true);
    if (color == kWhite)
        return false;
    TevkTriangleIntersectVistor intersect;
    intersect.setTriangleColor(color);
    intersect.setMousePos(QPoint(pos.x(), height() - pos.y()));
    intersect.setMVPWMatrix(obtainWorldViewTrayMVPWMatrix());
    instance->accept(intersect);
    // A colour that names no triangle (an edge pixel blended away) is no hit.
    if (!intersect.hasIntersection())
        return false;
    point = intersect.getIntersection();
    normal = intersect.getNormal();
    return true;
}

bool TevkWorldView::getLineSupportIntersection(const QPoint& pos, TevkSupportInstance*& support, QVector3D& point,
                                               QVector3D& normal, bool ignoreAlpha)
{
    support = getSupportByScreen(pos, ignoreAlpha);
    if (!support || !d->pickFaceProgram)
        return false;
    if (!beginPick(true, kWhite))
        return false;
    d->pickFaceProgram->bind();
    TevkRendOneSupportPickVistor visitor;
    visitor.setProgram(d->pickFaceProgram.data());
    visitor.setProjectionMatrix(d->projectionMatrix);
    visitor.setViewMatrix(d->modelViewMatrix);
    visitor.setRenderedSupportInstance(support);
    d->sceneRoot->accept(visitor);
    d->pickFaceProgram->release();
    const QColor color = readPickPixel(pos);
    endPick(true);
    if (color == kWhite)
        return false;
    TevkTriangleIntersectVistor intersect;
    intersect.setTriangleColor(color);
    intersect.setMousePos(QPoint(pos.x(), height() - pos.y()));
    intersect.setMVPWMatrix(obtainWorldViewTrayMVPWMatrix());
    support->accept(intersect);
    if (!intersect.hasIntersection())
        return false;
    const QVector3D hit = intersect.getIntersection();
    // Only a point above the plate counts; the support stays named either way.
    if (qAbs(hit.x()) >= d->buildArea.x() / 2 || qAbs(hit.y()) >= d->buildArea.y() / 2)
        return false;
    point = hit;
    normal = intersect.getNormal();
    return true;
}

bool TevkWorldView::isModelHitNearer(const QVector3D& modelPoint, const QVector3D& supportPoint)
{
    // Window depth grows away from the viewer.
    const QMatrix4x4 mvpw = obtainWorldViewTrayMVPWMatrix();
    return mvpw.map(modelPoint).z() <= mvpw.map(supportPoint).z();
}

QVector3D TevkWorldView::computeLineAndPlaneIntersectionModel(QMouseEvent* event)
{
    TevkPlaneProjector projector(QVector4D(0.0f, 0.0f, 1.0f, 0.0f));
    projector.setMVPWMatrix(obtainWorldViewTrayMVPWMatrix());
    QVector3D point;
    projector.project(QPoint(event->pos().x(), height() - event->pos().y()), point);
    return point;
}

QVector3D TevkWorldView::computeLineAndPlaneIntersectionSupport(QMouseEvent* event)
{
    TevkPlaneProjector projector(QVector4D(0.0f, 0.0f, 1.0f, 0.0f));
    projector.setMVPWMatrix(obtainWorldViewTrayMVPWMatrix());
    QVector3D hit, closest;
    const bool onPlane = projector.project(QPoint(event->pos().x(), height() - event->pos().y()), hit, closest);
    if (onPlane && qAbs(hit.x()) <= d->buildArea.x() / 2 && qAbs(hit.y()) <= d->buildArea.y() / 2)
        return hit;
    return closest;
}
