#pragma once

#include "HalfEdge.h"

#include <QMultiMap>
#include <functional>
#include <vector>

// The connectivity pass of the loading task as plain loops over an index array. Its result is the
// one TevkTopologyFunctor gives for the same triangle list, element for element: the same
// half-edges, twins, overlap entries (in the same order per key) and closed flag. It finds edges
// through a table of each vertex's outgoing half-edges instead of one hash over all edges, so
// that its memory is read in the order of the vertex numbers, which follow the file's order:
// on a large mesh that is several times faster than a hash whose every lookup misses the cache.
class TevkHalfEdgeBuilder
{
public:
    enum class Status
    {
        Done,
        Canceled,
        BadIndex // an index is not below vertexCount
    };

    // fraction of the whole build, 0..1; reported at most once per 20481 triangles of each loop.
    using Progress = std::function<void(float)>;
    // Polled once per triangle of each loop.
    using IsCanceled = std::function<bool()>;

    // Triangles are (indices[3t], indices[3t + 1], indices[3t + 2]); an incomplete last one is
    // ignored and a triangle with two equal indices adds nothing. halfEdges is filled from
    // empty; overlap (may be null) receives first claimant -> later claimant of every repeated
    // directed edge. closed is false when a directed edge repeats.
    // scratch (may be null): memory of at least scratchBytesFor(count) bytes, aligned for 32-bit
    // values, that the grouping uses instead of allocating its own; its contents are overwritten.
    // Memory already paged in and about to be filled anyway (an output reserved for a later pass)
    // spares fresh pages, which on a large mesh cost more than the pass.
    static Status build(const unsigned int* indices, int count, unsigned int vertexCount,
                        std::vector<HalfEdge>& halfEdges, QMultiMap<unsigned int, unsigned int>* overlap, bool& closed,
                        const Progress& progress = {}, const IsCanceled& isCanceled = {}, void* scratch = nullptr);
    static std::size_t scratchBytesFor(int count);

    // Only the overlap entries of the triangle list, numbered by index entry (half-edge i ends at
    // entry i, as the layout of a mesh record has it, also where a triangle has two equal
    // indices: such a triangle claims no edge). For arrays whose twins are already known, such as
    // a repaired mesh. The grouping goes into scratch, whose contents are overwritten: handing in
    // an array about to be dropped spares fresh memory, which on a large mesh costs more than
    // the pass itself.
    static Status findOverlaps(const unsigned int* indices, int count, unsigned int vertexCount,
                               QMultiMap<unsigned int, unsigned int>& overlap, std::vector<HalfEdge>& scratch);
};
