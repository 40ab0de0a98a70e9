#pragma once

#include "TevkNode.h"

// A node with an ordered list of owned children. The same child may appear several times and
// under several groups; every addition adds one child entry and one parent link.
class TevkGroup : public TevkNode
{
public:
    TevkGroup();
    // Shares the children of the source without becoming their parent.
    TevkGroup(const TevkGroup& other);
    ~TevkGroup() override;

    void accept(TevkNodeVistor& visitor) override;
    void traverse(TevkNodeVistor& visitor) override;
    // Each child's accept in turn, whatever the visitor: what traverse does for a group that keeps
    // no render list.
    void traverseChildren(TevkNodeVistor& visitor);

    // A group of many nodes that stays as it is over many frames (the plate's models and
    // supports): a render traversal that keeps render lists (TevkRenderSceneVistor) records what
    // it draws below it and replays that list while the group's render revision and the
    // model-view it is entered with stay the same, instead of walking the subtree.
    void setRenderListKept(bool kept) { m_renderListKept = kept; }
    bool renderListKept() const { return m_renderListKept; }
    TevkBoundingBoxf computeBoundingBox(const QMatrix4x4& matrix) override;

    template <typename T> bool addChild(const QSharedPointer<T>& child)
    {
        return addChildNode(child.template staticCast<TevkNode>(), false);
    }
    template <typename T> bool addChildAtFront(const QSharedPointer<T>& child)
    {
        return addChildNode(child.template staticCast<TevkNode>(), true);
    }
    template <typename T> bool removeChild(const QSharedPointer<T>& child) { return removeChildNode(child.data()); }
    bool removeChildren(unsigned int position, unsigned int count);
    // Removes, for each entry of children, the first entry of that child still in the list, as
    // removeChild one after the other would; in one pass over the list, where one removal after
    // the other searches it once per child. Returns how many were removed.
    int removeChildNodes(const QVector<TevkNode*>& children);

    unsigned int getNumChildren() const { return static_cast<unsigned int>(m_children.size()); }
    QSharedPointer<TevkNode> getChild(unsigned int index) const { return m_children.value(int(index)); }
    const QVector<QSharedPointer<TevkNode>>& getChildren() const { return m_children; }

protected:
    QVector<QSharedPointer<TevkNode>> m_children;

private:
    bool m_renderListKept = false;

    bool addChildNode(const QSharedPointer<TevkNode>& child, bool atFront);
    bool removeChildNode(TevkNode* child);
};
