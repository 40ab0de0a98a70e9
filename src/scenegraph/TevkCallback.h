#pragma once

class TevkSceneView;

// A callback run with the view that draws the scene.
class TevkCallback
{
public:
    virtual void operator()(TevkSceneView* view) = 0;
    virtual ~TevkCallback();
};
