/*
 * Keeps the records of a support chain and the scene nodes that show them in step, and holds the
 * slope rule for landings. Records are joined top to bottom through next and previous. A caller
 * changes a record's ends first, then refreshes its axis, and then reshapes or places the node
 * from the result; a null record or one without a node leaves that last step without effect.
 */
#include "TevkSupportManagerDrawShared.h"

#include "TevkBodyPositionChangedVistor.h"
#include "TevkPositionAttitudeTransfrom.h"

#include <QQuaternion>
#include <algorithm>
#include <cmath>

// Off by default: each press, move and release names itself here when the category is enabled.
Q_LOGGING_CATEGORY(lcSupportDraw, "tevk.supports.draw", QtInfoMsg)

namespace TevkSupportDraw {

bool isFinite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool hasChild(const spTevkGroup& group, const QSharedPointer<TevkSupportInstance>& node)
{
    return group && node && group->getChildren().contains(node.staticCast<TevkNode>());
}

float elevation(const QVector3D& normal, const QVector3D& towards)
{
    // Rounding can push the product of two unit vectors just past 1, where acos returns NaN, hence
    // the clamp.
    const float c = std::max(-1.0f, std::min(1.0f, QVector3D::dotProduct(normal.normalized(), towards)));
    return kHalfPi - std::acos(c);
}

QVector3D tilted(const QVector3D& normal, const QVector3D& towards, float elevationRadians)
{
    const QVector3D axis = QVector3D::normal(normal.normalized(), towards);
    // A normal 10 degrees above the horizontal turns by 30 - 10 = 20 degrees, about the axis
    // square to both vectors.
    return QQuaternion::fromAxisAndAngle(axis, (kThirtyDegrees - elevationRadians) * kDegreesPerRadian)
        .rotatedVector(normal);
}

QVector3D landingNormal(const QVector3D& normal)
{
    const QVector3D up(0, 0, 1);
    const float e = elevation(normal, up);
    if (e > 0.0f && e < kThirtyDegrees)
        return tilted(normal, up, e);
    return normal;
}

void link(const QSharedPointer<Record>& upper, const QSharedPointer<Record>& lower)
{
    upper->next = lower;
    if (!lower->previous.contains(upper))
        lower->previous.append(upper);
}

void unlink(Record* upper, Record* lower)
{
    if (lower && upper)
        for (int i = 0; i < lower->previous.size(); ++i)
            if (lower->previous.at(i).data() == upper) {
                // One match is enough, because link enters an upper record once.
                lower->previous.removeAt(i);
                break;
            }
    if (upper)
        upper->next.clear();
}

void refreshAxis(Record* r)
{
    // Ends that coincide give length 0 and keep the former direction, which avoids a division by
    // zero.
    r->length = r->startPoint.distanceToPoint(r->endPoint);
    if (r->length > 0.0f)
        r->direction = (r->endPoint - r->startPoint) / r->length;
}

void reshapeBody(Record* body)
{
    if (!body)
        return;
    if (const QSharedPointer<TevkSupportInstance> node = body->getSupportInstance()) {
        TevkBodyPositionChangedVistor visitor(body->upRadius, body->startPoint, body->endPoint);
        node->accept(visitor);
    }
}

void placeNode(Record* r, const QVector3D& at)
{
    if (!r)
        return;
    if (const QSharedPointer<TevkSupportInstance> node = r->getSupportInstance())
        node->setPosition(at);
}

QSharedPointer<Record> firstAbove(Record* r)
{
    return r && !r->previous.isEmpty() ? r->previous.first() : QSharedPointer<Record>();
}

} // namespace TevkSupportDraw
