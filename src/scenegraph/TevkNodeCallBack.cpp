/*
 * Runs a node's callback first and then carries the walk on from that node in the visitor's own
 * traversal mode.
 */
#include "TevkNodeCallBack.h"

#include "TevkNode.h"
#include "TevkNodeVistor.h"

TevkNodeCallBack::~TevkNodeCallBack() = default;

void TevkNodeCallBack::run(TevkNode* node, TevkNodeVistor* visitor)
{
    (*this)(node, visitor);
    traverse(node, visitor);
}

void TevkNodeCallBack::traverse(TevkNode* node, TevkNodeVistor* visitor)
{
    if (!node || !visitor)
        return;
    visitor->traverse(*node);
}
