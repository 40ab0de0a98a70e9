/*
 * Holds what the support part nodes have in common: a visitor reaches the mesh below a node only
 * while the node is shown, and part classes exchange that mesh through replaceMesh.
 */
#include "TevkSupportInstance.h"

#include "TevkSupportData.h"
#include "TevkSupportTreeData.h"

TevkSupportInstance::TevkSupportInstance()
{
    // Supports stay out of the renderer's outline pass.
    m_nodeMask &= ~WhiteLineMask;
}

// The copy shares the source's tree record and keeps its instance and index, so it is still linked
// as the source was.
TevkSupportInstance::TevkSupportInstance(const TevkSupportInstance& other)
    : TevkPositionAttitudeTransfrom(other), m_instance(other.m_instance), m_treeRelation(other.m_treeRelation),
      m_index(other.m_index), m_showState(other.m_showState)
{
}

TevkSupportInstance::~TevkSupportInstance() = default;

void TevkSupportInstance::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

void TevkSupportInstance::traverse(TevkNodeVistor& visitor)
{
    if (m_showState == Shown)
        TevkPositionAttitudeTransfrom::traverse(visitor);
}

void TevkSupportInstance::replaceMesh(const QSharedPointer<TevkSupportData>& old,
                                      const QSharedPointer<TevkSupportData>& mesh)
{
    // Only the mesh passed as old is removed; with null, as in the constructors, an earlier child
    // would stay.
    if (old)
        removeChild(old);
    if (mesh)
        addChild(mesh);
    dirtyBound();
}
