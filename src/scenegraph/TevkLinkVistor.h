#pragma once

#include "TevkAnimation.h"
#include "TevkNodeVistor.h"

#include <QSharedPointer>
#include <QVector>

class AnimationUpdateCallbackBase;

// Offers a list of animations to every animation update callback found on the nodes it walks.
class TevkLinkVistor : public TevkNodeVistor
{
public:
    TevkLinkVistor();

    using TevkNodeVistor::apply;
    void apply(TevkNode& node) override;
    void reset() override {}

    void link(AnimationUpdateCallbackBase* callback);
    QVector<QSharedPointer<TevkAnimation>>& getAnimationList() { return m_animations; }

private:
    QVector<QSharedPointer<TevkAnimation>> m_animations;
};
