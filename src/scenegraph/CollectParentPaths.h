#pragma once

#include "TevkNode.h"
#include "TevkNodeVistor.h"

// Walks upwards from a node and records one node path per route to a root (or to the halt node).
class CollectParentPaths : public TevkNodeVistor
{
public:
    explicit CollectParentPaths(TevkNode* haltNode = nullptr);

    using TevkNodeVistor::apply;
    void apply(TevkNode& node) override;

    const TevkNodePathList& getNodePaths() const { return m_nodePaths; }

private:
    TevkNode* m_haltNode;
    TevkNodePathList m_nodePaths;
};
