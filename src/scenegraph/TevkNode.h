#pragma once

#include "TevkBoundingBoxf.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class QMatrix4x4;
class TevkGroup;
class TevkNode;
class TevkNodeCallBack;
class TevkNodeVistor;
class TevkStateSet;

// The nodes a walk is currently inside, from its upper end down to the current node.
using TevkNodePath = std::vector<TevkNode*>;
using TevkNodePathList = std::vector<TevkNodePath>;

// Leaf base of every scene node: parent back links, node mask, state set, update callback and a
// lazily computed bound. Nodes are shared through QSharedPointer; parent links own nothing.
class TevkNode
{
public:
    // Node mask bit of everything the outline ("white line") pass of the renderer draws; a node
    // that clears it (a support part) is left out of that pass with its subtree.
    static constexpr quint32 WhiteLineMask = 0x1u;

    TevkNode();
    TevkNode(const TevkNode& other);
    TevkNode& operator=(const TevkNode&) = delete;
    virtual ~TevkNode();

    virtual void accept(TevkNodeVistor& visitor);
    virtual void ascend(TevkNodeVistor& visitor);
    virtual void traverse(TevkNodeVistor& visitor);
    virtual TevkBoundingBoxf computeBoundingBox(const QMatrix4x4& matrix);

    TevkBoundingBoxf getBoundingBox();
    bool isBoundValid() const { return m_boundValid; }
    void dirtyBound();
    void dirtyParentBound();

    // The setters below leave a shared immutable node as it is (and assert in debug builds).
    void setNodeMask(quint32 mask);
    quint32 getNodeMask() const { return m_nodeMask; }

    void setName(const QString& name);
    const QString& getName() const { return m_name; }

    void setStateSet(const QSharedPointer<TevkStateSet>& stateSet);
    QSharedPointer<TevkStateSet> getStateSet() const { return m_stateSet; }
    // For walks that visit every node: no reference count to touch.
    TevkStateSet* getStateSetPointer() const { return m_stateSet.data(); }
    // A caller asks for the set in order to write into it. A shared immutable node hands out a
    // copy of its set (or a new one) that nothing draws, so that such writes reach no thread.
    QSharedPointer<TevkStateSet> getOrCreateStateSet();
    void changeStateSetUniform(const QSharedPointer<TevkStateSet>& other);

    void setUpdateCallback(const QSharedPointer<TevkNodeCallBack>& callback);
    QSharedPointer<TevkNodeCallBack> getUpdateCallback() const { return m_updateCallback; }

    // A node with many parents (a group shared by many others) keeps an index of where each
    // stands past a few dozen, so that removing one costs the same whatever their number, and a
    // removal then moves the last parent into the gap (their order is kept only while they are
    // few). A shared immutable node keeps no parents: both calls leave it alone.
    void addParent(TevkGroup* parent);
    void removeParent(TevkGroup* parent);
    const QVector<TevkGroup*>& getParents() const { return m_parents; }
    // Entries of parent lists looked at or moved by removeParent on the calling thread so far:
    // the work of the removals, which the tests compare between plates of different sizes.
    static quint64 parentRemovalWork();
    unsigned int getNumParents() const { return static_cast<unsigned int>(m_parents.size()); }

    TevkNodePathList getParentalNodePaths(TevkNode* haltNode = nullptr) const;

    // Makes this node one that any number of groups on any threads may hold at once: a support
    // template mesh, which every part of its kind on the plate and in a generation running on the
    // worker thread has as its child. Called once, before the node is handed to another thread;
    // its bound is computed here. From then on nothing about the node is written: it keeps no
    // parent list (so linking a part to it, or freeing one, on the worker thread and on the GUI
    // thread at once touches nothing shared), nothing is stamped or invalidated through it, and
    // its own revision and bound stay as they are. Nothing reads a template's parents: the bound
    // and revision walks go upwards from a changed node, and a template never changes. Its
    // subtree must not change either; a node that would is not to be made shared. Its name, node
    // mask, state set (and what is in it) and update callback stay as they were made, too: the
    // worker's walks read them while the GUI thread's may.
    void makeSharedImmutable();
    bool isSharedImmutable() const { return m_sharedImmutable; }

    // Changes whenever anything that decides what the render traversal draws below this node
    // changes: children, transforms, node masks, state set pointers, a class's own visibility.
    // Never the same for two nodes, nor for a new node at a freed one's address, so a renderer
    // may keep what it recorded of a subtree while the subtree's revision stays. (Changes inside
    // a state set carry the set's own revision; uniform values their own too.)
    quint64 getRenderRevision() const { return m_renderRevision; }
    // Gives this node and every node above it a new render revision. A node class whose own
    // members change what its traversal draws calls it with each such change.
    void renderChanged();

protected:
    // Puts the node on the visitor's path, calls the given apply and takes it off again; every
    // accept override goes through here so that the mask test and the path stay in one place.
    template <typename NodeT> void acceptAs(TevkNodeVistor& visitor, NodeT& self);

    TevkBoundingBoxf m_bound;
    bool m_boundValid = false;
    quint32 m_nodeMask = 0xFFFFFFFFu;
    bool m_sharedImmutable = false; // see makeSharedImmutable(); never copied
    QVector<TevkGroup*> m_parents;
    struct ParentSlots;
    std::unique_ptr<ParentSlots> m_parentSlots; // where each parent stands; only with many parents
    QString m_name;
    QSharedPointer<TevkStateSet> m_stateSet;
    QSharedPointer<TevkNodeCallBack> m_updateCallback;

private:
    // True (after asserting in debug builds) when this node is shared immutable and the write
    // named by `where` is to be skipped.
    bool refusesWrite(const char* where) const;
    void invalidateBound();
    void stampRenderRevision(quint64 revision);

    quint64 m_renderRevision;
};

#include "TevkVisits.h"

template <typename NodeT> void TevkNode::acceptAs(TevkNodeVistor& visitor, NodeT& self)
{
    if ((visitor.getTraversalMask() & m_nodeMask) == 0)
        return;
    visitor.pushOntoNodePath(this);
    tevkApplyAs(visitor, self);
    visitor.popFromNodePath();
}
