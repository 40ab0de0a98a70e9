#pragma once

#include "DelaunayEdge.h"

// A triangle of the triangulation with its three edges (p1, p2), (p2, p3), (p3, p1).
template <typename V = Vector2<float>> struct DelaunayTriangle
{
    DelaunayTriangle() = default;
    DelaunayTriangle(const V& a, const V& b, const V& c) : p1(a), p2(b), p3(c), e1(a, b), e2(b, c), e3(c, a) {}

    bool containsVertex(const V& v) const { return almostEqual(p1, v) || almostEqual(p2, v) || almostEqual(p3, v); }

    // Points on the circle count as inside. A triangle whose corners lie on one line has no
    // circumcircle: it contains nothing (no division by zero), so it never opens a cavity.
    bool circumCircleContains(const V& v) const
    {
        const float x1 = float(p1.x), y1 = float(p1.y);
        const float x2 = float(p2.x), y2 = float(p2.y);
        const float x3 = float(p3.x), y3 = float(p3.y);
        const float ab = x1 * x1 + y1 * y1;
        const float cd = x2 * x2 + y2 * y2;
        const float ef = x3 * x3 + y3 * y3;
        const float denomX = x1 * (y3 - y2) + x2 * (y1 - y3) + x3 * (y2 - y1);
        const float denomY = y1 * (x3 - x2) + y2 * (x1 - x3) + y3 * (x2 - x1);
        if (denomX == 0.0f || denomY == 0.0f)
            return false;
        const float cx = halfNumber((ab * (y3 - y2) + cd * (y1 - y3) + ef * (y2 - y1)) / denomX);
        const float cy = halfNumber((ab * (x3 - x2) + cd * (x1 - x3) + ef * (x2 - x1)) / denomY);
        if (!std::isfinite(cx) || !std::isfinite(cy))
            return false;
        const float vx = float(v.x) - cx, vy = float(v.y) - cy;
        const float rx = x1 - cx, ry = y1 - cy;
        return vx * vx + vy * vy <= rx * rx + ry * ry;
    }

    V p1;
    V p2;
    V p3;
    DelaunayEdge<V> e1;
    DelaunayEdge<V> e2;
    DelaunayEdge<V> e3;
    bool isBad = false;
};
