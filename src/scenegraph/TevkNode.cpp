#include "TevkNode.h"

#include "CollectParentPaths.h"
#include "TevkGroup.h"
#include "TevkNodeCallBack.h"
#include "TevkStateSet.h"

#include <QMatrix4x4>
#include <QMultiHash>

#include <atomic>

namespace {
// With more parents than this a node indexes them; with half as many again it drops the index,
// so that a node hovering about the limit does not build and drop it at every change.
constexpr int kIndexedParents = 32;
thread_local quint64 t_parentRemovalWork = 0;

quint64 nextRenderRevision()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}
} // namespace

struct TevkNode::ParentSlots
{
    QMultiHash<TevkGroup*, int> places; // parent -> each index in m_parents where it stands
};

TevkNode::TevkNode() : m_renderRevision(nextRenderRevision()) {}

TevkNode::TevkNode(const TevkNode& other)
    : m_bound(other.m_bound), m_boundValid(other.m_boundValid), m_nodeMask(other.m_nodeMask), m_name(other.m_name),
      m_renderRevision(nextRenderRevision())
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
    // Whatever moves a bound changes the picture too, even where the bound was already dirty.
    renderChanged();
    invalidateBound();
}

void TevkNode::invalidateBound()
{
    // Stopping at an already dirty node keeps repeated changes below one group to one walk.
    if (!m_boundValid || m_sharedImmutable)
        return;
    m_boundValid = false;
    for (TevkGroup* parent : m_parents)
        parent->invalidateBound();
}

void TevkNode::dirtyParentBound()
{
    Q_ASSERT_X(!m_sharedImmutable, "TevkNode::dirtyParentBound", "a shared immutable node changed");
    renderChanged();
    for (TevkGroup* parent : m_parents)
        parent->invalidateBound();
}

void TevkNode::renderChanged()
{
    // A shared node is read by several threads at once; it never changes, so it never has a new
    // revision (and has no parents to pass one to).
    Q_ASSERT_X(!m_sharedImmutable, "TevkNode::renderChanged", "a shared immutable node changed");
    if (m_sharedImmutable)
        return;
    stampRenderRevision(nextRenderRevision());
}

void TevkNode::stampRenderRevision(quint64 revision)
{
    // A node reached along two paths (a shared group's parents meet at their container) is
    // stamped once, so the walk costs one visit per node above.
    if (m_renderRevision == revision || m_sharedImmutable)
        return;
    m_renderRevision = revision;
    for (TevkGroup* parent : m_parents)
        parent->stampRenderRevision(revision);
}

bool TevkNode::refusesWrite(const char* where) const
{
    Q_ASSERT_X(!m_sharedImmutable, where, "a shared immutable node changed");
    Q_UNUSED(where)
    return m_sharedImmutable;
}

void TevkNode::setNodeMask(quint32 mask)
{
    if (mask == m_nodeMask || refusesWrite("TevkNode::setNodeMask"))
        return;
    m_nodeMask = mask;
    renderChanged();
}

void TevkNode::setName(const QString& name)
{
    if (refusesWrite("TevkNode::setName"))
        return;
    m_name = name;
}

void TevkNode::setStateSet(const QSharedPointer<TevkStateSet>& stateSet)
{
    if (m_stateSet == stateSet || refusesWrite("TevkNode::setStateSet"))
        return;
    m_stateSet = stateSet;
    renderChanged();
}

QSharedPointer<TevkStateSet> TevkNode::getOrCreateStateSet()
{
    if (refusesWrite("TevkNode::getOrCreateStateSet"))
        return m_stateSet ? QSharedPointer<TevkStateSet>::create(*m_stateSet) : QSharedPointer<TevkStateSet>::create();
    if (!m_stateSet) {
        m_stateSet = QSharedPointer<TevkStateSet>::create();
        renderChanged();
    }
    return m_stateSet;
}

void TevkNode::changeStateSetUniform(const QSharedPointer<TevkStateSet>& other)
{
    if (m_stateSet == other || refusesWrite("TevkNode::changeStateSetUniform"))
        return;
    if (m_stateSet) {
        m_stateSet->changeUniform(other);
    } else {
        m_stateSet = other;
        renderChanged();
    }
}

void TevkNode::setUpdateCallback(const QSharedPointer<TevkNodeCallBack>& callback)
{
    if (m_updateCallback == callback || refusesWrite("TevkNode::setUpdateCallback"))
        return;
    m_updateCallback = callback;
}

void TevkNode::makeSharedImmutable()
{
    if (m_sharedImmutable)
        return;
    getBoundingBox();
    m_parents.clear();
    m_parentSlots.reset();
    m_sharedImmutable = true;
}

void TevkNode::addParent(TevkGroup* parent)
{
    if (m_sharedImmutable)
        return;
    m_parents.append(parent);
    if (m_parentSlots) {
        m_parentSlots->places.insert(parent, m_parents.size() - 1);
    } else if (m_parents.size() > kIndexedParents) {
        m_parentSlots = std::make_unique<ParentSlots>();
        m_parentSlots->places.reserve(m_parents.size() * 2);
        for (int i = 0; i < m_parents.size(); ++i)
            m_parentSlots->places.insert(m_parents.at(i), i);
    }
}

void TevkNode::removeParent(TevkGroup* parent)
{
    if (m_sharedImmutable)
        return;
    if (!m_parentSlots) {
        const int index = m_parents.indexOf(parent);
        t_parentRemovalWork += quint64(m_parents.size());
        if (index >= 0)
            m_parents.remove(index);
        return;
    }
    QMultiHash<TevkGroup*, int>& places = m_parentSlots->places;
    const auto found = places.find(parent);
    ++t_parentRemovalWork;
    if (found == places.end())
        return;
    const int index = found.value();
    places.erase(found);
    const int last = m_parents.size() - 1;
    if (index != last) {
        // The last parent fills the gap; its entry among its own entries follows it.
        TevkGroup* moved = m_parents.at(last);
        m_parents[index] = moved;
        for (auto it = places.find(moved); it != places.end() && it.key() == moved; ++it) {
            ++t_parentRemovalWork;
            if (it.value() == last) {
                it.value() = index;
                break;
            }
        }
    }
    m_parents.removeLast();
    if (m_parents.size() <= kIndexedParents / 2)
        m_parentSlots.reset();
}

quint64 TevkNode::parentRemovalWork()
{
    return t_parentRemovalWork;
}

TevkNodePathList TevkNode::getParentalNodePaths(TevkNode* haltNode) const
{
    CollectParentPaths collector(haltNode);
    // accept is not const, but collecting the paths changes nothing on the node.
    const_cast<TevkNode*>(this)->accept(collector);
    return collector.getNodePaths();
}
