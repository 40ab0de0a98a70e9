#pragma once

// Three doubles; the result type of the double-matrix decomposition.
struct TevkVec3d
{
    TevkVec3d() = default;
    TevkVec3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
