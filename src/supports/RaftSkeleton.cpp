/*
 * Turns points into the line segments of a raft. The points are triangulated in X and Y, those
 * that ended up in no triangle are listed as isolated, and the style then decides whether whole
 * triangles or a thinned spanning tree supply the segments. Both ways measure edges against 1.5
 * times a mean length to find the long ones. Vertices are matched by exact coordinates, which
 * works because the triangulator copies them through unchanged.
 */
#include "RaftSkeleton.h"

#include "DelaunayTriangulator.h"
#include "Kruskal.h"
#include "TevkSupportParam.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

using V2 = Vector2<float>;
using Edge = DelaunayEdge<V2>;
using Key = std::pair<float, float>;
using EdgeKey = std::pair<Key, Key>;

Key keyOf(const V2& p)
{
    return {p.x, p.y};
}

EdgeKey directed(const Edge& e)
{
    return {keyOf(e.p1), keyOf(e.p2)};
}

// Puts the smaller end first, so that the two entries of an inner edge share one key and count as
// 2.
EdgeKey undirected(const Edge& e)
{
    const Key a = keyOf(e.p1), b = keyOf(e.p2);
    return a < b ? EdgeKey{a, b} : EdgeKey{b, a};
}

float lengthOf(const V2& a, const V2& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return float(std::sqrt(double(dx * dx + dy * dy)));
}

// Marks every entry that repeats an earlier entry reversed (exactly equal coordinates).
std::vector<bool> reversedRepeats(const std::vector<Edge>& edges, const std::vector<bool>* considered)
{
    std::vector<bool> duplicate(edges.size(), false);
    std::set<EdgeKey> seen;
    for (std::size_t j = 0; j < edges.size(); ++j) {
        // A skipped entry is not remembered either, so it cannot turn a later one into a
        // duplicate.
        if (considered && !(*considered)[j])
            continue;
        const EdgeKey own = directed(edges[j]);
        if (seen.count(EdgeKey{own.second, own.first}))
            duplicate[j] = true;
        seen.insert(own);
    }
    return duplicate;
}

// Needs edges 3t to 3t + 2 to be those of triangle t. The first pass selects triangles by shape
// and position, the second adds those needed to cover a corner, and the edges of all selected ones
// become segments, each inner edge once.
void selectTriangles(const std::vector<DelaunayTriangle<V2>>& triangles, const std::vector<Edge>& edges,
                     RaftSkeleton& skeleton)
{
    double sum = 0.0;
    std::vector<float> lengths(edges.size());
    float total = 0.0f;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        lengths[i] = lengthOf(edges[i].p1, edges[i].p2);
        total += lengths[i];
    }
    sum = total;
    const float mean = float(sum) / float(edges.size());
    // Inner edges enter this mean twice, once per triangle. A lone triangle with sides 3, 4 and 5
    // has mean 4 and threshold 6.
    const double threshold = 1.5 * double(mean);

    std::map<EdgeKey, int> occurrences;
    for (const Edge& e : edges)
        ++occurrences[undirected(e)];

    std::vector<bool> marked(edges.size(), false);
    std::vector<bool> selected(triangles.size(), false);
    auto select = [&](std::size_t t) {
        selected[t] = true;
        marked[3 * t] = marked[3 * t + 1] = marked[3 * t + 2] = true;
    };
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        int counts = 0;
        bool allShort = true;
        for (std::size_t k = 0; k < 3; ++k) {
            counts += occurrences[undirected(edges[3 * t + k])];
            allShort = allShort && double(lengths[3 * t + k]) < threshold;
        }
        // An outer edge counts 1 and an inner one 2, so a sum of 4 or less means at least two
        // outer edges (1 + 1 + 2). Such triangles are kept even with long sides.
        if (counts <= 4 || allShort)
            select(t);
    }
    // A corner that no selected triangle holds would be left without raft: keep its triangle.
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        if (selected[t])
            continue;
        const DelaunayTriangle<V2>& tri = triangles[t];
        bool covered[3] = {false, false, false};
        const V2 corners[3] = {tri.p1, tri.p2, tri.p3};
        // Triangles added earlier in this pass count as cover too, so a corner shared by several
        // skipped triangles is rescued by the first of them only.
        for (std::size_t o = 0; o < triangles.size(); ++o) {
            if (o == t || !selected[o])
                continue;
            for (int c = 0; c < 3; ++c)
                covered[c] = covered[c] || triangles[o].containsVertex(corners[c]);
            if (covered[0] && covered[1] && covered[2])
                break;
        }
        if (!(covered[0] && covered[1] && covered[2]))
            select(t);
    }
    // Only marked entries are compared; otherwise an edge whose first entry belongs to an
    // unselected triangle would be lost from the selected one as well.
    const std::vector<bool> duplicate = reversedRepeats(edges, &marked);
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (marked[i] && !duplicate[i])
            skeleton.segments.emplace_back(edges[i].p1, edges[i].p2);
}

