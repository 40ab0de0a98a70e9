#pragma once

#include "Vector2.h"

#include <cfloat>
#include <cmath>

// Equal up to the float rounding of both values (or both all but zero).
inline bool almostEqual(float a, float b)
{
    const float diff = std::fabs(a - b);
    return diff < FLT_MIN || diff <= FLT_EPSILON * std::fabs(a + b) * 2.0f;
}

template <typename V> bool almostEqual(const V& a, const V& b)
{
    return almostEqual(float(a.x), float(b.x)) && almostEqual(float(a.y), float(b.y));
}

// An edge of the triangulation over a vertex type with x and y (a foot point, or a body point of
// the bracing stage that also carries its record).
template <typename V = Vector2<float>> struct DelaunayEdge
{
    DelaunayEdge() = default;
    DelaunayEdge(const V& a, const V& b) : p1(a), p2(b) {}

    V p1;
    V p2;
    bool isBad = false;
};

template <typename V> bool almostEqual(const DelaunayEdge<V>& a, const DelaunayEdge<V>& b)
{
    return (almostEqual(a.p1, b.p1) && almostEqual(a.p2, b.p2)) || (almostEqual(a.p1, b.p2) && almostEqual(a.p2, b.p1));
}
