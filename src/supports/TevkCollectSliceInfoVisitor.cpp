/*
 * Walks the scene and notes every model mesh it visits, and every support mesh that has vertices,
 * with those vertices mapped to world coordinates. Instance nodes push their matrix before the
 * nodes below are visited and pop it afterwards, so a mesh finds its placement on top of the
 * stack. The entries gather in two lists, which getSliceInfo hands out and which keep growing over
 * several traversals until reset is called.
 */
#include "TevkCollectSliceInfoVisitor.h"

#include "TevkGeometryUtils.h"

#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkSupportData.h"
#include "TevkSupportInstance.h"

TevkCollectSliceInfoVisitor::TevkCollectSliceInfoVisitor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN)
{
    // The identity at the bottom lets a mesh met outside any instance keep its own coordinates.
    m_matrixStack.append(QMatrix4x4());
}

void TevkCollectSliceInfoVisitor::reset()
{
    m_modelMeshes.clear();
    m_supportMeshes.clear();
}

TevkCollectSliceInfoVisitor::SceneSliceInfo TevkCollectSliceInfoVisitor::getSliceInfo() const
{
    return SceneSliceInfo{m_modelMeshes, m_supportMeshes};
}

void TevkCollectSliceInfoVisitor::enterPlacement(TevkPositionAttitudeTransfrom& node)
{
    QMatrix4x4 matrix = m_matrixStack.isEmpty() ? QMatrix4x4() : m_matrixStack.last();
    node.computeLocalToWorldMatrix(matrix);
    m_matrixStack.append(matrix);
    traverse(node);
    // Popped after the children, so that the next sibling starts from the parent's matrix again.
    m_matrixStack.removeLast();
}

void TevkCollectSliceInfoVisitor::apply(TevkModelInstance& instance)
{
    enterPlacement(instance);
}

void TevkCollectSliceInfoVisitor::apply(TevkSupportInstance& instance)
{
    enterPlacement(instance);
}

QSharedPointer<QVector<QVector3D>> TevkCollectSliceInfoVisitor::mapVertices(const QVector<QVector3D>* vertices,
                                                                            const QMatrix4x4& matrix)
{
    // A null input gives an empty array, never a null pointer.
    auto world = QSharedPointer<QVector<QVector3D>>::create();
    if (!vertices)
        return world;
    world->reserve(vertices->size());
    // QMatrix4x4::map divides by the homogeneous coordinate when it is not 1.
    for (const QVector3D& v : *vertices)
        world->append(matrix.map(v));
    return world;
}

TevkCollectSliceInfoVisitor::MeshSliceInfo
TevkCollectSliceInfoVisitor::placedMesh(const QVector<QVector3D>* vertices, std::vector<HalfEdge>* halfEdges) const
{
    const QMatrix4x4 matrix = m_matrixStack.isEmpty() ? QMatrix4x4() : m_matrixStack.last();
    MeshSliceInfo info;
    info.worldVertices = mapVertices(vertices, matrix);
    // Only the pointer is copied, so the mesh must outlive the slice info.
    info.halfEdges = halfEdges;
    info.mirrored = TevkGeometryUtils::isMirroring(matrix);
    return info;
}

void TevkCollectSliceInfoVisitor::apply(TevkModelData& model)
{
    m_modelMeshes.append(placedMesh(model.getVertexArray(), model.getHalfEdgeArray()));
}

void TevkCollectSliceInfoVisitor::apply(TevkSupportData& data)
{
    if (!data.getVertexArray() || data.getVertexArray()->isEmpty())
        return; // a part whose mesh could not be made has nothing to cut
    m_supportMeshes.append(placedMesh(data.getVertexArray(), data.getHalfEdges()));
}
