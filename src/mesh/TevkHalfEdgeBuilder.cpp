#include "TevkHalfEdgeBuilder.h"

#include "TevkLargeArray.h"
#include "TevkPageWarmer.h"
#include "TevkPrimitiveWalk.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr quint32 kNoTwin = 0xFFFFFFFFu;

// One outgoing half-edge of a vertex: where it goes and which it is.
struct OutEdge
{
    quint32 to;
    quint32 halfEdge;
};

bool operator<(const OutEdge& a, const OutEdge& b)
{
    return a.to < b.to || (a.to == b.to && a.halfEdge < b.halfEdge);
}

// The first (lowest) half-edge from the segment's vertex to `to`, or kNoTwin. The segment is
// sorted by target, then half-edge.
quint32 firstTo(const OutEdge* begin, const OutEdge* end, quint32 to)
{
    if (end - begin <= 8) {
        for (const OutEdge* e = begin; e != end; ++e) {
            if (e->to == to)
                return e->halfEdge;
        }
        return kNoTwin;
    }
    const OutEdge* e = std::lower_bound(begin, end, OutEdge{to, 0});
    return e != end && e->to == to ? e->halfEdge : kNoTwin;
}

// Counts triangles for the thinned progress reports and polls the cancel test.
class Ticker
{
public:
    Ticker(const TevkHalfEdgeBuilder::Progress& progress, const TevkHalfEdgeBuilder::IsCanceled& isCanceled)
        : m_progress(progress), m_isCanceled(isCanceled)
    {
    }
    // Within the loop that covers [from, to) of the build, at position done of total.
    bool tick(float from, float to, std::size_t done, std::size_t total)
    {
        if (m_progress && ++m_sinceReport > TevkPrimitiveWalk::kPrimitivesPerReport) {
            m_sinceReport = 0;
            m_progress(from + (to - from) * (total ? float(done) / float(total) : 1.0f));
        }
        return !(m_isCanceled && m_isCanceled());
    }

private:
    const TevkHalfEdgeBuilder::Progress& m_progress;
    const TevkHalfEdgeBuilder::IsCanceled& m_isCanceled;
    int m_sinceReport = 0;
};

} // namespace

TevkHalfEdgeBuilder::Status TevkHalfEdgeBuilder::build(const unsigned int* indices, int count, unsigned int vertexCount,
                                                       std::vector<HalfEdge>& halfEdges,
                                                       QMultiMap<unsigned int, unsigned int>* overlap, bool& closed,
                                                       const Progress& progress, const IsCanceled& isCanceled,
                                                       void* scratch)
{
    closed = true;
    halfEdges.clear();
    const std::size_t triangles = count > 0 && indices ? std::size_t(count) / 3 : 0;
    Ticker ticker(progress, isCanceled);

    // The grouping's memory: the caller's, or fresh memory faulted in on helper threads while the
    // first loops run. Left unset rather than zeroed: every entry used is written below.
    std::unique_ptr<OutEdge[]> outEdges;
    TevkPageWarmer warmer;
    OutEdge* out = static_cast<OutEdge*>(scratch);
    if (!out) {
        outEdges.reset(new OutEdge[triangles ? 3 * triangles : 1]);
        out = outEdges.get();
        TevkLargeArray::adviseHugePages(out, 3 * triangles * sizeof(OutEdge));
        warmer.add(out, 3 * triangles * sizeof(OutEdge));
        warmer.start();
    } else {
        out = new (scratch) OutEdge[triangles ? 3 * triangles : 1];
    }

    // Half-edges in triangle order, as the functor appends them. Half-edge h ends at its vertex
    // and starts at the vertex of the corner before it.
    TevkLargeArray::reserve(halfEdges, 3 * triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        if (!ticker.tick(0.0f, 0.3f, t, triangles))
            return Status::Canceled;
        const unsigned int corner[3] = {indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
        if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2])
            continue;
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
            return Status::BadIndex;
        const quint32 base = quint32(halfEdges.size());
        for (quint32 i = 0; i < 3; ++i)
            halfEdges.push_back(HalfEdge{corner[i], kNoTwin, base + (i + 1) % 3, false});
    }
    const std::size_t count3 = halfEdges.size();
    const std::size_t faces = count3 / 3;
    auto from = [&halfEdges](std::size_t h) { return halfEdges[h - h % 3 + (h % 3 + 2) % 3].vertex; };

    // Each vertex's outgoing half-edges, grouped by vertex (a counting sort by start vertex).
    std::vector<quint32> first(std::size_t(vertexCount) + 1, 0);
    for (std::size_t h = 0; h < count3; ++h) {
        if (h % 3 == 0 && !ticker.tick(0.3f, 0.4f, h / 3, faces))
            return Status::Canceled;
        ++first[from(h) + 1];
    }
    for (std::size_t v = 1; v < first.size(); ++v)
        first[v] += first[v - 1];
    {
        std::vector<quint32> fill(first.begin(), first.end() - 1);
        for (std::size_t h = 0; h < count3; ++h) {
            if (h % 3 == 0 && !ticker.tick(0.4f, 0.55f, h / 3, faces))
                return Status::Canceled;
            out[fill[from(h)]++] = OutEdge{halfEdges[h].vertex, quint32(h)};
        }
    }
    // Half-edges went in in increasing order, so sorting by target alone keeps them ordered.
    for (std::size_t v = 0; v < vertexCount; ++v) {
        if (v % 3 == 0 && !ticker.tick(0.55f, 0.65f, v, vertexCount))
            return Status::Canceled;
        OutEdge* begin = out + first[v];
        OutEdge* end = out + first[v + 1];
        if (end - begin <= 16) {
            for (OutEdge* e = begin + 1; e < end; ++e) {
                const OutEdge moving = *e;
                OutEdge* at = e;
                while (at > begin && moving.to < (at - 1)->to) {
                    *at = *(at - 1);
                    --at;
                }
                *at = moving;
            }
        } else {
            std::sort(begin, end);
        }
    }

    // A half-edge that is not the first to claim its directed edge overlaps the first one and
    // stays without twin; the first claimants of the two directions of an edge are twins. Walked
    // in half-edge order, so that the overlap entries of one key go in in the functor's order.
    for (std::size_t h = 0; h < count3; ++h) {
        if (h % 3 == 0 && !ticker.tick(0.65f, 1.0f, h / 3, faces))
            return Status::Canceled;
        const quint32 p = from(h);
        const quint32 q = halfEdges[h].vertex;
        const quint32 claimant = firstTo(out + first[p], out + first[p + 1], q);
        if (claimant != quint32(h)) {
            if (overlap)
                overlap->insert(claimant, quint32(h));
            closed = false;
            continue;
        }
        const quint32 opposite = firstTo(out + first[q], out + first[q + 1], p);
        if (opposite != kNoTwin) {
            halfEdges[h].twin = opposite;
            halfEdges[opposite].twin = quint32(h);
        }
    }
    return Status::Done;
}

