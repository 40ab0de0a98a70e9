// Picking and ray casts of the 3D view: the scene drawn once more off screen, each pickable
// object in a colour of its own, and the pixel under the cursor read back.
#include "TevkWorldView.h"

#include "TevkBillBoard.h"
#include "TevkCylinderProjector.h"
#include "TevkModelInstance.h"
#include "TevkPickBillboradVistor.h"
#include "TevkPickPass.h"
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
const QColor kBackground = QColor::fromRgbF(kClearChannel, kClearChannel, kClearChannel);
const QColor kWhite(255, 255, 255);

// Call this only after beginPick has returned true, since that call checks pickedProgram and binds
// the framebuffer drawn into. The picks share it, so they all see the same scene root and the
// view's current matrices.
TevkPickPass pickPass(TevkWorldViewPrivate& view, QOpenGLShaderProgram* program)
{
    return TevkPickPass(program, *view.sceneRoot, view.projectionMatrix, view.modelViewMatrix);
}

// The exact point and normal under glPos (y up) on the triangle of node drawn in faceColour by a
// face-colour pick; white is the cleared background.
bool faceHit(TevkNode& node, const QColor& faceColour, const QPoint& glPos, const QMatrix4x4& mvpw, QVector3D& point,
             QVector3D& normal)
{
    // The comparison covers alpha too; it works because readPickPixel returns its colours with
    // alpha 255.
    if (faceColour == kWhite)
        return false;
    TevkTriangleIntersectVistor intersect;
    intersect.setTriangleColor(faceColour);
    intersect.setMousePos(glPos);
    intersect.setMVPWMatrix(mvpw);
    node.accept(intersect);
    // A colour that names no triangle (an edge pixel blended away) is no hit.
    if (!intersect.hasIntersection())
        return false;
    point = intersect.getIntersection();
    normal = intersect.getNormal();
    return true;
}
} // namespace

// Turning this off frees the held framebuffer at once. Its destructor deletes GL objects, so the
// context must be current first.
void TevkWorldView::setKeepPickFramebuffer(bool keep)
{
    d->keepPickFramebuffer = keep;
    if (!keep && d->pickFramebuffer && context()) {
        makeCurrent();
        d->pickFramebuffer.reset();
    }
}

// The float background comes back as bytes: 0.917 * 255 = 233.8, rounded to 234. Both (234, 234,
// 234) and white mean nothing was hit, so neither can serve as an object's pick colour.
bool TevkWorldView::isBackgroundOrWhite(const QColor& color) const
{
    const int background = qRound(kClearChannel * 255.0f);
    const bool isBackground = color.red() == background && color.green() == background && color.blue() == background;
    return isBackground || (color.red() == 255 && color.green() == 255 && color.blue() == 255);
}

