#pragma once

#include "HalfEdge.h"
#include "SliceSegment.h"

#include <QPolygonF>
#include <QString>
#include <QVector3D>
#include <QVector>

#include <cstdint>
#include <functional>
#include <vector>

// Cuts triangle meshes, given as plate-coordinate vertices and half-edges, with the horizontal
// plane of every layer. Plain data in, per-layer outlines out; progress and cancel are callbacks,
// so the worker, the tests and the benchmark drive it alike.
//
// Each mesh's edges are first sorted into 1 mm slabs, so a layer only looks at the edges that
// reach its slab. Slabs are then cut on several threads when the mesh is large; every layer
// belongs to one slab and the outlines are gathered in layer order afterwards, so the result is
// the one of a walk over the slabs from the bottom up. The walk marks crossings in arrays of the
// cutter, not in the half-edges: the half-edge arrays are shared by all instances of a model and
// are only read here.
class TevkSliceCutter
{
public:
    struct Mesh
    {
        const QVector<QVector3D>* vertices = nullptr; // plate coordinates, mm
        const std::vector<HalfEdge>* halfEdges = nullptr;
        bool mirrored = false; // faces turned inside out: outlines are listed backwards
    };
    using Outlines = QVector<QVector<QPolygonF>>; // per layer index, the outlines of every mesh cut

    // Where an outline came from. The walks of one body (a connected part of one mesh) that close
    // on themselves are disjoint curves of a closed surface: they can neither touch nor overlap
    // one another, so a layer of one body needs no union. Outlines of different bodies may, and
    // so may a walk joined from pieces (along a wall that bodies share, or of an open mesh), with
    // itself too; where walks so joined broke off, the walls of one mesh may lie up to the point
    // tolerance apart where they are one wall in the mesh.
    struct Source
    {
        quint32 body = 0;    // unique among the meshes cut since setLayers()
        quint32 mesh = 0;    // the same for every outline of one mesh, counted from setLayers()
        bool joined = false; // made of walks that did not close on their own
        float lostMm = 0.0f; // the farthest a point the thinning dropped lay off the outline kept (a corner cut)
        // Where the thinning dropped points that lay off the outline kept: per stretch of dropped
        // points, the wall as cut (the point kept before, the points dropped, the point kept
        // after). A wall that touches another outline only at a corner that was cut touches it
        // there, and nowhere else along the outline. Empty for almost every outline.
        QVector<QPolygonF> lostWalls = {};
        // Of a joined outline: where its walks broke off, at a crossing whose twin gave out (the
        // last crossing of a walk, kept or dropped, or the first). Only near these may walls that
        // are one wall in the mesh lie apart by up to the point tolerance. Empty for an outline
        // that closed on its own.
        QVector<QPointF> joins = {};
        // The widest gap between open ends that the closing bridged to make this outline (mm): 0
        // when its walks met end to start (or within the point tolerance). Open is set when the
        // outline could not be closed by gaps within kClosingReachMm: it then closes along its own
        // chord.
        float bridgedMm = 0.0f;
        bool open = false;
    };
    using Sources = QVector<QVector<Source>>; // per layer index, one per outline of Outlines
    // Of one outline as cut: the half-edge its walk started at (all bits set when joined) and what
    // it lost; the cutter's own record, from which it makes the sources.
    struct Walked
    {
        quint32 start;
        float lostMm;
        bool solid; // a closed walk around material (counter-clockwise), not around a hole
        QVector<QPolygonF> lostWalls = {};
        QVector<QPointF> joins = {};
        float bridgedMm = 0.0f;
        bool open = false;
    };
    using Progress = std::function<void(float)>; // fraction of the current progress step
    using IsCanceled = std::function<bool()>;    // polled once per slab, from any cutting thread

    enum class Status
    {
        Done,
        Canceled
    };

    // A walk keeps every crossing; once an outline is whole, its points closer than this to the
    // point kept before in both X and Y are dropped, counted from a start its points choose (the
    // lowest, then leftmost one), so that the outline does not depend on where its walk began.
    static constexpr double kPointTolerance = 0.035;        // mm
    static constexpr double kMirroredPointTolerance = 0.02; // mm
    // Walks of a layer that end where the mesh has a narrow opening (a slit, vertices that were
    // never welded) are closed across gaps up to this, as other slicers close them, each gap of an
    // outline so closed, its last one included; a wider gap is the model's own opening and stays.
    static constexpr double kClosingReachMm = 0.1;

