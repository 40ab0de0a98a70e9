/*
 * Gives a node's callback control in place of the default walk, so children below it are reached
 * only if it continues.
 */
#include "TevkUpdateVisitor.h"

#include "TevkNode.h"
#include "TevkNodeCallBack.h"

TevkUpdateVisitor::TevkUpdateVisitor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkUpdateVisitor::apply(TevkNode& node)
{
    const QSharedPointer<TevkNodeCallBack> callback = node.getUpdateCallback();
    if (callback) {
        callback->run(&node, this);
        return;
    }
    traverse(node);
}
