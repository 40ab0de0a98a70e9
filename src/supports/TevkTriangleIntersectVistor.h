#pragma once

#include "TevkVisits.h"

#include <QColor>
#include <QMatrix4x4>
#include <QPoint>
#include <QVector3D>
#include <QVector>
#include <vector>

class TevkModelData;
class TevkModelInstance;
class TevkSupportData;
class TevkSupportInstance;
// Turns "the mouse is over triangle f of this instance" (read from the face-colour render) into
// the exact world point under the mouse and the triangle's normal, by intersecting the mouse ray
// with the plane of that triangle.
class TevkTriangleIntersectVistor : public TevkNodeVistor,
                                    public TevkVisits<TevkModelInstance>,
                                    public TevkVisits<TevkModelData>,
                                    public TevkVisits<TevkSupportInstance>,
                                    public TevkVisits<TevkSupportData>
{
public:
    TevkTriangleIntersectVistor();

    void setTriangleColor(const QColor& color) { m_triangleColor = color; }
    QColor getTriangleColor() const { return m_triangleColor; }
    // Keeps only the inverse (the identity for a singular matrix).
    void setMVPWMatrix(const QMatrix4x4& mvpw) { m_inverseMVPW = mvpw.inverted(); }
    void setMousePos(const QPoint& position) { m_mousePos = position; }

    QVector3D getIntersection() const { return m_intersection; }
    QVector3D getNormal() const { return m_normal; }
    // False when the colour names no triangle of the mesh (the background, for example) or the
    // ray runs parallel to the triangle; the intersection and normal then keep their values.
    bool hasIntersection() const { return m_hit; }

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& node) override;
    void apply(TevkModelData& node) override;
    void apply(TevkSupportInstance& node) override;
    void apply(TevkSupportData& node) override;

private:
    void enterInstance(TevkTransform& node);
    void intersect(const QVector<QVector3D>* vertices, const QVector<unsigned int>* indices,
                   const QVector<QVector3D>* normals);

    QColor m_triangleColor;
    QMatrix4x4 m_modelMatrix;
    QMatrix4x4 m_inverseMVPW;
    QVector3D m_intersection;
    QVector3D m_normal;
    QPoint m_mousePos{-1, -1};
    bool m_hit = false;
};