    // Cutting heights: the heights of TevkLayerPlan, which owns the rule. Empty when the plan is
    // refused (a thickness outside the offered range, too many layers, no layer); `error` then
    // says why.
    static std::vector<double> layerHeights(const QVector<SliceSegment>& segments, double startHeight,
                                            double modelHeight, QString* error = nullptr);
    // Slab starts: the start height, then 1 mm apart while below the model height. Empty when the
    // model height is not above the start height or would need more slabs than a plan has layers
    // (TevkLayerPlan::kMaxLayers).
    static std::vector<double> slabStarts(double startHeight, double modelHeight);

    TevkSliceCutter();
    ~TevkSliceCutter();
    TevkSliceCutter(const TevkSliceCutter&) = delete;
    TevkSliceCutter& operator=(const TevkSliceCutter&) = delete;

    // 0 = up to four, as the machine has cores; 1 = cut on the calling thread only.
    void setThreadCount(int threads) { m_threadCount = threads; }

    // Fixes the layers and slabs of one task and gives every layer its slab.
    void setLayers(std::vector<double> heights, std::vector<double> slabStarts);
    const std::vector<double>& heights() const { return m_heights; }
    const std::vector<double>& slabStartList() const { return m_slabStarts; }
    const std::vector<std::vector<quint32>>& slabLayerLists() const { return m_slabLayers; }
    const std::vector<std::vector<quint32>>& slabEdgeLists() const { return m_slabEdges; }

    // The slab index of one mesh: every half-edge that is not horizontal and reaches above the
    // first slab start goes into the list of each slab its edge spans. Replaces the previous
    // mesh's lists. Reports (h / count) x 0.5 / meshCount + meshIndex / meshCount.
    void preprocessHalfEdge(const Mesh& mesh, const Progress& progress = {}, int meshIndex = 0, int meshCount = 1);

    // Cuts the mesh indexed last and appends its outlines of layer w to out[w] (out grows to
    // the layer count), and their sources to (*sources)[w] when sources is given. Reports
    // (s / slabs) x 0.5 / meshCount + (meshIndex + 0.5) / meshCount about a hundred times. On
    // cancel, out and sources are left with the layers of the earlier meshes.
    Status spawnPolygons(Outlines& out, const Mesh& mesh, const Progress& progress = {}, int meshIndex = 0,
                         int meshCount = 1, const IsCanceled& isCanceled = {}, Sources* sources = nullptr);

    // Both of the above for each mesh in order.
    Status cutMeshes(const QVector<Mesh>& meshes, Outlines& out, const Progress& progress = {},
                     const IsCanceled& isCanceled = {}, Sources* sources = nullptr);

    // Releases the slab and layer lists.
    void reset();

    // The work of closing open walks since setLayers(): the open ends whose nearest starts were
    // looked for, and the starts looked at for them. Tests count it to show that the search does
    // not grow with the square of the ends.
    struct ClosingWork
    {
        quint64 ends = 0;
        quint64 startsLooked = 0;
    };
    ClosingWork closingWork() const { return m_closingWork; }

private:
    // The two sides of a slit in a mesh: open edges a -> b and b' -> a' that run back along each
    // other within the closing reach (two halves of a shell a hair apart). A plane between them
    // cuts no face, so the missing strip b, a, a', b' is cut in their stead.
    struct Band
    {
        QVector3D corner[4];              // b, a, a', b': its edges run b -> a, a -> a', a' -> b', b' -> b
        double lowMm = 0.0, highMm = 0.0; // the heights it spans
        float widthMm = 0.0f;             // how far the sides lie apart
    };
    struct Scratch;
    // The bands of one mesh; none for a mesh without open edges.
    static std::vector<Band> findBands(const Mesh& mesh);
    void cutSlab(std::size_t slab, const Mesh& mesh, const std::vector<Band>& bands, Scratch& scratch,
                 std::vector<QVector<QPolygonF>>& layerOut, std::vector<QVector<Walked>>& layerWalks) const;
    int threadsFor(const Mesh& mesh) const;
    // The sources of one mesh's outlines, from the half-edge each closed walk started at.
    void appendSources(const Mesh& mesh, std::vector<QVector<Walked>>& layerWalks, Sources& sources);

    std::vector<double> m_heights;
    std::vector<double> m_slabStarts;
    std::vector<std::vector<quint32>> m_slabLayers; // per slab, the layers whose height lies in it
    std::vector<std::vector<quint32>> m_slabEdges;  // per slab, the half-edges of the current mesh
    int m_threadCount = 0;
    quint32 m_nextBody = 0; // the body number the next mesh's outlines start from
    quint32 m_nextMesh = 0;
    ClosingWork m_closingWork;
};
