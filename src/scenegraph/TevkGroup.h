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
    bool addChildNode(const QSharedPointer<TevkNode>& child, bool atFront);
    bool removeChildNode(TevkNode* child);
};
