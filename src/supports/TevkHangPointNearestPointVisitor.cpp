/*
 * Turns a face index into up to three world points: the instance's visit sets the matrix, then its
 * walk reaches the mesh, whose visit maps the corners.
 */
#include "TevkHangPointNearestPointVisitor.h"

#include "TevkModelData.h"
#include "TevkModelInstance.h"

void TevkHangPointNearestPointVisitor::apply(TevkModelInstance& instance)
{
    m_instance = &instance;
    m_localToWorld.setToIdentity();
    instance.computeLocalToWorldMatrix(m_localToWorld);
    traverse(instance);
}

void TevkHangPointNearestPointVisitor::apply(TevkModelData& data)
{
    const std::vector<HalfEdge>* halfEdges = data.getHalfEdgeArray();
    const QVector<QVector3D>* vertices = data.getVertexArray();
    if (!halfEdges || !vertices || m_faceIndex < 0)
        return;
    // Face f is read from half-edges 3f to 3f + 2, so face 2 uses 6, 7 and 8; a list that ends
    // before the third adds nothing.
    const std::size_t first = std::size_t(m_faceIndex) * 3;
    if (first + 2 >= halfEdges->size())
        return;
    for (std::size_t k = 0; k < 3; ++k) {
        const quint32 vertex = (*halfEdges)[first + k].vertex;
        if (vertex < quint32(vertices->size()))
            m_validPoints.append(m_localToWorld.map((*vertices)[int(vertex)]));
    }
}
