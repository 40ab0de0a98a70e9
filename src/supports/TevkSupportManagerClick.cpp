// A support added by a click on a model, and the view angle that sets how see-through the
// supports are drawn while they are edited.
#include "EditAddSupportsCommand.h"
#include "EditInstanceAddedSupportInfo.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkOperationMode.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"

#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuaternion>
#include <cmath>

namespace {

using Record = TevkSupportTreeData;

// The least angle of a head below the horizontal: steeper heads come off the model cleanly.
constexpr double kLeastHeadAngle = 0.5235987755833333; // 30 degrees, radians

// Fills only the fields shared by all parts. The caller must set endPoint, direction, length and
// downRadius where a part needs them; touches and joints leave them at their defaults.
QSharedPointer<Record> newRecord(int type, const QVector3D& start, float upRadius, int shape)
{
    auto r = QSharedPointer<Record>::create();
    r->type = type;
    r->startPoint = start;
    r->upRadius = upRadius;
    r->shape = shape;
    return r;
}

// Sets both ends together with the direction and length derived from them, so the four fields
// agree. Direction runs from start to end; two equal points give a null direction and length 0.
void setEnds(Record& r, const QVector3D& start, const QVector3D& end)
{
    r.startPoint = start;
    r.endPoint = end;
    r.direction = (end - start).normalized();
    r.length = start.distanceToPoint(end);
}

// Expects the records in order from the model downwards and links each neighbouring pair both
// ways: five records get four links, while an empty list or a single record gets none. Because
// previous is appended to, linking the same chain twice would add duplicates.
void linkDown(const QVector<QSharedPointer<Record>>& chain)
{
    for (int i = 0; i + 1 < chain.size(); ++i) {
        chain[i]->next = chain[i + 1];
        chain[i + 1]->previous.append(chain[i]);
    }
}

} // namespace

