#pragma once

#include "TevkDrawable.h"

#include <QMatrix4x4>
#include <QVector3D>

// A square of the 3D view that always faces the screen, attached to a world point.
class TevkBillBoard : public TevkDrawable
{
public:
    using VisitBase = TevkDrawable; // visitors without an apply for this class see it as this

    TevkBillBoard();

    void accept(TevkNodeVistor& visitor) override;

    // Rewrites the model-view matrix M in place into M x F x T: F turns the square to face the
    // screen at the pivot point, T adds the drag offset, the screen scale and the local position.
    bool computeMatrix(QMatrix4x4& modelView);
    // Drawn facing the screen.
    void computeDrawMatrix(QMatrix4x4& modelView) override { computeMatrix(modelView); }

    void setPivotPoint(const QVector3D& point) { m_pivotPoint = point; }
    void setLocalPosition(const QVector3D& position) { m_localPosition = position; }
    void setFrustumFactor(float factor) { m_frustumFactor = factor; }
    QMatrix4x4 getFacingMatrix() const { return m_facingMatrix; }

protected:
    QVector3D m_pivotPoint;       // world point the billboard is attached to
    QVector3D m_localPosition;    // centre offset from the pivot, in scaled screen units
    QVector3D m_movingOffset;     // drag vector on the facing plane
    QMatrix4x4 m_facingMatrix;    // last facing frame built by computeMatrix
    float m_frustumFactor = 1.0f; // world units per scaled screen unit
};
