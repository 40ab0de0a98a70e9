/*
 * Triangulates a point set by inserting its points one at a time into a large enclosing triangle.
 * Each insertion removes the triangles whose circumcircle holds the point and fills the hole with
 * new ones around it; at the end, whatever touches the enclosing corners goes. A call replaces the
 * member lists that the getters and the returned reference expose, so read or copy a result before
 * the next call and while the object lives.
 */
#pragma once

#include "DelaunayTriangle.h"

#include <algorithm>
#include <vector>

// Incremental Bowyer-Watson triangulation in single precision, used once per raft skeleton (and
// by bracing) and then dropped. The edge list holds three entries per triangle, so an inner edge
// occurs twice, once in each direction.
template <typename V = Vector2<float>> class DelaunayTriangulator
{
public:
    using TriangleType = DelaunayTriangle<V>;
    using EdgeType = DelaunayEdge<V>;

    // vertices must not be empty.
    const std::vector<TriangleType>& triangulate(const std::vector<V>& input)
    {
        _vertices = input;
        _triangles.clear();
        _edges.clear();
        // The bounds below start from the first vertex, so an empty input leaves here with empty
        // lists.
        if (_vertices.empty())
            return _triangles;
        float minX = float(_vertices[0].x), minY = float(_vertices[0].y);
        float maxX = minX, maxY = minY;
        for (const V& v : _vertices) {
            minX = std::min(minX, float(v.x));
            minY = std::min(minY, float(v.y));
            maxX = std::max(maxX, float(v.x));
            maxY = std::max(maxY, float(v.y));
        }
        const float dx = maxX - minX;
        const float dy = maxY - minY;
        const float deltaMax = std::max(dx, dy);
        const float midX = halfNumber(minX + maxX);
        const float midY = halfNumber(minY + maxY);
        // Copies of a real vertex, so that a vertex type with more fields than x and y needs no
        // special constructor. For points spanning 0 to 10 on both axes the corners become (-195,
        // -5), (5, 205) and (205, -5). If all points coincide, the corners do too and no triangle
        // results.
        V s1 = _vertices[0], s2 = _vertices[0], s3 = _vertices[0];
        s1.x = midX - 20 * deltaMax;
        s1.y = midY - deltaMax;
        s2.x = midX;
        s2.y = midY + 20 * deltaMax;
        s3.x = midX + 20 * deltaMax;
        s3.y = midY - deltaMax;
        _triangles.emplace_back(s1, s2, s3);

        for (const V& p : _vertices) {
            std::vector<EdgeType> polygon;
            for (TriangleType& t : _triangles) {
                if (t.circumCircleContains(p)) {
                    t.isBad = true;
                    polygon.emplace_back(t.e1.p1, t.e1.p2);
                    polygon.emplace_back(t.e2.p1, t.e2.p2);
                    polygon.emplace_back(t.e3.p1, t.e3.p2);
                }
            }
            _triangles.erase(
                std::remove_if(_triangles.begin(), _triangles.end(), [](const TriangleType& t) { return t.isBad; }),
                _triangles.end());
            // An edge shared by two removed triangles lies inside the hole, and both its entries
            // go. Two removed triangles with one common edge give six entries, of which four
            // remain as the rim.
            for (std::size_t i = 0; i < polygon.size(); ++i)
                for (std::size_t j = i + 1; j < polygon.size(); ++j)
                    if (almostEqual(polygon[i], polygon[j])) {
                        polygon[i].isBad = true;
                        polygon[j].isBad = true;
                    }
            polygon.erase(std::remove_if(polygon.begin(), polygon.end(), [](const EdgeType& e) { return e.isBad; }),
                          polygon.end());
            for (const EdgeType& e : polygon)
                _triangles.emplace_back(e.p1, e.p2, p);
        }
        _triangles.erase(std::remove_if(_triangles.begin(), _triangles.end(),
                                        [&](const TriangleType& t) {
                                            return t.containsVertex(s1) || t.containsVertex(s2) || t.containsVertex(s3);
                                        }),
                         _triangles.end());
        // Entries 3t to 3t + 2 belong to triangle t; the raft skeleton indexes the list this way,
        // so keep the order.
        for (const TriangleType& t : _triangles) {
            _edges.emplace_back(t.e1.p1, t.e1.p2);
            _edges.emplace_back(t.e2.p1, t.e2.p2);
            _edges.emplace_back(t.e3.p1, t.e3.p2);
        }
        return _triangles;
    }

    const std::vector<TriangleType>& getTriangles() const { return _triangles; }
    const std::vector<EdgeType>& getEdges() const { return _edges; }
    const std::vector<V>& getVertices() const { return _vertices; }

private:
    std::vector<TriangleType> _triangles;
    std::vector<EdgeType> _edges;
    std::vector<V> _vertices;
};
