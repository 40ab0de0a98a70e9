/*
 * Keeps the child list and the children's parent links in step while nodes are added and removed,
 * marking the bound dirty after a change to the list. Traversal hands the visitor to the children
 * in list order, unless a render visitor can replay a kept list instead. The bounding box is
 * merged from the children's boxes on request.
 */
#include "TevkGroup.h"

#include "TevkRenderSceneVistor.h"

#include <QDebug>
#include <QHash>
#include <QMatrix4x4>

TevkGroup::TevkGroup() = default;

// The render list setting is not copied, so a copy starts with it off.
TevkGroup::TevkGroup(const TevkGroup& other) : TevkNode(other), m_children(other.m_children) {}

TevkGroup::~TevkGroup()
{
    // A child shared with another owner can outlive this group, so its link to this group has to
    // go. The loop drops one link per entry, so a child listed twice loses two.
    for (const QSharedPointer<TevkNode>& child : qAsConst(m_children))
        child->removeParent(this);
    m_children.clear();
}

void TevkGroup::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

void TevkGroup::traverse(TevkNodeVistor& visitor)
{
    if (m_renderListKept) {
        // Null for other visitors, which then walk the children as usual, as does a render visitor
        // whose traverseKeptList() returns false.
        TevkRenderSceneVistor* render = visitor.asRenderVisitor();
        if (render && render->traverseKeptList(*this))
            return;
    }
    traverseChildren(visitor);
}

void TevkGroup::traverseChildren(TevkNodeVistor& visitor)
{
    // A copy keeps the walk safe when a visitor adds or removes children on the way.
    const QVector<QSharedPointer<TevkNode>> children = m_children;
    for (const QSharedPointer<TevkNode>& child : children)
        child->accept(visitor);
}

TevkBoundingBoxf TevkGroup::computeBoundingBox(const QMatrix4x4& matrix)
{
    TevkBoundingBoxf box;
    // A child with an invalid box adds nothing, so a group without children returns the empty box.
    for (const QSharedPointer<TevkNode>& child : qAsConst(m_children))
        box.expandBy(child->computeBoundingBox(matrix));
    return box;
}

bool TevkGroup::addChildNode(const QSharedPointer<TevkNode>& child, bool atFront)
{
    // Refusing null here lets the loops over the children call through each entry without a check.
    if (!child)
        return false;
    if (atFront)
        m_children.prepend(child);
    else
        m_children.append(child);
    dirtyBound();
    child->addParent(this);
    return true;
}

bool TevkGroup::removeChildNode(TevkNode* child)
{
    if (!child)
        return false;
    for (int i = 0; i < m_children.size(); ++i) {
        // Only the first matching entry goes; a child that was added twice stays in the list once.
        if (m_children.at(i).data() == child) {
            // Keep the child alive until its parent link is gone.
            const QSharedPointer<TevkNode> keep = m_children.at(i);
            keep->removeParent(this);
            m_children.remove(i);
            dirtyBound();
            return true;
        }
    }
    return false;
}

int TevkGroup::removeChildNodes(const QVector<TevkNode*>& children)
{
    // Counts how many entries of each child are to go. For the list A, B, A, A and a request of A,
    // A, the count for A is 2: the first two A entries are removed and B, A remain in order.
    QHash<const TevkNode*, int> wanted;
    for (TevkNode* child : children) {
        if (child)
            ++wanted[child];
    }
    if (wanted.isEmpty())
        return 0;
    QVector<QSharedPointer<TevkNode>> kept;
    kept.reserve(m_children.size());
    int removed = 0;
    for (const QSharedPointer<TevkNode>& child : qAsConst(m_children)) {
        const auto it = wanted.find(child.data());
        if (it != wanted.end() && it.value() > 0) {
            --it.value();
            ++removed;
            child->removeParent(this);
            continue;
        }
        kept.append(child);
    }
    // Without a match the list and the bound stay untouched.
    if (removed > 0) {
        // The removed children stay alive until their parent links are gone: the old list holds them.
        m_children.swap(kept);
        dirtyBound();
    }
    return removed;
}

bool TevkGroup::removeChildren(unsigned int position, unsigned int count)
{
    const unsigned int size = getNumChildren();
    if (count == 0 || position >= size)
        return false;
    // Computed in 64 bits: position + count may not fit in 32.
    quint64 end = quint64(position) + quint64(count);
    if (end > size) {
        qDebug() << "More children to remove, trimming just to end of child list.";
        end = size;
    }
    // The links go before the entries, since dropping an entry may destroy its child. With 5
    // children, position 3 and count 10, end is trimmed from 13 to 5 and entries 3 and 4 are
    // removed.
    for (quint64 i = position; i < end; ++i)
        m_children.at(int(i))->removeParent(this);
    m_children.remove(int(position), int(end - position));
    dirtyBound();
    return true;
}
