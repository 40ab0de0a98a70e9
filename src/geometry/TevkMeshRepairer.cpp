#include "TevkMeshRepairer.h"

#include "TevkGenNormalFunctor.h"
#include "TevkGeneratePickColorFunctor.h"
#include "TevkHalfEdgeBuilder.h"
#include "TevkLargeArray.h"
#include "TevkManifoldSplit.h"
#include "TevkTouchingUnion.h"
#include "TevkVertexWelder.h"
#include "TevkVolumeShells.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

namespace {

constexpr quint32 kNone = 0xFFFFFFFFu;
constexpr int kNearPasses = 6;
constexpr float kNearStep = 0.00001f;
// Lists up to this long are searched entry by entry; longer ones through a grid, so that neither
// pairing nor tracing is quadratic in the boundary of a large open part.
constexpr std::size_t kScanLimit = 32;
// Per entry of the slit pass: the corners at its start and end that its edge took in from the
// other side of the slit.
constexpr char kTookStart = 1;
constexpr char kTookEnd = 2;
// Reports of the many-small-holes stages are thinned like the loader's passes.
constexpr std::size_t kReportEvery = 20481;

float distance(const QVector3D& a, const QVector3D& b)
{
    const float dx = a.x() - b.x();
    const float dy = a.y() - b.y();
    const float dz = a.z() - b.z();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// How far along the seam a corner may lie from its partner across a slit `across` wide and still
// be its match: welded, it then moves by about the slit's width and hardly along the seam.
float matchMargin(float across)
{
    return std::max(TevkMeshRepairer::kAdjacency, 0.125f * across);
}

float heron(float dab, float dac, float dcb)
{
    const float s = (dab + dac + dcb) * 0.5f;
    return std::sqrt(s * (s - dab) * (s - dac) * (s - dcb));
}

// The entries of one list by the start position of their half-edge, in cells 2.5 tolerances
// wide: whatever starts within the tolerance of a point lies in the point's own cell or, on each
// axis, in the neighbour on the side of the nearer wall, so at most eight cells are searched.
// Buckets are keyed by the welder's cell hash.
class StartGrid
{
public:
    StartGrid(const std::vector<QVector3D>& starts, float tolerance) : m_invCell(1.0 / (2.5 * double(tolerance)))
    {
        int bits = 4;
        while ((std::size_t(1) << bits) < 2 * starts.size())
            ++bits;
        m_shift = 64 - bits;
        m_heads.assign(std::size_t(1) << bits, kNone);
        m_next.assign(starts.size(), kNone);
        // Filled backwards so that every chain runs in list order.
        for (std::size_t i = starts.size(); i-- > 0;) {
            std::int64_t c[3];
            int side[3];
            cellOf(starts[i], c, side);
            const std::size_t b = bucket(c[0], c[1], c[2]);
            m_next[i] = m_heads[b];
            m_heads[b] = quint32(i);
        }
    }

    // Calls f(entry) for every entry that may start within the tolerance of p (and some more).
    template <class F> void forEachNear(const QVector3D& p, F&& f) const
    {
        std::int64_t c[3];
        int side[3];
        cellOf(p, c, side);
        for (int dz = 0; dz < 2; ++dz) {
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const std::size_t b = bucket(c[0] + dx * side[0], c[1] + dy * side[1], c[2] + dz * side[2]);
                    for (quint32 i = m_heads[b]; i != kNone; i = m_next[i])
                        f(i);
                }
            }
        }
    }

private:
    void cellOf(const QVector3D& p, std::int64_t c[3], int side[3]) const
    {
        const float values[3] = {p.x(), p.y(), p.z()};
        for (int axis = 0; axis < 3; ++axis) {
            double t = double(values[axis]) * m_invCell;
            // Far-off and non-finite positions share the outermost cells; only equal ones pair.
            if (!(t > -1e15))
                t = -1e15;
            else if (t > 1e15)
                t = 1e15;
            const double floor = std::floor(t);
            c[axis] = std::int64_t(floor);
            side[axis] = t - floor < 0.5 ? -1 : 1;
        }
    }
    std::size_t bucket(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        return std::size_t(TevkVertexWelder::hashCell(x, y, z) >> m_shift);
    }

    double m_invCell;
    int m_shift = 60;
    std::vector<quint32> m_heads; // per bucket: first entry, or kNone
    std::vector<quint32> m_next;  // per entry: next entry of its bucket
};

// A grid over the start positions of a list's half-edges; none for a short list.
template <class StartOf>
std::unique_ptr<StartGrid> gridOver(const std::vector<unsigned int>& list, float tolerance, StartOf&& startOf)
{
    if (list.size() <= kScanLimit)
        return nullptr;
    std::vector<QVector3D> starts;
    starts.reserve(list.size());
    for (unsigned int h : list)
        starts.push_back(startOf(h));
    return std::make_unique<StartGrid>(starts, tolerance);
}

// The first live entry after `after`, in list order, that matches; n when none. Through the grid
// (when there is one) among the entries that start near `near`, else entry by entry.
template <class Match>
std::size_t firstLater(const StartGrid* grid, const QVector3D& near, std::size_t after, const std::vector<char>& live,
                       Match&& matches)
{
    const std::size_t n = live.size();
    std::size_t best = n;
    if (grid) {
        grid->forEachNear(near, [&](quint32 j) {
            if (j > after && j < best && live[j] && matches(j))
                best = j;
        });
        return best;
    }
    for (std::size_t j = after + 1; j < n; ++j) {
        if (live[j] && matches(j))
            return j;
    }
    return n;
}

} // namespace

bool TevkMeshRepairer::setMesh(const Mesh& mesh)
{
    m_mesh = Mesh();
    if (!mesh.vertices || !mesh.indices || !mesh.halfEdges || !mesh.faces)
        return false;
    const std::size_t corners = std::size_t(mesh.indices->size());
    if (corners % 3 != 0 || mesh.halfEdges->size() != corners || mesh.faces->size() != corners / 3 ||
        (mesh.normals && std::size_t(mesh.normals->size()) != corners))
        return false;
    const unsigned int vertexCount = unsigned(mesh.vertices->size());
    const unsigned int* indices = mesh.indices->constData();
    const std::vector<HalfEdge>& halfEdges = *mesh.halfEdges;
    for (std::size_t i = 0; i < corners; ++i) {
        const HalfEdge& h = halfEdges[i];
        if (h.vertex != indices[i] || h.vertex >= vertexCount || h.next != i - i % 3 + (i + 1) % 3 ||
            (h.twin != kNoTwin && h.twin >= corners))
            return false;
    }
    for (std::size_t t = 0; t < corners / 3; ++t) {
        if ((*mesh.faces)[t].halfEdge != 3 * t)
            return false;
    }
    m_mesh = mesh;
    m_marks.assign(corners, 0);
    m_removed.assign(corners / 3, 0);
    m_overlapWork.clear();
    m_partTriangles.clear();
    m_partStarts.clear();
    m_unpaired.clear();
    m_holes.clear();
    m_removal.clear();
    m_vertexSets.clear();
    m_slitWelds.clear();
    return true;
}

TevkMeshRepairer::Status TevkMeshRepairer::repair(const Mesh& mesh, const Progress& progress,
                                                  const IsCanceled& isCanceled, const WritableArrays& writable)
{
    m_counts = Counts();
    m_firstChanged = 0xFFFFFFFFu;
    m_removedTriangles.clear();
    m_progress = progress;
    m_isCanceled = isCanceled;
    m_splitFrom.clear();
    m_splitFans = mesh.addedVertices || m_overUnion;
    if (mesh.addedVertices)
        mesh.addedVertices->clear();
    if (!setMesh(mesh))
        return Status::BadMesh;
    m_counts.openBefore = openHalfEdges();
    m_touched.clear();
    m_addedFrom = unsigned(m_mesh.faces->size());
    // What the repair writes in place, kept until the result has been counted: a result with more
    // open edges than the mesh handed in is taken back. With writable, indices, half-edges and
    // faces are written to the copies and the originals stay as they are.
    Saved saved;
    try {
        poll();
        SplitMesh2Parts();
        m_counts.parts = partCount();
        if (mesh.addedVertices && uniteVolumes(mesh, writable))
            return Status::Done;
        RemoveDoubleTri();
        RemoveInnerWalls();
        FixFlippedTri();
        CheckNoPair();
        if (writable) {
            const std::size_t corners = m_mesh.halfEdges->size();
            if (!writable(m_mesh))
                throw Canceled();
            if (!m_mesh.indices || !m_mesh.halfEdges || !m_mesh.faces || m_mesh.halfEdges->size() != corners ||
                std::size_t(m_mesh.indices->size()) != corners || m_mesh.faces->size() != corners / 3)
                return Status::BadMesh;
        } else {
            saved.indices = *m_mesh.indices; // shared until the first write
            saved.halfEdges = *m_mesh.halfEdges;
            saved.faces = *m_mesh.faces;
        }
        if (m_mesh.normals)
            saved.normals = *m_mesh.normals;
        if (m_mesh.colors)
            saved.colors = *m_mesh.colors;
        joinAcrossWalls();
        CheckNearby();
        removeQueuedTriangles();
        identifyHoles();
        trianglulateHoles();
        m_holes.clear();
        m_unpaired.clear();
        if (m_splitFans && (m_counts.removed > 0 || m_counts.paired > 0 || m_counts.added > 0))
            splitFans();
        m_counts.renumbered = m_counts.removed > 0 || m_counts.paired > 0 || m_counts.split > 0;
        m_counts.changed = m_counts.renumbered || m_counts.added > 0;
        if (m_mesh.colors && (m_counts.changed || m_mesh.colors->size() != m_mesh.indices->size()))
            renumberColors();
        m_counts.openAfter = countDefects();
        if (m_counts.openAfter > 0 && m_counts.changed) {
            // The repair's own twins may leave open what the loader pairs on reopening (and the
            // tally's penalty may count an edge the loader pairs): judged by the loader's count,
            // and a result that is kept gets the loader's twins, so that it is what a reopening
            // finds.
            std::vector<HalfEdge> loaderTwins;
            bool ignored = false;
            const auto built =
                TevkHalfEdgeBuilder::build(m_mesh.indices->constData(), m_mesh.indices->size(), vertexCount(),
                                           loaderTwins, nullptr, ignored, {}, m_isCanceled);
            if (built == TevkHalfEdgeBuilder::Status::Canceled)
                throw Canceled();
            // A triangle whose corners were welded into one claims no edge and has no half-edges
            // there: then the repair's own twins stay, and so does its count.
            if (built == TevkHalfEdgeBuilder::Status::Done && loaderTwins.size() == m_mesh.halfEdges->size()) {
                int open = 0;
                for (const HalfEdge& h : loaderTwins)
                    open += h.twin == kNoTwin;
                m_counts.openAfter = open;
                if (open <= m_counts.openBefore || !m_takeBack)
                    m_mesh.halfEdges->swap(loaderTwins);
            }
        }
        if (m_takeBack && m_counts.openAfter > m_counts.openBefore) {
            // A repair never leaves more defects than it found: the mesh goes back as it came.
            if (writable) {
                *m_mesh.indices = *mesh.indices;
                *m_mesh.halfEdges = *mesh.halfEdges;
                *m_mesh.faces = *mesh.faces;
            } else {
                m_mesh.indices->swap(saved.indices);
                m_mesh.halfEdges->swap(saved.halfEdges);
                m_mesh.faces->swap(saved.faces);
            }
            if (m_mesh.normals)
                m_mesh.normals->swap(saved.normals);
            if (m_mesh.colors)
                m_mesh.colors->swap(saved.colors);
            const Counts tried = m_counts;
            m_counts = Counts();
            m_counts.parts = tried.parts;
            // Volumes the union could not take in are still apart, and the user is still told.
            m_counts.notUnited = tried.notUnited;
            m_counts.openBefore = m_counts.openAfter = tried.openBefore;
            m_counts.undone = true;
            m_removedTriangles.clear();
            m_firstChanged = 0xFFFFFFFFu;
            m_splitFrom.clear();
        }
        m_counts.closed = m_counts.openAfter == 0;
        if (mesh.addedVertices) {
            for (unsigned int v : m_splitFrom)
                mesh.addedVertices->append(m_mesh.vertices->at(int(v)));
        }
    } catch (Canceled) {
        return Status::Canceled;
    }
    return Status::Done;
}

