#pragma once

#include "AnimationManagerBase.h"

#include <QMap>

// Plays animations in layers of priority: a higher layer takes its weight's share of every target
// first, lower layers blend into what is left.
class BasicAnimationManager : public AnimationManagerBase
{
public:
    BasicAnimationManager() = default;

    void update(double time) override;

    void playAnimation(QSharedPointer<TevkAnimation> animation, int priority = 0, float weight = 1.0f);
    bool findAnimation(TevkAnimation* animation) const;
    bool isPlaying(TevkAnimation* animation) const;
    bool isPlaying(const QString& name) const;
    bool stopAnimation(TevkAnimation* animation);
    void stopAll();

    const QMap<int, QVector<QSharedPointer<TevkAnimation>>>& getAnimationLayers() const { return m_layers; }

private:
    QMap<int, QVector<QSharedPointer<TevkAnimation>>> m_layers; // by ascending priority
};
