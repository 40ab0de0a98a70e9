#pragma once

#include "FacetTri.h"
#include "HalfEdge.h"
#include "TevkUnionFind.h"

#include <QMultiMap>
#include <QVector3D>
#include <QVector4D>
#include <QVector>
#include <array>
#include <functional>
#include <vector>

// The repair of one triangle mesh as plain loops over its arrays, so that the repair task, the
// tests and the benchmark drive the same code. It splits the mesh into edge-connected parts,
// removes duplicate and flipped triangles, pairs boundary edges that run back along each other
// within a small tolerance (welding their vertices), and fills the holes that remain by a
// minimum-area triangulation of each closed boundary loop. Positions never move: welding
// re-points indices, filling adds triangles over existing vertices, and where the two sides of a
// slit do not meet corner for corner, an edge of one side is split at the other's corner that
// lies along it. A repair never leaves more
// open half-edges than it found (Counts::openBefore, openAfter), counted as the loader counts
// them when it builds the twins of the result afresh: a filling that would is taken back for its
// hole, and a whole result that would is taken back for the mesh.
//
// Closed volumes (TevkVolumeShells) that touch or overlap (the bodies of one export, each
// triangulated in its own frame, so that the two sides of a shared face rarely split alike) are
// first replaced by the closed shells of their union (TevkTouchingUnion), group by group, the
// only step that adds new positions: where the union's edges cross, after the mesh's own ones
// (Mesh::addedVertices). The other steps then run over the result. Volumes whose union fails
// (Counts::notUnited), or all of them when the result would leave more open edges than the mesh
// had, are left to the other steps, as are the volumes of a group with an inside-out shell near
// it; a mesh of one part and no edge claimed twice never looks for volumes.
//
// Last, where the result's volumes meet only along an edge or at a vertex (the diagonal
// neighbours of a voxel model), the vertices there are copied, one copy per fan of triangles
// (TevkManifoldSplit), so that no directed edge repeats and the loader finds the result closed,
// also when it is stored as it is and read back without welding. The copies follow the union's
// vertices in Mesh::addedVertices; without that array nothing is split.
//
// The arrays follow the loader's layout: three index entries, three normals, three colours and
// three half-edges per triangle, half-edge 3t + k ending at corner k, and face t pointing at 3t.
// The repair keeps that layout: removed triangles leave every array (half-edges included, the
// survivors' twins, nexts and faces re-pointed), new triangles are appended to every array, and
// the picking colours are renumbered when anything changed.
class TevkMeshRepairer
{
public:
    using OverlapMap = QMultiMap<unsigned int, unsigned int>;
    using Progress = std::function<void(float)>; // fraction of this mesh's repair, 0..1
    using IsCanceled = std::function<bool()>;    // polled at each step and inside the long loops

    static constexpr unsigned int kNoTwin = 0xFFFFFFFFu;
    // A boundary loop longer than this stays open: the table of its triangulation grows with the
    // square and the work with the cube of its length.
    static constexpr int kMaxHoleEdges = 1000;
    static constexpr float kAdjacency = 0.00001f; // end-to-start distance of chained boundary edges
    // Boundary edges that run back along each other closer than this at both ends are the two
    // sides of a slit (two halves of a shell a hair apart, a crack never welded), in one part or
    // two: they are paired and their ends welded, so that the slit closes instead of each side
    // being capped on its own (mm, as the slicer closes walks across such openings).
    static constexpr float kSlitReach = 0.1f;

    struct Mesh
    {
        const QVector<QVector3D>* vertices = nullptr; // only read
        QVector<unsigned int>* indices = nullptr;
        QVector<QVector3D>* normals = nullptr; // may be null: not kept then
        QVector<QVector4D>* colors = nullptr;  // may be null: not kept then
        std::vector<HalfEdge>* halfEdges = nullptr;
        std::vector<FacetTri>* faces = nullptr;
        const OverlapMap* overlap = nullptr; // every directed edge claimed twice; may be null
        // Receives the positions the union of touching volumes adds and the copies of vertices
        // split between fans (the result's vertices are vertices followed by these); emptied
        // first. Null: volumes are not united and no vertex is split.
        QVector<QVector3D>* addedVertices = nullptr;
    };

    enum class Status
    {
        Done,
        Canceled,
        BadMesh // the arrays do not follow the layout above; nothing was changed
    };

