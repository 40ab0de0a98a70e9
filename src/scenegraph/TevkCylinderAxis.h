#pragma once

// The trackball ring selector: the axis the cylinder projector turns about. The 3D view takes
// these names over as its own (its AxisX, ...).
struct TevkCylinderAxis
{
    enum CylinderAxis
    {
        AxisX = 0,
        AxisY = 1,
        AxisZ = 2,
        AxisNone = 3
    };
};
