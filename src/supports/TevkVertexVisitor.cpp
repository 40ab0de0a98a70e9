/*
 * Passes through a model instance to its mesh and has the mesh refresh its vertex sequence.
 */
#include "TevkVertexVisitor.h"

#include "TevkModelData.h"
#include "TevkModelInstance.h"

void TevkVertexVisitor::apply(TevkModelInstance& instance)
{
    traverse(instance);
}

void TevkVertexVisitor::apply(TevkModelData& data)
{
    data.updateVertexSequence();
}