void TevkMeshRepairer::poll() const
{
    if (m_isCanceled && m_isCanceled())
        throw Canceled();
}

void TevkMeshRepairer::poll(std::size_t i) const
{
    if ((i & 4095) == 0)
        poll();
}

void TevkMeshRepairer::report(float fraction) const
{
    if (m_progress)
        m_progress(fraction);
}

unsigned int TevkMeshRepairer::startVertex(unsigned int h) const
{
    const std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    return he[he[he[h].next].next].vertex;
}

const QVector3D& TevkMeshRepairer::endOf(unsigned int h) const
{
    return m_mesh.vertices->at(int(endVertex(h)));
}

const QVector3D& TevkMeshRepairer::startOf(unsigned int h) const
{
    return m_mesh.vertices->at(int(startVertex(h)));
}

void TevkMeshRepairer::queueRemoval(unsigned int triangle)
{
    if (m_removed[triangle])
        return;
    m_removed[triangle] = 1;
    m_removal.push_back(triangle);
}

void TevkMeshRepairer::SplitMesh2Parts()
{
    // A part is kept as the breadth-first list of its triangles' first-met half-edges o; its
    // half-edges are o, next(o), next(next(o)) of each, in that order. setMesh checked that next
    // stays within the triangle in storing order, so the walk reads only the twins, and a
    // triangle's part doubles as its visited mark: no per-corner marks to clear and set.
    const std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    const std::size_t count = he.size();
    const std::size_t triangles = count / 3;
    constexpr unsigned int kUnvisited = 0xFFFFFFFFu;
    m_partTriangles.clear();
    TevkLargeArray::reserve(m_partTriangles, triangles);
    m_partStarts.assign(1, 0);
    m_partOf.assign(triangles, kUnvisited);
    unsigned int* partOf = m_partOf.data();
    int lastPercent = 0;
    for (std::size_t first = 0; first < triangles; ++first) {
        poll(first);
        if (partOf[first] != kUnvisited)
            continue;
        const unsigned int part = unsigned(m_partStarts.size() - 1);
        partOf[first] = part;
        m_partTriangles.push_back(unsigned(3 * first));
        for (std::size_t front = m_partStarts.back(); front < m_partTriangles.size(); ++front) {
            poll(front);
            // Half-edges already placed: three per triangle before this one.
            const int percent = int(double(3 * front) * 100.0 / double(count));
            if (percent > lastPercent) {
                report(float(percent) * 0.2f / 100.0f);
                lastPercent = percent;
            }
            const unsigned int o = m_partTriangles[front];
            const unsigned int base = o - o % 3;
            const unsigned int edges[3] = {o, base + (o - base + 1) % 3, base + (o - base + 2) % 3};
            for (unsigned int h : edges) {
                const unsigned int t = he[h].twin;
                if (t != kNoTwin && partOf[t / 3] == kUnvisited) {
                    partOf[t / 3] = part;
                    m_partTriangles.push_back(t);
                }
            }
        }
        m_partStarts.push_back(m_partTriangles.size());
    }
}

void TevkMeshRepairer::RemoveDoubleTri()
{
    m_overlapWork.clear();
    const std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    const unsigned int count = unsigned(he.size());
    if (m_mesh.overlap) {
        // A map left from before the arrays changed may name half-edges that are gone: skipped.
        for (auto it = m_mesh.overlap->constBegin(); it != m_mesh.overlap->constEnd(); ++it) {
            if (it.key() >= count || it.value() >= count)
                continue;
            if (m_overlapWork.empty() || m_overlapWork.back().first != it.key())
                m_overlapWork.emplace_back(it.key(), std::vector<unsigned int>());
            m_overlapWork.back().second.push_back(it.value());
        }
    }

    // A triangle is a later copy of another when its vertex triple, turned to start at its
    // smallest index, equals an earlier one of the same list.
    auto canonical = [&he](unsigned int h) {
        std::array<unsigned int, 3> v = {he[h].vertex, he[he[h].next].vertex, he[he[he[h].next].next].vertex};
        const int first = v[0] <= v[1] && v[0] <= v[2] ? 0 : v[1] <= v[2] ? 1 : 2;
        std::rotate(v.begin(), v.begin() + first, v.end());
        return v;
    };
    std::vector<unsigned int> list;
    std::vector<std::array<unsigned int, 3>> seen;
    std::set<std::array<unsigned int, 3>> seenSet;
    for (std::size_t g = 0; g < m_overlapWork.size(); ++g) {
        poll(g);
        auto& entry = m_overlapWork[g];
        list.assign(1, entry.first);
        list.insert(list.end(), entry.second.begin(), entry.second.end());
        // Of equal triangles the first in triangle order stays and every later one goes. (In the
        // map's own order, newest first, an original listed after its copy would go in one list
        // and the copy in another: both would be lost, and with the original the twins that its
        // neighbours hold.)
        std::sort(list.begin(), list.end());
        const bool large = list.size() > kScanLimit;
        seen.clear();
        seenSet.clear();
        for (std::size_t j = 0; j < list.size(); ++j) {
            const std::array<unsigned int, 3> triple = canonical(list[j]);
            bool duplicate;
            if (large) {
                duplicate = !seenSet.insert(triple).second;
            } else {
                duplicate = std::find(seen.begin(), seen.end(), triple) != seen.end();
                if (!duplicate)
                    seen.push_back(triple);
            }
            if (!duplicate)
                continue;
            queueRemoval(list[j] / 3);
            m_marks[list[j]] = 1;
            auto& values = entry.second;
            values.erase(std::find(values.begin(), values.end(), list[j]));
        }
    }
}

