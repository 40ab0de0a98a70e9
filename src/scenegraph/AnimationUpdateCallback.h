#pragma once

#include "AnimationUpdateCallbackBase.h"
#include "TevkAnimation.h"

#include <QDebug>
#include <QString>

// An update callback whose targets channels link to: every channel of an animation whose target
// name is this callback's name is offered to link(TevkChannel*).
template <typename T> class AnimationUpdateCallback : public AnimationUpdateCallbackBase, public T
{
public:
    explicit AnimationUpdateCallback(const QString& name = QString()) { T::setName(name); }

    bool link(TevkChannel*) override { return false; }

    int link(TevkAnimation* animation) override
    {
        if (T::getName().isEmpty()) {
            qDebug() << "update callback has no name";
            return 0;
        }
        int count = 0;
        for (const QSharedPointer<TevkChannel>& channel : animation->getChannels()) {
            if (channel->getTargetName() == T::getName()) {
                link(channel.data());
                ++count;
            }
        }
        return count;
    }
};
