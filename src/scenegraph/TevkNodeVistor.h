#pragma once

#include <QtGlobal>
#include <vector>

class TevkNode;
class TevkGroup;
class TevkTransform;
class TevkDrawable;
class TevkRenderSceneVistor;
class TevkUpdateVisitor;

using TevkNodePath = std::vector<TevkNode*>;

// Base of every walk over the scene graph. There is one apply per node class of the scene graph;
// each default forwards to the apply of the node's base class, so a visitor overrides just the
// classes it cares about and every other class falls back along the class tree. Node classes of
// the libraries above are visited through TevkVisits (TevkVisits.h).
class TevkNodeVistor
{
public:
    // A fixed type: a mode taken from a number may be none of these, and then walks the
    // children (without one, such a value is undefined).
    enum TraversalMode : int
    {
        TRAVERSE_NONE = 0,
        TRAVERSE_PARENTS = 1,
        TRAVERSE_ALL_CHILDREN = 2
    };

    explicit TevkNodeVistor(TraversalMode mode = TRAVERSE_ALL_CHILDREN);
    virtual ~TevkNodeVistor();

    virtual TevkRenderSceneVistor* asRenderVisitor() { return nullptr; }
    virtual TevkUpdateVisitor* asUpdateVisitor() { return nullptr; }
    virtual void reset() {}

    virtual void apply(TevkNode& node);
    virtual void apply(TevkGroup& node);
    virtual void apply(TevkTransform& node);
    virtual void apply(TevkDrawable& node);

    // The default "continue" step: by the traversal mode, nothing, the parents or the children.
    void traverse(TevkNode& node);

    TraversalMode getTraversalMode() const { return m_traversalMode; }
    void setTraversalMask(quint32 mask) { m_traversalMask = mask; }
    quint32 getTraversalMask() const { return m_traversalMask; }
    const TevkNodePath& getNodePath() const { return m_nodePath; }

    // Called by the nodes' accept: an upward walk grows the path at its front so that it always
    // runs from the uppermost node reached down to where the walk started.
    void pushOntoNodePath(TevkNode* node);
    void popFromNodePath();

protected:
    quint32 m_traversalMask = 0xFFFFFFFFu;
    TraversalMode m_traversalMode;
    TevkNodePath m_nodePath;
};