void TevkMeshRepairer::RemoveInnerWalls()
{
    m_wallJoins.clear();
    if (m_overlapWork.empty())
        return;
    const std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    // A wall's triangles run every edge the same way as a triangle of the volume behind it: all
    // their half-edges share a directed edge with another, so only such triangles are candidates.
    std::vector<char> involved(he.size(), 0);
    for (const auto& entry : m_overlapWork) {
        involved[entry.first] = 1;
        for (unsigned int v : entry.second)
            involved[v] = 1;
    }
    std::map<std::array<unsigned int, 3>, std::vector<unsigned int>> bySet; // sorted corners, triangles
    for (const auto& entry : m_overlapWork) {
        std::vector<unsigned int> list(1, entry.first);
        list.insert(list.end(), entry.second.begin(), entry.second.end());
        for (unsigned int h : list) {
            // Triangles with an edge claimed twice: a wall's triangles run every edge the same
            // way as the volume behind them; the fitting side of a stray pair need not.
            const unsigned int t = h / 3;
            if (m_removed[t])
                continue;
            std::array<unsigned int, 3> corners = {he[3 * t].vertex, he[3 * t + 1].vertex, he[3 * t + 2].vertex};
            std::sort(corners.begin(), corners.end());
            std::vector<unsigned int>& triangles = bySet[corners];
            if (std::find(triangles.begin(), triangles.end(), t) == triangles.end())
                triangles.push_back(t);
        }
    }
    // The directed edges of a triangle, as (start, end) pairs.
    auto edgesOf = [&he](unsigned int t) {
        std::array<std::pair<unsigned int, unsigned int>, 3> e;
        for (unsigned int k = 0; k < 3; ++k)
            e[k] = {he[3 * t + (k + 2) % 3].vertex, he[3 * t + k].vertex};
        return e;
    };

    // 1. Every wall triangle: a triangle whose reverse, the same corners turned the other way, is
    // there too, each running every edge where another triangle runs it. Both sides of a face
    // that two volumes share. A pair of which one side does not is no wall, but may be a stray
    // pair (step 3).
    auto runsTwice = [&involved](unsigned int t) {
        return involved[3 * t] && involved[3 * t + 1] && involved[3 * t + 2];
    };
    std::vector<unsigned int> walls; // triangles, two by two
    for (const auto& [corners, triangles] : bySet) {
        if (triangles.size() != 2 || corners[0] == corners[1] || corners[1] == corners[2])
            continue;
        // Opposite turns: the first's edge a->b is run b->a by the second.
        const auto first = edgesOf(triangles[0]);
        const auto second = edgesOf(triangles[1]);
        const auto reversed = std::make_pair(first[0].second, first[0].first);
        if (std::find(second.begin(), second.end(), reversed) != second.end()) {
            walls.push_back(triangles[0]);
            walls.push_back(triangles[1]);
        }
    }
    if (walls.empty())
        return;
    std::vector<char> strayOnly(walls.size() / 2, 0); // per pair: no wall, at most a stray pair
    for (std::size_t p = 0; p < walls.size() / 2; ++p)
        strayOnly[p] = !runsTwice(walls[2 * p]) || !runsTwice(walls[2 * p + 1]);
    std::map<unsigned int, unsigned int> wallOf; // triangle -> its number in walls
    for (std::size_t w = 0; w < walls.size(); ++w)
        wallOf.emplace(walls[w], unsigned(w));

    // 2. Every live half-edge over an edge of a wall, in one pass over the mesh; only half-edges
    // between two wall corners can be one.
    auto key = [](unsigned int a, unsigned int b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
    std::map<std::pair<unsigned int, unsigned int>, std::vector<unsigned int>> over;
    std::vector<char> wallCorner(std::size_t(m_mesh.vertices->size()), 0);
    for (unsigned int t : walls) {
        for (const auto& e : edgesOf(t)) {
            over[key(e.first, e.second)];
            wallCorner[e.first] = wallCorner[e.second] = 1;
        }
    }
    for (std::size_t h = 0; h < he.size(); ++h) {
        poll(h);
        if (m_removed[h / 3] || !wallCorner[he[h].vertex])
            continue;
        const unsigned int start = startVertex(unsigned(h));
        if (!wallCorner[start])
            continue;
        const auto found = over.find(key(start, he[h].vertex));
        if (found != over.end())
            found->second.push_back(unsigned(h));
    }

    // 3. Stray pairs: a pair (walls 2p and 2p + 1) with an edge over which lies just one other
    // triangle and no other wall. That is a triangle of a surface and a reversed copy of it, not
    // two volumes: the one that runs that edge against the other triangle fits the surface (its
    // side), the other is the copy. Every such edge of the pair must name the same side.
    constexpr unsigned int kNoSide = 0xFFFFFFFFu;
    std::vector<unsigned int> strayFit(walls.size() / 2, kNoSide); // per pair: the wall that fits
    for (std::size_t p = 0; p < walls.size() / 2; ++p) {
        bool clash = false;
        for (const auto& e : edgesOf(walls[2 * p])) {
            const auto found = over.find(key(e.first, e.second));
            if (found == over.end())
                continue;
            unsigned int other = kNoTwin;
            int others = 0, otherWalls = 0;
            for (unsigned int h : found->second) {
                const auto w = wallOf.find(h / 3);
                if (w == wallOf.end())
                    ++others, other = h;
                else if (w->second / 2 != p)
                    ++otherWalls;
            }
            if (others != 1 || otherWalls != 0)
                continue;
            // walls[2p] runs the edge e.first -> e.second; the fitting side runs it against other.
            const unsigned int fits = startVertex(other) == e.first ? unsigned(2 * p + 1) : unsigned(2 * p);
            if (strayFit[p] != kNoSide && strayFit[p] != fits)
                clash = true;
            strayFit[p] = fits;
        }
        if (clash)
            strayFit[p] = kNoSide;
    }
    auto isStray = [&strayFit](unsigned int w) { return strayFit[w / 2] != kNoSide; };
    // A pair that is neither a wall nor stray is two triangles like any other.
    for (std::size_t p = 0; p < walls.size() / 2; ++p) {
        if (strayOnly[p] && strayFit[p] == kNoSide)
            wallOf.erase(walls[2 * p]), wallOf.erase(walls[2 * p + 1]);
    }

    // 4. A wall is a set of wall triangles joined through their edges; it goes whole or not at
    // all. Removing only part of it would leave the rest with edges that lost their partners
    // (two boxes side by side share a square of two triangles: the second one's edge along the
    // diagonal has no other triangle once the first is gone). A stray pair joins no wall.
    std::vector<unsigned int> parent(walls.size());
    for (std::size_t w = 0; w < walls.size(); ++w)
        parent[w] = unsigned(w);
    auto root = [&parent](unsigned int w) {
        while (parent[w] != w)
            w = parent[w] = parent[parent[w]];
        return w;
    };
    for (const auto& [edge, halfEdges] : over) {
        unsigned int first = kNoTwin;
        for (unsigned int h : halfEdges) {
            const auto w = wallOf.find(h / 3);
            if (w == wallOf.end() || isStray(w->second))
                continue;
            if (first == kNoTwin)
                first = root(w->second);
            else
                parent[root(w->second)] = first;
        }
    }

    // 5. Each edge of a wall is judged by the triangles over it that are no walls (a stray pair's
    // fitting side counts as one of them, its copy as gone): none (the edge lies inside the wall
    // and goes with it) or one each way, which become twins. Any other number (an edge where a
    // third body touches) keeps its wall: removing it would open that edge.
    std::vector<char> keep(walls.size(), 0);
    std::vector<std::pair<unsigned int, std::pair<unsigned int, unsigned int>>> joins; // wall, (along, back)
    for (const auto& [edge, halfEdges] : over) {
        unsigned int along = kNoTwin, back = kNoTwin, wall = kNoTwin;
        int others = 0;
        for (unsigned int h : halfEdges) {
            const auto w = wallOf.find(h / 3);
            if (w != wallOf.end()) {
                if (!isStray(w->second)) {
                    wall = root(w->second);
                    continue;
                }
                if (strayFit[w->second / 2] != w->second)
                    continue;
            }
            ++others;
            (startVertex(h) == edge.first ? along : back) = h;
        }
        if (others == 0 || wall == kNoTwin)
            continue;
        if (others == 2 && along != kNoTwin && back != kNoTwin)
            joins.emplace_back(wall, std::make_pair(along, back));
        else
            keep[wall] = 1;
    }
    for (std::size_t w = 0; w < walls.size(); ++w) {
        if (strayOnly[w / 2] && !isStray(unsigned(w)))
            continue;
        if (isStray(unsigned(w))) {
            // The copy goes; the side that fits stays, and its edges are found as they are.
            if (strayFit[w / 2] != w) {
                queueRemoval(walls[w]);
                for (unsigned int k = 0; k < 3; ++k)
                    m_marks[3 * walls[w] + k] = 1;
            }
            continue;
        }
        if (keep[root(unsigned(w))])
            continue;
        const unsigned int t = walls[w];
        queueRemoval(t);
        // Marked, the wall's half-edges are no boundary and no flipped triangle.
        for (unsigned int k = 0; k < 3; ++k)
            m_marks[3 * t + k] = 1;
    }
    for (const auto& [wall, join] : joins) {
        if (keep[wall])
            continue;
        // Marked, the sides are no boundary for the steps before the join.
        m_marks[join.first] = m_marks[join.second] = 1;
        m_wallJoins.push_back(join);
    }
}

void TevkMeshRepairer::joinAcrossWalls()
{
    std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    for (const auto& [along, back] : m_wallJoins) {
        he[along].twin = back;
        he[back].twin = along;
    }
    m_wallJoins.clear();
}

void TevkMeshRepairer::FixFlippedTri()
{
    const std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    if (!m_overlapWork.empty()) {
        // The marks of the steps before: a removed wall's half-edges and the sides across it,
        // whose twins are still to be set. This step's own marks do not count here.
        const std::vector<char> markedBefore = m_marks;
        std::vector<char> involved(he.size(), 0);
        for (const auto& entry : m_overlapWork) {
            involved[entry.first] = 1;
            for (unsigned int v : entry.second)
                involved[v] = 1;
        }
        std::vector<unsigned int> list;
        for (std::size_t g = 0; g < m_overlapWork.size(); ++g) {
            poll(g);
            auto& entry = m_overlapWork[g];
            list.assign(1, entry.first);
            list.insert(list.end(), entry.second.begin(), entry.second.end());
            for (unsigned int h : list) {
                if (m_marks[h])
                    continue;
                const unsigned int h1 = he[h].next;
                const unsigned int h2 = he[h1].next;
                // Each edge runs the same way as an edge of another triangle and none is paired. A
                // triangle beside a removed wall (the twin of its side is still to be set) is none.
                if (!involved[h1] || !involved[h2] || he[h].twin != kNoTwin || he[h1].twin != kNoTwin ||
                    he[h2].twin != kNoTwin || markedBefore[h1] || markedBefore[h2])
                    continue;
                queueRemoval(h / 3);
                m_marks[h] = 1;
                auto& values = entry.second;
                if (h == entry.first) {
                    values.clear();
                } else {
                    const auto it = std::find(values.begin(), values.end(), h);
                    if (it != values.end())
                        values.erase(it);
                }
            }
        }
    }
    m_overlapWork.clear();
}

void TevkMeshRepairer::CheckNoPair()
{
    const std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    m_unpaired.clear();
    m_listOfPart.assign(m_partStarts.size(), -1);
    std::vector<unsigned int> collected;
    for (std::size_t p = 0; p + 1 < m_partStarts.size(); ++p) {
        poll(p);
        collected.clear();
        for (std::size_t q = m_partStarts[p]; q < m_partStarts[p + 1]; ++q) {
            const unsigned int o = m_partTriangles[q];
            for (unsigned int h : {o, he[o].next, he[he[o].next].next}) {
                // A half-edge of a triangle on its way out is no boundary of what stays.
                if (!m_marks[h] && he[h].twin == kNoTwin && !m_removed[h / 3])
                    collected.push_back(h);
            }
        }
        if (collected.size() >= 2) {
            m_listOfPart[p] = int(m_unpaired.size());
            m_unpaired.push_back(collected);
        }
    }
    m_partTriangles.clear();
    m_partStarts.clear();
}

bool TevkMeshRepairer::qualifiesNearby(unsigned int first, unsigned int second, float tolerance) const
{
    return distance(endOf(first), startOf(second)) < tolerance && distance(endOf(second), startOf(first)) < tolerance;
}

bool TevkMeshRepairer::RepaireNearby(unsigned int first, unsigned int second, float tolerance)
{
    if (!qualifiesNearby(first, second, tolerance))
        return false;
    const int b = int(endVertex(first));
    const int d = int(startVertex(first));
    const int c = int(endVertex(second));
    const int f = int(startVertex(second));
    if (b != f) {
        m_vertexSets.makeSet(b);
        m_vertexSets.makeSet(f);
        m_vertexSets.doUnion(b, f);
    }
    if (c != d) {
        m_vertexSets.makeSet(c);
        m_vertexSets.makeSet(d);
        m_vertexSets.doUnion(c, d);
    }
    joinTwins(first, second);
    return true;
}

void TevkMeshRepairer::joinTwins(unsigned int first, unsigned int second)
{
    std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    he[first].twin = second;
    he[second].twin = first;
    ++m_counts.paired;
    // The pair may join a third and fourth triangle on an edge that already has two (shells that
    // touch along an edge): its ends are checked with the result.
    m_touched.push_back(endVertex(first));
    m_touched.push_back(startVertex(first));
}

bool TevkMeshRepairer::CheckNearby()
{
    // Per list: which entries are still unpaired, and a grid over the long ones. A grid built for
    // the widest tolerance serves every pass; the pairing test itself uses the pass's tolerance.
    float widest = kNearStep;
    for (int r = 1; r < kNearPasses; ++r)
        widest += kNearStep;
    std::vector<std::vector<char>> alive(m_unpaired.size());
    std::vector<std::unique_ptr<StartGrid>> grids(m_unpaired.size());
    for (std::size_t l = 0; l < m_unpaired.size(); ++l) {
        poll(l);
        const std::vector<unsigned int>& list = m_unpaired[l];
        alive[l].assign(list.size(), 1);
        grids[l] = gridOver(list, widest, [this](unsigned int h) { return startOf(h); });
    }

    float tolerance = kNearStep;
    for (int r = 0; r < kNearPasses; ++r) {
        report(0.2f + float(r) / float(kNearPasses) * 0.2f);
        for (std::size_t l = 0; l < m_unpaired.size(); ++l) {
            poll(l);
            const std::vector<unsigned int>& list = m_unpaired[l];
            std::vector<char>& live = alive[l];
            // Each entry pairs with the first later entry that runs back along it.
            for (std::size_t e = 0; e < list.size(); ++e) {
                poll(e);
                if (!live[e])
                    continue;
                const std::size_t best = firstLater(grids[l].get(), endOf(list[e]), e, live, [&](std::size_t j) {
                    return qualifiesNearby(list[e], list[j], tolerance);
                });
                if (best < list.size() && RepaireNearby(list[e], list[best], tolerance)) {
                    live[e] = 0;
                    live[best] = 0;
                }
            }
        }
        tolerance += kNearStep;
    }
    for (std::size_t l = 0; l < m_unpaired.size(); ++l) {
        std::vector<unsigned int>& list = m_unpaired[l];
        std::size_t kept = 0;
        for (std::size_t e = 0; e < list.size(); ++e) {
            if (alive[l][e])
                list[kept++] = list[e];
        }
        list.resize(kept);
    }
    pairAcrossSlits();

    // Welding: every vertex of a set is replaced by the set's representative. Half-edges and
    // index entries are still parallel here.
    if (!m_vertexSets.isEmpty()) {
        const unsigned int vertexCount = unsigned(m_mesh.vertices->size());
        const std::vector<int> elements = m_vertexSets.elements();
        // A set that a slit joined keeps the position of its member on one side, the same side
        // all along the slit: the other side's rim then moves over as a whole, its walls leaning
        // alike rather than some corners going one way and some the other. The side kept is the
        // part whose lowest corner (by x, then y, then z) is lowest; within it, the member lowest
        // so. Both follow the shape, not the order of the faces in the file. The near passes'
        // sets lie within a few hundred-thousandths and keep their roots.
        std::unordered_map<int, int> keep; // root -> the member kept
        for (unsigned int v : m_slitWelds)
            keep.emplace(m_vertexSets.find(int(v)), int(v));
        if (!keep.empty()) {
            const QVector<QVector3D>& vertices = *m_mesh.vertices;
            using Key = std::tuple<float, float, float>;
            auto keyOf = [](const QVector3D& p) { return Key(p.x(), p.y(), p.z()); };
            const Key none(FLT_MAX, FLT_MAX, FLT_MAX);
            const std::vector<HalfEdge>& he = *m_mesh.halfEdges;
            const std::size_t triangles = he.size() / 3;
            std::vector<Key> partLow(std::size_t(*std::max_element(m_partOf.begin(), m_partOf.begin() + triangles)) + 1,
                                     none);
            for (std::size_t t = 0; t < triangles; ++t) {
                poll(t);
                for (std::size_t k = 0; k < 3; ++k)
                    partLow[m_partOf[t]] = std::min(partLow[m_partOf[t]], keyOf(vertices[int(he[3 * t + k].vertex)]));
            }
            std::vector<Key> sideOf(vertexCount, none); // per vertex: the lowest corner of its parts
            for (std::size_t t = 0; t < triangles; ++t) {
                for (std::size_t k = 0; k < 3; ++k) {
                    Key& side = sideOf[he[3 * t + k].vertex];
                    side = std::min(side, partLow[m_partOf[t]]);
                }
            }
            auto before = [&](int a, int b) {
                return std::make_tuple(sideOf[unsigned(a)], keyOf(vertices[a]), a) <
                       std::make_tuple(sideOf[unsigned(b)], keyOf(vertices[b]), b);
            };
            for (int d : elements) {
                const auto found = keep.find(m_vertexSets.find(d));
                if (found != keep.end() && before(d, found->second))
                    found->second = d;
            }
        }
        std::vector<unsigned int> representative;
        for (int d : elements) {
            int root = m_vertexSets.find(d);
            const auto kept = keep.find(root);
            if (kept != keep.end())
                root = kept->second;
            if (root == d)
                continue;
            if (representative.empty()) {
                representative.resize(vertexCount);
                for (unsigned int v = 0; v < vertexCount; ++v)
                    representative[v] = v;
            }
            representative[unsigned(d)] = unsigned(root);
            m_touched.push_back(unsigned(root));
        }
        if (!representative.empty()) {
            std::vector<HalfEdge>& he = *m_mesh.halfEdges;
            unsigned int* indices = m_mesh.indices->data();
            for (std::size_t i = 0; i < he.size(); ++i) {
                poll(i);
                const unsigned int r = representative[he[i].vertex];
                he[i].vertex = r;
                indices[i] = r;
            }
            // A triangle whose corners were welded together has no area left; it goes like a
            // duplicate, as the loader drops the triangles its own welding collapses.
            for (std::size_t t = 0; t < he.size() / 3; ++t) {
                poll(t);
                if (indices[3 * t] == indices[3 * t + 1] || indices[3 * t + 1] == indices[3 * t + 2] ||
                    indices[3 * t] == indices[3 * t + 2])
                    queueRemoval(unsigned(t));
            }
        }
    }
    return true;
}

void TevkMeshRepairer::pairAcrossSlits()
{
    // Every unpaired entry, with its list.
    std::vector<unsigned int> entries;
    std::vector<std::size_t> listOf;
    for (std::size_t l = 0; l < m_unpaired.size(); ++l) {
        for (unsigned int h : m_unpaired[l]) {
            entries.push_back(h);
            listOf.push_back(l);
        }
    }
    if (entries.size() < 2)
        return;
    std::vector<char> live(entries.size(), 1);
    std::vector<std::size_t> merged(m_unpaired.size());
    for (std::size_t l = 0; l < merged.size(); ++l)
        merged[l] = l;
    const auto root = [&merged](std::size_t l) {
        while (merged[l] != l)
            l = merged[l] = merged[merged[l]];
        return l;
    };
    bool joinedLists = false;
    std::vector<char> welded;  // per vertex: an end of a pair already made
    std::vector<char> takenIn; // per vertex: taken into an edge of the other side
    std::vector<char> tookIn;  // per entry: kTookStart, kTookEnd where its edge took the corner in
    auto pair = [&](std::size_t a, std::size_t b) {
        live[a] = live[b] = 0;
        const unsigned int first = entries[a], second = entries[b];
        welded.resize(vertexCount(), 0);
        for (unsigned int h : {first, second})
            welded[startVertex(h)] = welded[endVertex(h)] = 1;
        // The ends that the pair welds (a corner taken in is the same vertex on both sides).
        if (endVertex(first) != startVertex(second))
            m_slitWelds.push_back(endVertex(first));
        if (endVertex(second) != startVertex(first))
            m_slitWelds.push_back(endVertex(second));
        ++m_counts.slitsPaired;
        const std::size_t la = root(listOf[a]), lb = root(listOf[b]);
        if (la != lb) {
            merged[std::max(la, lb)] = std::min(la, lb);
            joinedLists = true;
        }
    };
    // The partner across the slit of each end lies beside it, not along the seam.
    auto matched = [this](const QVector3D& seam, const QVector3D& offset) {
        const float alongSeam = QVector3D::dotProduct(offset, seam);
        return std::abs(alongSeam) <= matchMargin((offset - seam * alongSeam).length());
    };

    // Whether second runs back along first as the other side of a slit, and how far apart their
    // ends are; a negative width when it does not. matchedOnly: only where the ends match corner
    // for corner.
    auto slitWidth = [&](std::size_t a, std::size_t b, bool matchedOnly) {
        const unsigned int first = entries[a], second = entries[b];
        const float one = distance(endOf(first), startOf(second));
        const float other = distance(endOf(second), startOf(first));
        const float apart = std::max(one, other);
        const QVector3D along = endOf(first) - startOf(first);
        const QVector3D back = endOf(second) - startOf(second);
        if (!(apart < kSlitReach))
            return -1.0f;
        const unsigned int s1 = startVertex(first), e1 = endVertex(first);
        const unsigned int s2 = startVertex(second), e2 = endVertex(second);
        if (s1 == s2 || e1 == e2)
            return -1.0f;
        // A corner that one side took in from the other is both sides' own: there they meet
        // already, an edge of one side that took it in and one of the other that always had it.
        // An edge split to take it in crosses the slit to reach it and pairs only there: two such
        // edges, one from each side, would otherwise pair crosswise and weld each corner to its
        // own side's next one.
        const bool atEnd = e1 == s2, atStart = s1 == e2;
        if (((tookIn[a] & kTookEnd) && !atEnd) || ((tookIn[a] & kTookStart) && !atStart) ||
            ((tookIn[b] & kTookStart) && !atEnd) || ((tookIn[b] & kTookEnd) && !atStart))
            return -1.0f;
        if (atEnd || atStart) {
            if ((atEnd && !(tookIn[a] & kTookEnd) == !(tookIn[b] & kTookStart)) ||
                (atStart && !(tookIn[a] & kTookStart) == !(tookIn[b] & kTookEnd)))
                return -1.0f;
            if (atEnd && atStart)
                return 0.0f;
            // One corner shared: the other ends must match across the seam, which runs along the
            // edge that had the corner all along (the other one crosses the slit to reach it, and
            // a short one may cross it more than it runs along it).
            const bool firstHad = atEnd ? !(tookIn[a] & kTookEnd) : !(tookIn[a] & kTookStart);
            const QVector3D seam = (firstHad ? along : -back).normalized();
            return matched(seam, atEnd ? startOf(first) - endOf(second) : startOf(second) - endOf(first)) ? apart
                                                                                                          : -1.0f;
        }
        // The two sides of a slit are longer than the slit is wide: neighbours along one border
        // (short edges of a fine rim turning within the reach) are no slit and stay.
        if (apart >= std::min(along.length(), back.length()) ||
            QVector3D::dotProduct(along, back) > -0.5f * along.length() * back.length())
            return -1.0f;
        if (matchedOnly) {
            const QVector3D seam = (along - back).normalized();
            if (!matched(seam, startOf(second) - endOf(first)) || !matched(seam, startOf(first) - endOf(second)))
                return -1.0f;
        }
        return apart;
    };

    // One round of pairing over the live entries, through a grid over their starts as wide as
    // the reach, narrowest first, so that each side takes the side nearest to it.
    struct Candidate
    {
        float apart; // the wider of the two ends' distances
        quint32 a, b;
        bool operator<(const Candidate& o) const
        {
            return apart < o.apart || (apart == o.apart && (a < o.a || (a == o.a && b < o.b)));
        }
    };
    auto pairRound = [&](bool matchedOnly) {
        tookIn.resize(entries.size(), 0);
        std::vector<QVector3D> starts;
        starts.reserve(entries.size());
        for (unsigned int h : entries)
            starts.push_back(startOf(h));
        const StartGrid grid(starts, kSlitReach);
        std::vector<Candidate> candidates;
        for (std::size_t a = 0; a < entries.size(); ++a) {
            poll(a);
            if (!live[a])
                continue;
            grid.forEachNear(endOf(entries[a]), [&](quint32 b) {
                if (b <= a || !live[b] || entries[b] / 3 == entries[a] / 3)
                    return;
                const float apart = slitWidth(a, b, matchedOnly);
                if (apart >= 0)
                    candidates.push_back(Candidate{apart, quint32(a), b});
            });
        }
        std::sort(candidates.begin(), candidates.end());
        for (const Candidate& c : candidates) {
            if (live[c.a] && live[c.b] && RepaireNearby(entries[c.a], entries[c.b], kSlitReach))
                pair(c.a, c.b);
        }
    };
    // The two sides of a slit rarely have their corners in the same places: welding the ends of
    // edges that do not match would drag a corner along the seam, and with it the walls that meet
    // there (the layers through them lose or gain the sliver it swept). Edges that match corner
    // for corner pair first; then each side takes the other's remaining corners into its own
    // edges, so that the rest pairs corner for corner too; what still has no partner pairs as
    // it comes.
    pairRound(true);
    takenIn = takeInCorners(entries, listOf, live, tookIn, welded);
    pairRound(false);
    if (!takenIn.empty()) {
        // Between two welds, a split edge and one of the other side may now join the same two
        // corners: a fold of no width, closed as it is.
        std::map<std::pair<int, int>, std::size_t> byEnds;
        std::vector<int> as(vertexCount());
        for (unsigned int v = 0; v < as.size(); ++v)
            as[v] = int(v);
        for (int v : m_vertexSets.elements())
            as[unsigned(v)] = m_vertexSets.find(v);
        for (std::size_t e = 0; e < entries.size(); ++e) {
            poll(e);
            if (!live[e])
                continue;
            const int s = as[startVertex(entries[e])], t = as[endVertex(entries[e])];
            const auto back = byEnds.find({t, s});
            if (back != byEnds.end() && entries[back->second] / 3 != entries[e] / 3) {
                joinTwins(entries[back->second], entries[e]);
                pair(back->second, e);
                byEnds.erase(back);
            } else if (s != t) {
                byEnds.emplace(std::make_pair(s, t), e);
            }
        }
    }

    // The lists keep their unpaired entries, each in the list of its group's first part.
    std::vector<std::vector<unsigned int>> lists(m_unpaired.size());
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (live[e])
            lists[root(listOf[e])].push_back(entries[e]);
    }
    m_unpaired.swap(lists);
    if (joinedLists) {
        for (int& list : m_listOfPart) {
            if (list >= 0)
                list = int(root(std::size_t(list)));
        }
    }
}

