#include "TevkComputeInstanceBoundVistor.h"

#include "TevkModelInstance.h"

TevkComputeInstanceBoundVistor::TevkComputeInstanceBoundVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkComputeInstanceBoundVistor::reset()
{
    m_boundingBox.init();
}

void TevkComputeInstanceBoundVistor::apply(TevkModelInstance& instance)
{
    // expandBy ignores an invalid box, so an instance without vertices adds nothing.
    m_boundingBox.expandBy(instance.getBoundingBox());
}
