/*
 * Steers a walk: an apply that is not overridden falls back along the node classes to the TevkNode
 * one, which calls traverse to go on by the mode.
 */
#include "TevkNodeVistor.h"

#include "TevkDrawable.h"
#include "TevkGroup.h"
#include "TevkTransform.h"

TevkNodeVistor::TevkNodeVistor(TraversalMode mode) : m_traversalMode(mode) {}

TevkNodeVistor::~TevkNodeVistor() = default;

void TevkNodeVistor::traverse(TevkNode& node)
{
    if (m_traversalMode == TRAVERSE_NONE)
        return;
    if (m_traversalMode == TRAVERSE_PARENTS)
        node.ascend(*this);
    else
        node.traverse(*this);
}

void TevkNodeVistor::pushOntoNodePath(TevkNode* node)
{
    // Starting at A and going up to its parent B gives the path B, A, the same order as a walk
    // down.
    if (m_traversalMode == TRAVERSE_PARENTS)
        m_nodePath.insert(m_nodePath.begin(), node);
    else
        m_nodePath.push_back(node);
}

void TevkNodeVistor::popFromNodePath()
{
    if (m_nodePath.empty())
        return;
    if (m_traversalMode == TRAVERSE_PARENTS)
        m_nodePath.erase(m_nodePath.begin());
    else
        m_nodePath.pop_back();
}

void TevkNodeVistor::apply(TevkNode& node)
{
    traverse(node);
}

void TevkNodeVistor::apply(TevkGroup& node)
{
    // The cast selects the base class overload; the call stays virtual, so a visitor's override of
    // that overload runs.
    apply(static_cast<TevkNode&>(node));
}

void TevkNodeVistor::apply(TevkTransform& node)
{
    apply(static_cast<TevkGroup&>(node));
}

void TevkNodeVistor::apply(TevkDrawable& node)
{
    apply(static_cast<TevkNode&>(node));
}
