/*
 * Turns a raft's foot points into a mesh and places the node over them. The constructor runs the
 * builder through the director, hands the result to the node and then derives its position. Points
 * and sizes changed later through the setters move nothing until calculateMatrix runs again.
 */
#include "TevkSupportBase.h"

#include "TevkDirector.h"
#include "TevkSupportBaseBuilder.h"
#include "TevkSupportData.h"

#include <limits>

TevkSupportBase::TevkSupportBase() = default;

TevkSupportBase::TevkSupportBase(QVector<QVector3D> points, QVector3D center, TevkSupportParam::BaseStyle type,
                                 float thickness, float radius)
    : points(points), center(center), baseType(type), thickness(thickness), radius(radius)
{
    TevkSupportBaseBuilder builder;
    builder.setPoints(points);
    builder.setBaseType(type);
    builder.setThickness(thickness);
    builder.setRadius(radius);
    builder.setSupportData(QSharedPointer<TevkSupportData>::create());
    TevkDirector director(&builder);
    data = director.StartMakeSupport(TevkSupportParam::Plus);
    replaceMesh({}, data);
    // Replaces the center passed in by the middle of the points' box.
    calculateMatrix();
}

TevkSupportBase::TevkSupportBase(const TevkSupportBase& other)
    : TevkSupportInstance(other), data(other.data), points(other.points), center(other.center),
      baseType(other.baseType), thickness(other.thickness), radius(other.radius), carryingTurn(other.carryingTurn)
{
}

void TevkSupportBase::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

void TevkSupportBase::setData(const QSharedPointer<TevkSupportData>& mesh)
{
    // Must come before the assignment: data still holds the outgoing mesh, and replaceMesh is
    // given both the old and the new one.
    replaceMesh(data, mesh);
    data = mesh;
    calculateMatrix();
}

QVector3D TevkSupportBase::pointsCentre() const
{
    const float big = std::numeric_limits<float>::max();
    QVector3D lo(big, big, big);
    QVector3D hi(-big, -big, -big);
    for (const QVector3D& p : qAsConst(points)) {
        lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), std::min(lo.z(), p.z()));
        hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), std::max(hi.z(), p.z()));
    }
    // With no points the sums of +-max cancel and the centre is the origin.
    return QVector3D((lo.x() + hi.x()) / 2.0f, (lo.y() + hi.y()) / 2.0f, (lo.z() + hi.z()) / 2.0f);
}

QVector3D TevkSupportBase::restingPosition() const
{
    const QVector3D c = pointsCentre();
    return QVector3D(c.x(), c.y(), thickness / 2.0f);
}

// Points spanning x 2 to 8 and y 0 to 4 with thickness 1 put the node at (5, 2, 0.5); the points'
// own z does not affect it.
void TevkSupportBase::calculateMatrix()
{
    center = pointsCentre();
    setPosition(QVector3D(center.x(), center.y(), thickness / 2.0f));
}
