#pragma once

#include "HalfEdge.h"
#include "TevkEdgeMap.h"

#include <QMultiMap>
#include <vector>

// Builds the half-edge connectivity of a triangle mesh: three half-edges per triangle, twins
// paired across shared edges, and a record of directed edges that more than one triangle claims
// (such a mesh is not closed, and the later claimants stay without twin).
class TevkTopologyFunctor
{
public:
    static constexpr quint32 kNoTwin = 0xFFFFFFFFu;

    void setHalfEdgeArray(std::vector<HalfEdge>* halfEdges) { m_halfEdges = halfEdges; }
    std::vector<HalfEdge>* getHalfEdgeArray() const { return m_halfEdges; }
    // First claimant of a directed edge -> each later claimant. May be null.
    void setOverlapTriangle(QMultiMap<unsigned int, unsigned int>* overlap) { m_overlap = overlap; }
    QMultiMap<unsigned int, unsigned int>* getOverlapTriangle() const { return m_overlap; }

    unsigned int getHalfEdgeCount() const { return m_halfEdgeCount; }
    // False once a directed edge repeated; a border edge is found by its missing twin instead.
    bool isClosed() const { return m_closed; }

    // Room for a mesh of this many corners (set the half-edge array first).
    void reserve(std::size_t corners);
    // Ready for the next mesh: edges forgotten, outputs unset, count 0, closed again.
    void clear();

    void operator()(unsigned int a, unsigned int b, unsigned int c);
    // The six edge lookups a coming triangle will make.
    void prefetch(unsigned int a, unsigned int b, unsigned int c) const
    {
        m_edges.prefetch(c, a);
        m_edges.prefetch(a, b);
        m_edges.prefetch(b, c);
        m_edges.prefetch(a, c);
        m_edges.prefetch(b, a);
        m_edges.prefetch(c, b);
    }

private:
    QMultiMap<unsigned int, unsigned int>* m_overlap = nullptr; // filled, not owned
    std::vector<HalfEdge>* m_halfEdges = nullptr;               // filled, not owned
    unsigned int m_halfEdgeCount = 0;
    bool m_closed = true;
    TevkEdgeMap m_edges;
};
