#pragma once

#include "TevkVisits.h"

#include <QVector3D>

class TevkModelInstance;

// What the ray test and the segment test share: a camera placed on a line through the model,
// looking along it through a small square window. Set up in this order: setViewPort,
// setProjectMode, setEyesAndDirectionAndLength; then the instance accepts the visitor.
class TevkFaceHitVisitor : public TevkNodeVistor, public TevkVisits<TevkModelInstance>
{
public:
    enum OBSERVATION_MODE
    {
        PERSPECTIVE = 0,
        ORTHOGRAPHIC = 1 // what every caller uses
    };

    TevkFaceHitVisitor();

    void setViewPort(float side) { viewPort = side; }
    void setProjectMode(OBSERVATION_MODE mode) { projectMode = mode; }
    // The line starts at eye (offset moves the near end away from it); the window's field of view
    // follows from the view port, so that must be set first.
    void setEyesAndDirectionAndLength(const QVector3D& eyePoint, const QVector3D& lineDirection, float length,
                                      float offset);

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& node) override = 0; // runs the test

protected:
    QVector3D eye;
    QVector3D direction; // unit
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    float viewPort = 0.0f;    // side of the square window, world units
    float fieldOfView = 0.0f; // degrees, perspective only
    OBSERVATION_MODE projectMode = PERSPECTIVE;
    TevkModelInstance* instance = nullptr; // not owned
};
