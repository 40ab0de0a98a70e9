/*
 * Grows a forest by taking edges in the given order and accepting one only if its ends are not yet
 * connected. Sorting by weight is left to the caller; without it the result still spans but need
 * not be minimal.
 */
#include "Kruskal.h"

#include <algorithm>

std::int64_t Kruskal::execute(std::vector<std::pair<int, int>>& tree) const
{
    const int slotCount = std::max(0, m_numberOfVertex) + 2;
    std::vector<int> parent(std::size_t(slotCount), 0);
    std::vector<int> size(std::size_t(slotCount), 1);
    for (int i = 0; i < slotCount; ++i)
        parent[std::size_t(i)] = i;
    auto find = [&parent](int x) {
        while (parent[std::size_t(x)] != x) {
            // Halves the path on the way up, which keeps later searches short.
            parent[std::size_t(x)] = parent[std::size_t(parent[std::size_t(x)])];
            x = parent[std::size_t(x)];
        }
        return x;
    };
    std::int64_t sum = 0;
    const std::size_t count = std::min(m_graph.size(), std::size_t(std::max(0, m_numberOfEdge)));
    for (std::size_t i = 0; i < count; ++i) {
        const int w = m_graph[i].first;
        const int u = m_graph[i].second.first;
        const int v = m_graph[i].second.second;
        if (u < 0 || v < 0 || u >= slotCount || v >= slotCount)
            continue;
        const int ru = find(u);
        const int rv = find(v);
        // Both ends already hang together, so this edge would close a cycle.
        if (ru == rv)
            continue;
        // The smaller set goes under the larger, so the trees stay shallow.
        if (size[std::size_t(ru)] < size[std::size_t(rv)]) {
            parent[std::size_t(ru)] = rv;
            size[std::size_t(rv)] += size[std::size_t(ru)];
        } else {
            parent[std::size_t(rv)] = ru;
            size[std::size_t(ru)] += size[std::size_t(rv)];
        }
        tree.emplace_back(u, v);
        sum += w;
    }
    return sum;
}