std::vector<char> TevkMeshRepairer::takeInCorners(std::vector<unsigned int>& entries, std::vector<std::size_t>& listOf,
                                                  std::vector<char>& live, std::vector<char>& tookIn,
                                                  const std::vector<char>& welded)
{
    const std::size_t count = entries.size();
    // The live border's corners, each once, with the entries that start or end there. A corner
    // welded already has its partner across the slit.
    std::vector<unsigned int> corners;
    std::unordered_map<unsigned int, unsigned int> cornerOf;
    std::vector<std::pair<unsigned int, unsigned int>> incident; // corner, entry
    for (std::size_t e = 0; e < count; ++e) {
        poll(e);
        if (!live[e])
            continue;
        for (unsigned int v : {startVertex(entries[e]), endVertex(entries[e])}) {
            if (v < welded.size() && welded[v])
                continue;
            const auto at = cornerOf.emplace(v, unsigned(corners.size()));
            if (at.second)
                corners.push_back(v);
            incident.emplace_back(at.first->second, unsigned(e));
        }
    }
    std::sort(incident.begin(), incident.end());
    std::vector<std::size_t> firstIncident(corners.size() + 1, incident.size());
    for (std::size_t i = incident.size(); i-- > 0;)
        firstIncident[incident[i].first] = i;
    for (std::size_t c = corners.size(); c-- > 0;)
        firstIncident[c] = std::min(firstIncident[c], firstIncident[c + 1]);

    // An edge is searched at points a step apart; whatever lies within the reach of the edge
    // lies within this radius of one of them.
    const float step = 1.5f * kSlitReach;
    const float radius = 1.25f * kSlitReach;
    std::vector<QVector3D> positions;
    positions.reserve(corners.size());
    for (unsigned int v : corners)
        positions.push_back(m_mesh.vertices->at(int(v)));
    const StartGrid grid(positions, radius);

    // A corner with a partner on the other side, beside it across the slit as the ends of two
    // edges that run back along each other, is welded to that partner: taken into an edge that
    // it also lies along, it would be held in two places (where the sides turn a corner a hair
    // apart, each side's corner lies along the other's edge past the turn).
    auto edgeOf = [&](std::size_t i) { return entries[incident[i].second]; };
    std::vector<char> partnered(corners.size(), 0);
    for (std::size_t c = 0; c < corners.size(); ++c) {
        poll(c);
        const unsigned int v = corners[c];
        grid.forEachNear(positions[c], [&](quint32 w) {
            if (partnered[c] || w == c || !(distance(positions[c], positions[w]) < kSlitReach))
                return;
            for (std::size_t i = firstIncident[c]; i < firstIncident[c + 1] && !partnered[c]; ++i) {
                const unsigned int f = edgeOf(i);
                const bool endsHere = endVertex(f) == v;
                const unsigned int far = endsHere ? startVertex(f) : endVertex(f);
                const QVector3D along = endOf(f) - startOf(f);
                for (std::size_t j = firstIncident[w]; j < firstIncident[w + 1]; ++j) {
                    const unsigned int g = edgeOf(j);
                    // g runs back along f: it starts where f ends, and the reverse.
                    if (g / 3 == f / 3 || (endsHere ? startVertex(g) : endVertex(g)) != corners[w])
                        continue;
                    const unsigned int gFar = endsHere ? endVertex(g) : startVertex(g);
                    const QVector3D back = endOf(g) - startOf(g);
                    if (gFar == v || far == corners[w] ||
                        !(QVector3D::dotProduct(along, back) < -0.5f * along.length() * back.length()))
                        continue;
                    const QVector3D seam = along.normalized();
                    const QVector3D offset = positions[w] - positions[c];
                    const float alongSeam = QVector3D::dotProduct(offset, seam);
                    if (std::abs(alongSeam) <= matchMargin((offset - seam * alongSeam).length())) {
                        partnered[c] = 1;
                        break;
                    }
                }
            }
        });
    }

    struct TakeIn
    {
        quint32 entry;
        float along; // from the edge's start, mm
        quint32 vertex;
        bool operator<(const TakeIn& o) const
        {
            // Per edge, the farthest first: each split leaves the rest on the edge's first half.
            return entry < o.entry ||
                   (entry == o.entry && (along > o.along || (along == o.along && vertex < o.vertex)));
        }
    };
    std::vector<TakeIn> found;
    std::vector<quint32> near;
    for (std::size_t e = 0; e < count; ++e) {
        poll(e);
        if (!live[e])
            continue;
        const unsigned int h = entries[e];
        const unsigned int a = startVertex(h), b = endVertex(h);
        const unsigned int x = endVertex((*m_mesh.halfEdges)[h].next);
        const QVector3D pa = startOf(h), pb = endOf(h);
        const QVector3D u = pb - pa;
        const float length = u.length();
        // Longer than a few metres (or not finite): no slit of a printable part.
        if (!(length > kAdjacency) || !(length < 1e4f))
            continue;
        const int points = int(std::ceil(length / step));
        near.clear();
        for (int i = 0; i <= points; ++i)
            grid.forEachNear(pa + u * (float(i) / float(points)), [&near](quint32 c) { near.push_back(c); });
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        for (quint32 c : near) {
            const unsigned int v = corners[c];
            if (v == a || v == b || v == x || partnered[c])
                continue;
            const QVector3D& p = positions[c];
            const float along = QVector3D::dotProduct(p - pa, u) / length;
            const float apart = (p - (pa + u * (along / length))).length();
            // Near an end the corner is that end's match and is welded to it.
            const float margin = matchMargin(apart);
            if (!(apart < kSlitReach) || !(along > margin) || !(length - along > margin))
                continue;
            // The corner must lie on the other side of the slit: a border of its own runs back
            // along the edge there, and it is no neighbour of the edge along one border.
            bool facing = false, neighbour = false;
            for (std::size_t i = firstIncident[c]; i < firstIncident[c + 1]; ++i) {
                const unsigned int f = entries[incident[i].second];
                const unsigned int s = startVertex(f), t = endVertex(f);
                const unsigned int other = s == v ? t : s;
                neighbour = neighbour || other == a || other == b;
                const QVector3D w = endOf(f) - startOf(f);
                facing = facing || QVector3D::dotProduct(u, w) < -0.5f * length * w.length();
            }
            if (facing && !neighbour)
                found.push_back(TakeIn{quint32(e), along, v});
        }
    }
    if (found.empty())
        return {};
    std::sort(found.begin(), found.end());
    std::vector<char> takenIn;
    const QVector<QVector3D>& vertices = *m_mesh.vertices;
    for (std::size_t i = 0; i < found.size(); ++i) {
        poll(i);
        const TakeIn& t = found[i];
        const unsigned int h = entries[t.entry];
        // Corners in one place split the edge once.
        if (i > 0 && found[i - 1].entry == t.entry &&
            distance(vertices[int(t.vertex)], vertices[int(found[i - 1].vertex)]) < kAdjacency)
            continue;
        const unsigned int rest = splitEdge(h, t.vertex);
        if (rest == kNoTwin)
            continue;
        entries.push_back(rest);
        listOf.push_back(listOf[t.entry]);
        live.push_back(1);
        tookIn.push_back(char(kTookStart | (tookIn[t.entry] & kTookEnd)));
        tookIn[t.entry] = char((tookIn[t.entry] & kTookStart) | kTookEnd);
        takenIn.resize(vertexCount(), 0);
        takenIn[t.vertex] = 1;
    }
    return takenIn;
}

