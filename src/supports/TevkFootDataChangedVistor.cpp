/*
 * Builds a new foot mesh for the set shape when a mesh node accepts it; the node itself is left
 * untouched.
 */
#include "TevkFootDataChangedVistor.h"

#include "TevkDirector.h"
#include "TevkSupportData.h"
#include "TevkSupportFootBuilder.h"

TevkFootDataChangedVistor::TevkFootDataChangedVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

TevkFootDataChangedVistor::~TevkFootDataChangedVistor() = default;

void TevkFootDataChangedVistor::apply(TevkSupportData&)
{
    TevkSupportFootBuilder builder;
    m_newData = TevkDirector(&builder).StartMakeSupport(m_shape);
}
