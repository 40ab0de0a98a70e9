/*
 * Links triangles into half-edges as they arrive, one per corner. A map of directed edges tells
 * whether a half-edge is already claimed and where its opposite is. Map values are array indices
 * counted by m_halfEdgeCount, so the array must hold exactly that many entries whenever a triangle
 * comes in.
 */
#include "TevkTopologyFunctor.h"

#include "TevkLargeArray.h"

void TevkTopologyFunctor::reserve(std::size_t corners)
{
    if (m_halfEdges)
        TevkLargeArray::reserve(*m_halfEdges, m_halfEdges->size() + corners);
    m_edges.reserve(corners);
}

void TevkTopologyFunctor::clear()
{
    m_edges.clear();
    m_overlap = nullptr;
    m_halfEdges = nullptr;
    m_halfEdgeCount = 0;
    m_closed = true;
}

void TevkTopologyFunctor::operator()(unsigned int a, unsigned int b, unsigned int c)
{
    if (a == b || b == c || a == c || !m_halfEdges)
        return;
    const unsigned int corners[3] = {a, b, c};
    const unsigned int base = m_halfEdgeCount;
    std::vector<HalfEdge>& halfEdges = *m_halfEdges;
    for (unsigned int i = 0; i < 3; ++i) {
        const unsigned int cur = corners[i];
        // Half-edge i ends at corner i: triangle (4, 5, 6) at base 3 gives 3 as 6->4, 4 as 4->5
        // and 5 as 5->6, whose next wraps to 3.
        const unsigned int prev = corners[(i + 2) % 3];
        HalfEdge edge;
        edge.vertex = cur;
        edge.twin = kNoTwin;
        edge.next = base + (i + 1) % 3;
        edge.mark = false;

        const quint32 claimed = m_edges.findOrInsert(prev, cur, base + i);
        if (claimed != TevkEdgeMap::kNone) {
            // The same directed edge again: two triangles overlap or one is flipped.
            if (m_overlap)
                m_overlap->insert(claimed, base + i);
            m_closed = false;
        } else {
            // Later claimants never get here, so a pairing is not overwritten and twins stay
            // mutual.
            const quint32 opposite = m_edges.find(cur, prev);
            if (opposite != TevkEdgeMap::kNone && opposite < halfEdges.size()) {
                edge.twin = opposite;
                halfEdges[opposite].twin = base + i;
            }
        }
        halfEdges.push_back(edge);
    }
    m_halfEdgeCount += 3;
}