unsigned int TevkMeshRepairer::splitEdge(unsigned int h, unsigned int v)
{
    std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    const unsigned int t = h / 3;
    const unsigned int toX = he[h].next, toA = he[toX].next; // ending at the third corner, at the start
    const unsigned int a = he[toA].vertex, b = he[h].vertex, x = he[toX].vertex;
    const QVector<QVector3D>& vertices = *m_mesh.vertices;
    const QVector3D &pa = vertices[int(a)], &pb = vertices[int(b)], &px = vertices[int(x)], &pv = vertices[int(v)];
    // Both halves must face the way the triangle did: a corner beyond the triangle's far side,
    // or behind a sliver lying across the slit, would fold it over.
    const QVector3D normal = QVector3D::crossProduct(pb - pa, px - pa);
    if (!(QVector3D::dotProduct(QVector3D::crossProduct(pv - pa, px - pa), normal) > 0) ||
        !(QVector3D::dotProduct(QVector3D::crossProduct(pb - pv, px - pv), normal) > 0))
        return kNoTwin;
    // The triangle keeps its number and becomes (a, v, x); (v, b, x) follows the others.
    const unsigned int base = unsigned(he.size());
    const unsigned int outer = he[toX].twin;             // across b -> x, now the new triangle's
    he.push_back(HalfEdge{v, toX, base + 1, false});     // x -> v
    he.push_back(HalfEdge{b, kNoTwin, base + 2, false}); // v -> b, on the border
    he.push_back(HalfEdge{x, outer, base, false});       // b -> x
    if (outer != kNoTwin)
        he[outer].twin = base + 2;
    he[h].vertex = v;
    he[toX].twin = base;
    QVector<unsigned int>& indices = *m_mesh.indices;
    const bool colorsInLine = m_mesh.colors && m_mesh.colors->size() == indices.size();
    indices[int(h)] = v;
    indices << v << b << x;
    m_mesh.faces->push_back(FacetTri{base});
    if (m_mesh.normals && m_mesh.normals->size() + 3 == indices.size()) {
        QVector<QVector3D>& normals = *m_mesh.normals;
        const QVector3D kept = TevkGenNormalFunctor::unitNormal(pa, pv, px);
        normals[int(3 * t)] = normals[int(3 * t + 1)] = normals[int(3 * t + 2)] = kept;
        const QVector3D added = TevkGenNormalFunctor::unitNormal(pv, pb, px);
        normals << added << added << added;
    }
    if (colorsInLine) {
        const QVector4D c = TevkGeneratePickColorFunctor::colorOf(int(base / 3));
        *m_mesh.colors << c << c << c;
    }
    m_marks.resize(he.size(), 0);
    m_removed.push_back(0);
    m_partOf.push_back(m_partOf[t]);
    m_firstChanged = std::min(m_firstChanged, base / 3);
    ++m_counts.added;
    for (unsigned int touched : {a, b, x, v})
        m_touched.push_back(touched);
    return base + 1;
}

