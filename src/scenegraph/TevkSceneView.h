#pragma once

// The window a scene graph is drawn in, as the scene graph sees it: what its callbacks run with.
// The workspace's 3D view is one and hands itself over as this; the scene graph knows no view
// class of the layers above it.
class TevkSceneView
{
public:
    virtual ~TevkSceneView();
};
