/*
 * Climbs through the parents and stores the current path wherever the climb ends.
 */
#include "CollectParentPaths.h"

CollectParentPaths::CollectParentPaths(TevkNode* haltNode) : TevkNodeVistor(TRAVERSE_PARENTS), m_haltNode(haltNode) {}

void CollectParentPaths::apply(TevkNode& node)
{
    // The halt node ends a route even when it has parents; with a null halt node only parentless
    // nodes do.
    if (node.getNumParents() > 0 && &node != m_haltNode)
        traverse(node);
    else
        m_nodePaths.push_back(m_nodePath);
}
