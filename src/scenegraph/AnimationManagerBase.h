#pragma once

#include "TevkAnimation.h"
#include "TevkNodeCallBack.h"
#include "TevkTarget.h"

#include <QSet>
#include <QSharedPointer>
#include <QVector>

// Update callback that plays animations: at each update traversal it links the registered
// animations to the callbacks of its subgraph when needed, then advances them to the visitor's
// simulation time.
class AnimationManagerBase : public TevkNodeCallBack
{
public:
    AnimationManagerBase() = default;
    ~AnimationManagerBase() override;

    void operator()(TevkNode* node, TevkNodeVistor* visitor) override;
    virtual void buildTargetReference();
    virtual void registerAnimation(const QSharedPointer<TevkAnimation>& animation);
    virtual void unregisterAnimation(const QSharedPointer<TevkAnimation>& animation);
    virtual void link(TevkNode* subgraph);
    virtual void update(double time) = 0;
    virtual bool needToLink() const;

    void setAutomaticLink(bool automatic) { m_automaticLink = automatic; }
    bool getAutomaticLink() const { return m_automaticLink; }
    void dirty() { m_needToLink = true; }
    void clearTargets();

    const QVector<QSharedPointer<TevkAnimation>>& getAnimationList() const { return m_animations; }
    const QSet<QSharedPointer<TevkTarget>>& getTargets() const { return m_targets; }

protected:
    QVector<QSharedPointer<TevkAnimation>> m_animations; // registered, repeats allowed
    QSet<QSharedPointer<TevkTarget>> m_targets;          // distinct targets of their channels
    bool m_needToLink = false;
    bool m_automaticLink = true;
};
