/*
 * Plays animations from a map of priority to list: each update resets the registered targets, then
 * runs the layers from the highest key down and drops the animations that report they are over.
 * Only an animation already registered in m_animations can be started, and starting it again
 * removes its old entry first, so it sits in the layers at most once. Stopping and clearing reset
 * the targets of what was playing.
 */
#include "BasicAnimationManager.h"

void BasicAnimationManager::update(double time)
{
    for (const QSharedPointer<TevkTarget>& target : qAsConst(m_targets)) {
        // Before the first link a channel has no target yet and the set holds a null entry.
        if (target)
            target->reset();
    }

    // From the highest priority to the lowest, so that higher layers take their share first.
    for (auto layer = m_layers.end(); layer != m_layers.begin();) {
        // The iterator starts one past the last layer, so it steps back before it is read.
        --layer;
        const int priority = layer.key();
        QVector<QSharedPointer<TevkAnimation>>& list = layer.value();
        // Indexes are collected here and removed after the walk, so i keeps pointing at the right
        // element.
        QVector<int> finished;
        for (int i = 0; i < list.size(); ++i) {
            if (!list[i]->update(time, priority))
                finished.append(i);
        }
        // Runs backwards because a removal shifts the elements behind it: with 1 and 3 finished,
        // taking out 3 first leaves 1 in place.
        for (int k = finished.size() - 1; k >= 0; --k)
            list.remove(finished[k]);
    }
}

void BasicAnimationManager::playAnimation(QSharedPointer<TevkAnimation> animation, int priority, float weight)
{
    // An unregistered animation is ignored without a message.
    if (!findAnimation(animation.data()))
        return;
    // Without this, a restart under another priority would leave the animation in two layers.
    if (isPlaying(animation.data()))
        stopAnimation(animation.data());
    // The index operator creates the layer on first use; a layer whose list runs empty stays in
    // the map until stopAll().
    m_layers[priority].append(animation);
    animation->setWeight(weight);
}

bool BasicAnimationManager::findAnimation(TevkAnimation* animation) const
{
    for (const QSharedPointer<TevkAnimation>& registered : m_animations) {
        if (registered.data() == animation)
            return true;
    }
    return false;
}

bool BasicAnimationManager::isPlaying(TevkAnimation* animation) const
{
    for (const auto& list : m_layers) {
        for (const QSharedPointer<TevkAnimation>& playing : list) {
            if (playing.data() == animation)
                return true;
        }
    }
    return false;
}

bool BasicAnimationManager::isPlaying(const QString& name) const
{
    for (const auto& list : m_layers) {
        for (const QSharedPointer<TevkAnimation>& playing : list) {
            if (playing->getName() == name)
                return true;
        }
    }
    return false;
}

bool BasicAnimationManager::stopAnimation(TevkAnimation* animation)
{
    for (auto layer = m_layers.begin(); layer != m_layers.end(); ++layer) {
        QVector<QSharedPointer<TevkAnimation>>& list = layer.value();
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].data() == animation) {
                list[i]->resetTargets();
                list.remove(i);
                // Leaves right after the removal, as no second entry can exist.
                return true;
            }
        }
    }
    return false;
}

void BasicAnimationManager::stopAll()
{
    for (const auto& list : qAsConst(m_layers)) {
        for (const QSharedPointer<TevkAnimation>& playing : list)
            playing->resetTargets();
    }
    m_layers.clear();
}
