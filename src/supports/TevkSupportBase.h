#pragma once

#include "TevkSupportInstance.h"
#include "TevkSupportParam.h"

#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

// The raft under one model instance's supports. Its mesh is made from its foot points, centred
// on its own box; the node sits at the middle of the points' X and Y range, half its thickness up.
class TevkSupportBase : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkSupportBase(); // no mesh; for readers that fill the node themselves
    TevkSupportBase(QVector<QVector3D> points, QVector3D center, TevkSupportParam::BaseStyle type, float thickness,
                    float radius);
    TevkSupportBase(const TevkSupportBase& other);

    void accept(TevkNodeVistor& visitor) override;

    QVector<QVector3D> getPoints() const { return points; }
    void setPoints(const QVector<QVector3D>& value) { points = value; }
    TevkSupportParam::BaseStyle getBaseType() const { return baseType; }
    void setBaseType(TevkSupportParam::BaseStyle type) { baseType = type; }
    float getThickness() const { return thickness; }
    void setThickness(float value) { thickness = value; }
    float getRadius() const { return radius; }
    void setRadius(float value) { radius = value; }
    QVector3D getCenter() const { return center; }

    QSharedPointer<TevkSupportData> getData() const { return data; }
    void setData(const QSharedPointer<TevkSupportData>& mesh);
    void calculateMatrix();
    // Where calculateMatrix puts the node: the middle of its points' x and y range, half its
    // thickness above the plate.
    QVector3D restingPosition() const;

    // True while the node carries a turn as a rigid body: its mesh is still the one built before
    // the turn began, its attitude holds the turn, and its points are already where the turn took
    // them. The support manager rebuilds such a raft once the turn ends.
    bool isCarryingTurn() const { return carryingTurn; }
    void setCarryingTurn(bool on) { carryingTurn = on; }

private:
    QVector3D pointsCentre() const; // of the points' box

    QSharedPointer<TevkSupportData> data;
    QVector<QVector3D> points; // foot points, mm
    QVector3D center;
    TevkSupportParam::BaseStyle baseType = TevkSupportParam::Point;
    float thickness = 0.0f; // mm
    float radius = 0.0f;    // strips are four of these wide
    bool carryingTurn = false;
};
