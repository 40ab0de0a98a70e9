/*
 * Remembers the latest support mesh visited; an earlier one is overwritten.
 */
#include "TevkCollectSupportDataVisitor.h"

TevkCollectSupportDataVisitor::TevkCollectSupportDataVisitor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkCollectSupportDataVisitor::apply(TevkSupportData& data)
{
    m_data = &data;
}