    struct Counts
    {
        int parts = 0;           // edge-connected parts before the repair
        int united = 0;          // closed volumes replaced by the shells of their union
        int removed = 0;         // duplicate, flipped and inner-wall triangles, and those inside a union
        int paired = 0;          // boundary edge pairs joined by near-edge pairing
        int slitsPaired = 0;     // of those, pairs across a slit (farther apart than the near passes reach)
        int added = 0;           // by hole filling, where a union split a face, where a slit took in a corner
        int holesFilled = 0;     // closed loops triangulated
        int holesLeftOpen = 0;   // loops that do not close or are longer than kMaxHoleEdges
        bool changed = false;    // any array was rewritten
        bool renumbered = false; // triangles removed or vertices re-pointed: old numbers no longer hold
        // Open half-edges: without a twin, or running where another half-edge of the mesh runs
        // the same way (the loader leaves all but one of those without twin). Before counts the
        // mesh handed in by its twins, as the loader built them; after counts the result as the
        // loader would find it on reopening.
        int openBefore = 0;
        int openAfter = 0;
        // The result would have had more open half-edges than the mesh handed in: the mesh was
        // left as it came (every other count but parts and notUnited is 0, and changed is false).
        bool undone = false;
        bool closed = false; // the result has no open half-edge
        // Closed volumes that meet others (touch along a face, cross or lie inside) and that no
        // union took in: left as they were, and the mesh is not closed where they meet.
        int notUnited = 0;
        int split = 0; // vertices copied so that fans meeting at one vertex or edge part there
    };

    // Hands over the arrays the repair may change. Called once, before the first step that
    // changes the mesh (the steps before it only read): it points indices, halfEdges and faces of
    // its argument at arrays of the same contents, such as copies made meanwhile on another
    // thread. Returns false when the copies could not be made (a cancel, no memory).
    using WritableArrays = std::function<bool(Mesh&)>;

    // The whole repair of one mesh. On Canceled or BadMesh the arrays may be partly rewritten
    // (Canceled) or untouched (BadMesh): callers that must keep the mesh hand in copies, either
    // as mesh or through writable, in which case mesh is only read.
    Status repair(const Mesh& mesh, const Progress& progress = {}, const IsCanceled& isCanceled = {},
                  const WritableArrays& writable = {});
    const Counts& counts() const { return m_counts; }
    // Off: a result with more open edges than the mesh had is kept, so that tests can see what the
    // repair made of a mesh whose repair is taken back.
    void setTakeBack(bool on) { m_takeBack = on; }

    // The steps, in the order repair() runs them, for tests that look between them. Each works
    // on the mesh given to setMesh(); a cancel ends a step by throwing Status::Canceled.
    bool setMesh(const Mesh& mesh); // false when the arrays do not follow the layout
    void setProgress(const Progress& progress) { m_progress = progress; }
    void setCancel(const IsCanceled& isCanceled) { m_isCanceled = isCanceled; }

    void SplitMesh2Parts();
    void RemoveDoubleTri();
    // Two volumes each closed on its own that touch along a face hold that face twice, once each
    // way: an inner wall. Its triangles are found first (every triangle whose reverse is there
    // too); each edge of a wall is then judged by the triangles over it that are no walls, and a
    // wall (wall triangles joined through their edges) goes whole when every one of its edges is
    // left with none of them or with one each way. Those two become twins once the arrays may be
    // written (joinAcrossWalls). A wall with any other edge stays whole: removing it would open
    // that edge. A stray pair (a triangle and a reversed copy of it lying in a surface: some edge
    // has just one other triangle over it and no other wall) is judged apart from any wall it
    // touches: its copy goes, the triangle that fits the surface counts as the surface's for the
    // wall beside it.
    void RemoveInnerWalls();
    void FixFlippedTri();
    void CheckNoPair();
    bool CheckNearby();
    // Pairs the two half-edges when second runs back along first within tolerance at both ends.
    bool RepaireNearby(unsigned int first, unsigned int second, float tolerance);
    // Takes the triangles of the removal list out of every array.
    void removeQueuedTriangles();
    void identifyHoles();
    void trianglulateHoles();
    // Picking colours numbered by triangle, one per corner.
    void renumberColors();
    // Gives every fan of triangles after a vertex's first a copy of the vertex, and the result
    // the loader's twins; nothing when the mesh is manifold already.
    void splitFans();
    bool isClosed() const;
    int openHalfEdges() const; // without a twin

    // second continues where first ends.
    bool isAdjacent(unsigned int first, unsigned int second, float tolerance) const;
    // Area of the triangle over the end vertices of three half-edges (Heron, single precision).
    float computeArea(unsigned int a, unsigned int b, unsigned int c) const;

