#include "TevkNode.h"

#include "CollectParentPaths.h"
#include "TevkGroup.h"
#include "TevkNodeCallBack.h"
#include "TevkStateSet.h"

#include <QMatrix4x4>

TevkNode::TevkNode() = default;

TevkNode::TevkNode(const TevkNode& other)
    : m_bound(other.m_bound), m_boundValid(other.m_boundValid), m_nodeMask(other.m_nodeMask), m_name(other.m_name)
{
}

TevkNode::~TevkNode() = default;

void TevkNode::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

void TevkNode::ascend(TevkNodeVistor& visitor)
{
    // A copy: a visitor may change the scene while it walks upwards.
    const QVector<TevkGroup*> parents = m_parents;
    for (TevkGroup* parent : parents)
        parent->accept(visitor);
}

void TevkNode::traverse(TevkNodeVistor&) {}

TevkBoundingBoxf TevkNode::computeBoundingBox(const QMatrix4x4&)
{
    return TevkBoundingBoxf();
}

TevkBoundingBoxf TevkNode::getBoundingBox()
{
    if (m_boundValid)
        return m_bound;
    m_bound.init();
    m_bound.expandBy(computeBoundingBox(QMatrix4x4()));
    m_boundValid = true;
    return m_bound;
}

void TevkNode::dirtyBound()
{
    // Stopping at an already dirty node keeps repeated changes below one group to one walk.
    if (!m_boundValid)
        return;
    m_boundValid = false;
    for (TevkGroup* parent : m_parents)
        parent->dirtyBound();
}

void TevkNode::dirtyParentBound()
{
    for (TevkGroup* parent : m_parents)
        parent->dirtyBound();
}

void TevkNode::setStateSet(const QSharedPointer<TevkStateSet>& stateSet)
{
    if (m_stateSet == stateSet)
        return;
    m_stateSet = stateSet;
}

QSharedPointer<TevkStateSet> TevkNode::getOrCreateStateSet()
{
    if (!m_stateSet)
        m_stateSet = QSharedPointer<TevkStateSet>::create();
    return m_stateSet;
}

void TevkNode::changeStateSetUniform(const QSharedPointer<TevkStateSet>& other)
{
    if (m_stateSet == other)
        return;
    if (m_stateSet)
        m_stateSet->changeUniform(other);
    else
        m_stateSet = other;
}

void TevkNode::setUpdateCallback(const QSharedPointer<TevkNodeCallBack>& callback)
{
    if (m_updateCallback == callback)
        return;
    m_updateCallback = callback;
}

void TevkNode::addParent(TevkGroup* parent)
{
    m_parents.append(parent);
}

void TevkNode::removeParent(TevkGroup* parent)
{
    const int index = m_parents.indexOf(parent);
    if (index >= 0)
        m_parents.remove(index);
}

TevkNodePathList TevkNode::getParentalNodePaths(TevkNode* haltNode) const
{
    CollectParentPaths collector(haltNode);
    // accept is not const, but collecting the paths changes nothing on the node.
    const_cast<TevkNode*>(this)->accept(collector);
    return collector.getNodePaths();
}
