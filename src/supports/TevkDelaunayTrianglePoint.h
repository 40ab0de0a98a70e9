#pragma once

#include <cmath>

// A planar point with the same coordinates and distance as Vector2; kept for vertex types that
// carry more than a position.
template <typename T> struct TevkDelaunayTrianglePoint
{
    T dist(const TevkDelaunayTrianglePoint<T>& other) const { return std::hypot(x - other.x, y - other.y); }

    T x = 0;
    T y = 0;
};
