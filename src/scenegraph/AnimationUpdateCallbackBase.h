#pragma once

class TevkAnimation;
class TevkChannel;

// Interface of the update callbacks that channels are linked to, by target name.
class AnimationUpdateCallbackBase
{
public:
    virtual ~AnimationUpdateCallbackBase();
    virtual bool link(TevkChannel* channel) = 0;
    virtual int link(TevkAnimation* animation) = 0;
};
