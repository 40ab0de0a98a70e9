#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Minimum spanning forest by Kruskal's rule over a graph the caller has sorted. The union-find
// arrays are sized to the vertex count, so any number of vertices is accepted.
class Kruskal
{
public:
    using Edge = std::pair<int, std::pair<int, int>>; // (weight, (u, v))

    Kruskal() = default;
    void setGpaph(const std::vector<Edge>& graph) { m_graph = graph; }
    void setNumberOfVertex(int count) { m_numberOfVertex = count; }
    void setNumberOfEdge(int count) { m_numberOfEdge = count; }
    // Appends the accepted edges to tree in acceptance order; returns the sum of their weights.
    // Edges with an endpoint outside 0 .. numberOfVertex + 1 are skipped.
    std::int64_t execute(std::vector<std::pair<int, int>>& tree) const;

private:
    std::vector<Edge> m_graph;
    int m_numberOfVertex = 0;
    int m_numberOfEdge = 0;
};
