/*
 * Walks the node graph and offers the stored animations to the animation callbacks it finds on the
 * nodes.
 */
#include "TevkLinkVistor.h"

#include "AnimationUpdateCallbackBase.h"
#include "TevkNode.h"
#include "TevkNodeCallBack.h"

TevkLinkVistor::TevkLinkVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkLinkVistor::apply(TevkNode& node)
{
    // Follows the whole nested chain, so an animation callback behind one of another type is still
    // found.
    for (QSharedPointer<TevkNodeCallBack> callback = node.getUpdateCallback(); callback;
         callback = callback->getNestedCallback()) {
        if (auto* animated = dynamic_cast<AnimationUpdateCallbackBase*>(callback.data()))
            link(animated);
    }
    // Without this call the walk would end at this node and its children's callbacks would stay
    // unlinked.
    traverse(node);
}

void TevkLinkVistor::link(AnimationUpdateCallbackBase* callback)
{
    for (const QSharedPointer<TevkAnimation>& animation : qAsConst(m_animations))
        callback->link(animation.data());
}