void TevkMeshRepairer::removeQueuedTriangles()
{
    m_counts.removed = int(m_removal.size());
    if (m_removal.empty())
        return;
    m_removedTriangles = m_removal;
    std::sort(m_removedTriangles.begin(), m_removedTriangles.end());
    m_firstChanged = std::min(m_firstChanged, m_removedTriangles.front());
    std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    QVector<unsigned int>& indices = *m_mesh.indices;
    QVector<QVector3D>* normals = m_mesh.normals;
    const std::size_t triangles = he.size() / 3;
    // Where each surviving triangle goes; kNone for a removed one.
    std::vector<quint32> moved(triangles, kNone);
    quint32 kept = 0;
    for (std::size_t t = 0; t < triangles; ++t) {
        if (!m_removed[t])
            moved[t] = kept++;
    }
    auto newHalfEdge = [&moved](quint32 h) {
        if (h == kNoTwin || moved[h / 3] == kNone)
            return kNoTwin;
        return moved[h / 3] * 3 + h % 3;
    };
    // Survivors whose twin goes with a removed triangle border the gap it leaves: they join the
    // boundary of their part, so that the gap is traced and filled with the rest.
    std::vector<std::pair<unsigned int, quint32>> cut; // part, new half-edge
    unsigned int* index = indices.data();
    QVector3D* normal = normals ? normals->data() : nullptr;
    for (std::size_t t = 0; t < triangles; ++t) {
        poll(t);
        if (moved[t] == kNone)
            continue;
        const std::size_t to = std::size_t(moved[t]) * 3;
        for (std::size_t k = 0; k < 3; ++k) {
            HalfEdge h = he[3 * t + k];
            const quint32 twin = newHalfEdge(h.twin);
            if (h.twin != kNoTwin && twin == kNoTwin)
                cut.emplace_back(m_partOf[t], quint32(to + k));
            h.twin = twin;
            h.next = quint32(to + (k + 1) % 3);
            he[to + k] = h;
            index[to + k] = index[3 * t + k];
            if (normal)
                normal[to + k] = normal[3 * t + k];
        }
    }
    he.resize(std::size_t(kept) * 3);
    indices.resize(int(kept) * 3);
    if (normals)
        normals->resize(int(kept) * 3);
    if (m_mesh.colors && m_mesh.colors->size() >= int(triangles * 3)) {
        QVector4D* color = m_mesh.colors->data();
        for (std::size_t t = 0; t < triangles; ++t) {
            if (moved[t] != kNone) {
                for (std::size_t k = 0; k < 3; ++k)
                    color[std::size_t(moved[t]) * 3 + k] = color[3 * t + k];
            }
        }
        m_mesh.colors->resize(int(kept) * 3);
    }
    std::vector<FacetTri>& faces = *m_mesh.faces;
    faces.resize(kept);
    for (quint32 t = 0; t < kept; ++t)
        faces[t].halfEdge = 3 * t;

    for (std::vector<unsigned int>& list : m_unpaired) {
        std::size_t to = 0;
        for (unsigned int h : list) {
            const quint32 n = newHalfEdge(h);
            if (n != kNoTwin)
                list[to++] = n;
        }
        list.resize(to);
    }
    for (const auto& [part, h] : cut) {
        if (part >= m_listOfPart.size())
            continue;
        if (m_listOfPart[part] < 0) {
            m_listOfPart[part] = int(m_unpaired.size());
            m_unpaired.emplace_back();
        }
        m_unpaired[std::size_t(m_listOfPart[part])].push_back(h);
    }
    m_removal.clear();
    m_removed.assign(kept, 0);
    m_marks.assign(he.size(), 0);
}

bool TevkMeshRepairer::isAdjacent(unsigned int first, unsigned int second, float tolerance) const
{
    return distance(endOf(first), startOf(second)) < tolerance;
}

float TevkMeshRepairer::computeArea(unsigned int a, unsigned int b, unsigned int c) const
{
    return heron(distance(endOf(a), endOf(b)), distance(endOf(a), endOf(c)), distance(endOf(c), endOf(b)));
}

void TevkMeshRepairer::identifyHoles()
{
    m_holes.clear();
    m_loopsTraced = 0;
    for (std::size_t l = 0; l < m_unpaired.size(); ++l) {
        poll(l);
        traceLoops(m_unpaired[l]);
    }
}

void TevkMeshRepairer::traceLoops(const std::vector<unsigned int>& list)
{
    const std::size_t n = list.size();
    std::vector<char> live(n, 1);
    const std::unique_ptr<StartGrid> grid = gridOver(list, kAdjacency, [this](unsigned int h) { return startOf(h); });
    std::vector<unsigned int> loop;
    std::size_t first = 0;
    while (true) {
        while (first < n && !live[first])
            ++first;
        if (first == n)
            break;
        if (m_loopsTraced++ % kReportEvery == 0)
            report(0.4f);
        // The chain grows from the first remaining entry through the earliest entry that starts
        // where the chain ends; the first entry itself is never a successor.
        loop.assign(1, list[first]);
        unsigned int b = list[first];
        while (true) {
            poll(loop.size());
            const std::size_t next = firstLater(grid.get(), endOf(b), first, live,
                                                [&](std::size_t j) { return isAdjacent(b, list[j], kAdjacency); });
            if (next == n)
                break;
            live[next] = 0;
            b = list[next];
            loop.push_back(b);
        }
        live[first] = 0;
        // Newest first: the corners then run against the boundary, as the surface around it.
        std::reverse(loop.begin(), loop.end());
        // Only a chain that comes back to where it started bounds a hole; a long one stays open
        // rather than cost a table of its length squared.
        const bool closes = isAdjacent(loop.front(), loop.back(), kAdjacency);
        if (closes && loop.size() <= std::size_t(kMaxHoleEdges))
            m_holes.push_back(loop);
        else
            ++m_counts.holesLeftOpen;
    }
}

void TevkMeshRepairer::trianglulateHoles()
{
    const std::size_t count = m_holes.size();
    // Room for every triangle the holes can take, so that the large arrays grow once.
    std::size_t extra = 0;
    for (const auto& hole : m_holes)
        extra += hole.size() > 2 ? hole.size() - 2 : 0;
    if (extra > 0) {
        const int corners = m_mesh.indices->size() + int(3 * extra);
        m_mesh.indices->reserve(corners);
        if (m_mesh.normals)
            m_mesh.normals->reserve(corners);
        if (m_mesh.colors)
            m_mesh.colors->reserve(corners);
        m_mesh.halfEdges->reserve(std::size_t(corners));
        m_mesh.faces->reserve(std::size_t(corners) / 3);
        m_firstChanged = std::min(m_firstChanged, unsigned(m_mesh.faces->size()));
    }
    m_addedFrom = unsigned(m_mesh.faces->size());
    for (std::size_t q = 0; q < count; ++q) {
        poll();
        if (q % kReportEvery == 0 || m_holes[q].size() > 64)
            report(float(0.7 + double(q) / double(count) * 0.3));
        fillHole(int(q));
    }
}

