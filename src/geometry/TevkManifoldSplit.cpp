#include "TevkManifoldSplit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr unsigned int kNone = 0xFFFFFFFFu;

// Half-edge h ends at corner h of its triangle and starts at the corner before it.
inline std::size_t before(std::size_t h)
{
    return h - h % 3 + (h % 3 + 2) % 3;
}
inline std::size_t after(std::size_t h)
{
    return h - h % 3 + (h % 3 + 1) % 3;
}

// Corners of one vertex that lie in one fan, joined through the edges the fan crosses. Paths
// are halved as they are walked, so the whole grouping stays close to linear.
class Fans
{
public:
    explicit Fans(std::size_t corners) : m_parent(corners)
    {
        for (std::size_t c = 0; c < corners; ++c)
            m_parent[c] = unsigned(c);
    }
    unsigned int find(unsigned int c)
    {
        while (m_parent[c] != c) {
            m_parent[c] = m_parent[m_parent[c]];
            c = m_parent[c];
        }
        return c;
    }
    void join(unsigned int a, unsigned int b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            m_parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<unsigned int> m_parent;
};

struct Out
{
    unsigned int to;
    unsigned int halfEdge;
};

} // namespace

std::vector<unsigned int> TevkManifoldSplit::split(const QVector3D* positions, unsigned int vertexCount,
                                                   unsigned int* indices, std::size_t corners, const Poll& poll)
{
    corners -= corners % 3;
    auto tick = [&poll](std::size_t i) {
        if (poll)
            poll(i);
    };
    // A triangle with two equal corners (the repair's welding of nearby vertices makes them)
    // claims no edge for the loader: it joins no fan and keeps its vertices.
    std::vector<char> degenerate(corners / 3, 0);
    std::size_t kept = 0;
    for (std::size_t t = 0; t < corners; t += 3) {
        degenerate[t / 3] =
            indices[t] == indices[t + 1] || indices[t + 1] == indices[t + 2] || indices[t] == indices[t + 2];
        kept += degenerate[t / 3] ? 0 : 3;
    }
    auto start = [indices](std::size_t h) { return indices[before(h)]; };

    // Each vertex's outgoing half-edges, sorted by target, then half-edge (a counting sort by start).
    std::vector<unsigned int> first(std::size_t(vertexCount) + 1, 0);
    for (std::size_t h = 0; h < corners; ++h) {
        if (!degenerate[h / 3])
            ++first[start(h) + 1];
    }
    for (std::size_t v = 1; v < first.size(); ++v)
        first[v] += first[v - 1];
    std::vector<Out> out(kept);
    {
        std::vector<unsigned int> fill(first.begin(), first.end() - 1);
        for (std::size_t h = 0; h < corners; ++h) {
            if (!degenerate[h / 3])
                out[fill[start(h)]++] = Out{indices[h], unsigned(h)};
        }
    }
    const auto byTarget = [](const Out& a, const Out& b) {
        return a.to < b.to || (a.to == b.to && a.halfEdge < b.halfEdge);
    };
    for (std::size_t v = 0; v < vertexCount; ++v) {
        tick(v);
        std::sort(out.begin() + first[v], out.begin() + first[v + 1], byTarget);
    }
    auto run = [&](unsigned int from, unsigned int to) {
        const auto begin = out.begin() + first[from], end = out.begin() + first[from + 1];
        const auto low = std::lower_bound(begin, end, Out{to, 0}, byTarget);
        auto high = low;
        while (high != end && high->to == to)
            ++high;
        return std::make_pair(low, high);
    };

    // What joins the fans, found once: the twins of edges with one half-edge each way, the
    // corners kept together over an edge that cannot be paired, and, of each edge paired around
    // its axis, its half-edges in angular order.
    std::vector<std::pair<unsigned int, unsigned int>> twins;    // a -> b, b -> a
    std::vector<std::pair<unsigned int, unsigned int>> together; // corners of one vertex
    std::vector<unsigned int> radial;                            // half-edges, edge after edge
    std::vector<char> radialForward;                             // per entry: runs lower -> upper end
    std::vector<std::size_t> radialFrom{0};                      // where each edge starts, and the end
    // The corner of h's triangle at vertex v, one of h's ends.
    auto cornerAt = [indices](std::size_t h, unsigned int v) { return unsigned(indices[h] == v ? h : before(h)); };
    struct Wing
    {
        double angle; // about the edge's axis, from the first wing
        bool forward; // runs from the edge's lower end to its upper end
        unsigned int halfEdge;
    };
    std::vector<Wing> around;
    std::vector<unsigned int> edge; // the half-edges of one edge, both ways
    for (unsigned int a = 0; a < vertexCount; ++a) {
        tick(a);
        for (unsigned int i = first[a]; i < first[a + 1];) {
            const unsigned int b = out[i].to;
            edge.clear();
            for (; i < first[a + 1] && out[i].to == b; ++i)
                edge.push_back(out[i].halfEdge);
            const std::size_t forward = edge.size();
            // Each edge once, from its lower end; an edge claimed only one way has no twin to
            // join across.
            if (b < a)
                continue;
            const auto back = run(b, a);
            for (auto k = back.first; k != back.second; ++k)
                edge.push_back(k->halfEdge);
            const std::size_t backward = edge.size() - forward;
            if (backward == 0)
                continue;
            if (forward == 1 && backward == 1) {
                twins.emplace_back(edge[0], edge[1]);
                continue;
            }
            bool paired = false;
            if (forward == backward) {
                // Around the edge's axis e, counterclockwise: a triangle over a -> b faces the
                // way the angle grows, so the material it bounds lies just below its angle, up
                // to the triangle before it, which bounds it from the other side and must run
                // b -> a. Those two are twins, so that bodies meeting only along the edge part
                // there; the triangle after it bounds the empty wedge, the other choice.
                const QVector3D& pa = positions[a];
                const QVector3D& pb = positions[b];
                const double e[3] = {double(pb.x()) - pa.x(), double(pb.y()) - pa.y(), double(pb.z()) - pa.z()};
                const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                double u[3] = {0, 0, 0};
                bool flat = length == 0;
                around.clear();
                for (std::size_t k = 0; k < edge.size() && !flat; ++k) {
                    const unsigned int h = edge[k];
                    const QVector3D& c = positions[indices[after(h)]];
                    const double d[3] = {double(c.x()) - pa.x(), double(c.y()) - pa.y(), double(c.z()) - pa.z()};
                    const double along = (d[0] * e[0] + d[1] * e[1] + d[2] * e[2]) / (length * length);
                    const double w[3] = {d[0] - along * e[0], d[1] - along * e[1], d[2] - along * e[2]};
                    if (w[0] == 0 && w[1] == 0 && w[2] == 0) {
                        flat = true; // a triangle with no width has no side
                        break;
                    }
                    if (k == 0)
                        std::copy(w, w + 3, u);
                    const double cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                             u[0] * w[1] - u[1] * w[0]};
                    const double sine = (cross[0] * e[0] + cross[1] * e[1] + cross[2] * e[2]) / length;
                    const double cosine = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
                    around.push_back(Wing{std::atan2(sine, cosine), k < forward, h});
                }
                if (!flat) {
                    // At equal angles the one over b -> a goes first: a sheet of no thickness is
                    // material between its two sides.
                    std::sort(around.begin(), around.end(), [](const Wing& x, const Wing& y) {
                        return x.angle < y.angle || (x.angle == y.angle && !x.forward && y.forward);
                    });
                    const std::size_t n = around.size();
                    paired = true;
                    for (std::size_t k = 0; k < n && paired; ++k)
                        paired = around[k].forward != around[(k + 1) % n].forward;
                    if (paired) {
                        for (const Wing& w : around) {
                            radial.push_back(w.halfEdge);
                            radialForward.push_back(w.forward);
                        }
                        radialFrom.push_back(radial.size());
                    }
                }
            }
            if (!paired) {
                // Kept whole: every triangle over the edge stays on one copy of each end.
                for (std::size_t k = 1; k < edge.size(); ++k) {
                    together.emplace_back(cornerAt(edge[0], a), cornerAt(edge[k], a));
                    together.emplace_back(cornerAt(edge[0], b), cornerAt(edge[k], b));
                }
            }
        }
    }
    const std::size_t radialEdges = radialFrom.size() - 1;

    // One grouping into fans and copies, each edge paired around its axis across its material
    // or, where flip says so, across the empty wedge; into result. Returns the edges paired
    // around their axis that still claim a directed edge twice.
    std::vector<unsigned int> result;
    std::vector<unsigned int> copies;
    auto attempt = [&](const std::vector<char>& flip) {
        Fans fans(corners);
        // h runs a -> b, g runs b -> a: their triangles meet across the edge at both ends.
        auto pair = [&fans](std::size_t h, std::size_t g) {
            fans.join(unsigned(before(h)), unsigned(g));
            fans.join(unsigned(h), unsigned(before(g)));
        };
        for (const auto& [h, g] : twins)
            pair(h, g);
        for (const auto& [c, d] : together)
            fans.join(c, d);
        for (std::size_t r = 0; r < radialEdges; ++r) {
            const std::size_t from = radialFrom[r], n = radialFrom[r + 1] - from;
            for (std::size_t k = 0; k < n; ++k) {
                if (radialForward[from + k])
                    pair(radial[from + k], radial[from + (flip[r] ? k + 1 : k + n - 1) % n]);
            }
        }
        // The first fan met at a vertex keeps it; every other fan gets a copy.
        result.assign(indices, indices + corners);
        copies.clear();
        std::vector<unsigned int> firstFan(vertexCount, kNone);
        std::vector<unsigned int> copyOf(corners, kNone); // per fan (its root corner): its vertex
        for (std::size_t c = 0; c < corners; ++c) {
            tick(c);
            if (degenerate[c / 3])
                continue;
            const unsigned int v = indices[c];
            const unsigned int fan = fans.find(unsigned(c));
            if (firstFan[v] == kNone)
                firstFan[v] = fan;
            if (fan == firstFan[v])
                continue;
            if (copyOf[fan] == kNone) {
                copyOf[fan] = vertexCount + unsigned(copies.size());
                copies.push_back(v);
            }
            result[c] = copyOf[fan];
        }
        std::vector<std::size_t> failed;
        std::vector<std::pair<unsigned int, unsigned int>> claims;
        for (std::size_t r = 0; r < radialEdges; ++r) {
            claims.clear();
            for (std::size_t k = radialFrom[r]; k < radialFrom[r + 1]; ++k) {
                if (radialForward[k])
                    claims.emplace_back(result[before(radial[k])], result[radial[k]]);
            }
            std::sort(claims.begin(), claims.end());
            if (std::adjacent_find(claims.begin(), claims.end()) != claims.end())
                failed.push_back(r);
        }
        return failed;
    };

    // An edge stays claimed twice where its material wedges (or empty ones) join again around
    // both its ends; the other pairing then parts it at one end at least. Flipping an edge
    // changes the fans at its ends, so a few rounds settle it, and the round with the fewest
    // edges left is kept.
    std::vector<char> flip(radialEdges, 0);
    std::vector<std::size_t> failed = attempt(flip);
    std::vector<char> bestFlip = flip;
    std::size_t fewest = failed.size();
    for (int round = 0; round < 4 && !failed.empty(); ++round) {
        for (std::size_t r : failed)
            flip[r] = !flip[r];
        failed = attempt(flip);
        if (failed.size() < fewest) {
            fewest = failed.size();
            bestFlip = flip;
        }
    }
    if (bestFlip != flip)
        attempt(bestFlip);
    if (!copies.empty())
        std::copy(result.begin(), result.end(), indices);
    return copies;
}
