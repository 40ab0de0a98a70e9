/*
 * Walks from a model instance to its mesh, mapping the mesh vertices to world space. The order
 * matters, because the mesh visit uses the matrix that the last instance visit left.
 */
#include "TevkTransformToWorldPointVisitor.h"

#include "TevkModelData.h"
#include "TevkModelInstance.h"

void TevkTransformToWorldPointVisitor::apply(TevkModelInstance& node)
{
    instance = &node;
    localToWorld.setToIdentity();
    node.computeLocalToWorldMatrix(localToWorld);
    traverse(node);
}

void TevkTransformToWorldPointVisitor::apply(TevkModelData& node)
{
    if (const QVector<QVector3D>* vertices = node.getVertexArray()) {
        // Points are appended, so those of an earlier visit stay in front.
        worldPoints.reserve(worldPoints.size() + vertices->size());
        for (const QVector3D& v : *vertices)
            worldPoints.append(localToWorld.map(v));
    }
    faceArray = node.getFaceArray();
}
