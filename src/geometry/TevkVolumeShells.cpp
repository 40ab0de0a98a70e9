#include "TevkVolumeShells.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr unsigned int kNoTwin = 0xFFFFFFFFu;

// Pairs the triangles over one edge a-b that more than two triangles share (or that two share
// the same way), by their angle around the edge. Seen along a -> b, a triangle that runs the edge
// back (b -> a) has its inside on the side of growing angles, one that runs it forward on the
// other: a volume lies between a backward triangle and the next forward one. Where two
// triangles lie in one half-plane (the two sides of a face that two volumes share), the forward
// one comes first, so that the empty gap between them stays outside. Calls pair(h, g) for every
// such neighbour pair; the rest stay unpaired.
template <class Pair>
void pairAroundEdge(const std::vector<HalfEdge>& he, const QVector<QVector3D>& vertices,
                    const std::pair<quint64, unsigned int>* begin, const std::pair<quint64, unsigned int>* end,
                    Pair&& pair)
{
    // One half-plane: angles apart by no more than rounding of positions in it.
    constexpr double kSamePlane = 1e-9;
    const unsigned int a = unsigned(begin->first >> 32);
    const unsigned int b = unsigned(begin->first & 0xFFFFFFFFu);
    const QVector3D& pa = vertices[int(a)];
    const QVector3D& pb = vertices[int(b)];
    double u[3] = {double(pb.x()) - pa.x(), double(pb.y()) - pa.y(), double(pb.z()) - pa.z()};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(length > 0))
        return;
    for (double& c : u)
        c /= length;
    struct Around
    {
        double angle;
        bool forward;
        unsigned int h;
        double slack; // how far its angle may lie from where it was meant, by its corners' rounding
    };
    // A corner rounded to float lies up to half a unit in the last place of its largest
    // coordinate off where it was meant (a body turned off the axes): over the third corner's
    // distance from the edge, that turns the triangle's half-plane by as much.
    constexpr double kRounding = 1.0 / double(1 << 20);
    double largest = 0;
    for (int k = 0; k < 3; ++k)
        largest = std::max({largest, std::abs(double(pa[k])), std::abs(double(pb[k]))});
    std::vector<Around> around;
    double e1[3] = {0, 0, 0}, e2[3] = {0, 0, 0};
    for (auto* it = begin; it != end; ++it) {
        const unsigned int h = it->second;
        const unsigned int third = he[he[h].next].vertex;
        const QVector3D& pc = vertices[int(third)];
        double w[3] = {double(pc.x()) - pa.x(), double(pc.y()) - pa.y(), double(pc.z()) - pa.z()};
        const double along = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
        for (int k = 0; k < 3; ++k)
            w[k] -= along * u[k];
        const double off = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        if (!(off > 0))
            return; // a flat triangle: no side to tell
        if (around.empty()) {
            for (int k = 0; k < 3; ++k)
                e1[k] = w[k] / off;
            e2[0] = u[1] * e1[2] - u[2] * e1[1];
            e2[1] = u[2] * e1[0] - u[0] * e1[2];
            e2[2] = u[0] * e1[1] - u[1] * e1[0];
        }
        double angle =
            std::atan2(w[0] * e2[0] + w[1] * e2[1] + w[2] * e2[2], w[0] * e1[0] + w[1] * e1[1] + w[2] * e1[2]);
        if (angle < 0)
            angle += 2 * M_PI;
        const unsigned int start = he[he[he[h].next].next].vertex;
        const double reach = kRounding * std::max({largest, std::abs(double(pc.x())), std::abs(double(pc.y())),
                                                   std::abs(double(pc.z()))});
        around.push_back({angle, start == a, h, std::max(kSamePlane, reach / off)});
    }
    for (Around& x : around) {
        if (x.angle > 2 * M_PI - x.slack)
            x.angle = 0;
    }
    std::sort(around.begin(), around.end(), [](const Around& x, const Around& y) { return x.angle < y.angle; });
    for (std::size_t i = 0; i < around.size();) {
        std::size_t j = i + 1;
        while (j < around.size() &&
               around[j].angle - around[j - 1].angle < std::max(around[j].slack, around[j - 1].slack))
            ++j;
        std::stable_partition(around.begin() + std::ptrdiff_t(i), around.begin() + std::ptrdiff_t(j),
                              [](const Around& x) { return x.forward; });
        i = j;
    }
    const std::size_t n = around.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Around& x = around[i];
        const Around& next = around[(i + 1) % n];
        if (!x.forward && next.forward && (i + 1) % n != i)
            pair(x.h, next.h);
    }
}

} // namespace