void TevkSupportManager::setAngleValue(float value)
{
    angleValue = value;
    // The flatter the view onto the plate, the more the supports hide the model: fade them.
    float t = 1.0f;
    // This is minus the base-10 logarithm of value: 1 gives 0, 0.5 gives about 0.30, and 0.1 or
    // less reaches the cap of 1. Zero and negative values have no logarithm and keep t at 1.
    if (value > 0.0f)
        t = float(std::log(double(value)) / -std::log(10.0));
    // Values above about 0.89 give less than 0.05 and snap to 0, as do values above 1, whose
    // result is negative.
    if (t < 0.05f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    if (!(std::fabs(t - transparency) >= 0.0001f))
        return;
    transparency = t;
    // Outside support editing the new value is only stored; renewTransparency hands it to the
    // state sets when a later recolouring calls it.
    if (currentOperationMode == TevkOperationMode::SupportEditMode)
        changeSupportTransparentValue();
}

bool TevkSupportManager::makeHitContextCurrent(QOpenGLContext* viewContext, QOpenGLContext*& previous,
                                               QSurface*& previousSurface)
{
    // Both outputs are set before anything is made current, so that the caller can pass them to
    // restoreContext once the hit test is over.
    previous = QOpenGLContext::currentContext();
    previousSurface = previous ? previous->surface() : nullptr;
    // The view's context, when current, already holds the hit test's program and framebuffer.
    if (previous && (previous == viewContext || !viewContext))
        return true;
    QOpenGLContext* use = viewContext;
    if (!use) {
        // Without a view context and with none current, the manager creates its own context once
        // and keeps it for later clicks. A failed create drops it again, so the next click makes a
        // new attempt.
        if (!hitContext) {
            hitContext = QSharedPointer<QOpenGLContext>::create();
            if (!hitContext->create()) {
                hitContext.reset();
                qWarning() << "Support by click: no OpenGL context for the hit test.";
                return false;
            }
        }
        use = hitContext.data();
    }
    // The offscreen surface is kept between calls and replaced only when its renderable type
    // differs from the context's. The format has to be set before create, which is when it takes
    // effect.
    if (!hitSurface || hitSurface->format().renderableType() != use->format().renderableType()) {
        hitSurface = QSharedPointer<QOffscreenSurface>::create();
        hitSurface->setFormat(use->format());
        hitSurface->create();
    }
    if (!hitSurface->isValid() || !use->makeCurrent(hitSurface.data())) {
        qWarning() << "Support by click: the hit test's context cannot be made current.";
        restoreContext(previous, previousSurface);
        return false;
    }
    return true;
}

void TevkSupportManager::restoreContext(QOpenGLContext* previous, QSurface* previousSurface)
{
    QOpenGLContext* now = QOpenGLContext::currentContext();
    // Comparing the surface as well as the context matters, since the same context may have been
    // moved to the offscreen surface. If nothing was current before, the last branch leaves
    // nothing current again.
    if (now == previous && (!now || now->surface() == previousSurface))
        return;
    if (previous && previousSurface)
        previous->makeCurrent(previousSurface);
    else if (now)
        now->doneCurrent();
}

void TevkSupportManager::onAddSupport(TevkModelInstance* instance, QVector3D& point, QVector3D& normal,
                                      QOpenGLContext* context)
{
    if (!instance)
        return;
    const QVector3D down(0, 0, -1);
    const QVector3D n = normal.normalized();
    // A face without a normal gives no direction to grow the head in.
    if (n.isNull())
        return;
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos would
    // return NaN; the bounds prevent that.
    const double theta = std::acos(qBound(-1.0, double(QVector3D::dotProduct(n, down)), 1.0));
    const double below = 1.57079632675 - theta; // angle of n below the horizontal
    const QVector3D axis = QVector3D::normal(n, down);
    // A normal straight up has no turning axis and stays as it is.
    if (below < kLeastHeadAngle && !axis.isNull())
        normal = QQuaternion::fromAxisAndAngle(axis, float((kLeastHeadAngle - below) * 180.0 / 3.1415926535))
                     .rotatedVector(normal);

    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float touchRadius = param->supportTouchPointRadius();
    const float rate = param->currentTouchHeadRate();
    const float headLength = param->supportHeadLength();
    const float bodyRadius = param->supportBodyRadius();
    const float footHeight = param->footHeight();
    const float tilt = param->tiltAngle();
    const int shape = param->supportShape();
    const int baseStyle = param->baseStyle();

    // The head grows out along the normal, so d points from its far end back into the model. With
    // the point at z 20, a head length of 2 and a horizontal normal turned 30 degrees down,
    // headEnd lies at z 19.
    const QVector3D d = -normal.normalized();
    const QVector3D headEnd = point - d * headLength;

    auto touch = newRecord(Record::TopTouch, point, touchRadius, shape);
    auto head = newRecord(Record::TopHead, point, touchRadius * rate, shape);
    head->endPoint = headEnd;
    head->downRadius = bodyRadius;
    // A head's direction runs from endPoint back to the touch point, the reverse of what setEnds
    // would store, so the fields are filled by hand.
    head->direction = d;
    head->length = headLength;
    auto joint = newRecord(Record::TopJoint, headEnd, bodyRadius, shape);
    auto body = newRecord(Record::Body, headEnd, bodyRadius, shape);
    // A provisional vertical body, needed now because its direction aims the hit test below; both
    // branches set its ends again.
    setEnds(*body, headEnd, QVector3D(headEnd.x(), headEnd.y(), footHeight));
    // Too close to the plate for a body under the head.
    if (headEnd.z() < bodyRadius)
        return;

    QOpenGLContext* previous = nullptr;
    QSurface* previousSurface = nullptr;
    if (!makeHitContextCurrent(context, previous, previousSurface))
        return;

    bool invalid = false, hit = false;
    // Starts at the plate under the head end, for example z 19 going down by 19 to 0. It is read
    // further on only when the test reports a hit.
    QVector3D met = headEnd + headEnd.z() * body->direction;
    QVector3D metNormal;
    calcPositionByPtAndDire(instance, headEnd, body->direction, 2.0f * bodyRadius, headEnd.z(), invalid, hit, met,
                            metNormal, TevkFaceHitVisitor::ORTHOGRAPHIC);
    if (invalid) {
        // Once makeHitContextCurrent has succeeded, each way out of this method must restore the
        // caller's context.
        restoreContext(previous, previousSurface);
        return;
    }

    RecordVector records{touch, head, joint, body};
    if (!hit) {
        QVector3D foot(headEnd.x(), headEnd.y(), 0.0f);
        // The foot starts straight under the head and is read back after this call, so the body
        // may end up slanted. Only its x and y are used; the height of the body's end comes from
        // footHeight.
        rotateSupport(instance, headEnd, foot, tilt);
        const QVector3D bodyEnd(foot.x(), foot.y(), footHeight);
        setEnds(*body, headEnd, bodyEnd);
        auto footRecord =
            newRecord(Record::Foot, QVector3D(), bodyRadius, baseStyle == TevkSupportParam::Point ? shape : 0);
        // The foot begins 0.001 inside the body, so the two overlap, and a footHeight of 0 still
        // leaves a length and a downward direction.
        setEnds(*footRecord, QVector3D(bodyEnd.x(), bodyEnd.y(), bodyEnd.z() + 0.001f),
                QVector3D(bodyEnd.x(), bodyEnd.y(), 0.0f));
        footRecord->downRadius = bodyRadius;
        footRecord->baseStyle = baseStyle;
        records.append(footRecord);
        // Linking comes before the connections are appended; otherwise linkDown would chain them
        // on below the foot.
        linkDown(records);
        if (param->hasConn())
            records += generateSupportsConn(instance, body);
    } else {
        // A face without a usable normal is met from above.
        const QVector3D up = metNormal.isNull() ? QVector3D(0, 0, 1) : metNormal.normalized();
        auto lowTouch = newRecord(Record::BottomTouch, met, touchRadius, shape);
        auto lowHead = newRecord(Record::BottomHead, met, touchRadius * rate, shape);
        lowHead->direction = -up;
        // The lower head stands on the face that was hit: with met at z 5, an upward normal and a
        // head length of 2, it ends at z 7, where the body will stop.
        lowHead->endPoint = met - lowHead->direction * headLength;
        lowHead->downRadius = bodyRadius;
        lowHead->length = headLength;
        auto lowJoint = newRecord(Record::BottomJoint, lowHead->endPoint, bodyRadius, shape);
        // The body's record must describe the rod that is drawn, ending on the lower head.
        setEnds(*body, headEnd, lowHead->endPoint);
        // The lower parts are listed in the reverse order of the upper ones, because linkDown
        // needs the chain to keep running downwards, from body to joint, head and touch.
        records << lowJoint << lowHead << lowTouch;
        linkDown(records);
    }
    restoreContext(previous, previousSurface);

    spTevkGroup group = spTevkGroup::create();
    const spSupportInstanceList nodes = generateSupportInstance(instance, group, records);
    EditInstanceAddedSupportInfo info;
    info.setInstanceGroup({{instance, group}});
    info.setInstanceSupportList({{instance, nodes}});
    // The manager's own maps are not changed in this method; the group and its nodes are handed
    // over in the command, both keyed by the instance.
    push(new EditAddSupportsCommand(this, info));
}