    int partCount() const { return m_partStarts.empty() ? 0 : int(m_partStarts.size()) - 1; }
    const std::vector<std::vector<unsigned int>>& unpairedLists() const { return m_unpaired; }
    const std::vector<std::vector<unsigned int>>& holes() const { return m_holes; }
    const std::vector<unsigned int>& removalList() const { return m_removal; }
    // The triangles the last repair removed, ascending, numbered as before the repair; the new
    // ones follow the survivors.
    const std::vector<unsigned int>& removedTriangles() const { return m_removedTriangles; }
    bool isMarked(unsigned int halfEdge) const { return m_marks[halfEdge] != 0; }

private:
    struct Canceled
    {
    };
    // The arrays as they came, where the repair writes in place.
    struct Saved
    {
        QVector<unsigned int> indices;
        std::vector<HalfEdge> halfEdges;
        std::vector<FacetTri> faces;
        QVector<QVector3D> normals;
        QVector<QVector4D> colors;
    };
    // The open half-edges of the result by the repair's own twins, with a penalty for directed
    // edges claimed twice near what changed; never fewer than the loader finds (see
    // Counts::openAfter), so a zero needs no second look.
    int countDefects() const;
    // Replaces the touching closed volumes by their union and repairs the result; false when no
    // volumes were united (the mesh and every array as they were).
    bool uniteVolumes(const Mesh& mesh, const WritableArrays& writable);
    void poll(std::size_t i) const; // throws Canceled on every 4096th i when the cancel is set
    void poll() const;
    void report(float fraction) const;

    // The result's vertices: the mesh's and the copies splitFans() made.
    unsigned int vertexCount() const { return unsigned(m_mesh.vertices->size() + m_splitFrom.size()); }
    unsigned int endVertex(unsigned int h) const { return (*m_mesh.halfEdges)[h].vertex; }
    unsigned int startVertex(unsigned int h) const;
    const QVector3D& endOf(unsigned int h) const;
    const QVector3D& startOf(unsigned int h) const;
    bool qualifiesNearby(unsigned int first, unsigned int second, float tolerance) const;
    // Makes the two half-edges twins, their ends to be welded by the caller's sets.
    void joinTwins(unsigned int first, unsigned int second);
    void queueRemoval(unsigned int triangle);
    void joinAcrossWalls();
    void pairNearbyInList(std::vector<unsigned int>& list, float tolerance);
    // The slit pass of CheckNearby over every list's unpaired entries; lists of parts it joins
    // become one, so that what is left of their boundaries is traced as one loop.
    void pairAcrossSlits();
    // Splits each live entry's edge at the corners of the other side of a slit that lie within
    // the reach of its inside (not of its ends), facing it, and not welded yet; appends the new
    // halves to entries (live, in the list of the edge). Returns per vertex whether it was
    // taken in; empty when none was.
    std::vector<char> takeInCorners(std::vector<unsigned int>& entries, std::vector<std::size_t>& listOf,
                                    std::vector<char>& live, std::vector<char>& tookIn,
                                    const std::vector<char>& welded);
    // Splits the border half-edge h's triangle at vertex v: the triangle keeps its number and its
    // half-edge h, now ending at v; the half from v to h's old end is a new triangle. Returns
    // that triangle's border half-edge, or kNoTwin when a half would face the other way.
    unsigned int splitEdge(unsigned int h, unsigned int v);
    void traceLoops(const std::vector<unsigned int>& list);
    void fillHole(int hole);
    void addToMesh(int hole, const std::vector<int>& split, int n, int i, int k,
                   std::vector<std::array<unsigned int, 3>>& out) const;

    Mesh m_mesh;
    Progress m_progress;
    IsCanceled m_isCanceled;
    Counts m_counts;
    bool m_takeBack = true;
    bool m_splitFans = false;              // this run may copy vertices (repair() sets it)
    bool m_overUnion = false;              // a run over a union's result: its copies are read by the union's run
    std::vector<unsigned int> m_splitFrom; // per copy splitFans() made: the vertex it copies

    std::vector<char> m_marks;   // per half-edge: the repair's bookkeeping mark
    std::vector<char> m_removed; // per triangle: queued for removal
    std::vector<std::pair<unsigned int, std::vector<unsigned int>>> m_overlapWork; // key, values newest first
    std::vector<unsigned int> m_partTriangles; // per part, breadth first: a half-edge of each triangle
    std::vector<std::size_t> m_partStarts;     // where each part starts in it, and the end
    std::vector<unsigned int> m_partOf;        // per triangle: its part
    std::vector<int> m_listOfPart;             // per part: its unpaired list, or -1
    std::vector<std::vector<unsigned int>> m_unpaired;
    std::vector<std::vector<unsigned int>> m_holes;
    std::vector<unsigned int> m_removal;
    std::vector<std::pair<unsigned int, unsigned int>> m_wallJoins; // half-edges to twin across a removed wall
    std::vector<unsigned int> m_removedTriangles;
    std::size_t m_loopsTraced = 0;
    unsigned int m_firstChanged = 0xFFFFFFFFu; // lowest triangle removed or added
    std::vector<unsigned int> m_touched;       // ends of paired edges and the vertices welding kept
    std::vector<unsigned int> m_slitWelds;     // a vertex of each weld across a slit
    unsigned int m_addedFrom = 0;              // the first triangle hole filling added
    TevkUnionFind m_vertexSets;
};
