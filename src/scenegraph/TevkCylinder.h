#pragma once

#include <QVector3D>

// A ring of the rotation manipulator.
struct TevkCylinder
{
    QVector3D center;
    float radius = 1.0f;
    float height = 1.0f; // kept and returned, never used by the projector
};