// Matches: an edge of one triangle each way matches as the loader's twins have it, an edge of
// more by pairAroundEdge.
std::vector<TevkVolumeShells::Shell> TevkVolumeShells::find(const std::vector<HalfEdge>& he,
                                                            const QVector<QVector3D>& vertices,
                                                            const OverlapMap* overlap, const Poll& poll)
{
    const std::size_t corners = he.size();
    const std::size_t triangles = corners / 3;
    std::vector<unsigned int> parent(triangles);
    for (std::size_t t = 0; t < triangles; ++t)
        parent[t] = unsigned(t);
    auto root = [&parent](unsigned int t) {
        while (parent[t] != t)
            t = parent[t] = parent[parent[t]];
        return t;
    };
    auto unite = [&](unsigned int s, unsigned int t) {
        s = root(s), t = root(t);
        if (s != t)
            parent[std::max(s, t)] = std::min(s, t);
    };
    // Per triangle: bit 1, an edge of its own is unmatched; bit 2 (on a shell's first triangle),
    // an edge of its shell is.
    std::vector<char> open(triangles, 0);
    // Half-edges of a directed edge claimed more than once: their edges are paired by angle.
    std::vector<char> crowded;
    bool anyCrowded = false;
    if (overlap && !overlap->isEmpty()) {
        crowded.assign(corners, 0);
        for (auto it = overlap->constBegin(); it != overlap->constEnd(); ++it) {
            if (it.key() < corners && it.value() < corners)
                crowded[it.key()] = crowded[it.value()] = 1, anyCrowded = true;
        }
    }
    auto crowdedEdge = [&](std::size_t h) { return crowded[h] || (he[h].twin != kNoTwin && crowded[he[h].twin]); };
    std::vector<std::pair<quint64, unsigned int>> claims; // (smaller end << 32 | larger end, half-edge)
    for (std::size_t h = 0; h < corners; ++h) {
        poll(h);
        if (anyCrowded && crowdedEdge(h)) {
            const unsigned int end = he[h].vertex;
            const unsigned int start = he[he[he[h].next].next].vertex;
            claims.emplace_back(quint64(std::min(start, end)) << 32 | std::max(start, end), unsigned(h));
            continue;
        }
        if (he[h].twin == kNoTwin)
            open[h / 3] = 1;
        else
            unite(unsigned(h / 3), he[h].twin / 3);
    }
    std::sort(claims.begin(), claims.end());
    std::vector<char> paired(corners, 0);
    for (std::size_t i = 0; i < claims.size();) {
        poll(i);
        std::size_t j = i + 1;
        while (j < claims.size() && claims[j].first == claims[i].first)
            ++j;
        pairAroundEdge(he, vertices, claims.data() + i, claims.data() + j, [&](unsigned int g, unsigned int h) {
            paired[g] = paired[h] = 1;
            unite(g / 3, h / 3);
        });
        for (std::size_t k = i; k < j; ++k) {
            if (!paired[claims[k].second])
                open[claims[k].second / 3] = 1;
        }
        i = j;
    }
    for (std::size_t t = 0; t < triangles; ++t) {
        if (open[t] & 1)
            open[root(unsigned(t))] |= 2;
    }
    std::vector<Shell> shells;
    std::unordered_map<unsigned int, unsigned int> shellOf; // first triangle -> shell
    for (std::size_t t = 0; t < triangles; ++t) {
        poll(t);
        const unsigned int r = root(unsigned(t));
        if (open[r] & 2)
            continue;
        const auto found = shellOf.emplace(r, unsigned(shells.size()));
        if (found.second) {
            shells.emplace_back();
            shells.back().low = shells.back().high = vertices[int(he[3 * t].vertex)];
        }
        Shell& shell = shells[found.first->second];
        shell.triangles.push_back(unsigned(t));
        QVector3D p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = vertices[int(he[3 * t + std::size_t(k)].vertex)];
            for (int axis = 0; axis < 3; ++axis) {
                shell.low[axis] = std::min(shell.low[axis], p[k][axis]);
                shell.high[axis] = std::max(shell.high[axis], p[k][axis]);
            }
        }
        const double cross[3] = {double(p[1].y()) * p[2].z() - double(p[1].z()) * p[2].y(),
                                 double(p[1].z()) * p[2].x() - double(p[1].x()) * p[2].z(),
                                 double(p[1].x()) * p[2].y() - double(p[1].y()) * p[2].x()};
        shell.volume += (p[0].x() * cross[0] + p[0].y() * cross[1] + p[0].z() * cross[2]) / 6;
    }
    return shells;
}

bool TevkVolumeShells::boxesMeet(const QVector3D& lowA, const QVector3D& highA, const QVector3D& lowB,
                                 const QVector3D& highB, float slack)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (lowA[axis] > highB[axis] + slack || lowB[axis] > highA[axis] + slack)
            return false;
    }
    return true;
}

bool TevkVolumeShells::enclosesRoom(const Shell& shell)
{
    const QVector3D size = shell.high - shell.low;
    const double extent = double(std::max({size.x(), size.y(), size.z()}));
    return std::abs(shell.volume) > 1e-9 * extent * extent * extent;
}
