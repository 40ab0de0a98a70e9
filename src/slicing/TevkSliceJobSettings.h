#pragma once

// The slicing settings a task reads once when it starts, handed to the worker by its owner.
// The defaults are those of the advanced settings.
struct TevkSliceJobSettings
{
    int wallThicknessMm = 4; // wall of hollowed models, whole mm
    int fillStyle = 0;       // lattice: 0 triangular, 1 grid, 2 hexagon
};