void TevkMeshRepairer::fillHole(int hole)
{
    const std::vector<unsigned int> loop = m_holes[std::size_t(hole)];
    const int n = int(loop.size());
    if (n < 3) {
        ++m_counts.holesLeftOpen;
        return;
    }
    // Minimum summed area over the corner ranges, with the corner distances computed once.
    const std::size_t nn = std::size_t(n) * std::size_t(n);
    std::vector<float> dist(nn);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            dist[std::size_t(i) * n + j] = distance(endOf(loop[i]), endOf(loop[j]));
    }
    std::vector<float> cost(nn, 0.0f);
    std::vector<int> split(nn, -1);
    for (int g = 2; g < n; ++g) {
        poll();
        for (int i = 0; i + g < n; ++i) {
            const int k = i + g;
            const float* di = &dist[std::size_t(i) * n];
            const float* dk = &dist[std::size_t(k) * n];
            const float* wi = &cost[std::size_t(i) * n];
            float best = FLT_MAX;
            int choice = -1;
            for (int j = i + 1; j < k; ++j) {
                const float c = wi[j] + cost[std::size_t(j) * n + k] + heron(di[j], di[k], dk[j]);
                if (c < best) { // a cost that is not a number never wins
                    best = c;
                    choice = j;
                }
            }
            cost[std::size_t(i) * n + k] = best;
            split[std::size_t(i) * n + k] = choice;
        }
    }
    std::vector<std::array<unsigned int, 3>> triangles;
    addToMesh(hole, split, n, 0, n - 1, triangles);

    std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    std::map<std::pair<unsigned int, unsigned int>, unsigned int> edges;
    for (unsigned int h : loop)
        edges[{startVertex(h), endVertex(h)}] = h;
    const QVector<QVector3D>& vertices = *m_mesh.vertices;
    const std::size_t halfEdgesBefore = he.size();
    const int cornersBefore = m_mesh.indices->size();
    const int normalsBefore = m_mesh.normals ? m_mesh.normals->size() : 0;
    const int colorsBefore = m_mesh.colors ? m_mesh.colors->size() : 0;
    int added = 0;
    for (const auto& t : triangles) {
        const unsigned int a = t[0], b = t[1], c = t[2];
        if (a == b || b == c || a == c)
            continue;
        const QVector3D& pa = vertices[int(a)];
        const QVector3D& pb = vertices[int(b)];
        const QVector3D& pc = vertices[int(c)];
        if (double(distance(pa, pb)) < 1e-05 || double(distance(pb, pc)) < 1e-05 || double(distance(pa, pc)) < 1e-05)
            continue;
        m_mesh.indices->append(a);
        m_mesh.indices->append(b);
        m_mesh.indices->append(c);
        if (m_mesh.normals) {
            const QVector3D normal = TevkGenNormalFunctor::unitNormal(pa, pb, pc);
            for (int k = 0; k < 3; ++k)
                m_mesh.normals->append(normal);
        }
        if (m_mesh.colors)
            m_mesh.colors->resize(m_mesh.indices->size());
        const unsigned int base = unsigned(he.size());
        m_mesh.faces->push_back(FacetTri{base});
        for (unsigned int k = 0; k < 3; ++k)
            he.push_back(HalfEdge{t[k], kNoTwin, base + (k + 1) % 3, false});
        ++added;
        for (unsigned int k = 0; k < 3; ++k) {
            const unsigned int h = base + k;
            const unsigned int s = he[base + (k + 2) % 3].vertex;
            const unsigned int e = he[h].vertex;
            // An edge already running this way: the rest of this triangle stays unpaired.
            if (edges.count({s, e}))
                break;
            edges[{s, e}] = h;
            const auto opposite = edges.find({e, s});
            if (opposite != edges.end()) {
                he[h].twin = opposite->second;
                he[opposite->second].twin = h;
                edges.erase(opposite);
                edges.erase({s, e});
            }
        }
    }
    // A filling that leaves more open half-edges than the hole had (triangles it had to skip)
    // is taken back: the hole stays as it was.
    std::size_t open = 0;
    for (unsigned int h : loop)
        open += he[h].twin == kNoTwin;
    for (std::size_t h = halfEdgesBefore; h < he.size(); ++h)
        open += he[h].twin == kNoTwin;
    if (open > loop.size()) {
        for (unsigned int h : loop)
            he[h].twin = kNoTwin;
        he.resize(halfEdgesBefore);
        m_mesh.faces->resize(halfEdgesBefore / 3);
        m_mesh.indices->resize(cornersBefore);
        if (m_mesh.normals)
            m_mesh.normals->resize(normalsBefore);
        if (m_mesh.colors)
            m_mesh.colors->resize(colorsBefore);
        added = 0;
    }
    m_counts.added += added;
    if (added > 0)
        ++m_counts.holesFilled;
    else
        ++m_counts.holesLeftOpen;
}

void TevkMeshRepairer::addToMesh(int hole, const std::vector<int>& split, int n, int i, int k,
                                 std::vector<std::array<unsigned int, 3>>& out) const
{
    // Pre-order, the triangle on the range's base edge first, with an explicit stack: a loop of
    // a thousand edges may nest that deep.
    const std::vector<unsigned int>& loop = m_holes[std::size_t(hole)];
    std::vector<std::pair<int, int>> stack{{i, k}};
    while (!stack.empty()) {
        const auto [from, to] = stack.back();
        stack.pop_back();
        if (to - from < 2)
            continue;
        const int m = split[std::size_t(from) * n + to];
        if (m == -1)
            continue;
        out.push_back({endVertex(loop[from]), endVertex(loop[m]), endVertex(loop[to])});
        stack.emplace_back(m, to);
        stack.emplace_back(from, m);
    }
}

void TevkMeshRepairer::renumberColors()
{
    QVector<QVector4D>& colors = *m_mesh.colors;
    const int corners = m_mesh.indices->size();
    // Triangles before the first one removed or added kept their numbers and colours.
    const int from = colors.size() >= corners ? int(std::min<unsigned>(m_firstChanged, unsigned(corners / 3))) : 0;
    colors.resize(corners);
    QVector4D* color = colors.data();
    for (int t = from; t < corners / 3; ++t) {
        poll(std::size_t(t));
        const QVector4D c = TevkGeneratePickColorFunctor::colorOf(t);
        color[3 * t] = color[3 * t + 1] = color[3 * t + 2] = c;
    }
}

void TevkMeshRepairer::splitFans()
{
    QVector<unsigned int>& indices = *m_mesh.indices;
    m_splitFrom =
        TevkManifoldSplit::split(m_mesh.vertices->constData(), unsigned(m_mesh.vertices->size()), indices.data(),
                                 std::size_t(indices.size()), [this](std::size_t i) { poll(i); });
    if (m_splitFrom.empty())
        return;
    m_counts.split = int(m_splitFrom.size());
    // The twins afresh, as the loader builds them: the copies changed which half-edges meet, and
    // where a split could not part an edge the count below must see it as the loader does. No
    // triangle has two equal corners here (the split leaves such a mesh alone), so every one
    // keeps its three half-edges.
    std::vector<HalfEdge> halfEdges;
    bool closed = false;
    const auto built = TevkHalfEdgeBuilder::build(indices.constData(), indices.size(), vertexCount(), halfEdges,
                                                  nullptr, closed, {}, m_isCanceled);
    if (built == TevkHalfEdgeBuilder::Status::Canceled)
        throw Canceled();
    m_mesh.halfEdges->swap(halfEdges);
}

int TevkMeshRepairer::openHalfEdges() const
{
    int open = 0;
    for (const HalfEdge& h : *m_mesh.halfEdges)
        open += h.twin == kNoTwin;
    return open;
}

int TevkMeshRepairer::countDefects() const
{
    int defects = openHalfEdges();
    // Pairing, welding and hole filling make twins and edges; one of them may run where another
    // edge already runs the same way. Such an edge may have a twin here, but the loader, building
    // the twins afresh, leaves all its claimants but one without: each of those counts. Only
    // edges at a paired or welded vertex or a corner of a new triangle can be new.
    const std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    const std::size_t triangles = he.size() / 3;
    if (m_touched.empty() && m_addedFrom >= triangles)
        return defects;
    std::vector<char> touched(vertexCount(), 0);
    for (unsigned int v : m_touched)
        touched[v] = 1;
    for (std::size_t h = std::size_t(m_addedFrom) * 3; h < he.size(); ++h)
        touched[he[h].vertex] = 1;
    // Every claim of an edge at such a vertex, as start << 32 | end; sorted, equal claims meet.
    auto forEachClaim = [&](auto&& f) {
        for (std::size_t t = 0; t < triangles; ++t) {
            poll(t);
            for (std::size_t k = 0; k < 3; ++k) {
                const unsigned int start = he[3 * t + (k + 2) % 3].vertex;
                const unsigned int end = he[3 * t + k].vertex;
                if (touched[start] || touched[end])
                    f(quint64(start) << 32 | end, 3 * t + k);
            }
        }
    };
    std::vector<quint64> claims;
    forEachClaim([&claims](quint64 key, std::size_t) { claims.push_back(key); });
    std::sort(claims.begin(), claims.end());
    std::vector<quint64> repeated; // edges claimed more than once, ascending
    for (std::size_t i = 1; i < claims.size(); ++i) {
        if (claims[i] == claims[i - 1] && (repeated.empty() || repeated.back() != claims[i]))
            repeated.push_back(claims[i]);
    }
    if (repeated.empty())
        return defects;
    // Of each repeated edge, the claims and the open ones among them, which are counted already:
    // at least all claims but one are open to the loader.
    std::vector<int> count(repeated.size(), 0), open(repeated.size(), 0);
    forEachClaim([&](quint64 key, std::size_t h) {
        const auto at = std::lower_bound(repeated.begin(), repeated.end(), key);
        if (at == repeated.end() || *at != key)
            return;
        ++count[std::size_t(at - repeated.begin())];
        open[std::size_t(at - repeated.begin())] += he[h].twin == kNoTwin;
    });
    for (std::size_t r = 0; r < repeated.size(); ++r)
        defects += std::max(count[r] - 1, open[r]) - open[r];
    return defects;
}