// On true the framebuffer is bound and cleared, and the caller must draw, read its pixel and then
// call endPick with the same depthTest. On false there is no pick to close, and endPick must not
// be called because pickFramebuffer may be null.
bool TevkWorldView::beginPick(bool depthTest, const QColor& clear)
{
    // A hidden or minimised view has nothing under any cursor: no framebuffer is made for it.
    const QWidget* top = window();
    if (!d->pickedProgram || !context() || !isVisible() || width() <= 0 || height() <= 0 || (top && top->isMinimized()))
        return false;
    makeCurrent();
    const QSize size(width(), height());
    // A kept framebuffer is reused only while its size equals the widget's, because pixels are
    // read back by widget position.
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

// The clear colour returns to the view's grey because a pick may have set white. Release comes
// before reset so that the framebuffer is not destroyed while bound.
void TevkWorldView::endPick(bool depthTest)
{
    if (depthTest)
        glDisable(GL_DEPTH_TEST);
    d->pickFramebuffer->release();
    glClearColor(kClearChannel, kClearChannel, kClearChannel, 1.0f);
    if (!d->keepPickFramebuffer)
        d->pickFramebuffer.reset();
}

// Reads the framebuffer that is bound, so it must run between beginPick and endPick. In a view 600
// high, pos.y() 0 reads row 599 and pos.y() 599 reads row 0.
QColor TevkWorldView::readPickPixel(const QPoint& pos)
{
    // Widget row y is framebuffer row H - 1 - y; a position off the widget reads nothing.
    const int x = pos.x();
    const int y = height() - 1 - pos.y();
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return kWhite;
    // Starting from white makes a read that writes nothing count as no hit.
    unsigned char rgb[4] = {255, 255, 255, 255};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return QColor(rgb[0], rgb[1], rgb[2], 255);
}

// The pixel must be read before endPick, but the lookup can follow it: the visitor that drew the
// scene is asked which instance has that colour.
TevkModelInstance* TevkWorldView::getInstanceByScreen(QPoint pos)
{
    if (!beginPick(true, kBackground))
        return nullptr;
    TevkPickedRenderSceneVistor visitor;
    visitor.setShaderProgram(d->pickedProgram.data());
    pickPass(*d, d->pickedProgram.data()).drawStacked(visitor);
    const QColor color = readPickPixel(pos);
    endPick(true);
    return isBackgroundOrWhite(color) ? nullptr : visitor.queryPickedInstance(color);
}

TevkSupportInstance* TevkWorldView::getSupportByScreen(QPoint pos, bool ignoreAlpha)
{
    if (!beginPick(true, kBackground))
        return nullptr;
    TevkPickSupportsVistor visitor;
    visitor.setIgnoreAlpha(ignoreAlpha);
    visitor.setTransparency(d->supportManager->getTransparency());
    visitor.setPProgram(d->pickedProgram.data());
    pickPass(*d, d->pickedProgram.data()).drawStacked(visitor);
    const QColor color = readPickPixel(pos);
    endPick(true);
    return isBackgroundOrWhite(color) ? nullptr : visitor.queryPickedSupport(color);
}

TevkWorldView::CylinderAxis TevkWorldView::getCylinderByScreen(const QPoint& pos)
{
    if (!beginPick(false, kBackground))
        return AxisNone;
    TevkPickTrackBallVistor visitor;
    pickPass(*d, d->pickedProgram.data()).draw(visitor);
    const QColor color = readPickPixel(pos);
    endPick(false);
    // The rings are pure red, green and blue; the background has no full channel.
    if (color == kWhite)
        return AxisNone;
    // White had to be ruled out first, since its red is 255 too and would pass for AxisX. A
    // background pixel, 234 in each channel, falls through to AxisNone.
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
    if (!beginPick(false, kBackground))
        return nullptr;
    TevkPickBillboradVistor visitor;
    pickPass(*d, d->pickedProgram.data()).draw(visitor);
    const QColor color = readPickPixel(pos);
    endPick(false);
    return isBackgroundOrWhite(color) ? nullptr : visitor.queryPickedBillboard(color);
}

// Works in two passes: the first finds the instance, the second draws it with the face program,
// and the colour read then names the triangle for faceHit to intersect. instance can be set even
// when the result is false.
bool TevkWorldView::getLineModelIntersection(const QPoint& pos, TevkModelInstance*& instance, QVector3D& point,
                                             QVector3D& normal)
{
    instance = getInstanceByScreen(pos);
    // beginPick stands last so that a failed earlier test leaves no pick open. It checks only
    // pickedProgram, hence the separate test of pickFaceProgram.
    if (!instance || !d->pickFaceProgram || !beginPick(true, kWhite))
        return false;
    TevkRenderInstancePickedVistor visitor;
    visitor.setRenderedInstance(instance);
    pickPass(*d, d->pickFaceProgram.data()).draw(visitor);
    const QColor color = readPickPixel(pos);
    endPick(true);
    return faceHit(*instance, color, QPoint(pos.x(), height() - pos.y()), obtainWorldViewTrayMVPWMatrix(), point,
                   normal);
}

// Uses the same two passes as getLineModelIntersection, then drops hits off the build area. With
// an x size of 200, a hit at x = 99 counts and one at exactly 100 does not.
bool TevkWorldView::getLineSupportIntersection(const QPoint& pos, TevkSupportInstance*& support, QVector3D& point,
                                               QVector3D& normal, bool ignoreAlpha)
{
    support = getSupportByScreen(pos, ignoreAlpha);
    if (!support || !d->pickFaceProgram || !beginPick(true, kWhite))
        return false;
    TevkRendOneSupportPickVistor visitor;
    visitor.setRenderedSupportInstance(support);
    pickPass(*d, d->pickFaceProgram.data()).draw(visitor);
    const QColor color = readPickPixel(pos);
    endPick(true);
    // Locals keep point and normal untouched when the hit is rejected below.
    QVector3D hit, hitNormal;
    if (!faceHit(*support, color, QPoint(pos.x(), height() - pos.y()), obtainWorldViewTrayMVPWMatrix(), hit, hitNormal))
        return false;
    // Only a point above the plate counts; the support stays named either way.
    if (qAbs(hit.x()) >= d->buildArea.x() / 2 || qAbs(hit.y()) >= d->buildArea.y() / 2)
        return false;
    point = hit;
    normal = hitNormal;
    return true;
}

// Only the mapped z values are compared: a model at 0.4 against a support at 0.6 gives true, and a
// tie goes to the model.
bool TevkWorldView::isModelHitNearer(const QVector3D& modelPoint, const QVector3D& supportPoint)
{
    // Window depth grows away from the viewer.
    const QMatrix4x4 mvpw = obtainWorldViewTrayMVPWMatrix();
    return mvpw.map(modelPoint).z() <= mvpw.map(supportPoint).z();
}

// The plane (0, 0, 1, 0) is z = 0. point starts at the origin, which is what the caller gets if
// the projector writes nothing.
QVector3D TevkWorldView::computeLineAndPlaneIntersectionModel(QMouseEvent* event)
{
    TevkPlaneProjector projector(QVector4D(0.0f, 0.0f, 1.0f, 0.0f));
    projector.setMVPWMatrix(obtainWorldViewTrayMVPWMatrix());
    QVector3D point;
    projector.project(QPoint(event->pos().x(), height() - event->pos().y()), point);
    return point;
}

// With a build area of 200 by 200, a hit at (100, 50) is returned, edge included, while (101, 50)
// gives the projector's closest instead, as does a failed projection.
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
