/*
 * Each mesh visit overwrites one stored pointer and starts no further traversal.
 */
#include "TevkCollectModelVisitor.h"

TevkCollectModelVisitor::TevkCollectModelVisitor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkCollectModelVisitor::apply(TevkModelData& model)
{
    m_model = &model;
}
