#pragma once

class TevkWorldView;

// A callback run with the 3D view.
class TevkCallback
{
public:
    virtual void operator()(TevkWorldView* view) = 0;
    virtual ~TevkCallback();
};