std::size_t TevkHalfEdgeBuilder::scratchBytesFor(int count)
{
    const std::size_t triangles = count > 0 ? std::size_t(count) / 3 : 0;
    return (triangles ? 3 * triangles : 1) * sizeof(OutEdge);
}

TevkHalfEdgeBuilder::Status TevkHalfEdgeBuilder::findOverlaps(const unsigned int* indices, int count,
                                                              unsigned int vertexCount,
                                                              QMultiMap<unsigned int, unsigned int>& overlap,
                                                              std::vector<HalfEdge>& scratch)
{
    overlap.clear();
    const std::size_t corners = count > 0 && indices ? std::size_t(count) / 3 * 3 : 0;
    for (std::size_t i = 0; i < corners; ++i) {
        if (indices[i] >= vertexCount)
            return Status::BadIndex;
    }
    auto claims = [indices](std::size_t h) {
        const std::size_t t = h - h % 3;
        return indices[t] != indices[t + 1] && indices[t + 1] != indices[t + 2] && indices[t] != indices[t + 2];
    };
    auto from = [indices](std::size_t h) { return indices[h - h % 3 + (h % 3 + 2) % 3]; };

    // The same grouping as build(): each vertex's outgoing edges, sorted by target, then
    // half-edge; here an entry is (vertex = target, twin = half-edge).
    std::vector<quint32> first(std::size_t(vertexCount) + 1, 0);
    for (std::size_t h = 0; h < corners; ++h) {
        if (claims(h))
            ++first[from(h) + 1];
    }
    for (std::size_t v = 1; v < first.size(); ++v)
        first[v] += first[v - 1];
    scratch.resize(first.back());
    {
        std::vector<quint32> fill(first.begin(), first.end() - 1);
        for (std::size_t h = 0; h < corners; ++h) {
            if (claims(h))
                scratch[fill[from(h)]++] = HalfEdge{indices[h], quint32(h), 0, false};
        }
    }
    auto byTarget = [](const HalfEdge& a, const HalfEdge& b) {
        return a.vertex < b.vertex || (a.vertex == b.vertex && a.twin < b.twin);
    };
    // In each vertex's sorted group, a run of equal targets is one directed edge: its first entry
    // is the claimant, every later one overlaps it. Reading the runs off the groups in storing
    // order spares a search per half-edge; the overlaps are rare, and sorting them by half-edge
    // gives the insertion order that build() uses.
    std::vector<std::pair<quint32, quint32>> overlaps; // half-edge, claimant
    for (std::size_t v = 0; v < vertexCount; ++v) {
        HalfEdge* begin = scratch.data() + first[v];
        HalfEdge* end = scratch.data() + first[v + 1];
        if (end - begin < 2)
            continue;
        std::sort(begin, end, byTarget);
        const HalfEdge* claimant = begin;
        for (const HalfEdge* e = begin + 1; e != end; ++e) {
            if (e->vertex != claimant->vertex)
                claimant = e;
            else
                overlaps.emplace_back(e->twin, claimant->twin);
        }
    }
    std::sort(overlaps.begin(), overlaps.end());
    for (const auto& [halfEdge, claimant] : overlaps)
        overlap.insert(claimant, halfEdge);
    return Status::Done;
}