// Builds a minimum spanning tree over the distinct edges and then drops some of its long edges,
// which may split the raft into separate parts.
void spanningTree(const std::vector<Edge>& edges, RaftSkeleton& skeleton)
{
    const std::vector<bool> duplicate = reversedRepeats(edges, nullptr);
    std::vector<V2> treeVertices;
    std::map<Key, int> vertexIndex;
    // Numbers vertices from 0 in order of first use, which keeps them within the range that the
    // tree builder accepts.
    auto indexOf = [&](const V2& p) {
        const auto it = vertexIndex.find(keyOf(p));
        if (it != vertexIndex.end())
            return it->second;
        const int index = int(treeVertices.size());
        treeVertices.push_back(p);
        vertexIndex.emplace(keyOf(p), index);
        return index;
    };
    std::vector<Kruskal::Edge> graph;
    double sum = 0.0;
    int count = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (duplicate[i])
            continue;
        const int a = indexOf(edges[i].p1);
        const int b = indexOf(edges[i].p2);
        const float length = lengthOf(edges[i].p1, edges[i].p2);
        const int weight = int(length * 10.0f); // ties are decided at 0.1 mm
        graph.push_back({weight, {a, b}});
        sum += double(length);
        ++count;
    }
    if (count == 0) {
        skeleton.none = true;
        return;
    }
    // Required by the tree builder. Equal weights are ordered by vertex indices: lengths 12.34 and
    // 12.38 both weigh 123, so the lower index pair goes first.
    std::sort(graph.begin(), graph.end());
    Kruskal kruskal;
    kruskal.setGpaph(graph);
    kruskal.setNumberOfVertex(int(treeVertices.size()));
    kruskal.setNumberOfEdge(count);
    std::vector<std::pair<int, int>> tree;
    kruskal.execute(tree);
    if (tree.empty()) {
        skeleton.none = true;
        return;
    }
    // The mean covers all distinct edges, not just those in the tree. Lengths 10, 10, 10 and 50
    // give mean 20 and threshold 30, so only the last is long.
    const double threshold = 1.5 * (sum / count);

    // Each tree edge is filed under both its ends, so the entry count of a vertex is its degree,
    // and removing an edge takes two calls.
    std::multimap<int, std::pair<int, int>> adjacency;
    for (const auto& e : tree) {
        adjacency.emplace(e.first, e);
        adjacency.emplace(e.second, e);
    }
    auto treeLength = [&](const std::pair<int, int>& e) {
        return lengthOf(treeVertices[std::size_t(e.first)], treeVertices[std::size_t(e.second)]);
    };
    std::map<std::pair<int, int>, float> longEdges;
    for (const auto& e : tree) {
        const float length = treeLength(e);
        if (double(length) > threshold)
            longEdges[e] = length;
    }
    auto degree = [&](int v) { return int(adjacency.count(v)); };
    // A long edge that ends in a leaf loses its long status and is therefore kept, since dropping
    // it would cut that vertex off.
    for (auto it = longEdges.begin(); it != longEdges.end();) {
        if (degree(it->first.first) == 1 || degree(it->first.second) == 1)
            it = longEdges.erase(it);
        else
            ++it;
    }
    auto removeOnce = [&](int vertex, const std::pair<int, int>& e) {
        auto range = adjacency.equal_range(vertex);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == e) {
                // Erasing invalidates the iterator, so the loop must end here.
                adjacency.erase(it);
                return;
            }
    };
    // The neighbour of e at vertex with the greatest (first, second) index pair; false when none.
    auto lastNeighbour = [&](int vertex, const std::pair<int, int>& e, std::pair<int, int>& out) {
        std::vector<std::pair<int, int>> list;
        bool skipped = false;
        auto range = adjacency.equal_range(vertex);
        for (auto it = range.first; it != range.second; ++it) {
            if (!skipped && it->second == e) {
                skipped = true;
                continue;
            }
            list.push_back(it->second);
        }
        if (list.empty())
            return false;
        out = *std::max_element(list.begin(), list.end());
        return true;
    };

    // Removals change what later edges find as neighbours, so the tree's order, shortest weight
    // first, matters. If long edges of 35 and 40 are each other's chosen neighbour and have no
    // other, 35 comes first, is not the longer and stays; 40 then exceeds it and is dropped.
    for (const auto& e : tree) {
        const auto own = longEdges.find(e);
        if (own == longEdges.end()) {
            skeleton.segments.emplace_back(treeVertices[std::size_t(e.first)], treeVertices[std::size_t(e.second)]);
            continue;
        }
        std::pair<int, int> alpha, beta;
        // Only one neighbour per end is consulted, and it counts only if it is long itself.
        const bool hasAlpha = lastNeighbour(e.first, e, alpha) && longEdges.count(alpha);
        const bool hasBeta = lastNeighbour(e.second, e, beta) && longEdges.count(beta);
        // A long edge with no long neighbour is dropped. It may stay in the long list, because
        // neighbours are looked up through the adjacency, where it is gone.
        if (!hasAlpha && !hasBeta) {
            removeOnce(e.first, e);
            removeOnce(e.second, e);
            continue;
        }
        const float length = own->second;
        // The flags guard the lookups, which would otherwise insert a zero length for an unknown
        // edge.
        const bool drop = (hasAlpha && length > longEdges[alpha]) || (hasBeta && length > longEdges[beta]);
        if (drop) {
            longEdges.erase(e);
            removeOnce(e.first, e);
            removeOnce(e.second, e);
        } else {
            skeleton.segments.emplace_back(treeVertices[std::size_t(e.first)], treeVertices[std::size_t(e.second)]);
        }
    }
}

} // namespace

