#pragma once

#include <cmath>

// A planar point of the raft's triangulation; only x and y of the foot points take part.
template <typename T> struct Vector2
{
    Vector2() = default;
    Vector2(T vx, T vy) : x(vx), y(vy) {}

    T dist(const Vector2<T>& other) const { return std::hypot(x - other.x, y - other.y); }
    bool operator==(const Vector2<T>& other) const { return x == other.x && y == other.y; }

    T x = 0;
    T y = 0;
};

// Half of a value: the midpoint of the box and the circumcentre use it.
template <typename T> T halfNumber(T value)
{
    return value * T(0.5);
}