bool TevkMeshRepairer::isClosed() const
{
    for (const HalfEdge& h : *m_mesh.halfEdges) {
        if (h.twin == kNoTwin)
            return false;
    }
    return true;
}

bool TevkMeshRepairer::uniteVolumes(const Mesh& mesh, const WritableArrays& writable)
{
    if (!m_mesh.overlap || m_mesh.overlap->isEmpty()) {
        // No edge claimed twice: the shells are the parts, and two closed ones are needed.
        if (partCount() < 2)
            return false;
        std::vector<char> openPart(std::size_t(partCount()), 0);
        const std::vector<HalfEdge>& he = *m_mesh.halfEdges;
        for (std::size_t h = 0; h < he.size(); ++h) {
            poll(h);
            if (he[h].twin == kNoTwin)
                openPart[m_partOf[h / 3]] = 1;
        }
        if (std::count(openPart.begin(), openPart.end(), 0) < 2)
            return false;
    }
    const QVector<QVector3D>& vertices = *m_mesh.vertices;
    const std::vector<HalfEdge>& he = *m_mesh.halfEdges;
    using Shell = TevkVolumeShells::Shell;
    std::vector<Shell> shells =
        TevkVolumeShells::find(he, vertices, m_mesh.overlap, [this](std::size_t i) { poll(i); });
    // Volumes, and the inside-out shells (the hollows of bodies) among them: a hollow keeps the
    // volumes that meet its box as they are, since uniting its body without it would fill it.
    std::vector<unsigned int> volumes, hollows;
    for (std::size_t s = 0; s < shells.size(); ++s) {
        if (TevkVolumeShells::enclosesRoom(shells[s]))
            (shells[s].volume > 0 ? volumes : hollows).push_back(unsigned(s));
    }
    if (volumes.size() < 2)
        return false;
    static_assert(sizeof(QVector3D) == 3 * sizeof(float), "positions are read as packed floats");
    TevkTouchingUnion::Input input;
    input.positions = reinterpret_cast<const float*>(vertices.constData());
    input.pointCount = std::size_t(vertices.size());
    input.volumes.resize(volumes.size());
    input.held.assign(volumes.size(), 0);
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const Shell& shell = shells[volumes[i]];
        auto& triangles = input.volumes[i];
        triangles.reserve(shell.triangles.size());
        for (unsigned int t : shell.triangles)
            triangles.push_back({he[3 * t].vertex, he[3 * t + 1].vertex, he[3 * t + 2].vertex});
        input.held[i] = std::any_of(hollows.begin(), hollows.end(), [&](unsigned int h) {
            return TevkVolumeShells::boxesMeet(shell.low, shell.high, shells[h].low, shells[h].high, kAdjacency);
        });
    }
    TevkTouchingUnion::Output united;
    const Progress progress = m_progress;
    // The union, then its shells read back into the mesh, then the other steps on the result, each
    // given the share of the bar its cost takes, so that the bar moves at one pace through them.
    // In the union's own units (about a microsecond on the machine its weights were taken on): the
    // union welds, searches, checks and corefines each triangle of the volumes it is given, some
    // twelve units each; the other steps read the whole mesh back and go over it once more, under
    // two units a triangle (on the slab with 6,000 parts sunk into it the union took 97 % of the
    // time). Read back, a body of a million triangles takes about half a second: the search for the
    // triangles the union kept is most of it, the new half-edges the rest.
    std::size_t volumeTriangles = 0;
    for (const auto& triangles : input.volumes)
        volumeTriangles += triangles.size();
    const double unionCost = 12.0 * double(volumeTriangles), afterCost = 2.0 * double(he.size() / 3);
    const float kUnited = 0.2f + 0.8f * float(unionCost / std::max(1.0, unionCost + afterCost));
    const float kReadBack = kUnited + (1 - kUnited) * 0.1f, kKept = 0.6f;
    const auto uniting = TevkTouchingUnion::unite(
        input, united,
        [&progress, kUnited](float f) {
            if (progress)
                progress(0.2f + (kUnited - 0.2f) * f);
        },
        m_isCanceled);
    if (uniting == TevkTouchingUnion::Status::Canceled)
        throw Canceled();
    m_counts.notUnited = united.notUnited;
    if (united.groups.empty())
        return false;

    QVector<QVector3D> grown = vertices; // shared until a vertex is added
    for (const auto& p : united.addedPoints)
        grown << QVector3D(float(p[0]), float(p[1]), float(p[2]));
    QVector<unsigned int> indices;
    std::vector<char> replaced(he.size() / 3, 0);
    auto cycle = [](std::array<unsigned int, 3> v) {
        std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());
        return v;
    };
    std::size_t replacing = 0, seen = 0;
    for (const TevkTouchingUnion::Group& group : united.groups) {
        for (unsigned int i : group.volumes)
            replacing += shells[volumes[i]].triangles.size();
    }
    for (const TevkTouchingUnion::Group& group : united.groups) {
        poll();
        // Which of the members' triangles the union keeps as they were: the rest lay inside it.
        std::set<std::array<unsigned int, 3>> before;
        for (unsigned int i : group.volumes) {
            for (unsigned int t : shells[volumes[i]].triangles) {
                if ((++seen & 4095) == 0) {
                    poll();
                    report(kUnited + (kReadBack - kUnited) * kKept * float(seen) / float(replacing));
                }
                replaced[t] = 1;
                before.insert(cycle({he[3 * t].vertex, he[3 * t + 1].vertex, he[3 * t + 2].vertex}));
            }
        }
        int kept = 0;
        for (const auto& t : group.triangles) {
            indices << t[0] << t[1] << t[2];
            kept += before.erase(cycle(t)) ? 1 : 0;
        }
        m_counts.removed += int(before.size());
        m_counts.added += int(group.triangles.size()) - kept;
        m_counts.united += int(group.volumes.size());
    }
    // The rest of the mesh after the union's shells, in its order.
    const QVector<unsigned int>& oldIndices = *m_mesh.indices;
    const int oldTriangles = oldIndices.size() / 3;
    for (int t = 0; t < oldTriangles; ++t) {
        if (!replaced[std::size_t(t)])
            indices << oldIndices[3 * t] << oldIndices[3 * t + 1] << oldIndices[3 * t + 2];
    }

    // The result laid out as the loader lays it out, and repaired by the other steps.
    std::vector<HalfEdge> halfEdges;
    OverlapMap overlap;
    bool closed = false;
    const auto built = TevkHalfEdgeBuilder::build(
        indices.constData(), indices.size(), unsigned(grown.size()), halfEdges, &overlap, closed,
        [&progress, kUnited, kReadBack, kKept](float f) {
            if (progress)
                progress(kUnited + (kReadBack - kUnited) * (kKept + (1 - kKept) * f));
        },
        m_isCanceled);
    if (built == TevkHalfEdgeBuilder::Status::Canceled)
        throw Canceled();
    if (built != TevkHalfEdgeBuilder::Status::Done || halfEdges.size() != std::size_t(indices.size()))
        return false;
    std::vector<FacetTri> faces(halfEdges.size() / 3);
    for (std::size_t t = 0; t < faces.size(); ++t)
        faces[t].halfEdge = unsigned(3 * t);
    QVector<QVector3D> normals;
    if (m_mesh.normals) {
        normals.resize(indices.size());
        for (int t = 0; t < indices.size() / 3; ++t) {
            normals[3 * t] = normals[3 * t + 1] = normals[3 * t + 2] = TevkGenNormalFunctor::unitNormal(
                grown[int(indices[3 * t])], grown[int(indices[3 * t + 1])], grown[int(indices[3 * t + 2])]);
        }
    }
    QVector<QVector4D> colors;
    if (m_mesh.colors) {
        colors.resize(indices.size());
        for (int t = 0; t < indices.size() / 3; ++t)
            colors[3 * t] = colors[3 * t + 1] = colors[3 * t + 2] = TevkGeneratePickColorFunctor::colorOf(t);
    }
    Mesh next;
    next.vertices = &grown;
    next.indices = &indices;
    next.normals = m_mesh.normals ? &normals : nullptr;
    next.colors = m_mesh.colors ? &colors : nullptr;
    next.halfEdges = &halfEdges;
    next.faces = &faces;
    next.overlap = &overlap;
    TevkMeshRepairer rest;
    rest.setTakeBack(false);
    rest.m_overUnion = true;
    const Status status = rest.repair(
        next,
        [&progress, kReadBack](float f) {
            if (progress)
                progress(kReadBack + (1 - kReadBack) * f);
        },
        m_isCanceled);
    if (status == Status::Canceled)
        throw Canceled();
    // The other steps count the result's open edges as the loader finds them on reopening.
    const int open = rest.counts().openAfter;
    if (status != Status::Done || open > m_counts.openBefore) {
        for (const TevkTouchingUnion::Group& group : united.groups)
            m_counts.notUnited += int(group.volumes.size());
        m_counts.united = m_counts.removed = m_counts.added = 0;
        return false;
    }

    // Handed over: every triangle of the mesh counts as replaced, the result's follow.
    if (writable) {
        if (!writable(m_mesh))
            throw Canceled();
        if (!m_mesh.indices || !m_mesh.halfEdges || !m_mesh.faces)
            return false;
    }
    *m_mesh.indices = indices;
    *m_mesh.halfEdges = std::move(halfEdges);
    *m_mesh.faces = std::move(faces);
    if (m_mesh.normals)
        *m_mesh.normals = normals;
    if (m_mesh.colors)
        *m_mesh.colors = colors;
    *mesh.addedVertices = grown.mid(vertices.size());
    for (unsigned int v : rest.m_splitFrom)
        mesh.addedVertices->append(grown.at(int(v)));
    const Counts& c = rest.counts();
    m_counts.split = c.split;
    m_counts.removed += c.removed;
    m_counts.paired = c.paired;
    m_counts.added += c.added;
    m_counts.holesFilled = c.holesFilled;
    m_counts.holesLeftOpen = c.holesLeftOpen;
    m_counts.changed = m_counts.renumbered = true;
    m_counts.openAfter = open;
    m_counts.closed = open == 0;
    m_removedTriangles.resize(std::size_t(oldTriangles));
    for (int t = 0; t < oldTriangles; ++t)
        m_removedTriangles[std::size_t(t)] = unsigned(t);
    m_firstChanged = 0;
    return true;
}
