/*
 * Plays the registered animations during update traversals. The call operator ignores other
 * visitors, links the subgraph first if a link is pending and automatic linking is on, and then
 * hands the simulation time to update(), which subclasses supply. The target set is derived from
 * the animations' channels and rebuilt whenever the list changes or a link is made.
 */
#include "AnimationManagerBase.h"

#include "TevkLinkVistor.h"
#include "TevkNode.h"
#include "TevkUpdateVisitor.h"

AnimationManagerBase::~AnimationManagerBase() = default;

void AnimationManagerBase::operator()(TevkNode* node, TevkNodeVistor* visitor)
{
    if (!visitor)
        return;
    TevkUpdateVisitor* updateVisitor = visitor->asUpdateVisitor();
    if (!updateVisitor)
        return;
    if (needToLink())
        link(node);
    update(updateVisitor->getSimulationTime());
}

bool AnimationManagerBase::needToLink() const
{
    return m_needToLink && m_automaticLink;
}

void AnimationManagerBase::registerAnimation(const QSharedPointer<TevkAnimation>& animation)
{
    m_needToLink = true;
    m_animations.append(animation);
    buildTargetReference();
}

void AnimationManagerBase::unregisterAnimation(const QSharedPointer<TevkAnimation>& animation)
{
    const int index = m_animations.indexOf(animation);
    // Takes out one entry, so an animation registered twice stays registered once and keeps its
    // targets.
    if (index >= 0)
        m_animations.remove(index);
    buildTargetReference();
}

void AnimationManagerBase::buildTargetReference()
{
    m_targets.clear();
    for (const QSharedPointer<TevkAnimation>& animation : qAsConst(m_animations)) {
        for (const QSharedPointer<TevkChannel>& channel : animation->getChannels())
            m_targets.insert(channel->getTarget());
    }
}

void AnimationManagerBase::link(TevkNode* subgraph)
{
    TevkLinkVistor linker;
    linker.getAnimationList() = m_animations;
    if (subgraph)
        subgraph->accept(linker);
    // Cleared even for a null subgraph, so a later link needs dirty() or a new registration.
    m_needToLink = false;
    buildTargetReference();
}

void AnimationManagerBase::clearTargets()
{
    for (const QSharedPointer<TevkTarget>& target : qAsConst(m_targets)) {
        if (target)
            target->reset();
    }
}
