#include "TevkTriangleIntersectVistor.h"

#include "TevkGeometryUtils.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkSupportData.h"
#include "TevkSupportInstance.h"

TevkTriangleIntersectVistor::TevkTriangleIntersectVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN)
{
    // An invalid colour reads as black (triangle 0) in the integer accessors.
    m_triangleColor = QColor();
}

void TevkTriangleIntersectVistor::enterInstance(TevkTransform& node)
{
    // Only the instance's own transform: the view hands the visitor to the instance itself.
    m_modelMatrix.setToIdentity();
    node.computeLocalToWorldMatrix(m_modelMatrix);
    traverse(node);
}

void TevkTriangleIntersectVistor::apply(TevkModelInstance& node)
{
    enterInstance(node);
}

void TevkTriangleIntersectVistor::apply(TevkSupportInstance& node)
{
    enterInstance(node);
}

void TevkTriangleIntersectVistor::apply(TevkModelData& node)
{
    intersect(node.getVertexArray(), node.getIndexArray(), node.getNormalArray());
}

void TevkTriangleIntersectVistor::apply(TevkSupportData& node)
{
    intersect(node.getVertexArray(), node.getIndexArray(), node.getNormalArray());
}

void TevkTriangleIntersectVistor::intersect(const QVector<QVector3D>* vertices, const QVector<unsigned int>* indices,
                                            const QVector<QVector3D>* normals)
{
    m_hit = false;
    const QRgb rgb = m_triangleColor.isValid() ? m_triangleColor.rgb() : qRgb(0, 0, 0);
    const quint64 face = quint64(qRed(rgb)) + (quint64(qGreen(rgb)) << 8) + (quint64(qBlue(rgb)) << 16);
    const quint64 corner = face * 3;
    // The colour under the mouse may be the background or name a triangle this mesh does not
    // have: that is no hit, and nothing outside the arrays is read.
    if (!vertices || !indices || !normals || corner + 2 >= quint64(indices->size()) ||
        corner >= quint64(normals->size()))
        return;
    const unsigned int vertexIndex = indices->at(int(corner));
    if (vertexIndex >= unsigned(vertices->size()))
        return;

    const QVector3D point = m_modelMatrix.map(vertices->at(int(vertexIndex)));
    const QMatrix3x3 normalMatrix = m_modelMatrix.normalMatrix();
    const QVector3D n = normals->at(int(corner));
    const QVector3D normal(normalMatrix(0, 0) * n.x() + normalMatrix(0, 1) * n.y() + normalMatrix(0, 2) * n.z(),
                           normalMatrix(1, 0) * n.x() + normalMatrix(1, 1) * n.y() + normalMatrix(1, 2) * n.z(),
                           normalMatrix(2, 0) * n.x() + normalMatrix(2, 1) * n.y() + normalMatrix(2, 2) * n.z());
    const QVector4D plane(normal, -QVector3D::dotProduct(point, normal));

    const QVector3D nearPoint = m_inverseMVPW.map(QVector3D(float(m_mousePos.x()), float(m_mousePos.y()), 0.0f));
    const QVector3D farPoint = m_inverseMVPW.map(QVector3D(float(m_mousePos.x()), float(m_mousePos.y()), 1.0f));
    m_hit = TevkGeometryUtils::getPlaneLineIntersection(plane, nearPoint, farPoint, m_intersection);
    m_normal = normal;
}