RaftSkeleton RaftSkeleton::build(const QVector<QVector3D>& points, int style)
{
    RaftSkeleton skeleton;
    if (points.isEmpty())
        return skeleton;
    std::vector<V2> vertices;
    vertices.reserve(std::size_t(points.size()));
    for (const QVector3D& p : points)
        vertices.emplace_back(p.x(), p.y());
    DelaunayTriangulator<V2> triangulator;
    // Both references point into the triangulator, which must outlive their use.
    const std::vector<DelaunayTriangle<V2>>& triangles = triangulator.triangulate(vertices);
    const std::vector<Edge>& edges = triangulator.getEdges();

    // Corners by x, to find a triangle corner within 1e-5 of each point without a quadratic scan.
    std::multimap<float, V2> corners;
    for (const DelaunayTriangle<V2>& t : triangles)
        for (const V2& c : {t.p1, t.p2, t.p3})
            corners.emplace(c.x, c);
    // One or two points form no triangle, so they all end up isolated. The corner is taken at
    // height 0 and the distance includes Z, so a point has to lie at height 0 to be matched.
    for (const QVector3D& p : points) {
        bool found = false;
        for (auto it = corners.lower_bound(p.x() - 1e-5f); it != corners.end() && it->first <= p.x() + 1e-5f; ++it) {
            if (p.distanceToPoint(QVector3D(it->second.x, it->second.y, 0.0f)) < 1e-5f) {
                found = true;
                break;
            }
        }
        if (!found)
            skeleton.isolated.append(p);
    }
    // Edges come in threes, so this means there is no triangle; leaving here also keeps the mean
    // length from dividing by zero.
    if (edges.size() < 2)
        return skeleton;
    if (style == TevkSupportParam::Triangular || style == TevkSupportParam::Full)
        selectTriangles(triangles, edges, skeleton);
    else
        spanningTree(edges, skeleton);
    return skeleton;
}
