// What the slicer pays per layer for making it: the layer filter with a pixel shrink on a closed
// torus of a million triangles, and the layers of one model and 500 supports, apart from the model
// or some of them sunk into it, each made as the union of its outlines.
//
//   bench_slice_layers [--triangles N] [--runs R]
//
// Built against a tree whose cutter hands over no sources, the same file times that tree's code,
// so that figures of two builds stand side by side (see README.md).

#include "TevkLayerFilter.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkSliceCutter.h"
#include "TevkTorusStl.h"
#include "helper_slice_meshes.h"

#if __has_include("TevkOutlineContacts.h")
#include "TevkOutlineContacts.h"
#define TEVK_CUTTER_SOURCES 1
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Loaded
{
    QVector<QVector3D> vertices;
    std::vector<HalfEdge> halfEdges;
};

bool loadStl(const QString& path, Loaded& out)
{
    TevkModelLoader loader;
    TevkModelLoader::ModelInfo result;
    QObject::connect(&loader, &TevkModelLoader::loadModelFinished,
                     [&result](const TevkModelLoader::ModelInfo& info) { result = info; });
    loader.loadModels(QStringList{path}, loader.makeCancelToken());
    if (result.size() != 1 || !result[0].loaded)
        return false;
    auto* record = dynamic_cast<TevkModelData*>(result[0].instance->getChild(0).data());
    if (!record || !record->getVertexArray() || !record->getHalfEdgeArray())
        return false;
    out.vertices = *record->getVertexArray();
    out.halfEdges = *record->getHalfEdgeArray();
    // On the plate: centred in X and Y, standing on it.
    QVector3D low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
    for (const QVector3D& v : out.vertices) {
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], v[a]);
            high[a] = std::max(high[a], v[a]);
        }
    }
    const QVector3D shift((low.x() + high.x()) / 2, (low.y() + high.y()) / 2, low.z());
    for (QVector3D& v : out.vertices)
        v -= shift;
    return true;
}

struct Cut
{
    TevkSliceCutter::Outlines outlines;
#ifdef TEVK_CUTTER_SOURCES
    TevkSliceCutter::Sources sources;
#endif
    std::vector<double> heights;
    double ms = 0.0;
};

Cut cutAll(const QVector<TevkSliceCutter::Mesh>& meshes, double top, double thickness)
{
    Cut cut;
    SliceSegment segment;
    segment.thickness = thickness;
    const double start = thickness / 2;
    TevkSliceCutter cutter;
    cutter.setThreadCount(1);
    cutter.setLayers(TevkSliceCutter::layerHeights({segment}, start, top), TevkSliceCutter::slabStarts(start, top));
    QElapsedTimer clock;
    clock.start();
#ifdef TEVK_CUTTER_SOURCES
    cutter.cutMeshes(meshes, cut.outlines, {}, {},
                     qEnvironmentVariableIsSet("TEVK_NO_SOURCES") ? nullptr : &cut.sources);
#else
    cutter.cutMeshes(meshes, cut.outlines);
#endif
    cut.ms = clock.nsecsElapsed() / 1e6;
    cut.heights = cutter.heights();
    return cut;
}

TevkLayerFilter makeFilter(float shrink)
{
    TevkLayerFilter filter;
    filter.pixelSize = 50;
    filter.resolutionX = 3840;
    filter.resolutionY = 2400;
    filter.infill = 10;
    filter.pixelShrink = shrink;
    return filter;
}

// The filter over every layer, as the worker runs it (without the union area), ms.
double filterAll(const Cut& cut, float shrink, double* area)
{
    TevkLayerFilter filter = makeFilter(shrink);
    QElapsedTimer clock;
    clock.start();
    double total = 0.0;
    for (int w = 0; w < cut.outlines.size(); ++w) {
#ifdef TEVK_CUTTER_SOURCES
        filter.sources = cut.sources.value(w);
#endif
        filter.filterLayer(cut.outlines[w], 0, 0);
        total += filter.layerArea;
    }
    if (area)
        *area = total;
    return clock.nsecsElapsed() / 1e6;
}

QPolygonF circle(const QPointF& centre, double radius, int sides)
{
    QPolygonF p;
    for (int k = 0; k < sides; ++k) {
        const double a = 2.0 * M_PI * k / sides;
        p << centre + radius * QPointF(std::cos(a), std::sin(a));
    }
    return p;
}

struct LayerTimes
{
    double madeMs = 0.0; // each layer made as the union of what was cut in it
    int layers = 0;
};

// The layers between z0 and z1 made as the slicer makes them, models and supports together.
LayerTimes layerTimes(const Cut& cut, double z0, double z1, int runs)
{
    TevkLayerFilter filter = makeFilter(0.0f);
    LayerTimes best;
    for (int r = 0; r < runs; ++r) {
        LayerTimes t;
        QElapsedTimer clock;
        for (std::size_t w = 0; w < cut.heights.size(); ++w) {
            if (cut.heights[w] < z0 || cut.heights[w] > z1)
                continue;
            ++t.layers;
            clock.start();
#ifdef TEVK_CUTTER_SOURCES
            filter.sources = cut.sources.value(int(w));
#endif
            filter.filterLayer(cut.outlines[int(w)], 0, 0);
            t.madeMs += clock.nsecsElapsed() / 1e6;
        }
        if (r == 0 || t.madeMs < best.madeMs)
            best = t;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::uint32_t triangles = 1000000;
    int runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--triangles" && i + 1 < args.size())
            triangles = args[++i].toUInt();
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
    }
#ifdef TEVK_CUTTER_SOURCES
    std::printf("tree: the cutter hands over sources\n");
#else
    std::printf("tree: no sources\n");
#endif

    QTemporaryDir folder;
    // The filter with a shrink on a closed torus: one shell, two outlines a layer.
    {
        const QString path = folder.filePath("torus.stl");
        std::uint32_t written = 0;
        Loaded torus;
        if (!TevkTorusStl::write(path.toStdString(), triangles, &written) || !loadStl(path, torus))
            return 1;
        const Cut cut = cutAll({TevkSliceCutter::Mesh{&torus.vertices, &torus.halfEdges, false}}, 24.0, 0.05);
        for (const float shrink : {0.0f, 0.1f}) {
            double best = 0.0, area = 0.0;
            for (int r = 0; r < runs; ++r) {
                const double ms = filterAll(cut, shrink, &area);
                best = r == 0 ? ms : std::min(best, ms);
            }
            std::printf("torus %u triangles, %d layers, cut %.1f ms: filter, shrink %.2f mm: %.1f ms (area sum %.1f "
                        "mm2)\n",
                        written, cut.outlines.size(), cut.ms, double(shrink), best, area);
        }
    }

    // One model (a torus of 100k triangles) and 500 support pillars: in its hole and around it,
    // apart from it, and then with 20 of them sunk into its outer wall.
    {
        const QString path = folder.filePath("model.stl");
        Loaded model;
        if (!TevkTorusStl::write(path.toStdString(), 100000, nullptr) || !loadStl(path, model))
            return 1;
        std::vector<TestMesh> pillars;
        for (int i = 0; pillars.size() < 500 && i < 2000; ++i) {
            const double x = -70.0 + 5.0 * (i % 29), y = -70.0 + 5.0 * (i / 29);
            const double r = std::hypot(x, y);
            if (r > 26.0 && r < 54.0)
                continue; // under the ring, where it rests on supports of its own
            pillars.push_back(SliceMeshes::prism(circle(QPointF(x, y), 0.5, 16), 0.0f, 24.0f));
        }
        std::vector<TestMesh> sunk;
        for (int k = 0; k < 20; ++k) {
            const double a = 2.0 * M_PI * k / 20;
            sunk.push_back(
                SliceMeshes::prism(circle(QPointF(52.2 * std::cos(a), 52.2 * std::sin(a)), 0.5, 16), 0.0f, 24.0f));
        }
        for (const bool touching : {false, true}) {
            QVector<TevkSliceCutter::Mesh> meshes{TevkSliceCutter::Mesh{&model.vertices, &model.halfEdges, false}};
            for (std::size_t p = 0; p < pillars.size() - (touching ? sunk.size() : 0); ++p)
                meshes << pillars[p].view();
            if (touching) {
                for (const TestMesh& s : sunk)
                    meshes << s.view();
            }
            const Cut cut = cutAll(meshes, 24.0, 0.05);
            const LayerTimes t = layerTimes(cut, 10.0, 14.0, runs);
            std::printf("model and %d supports%s: %d layers, each made as its union: %.2f ms/layer", meshes.size() - 1,
                        touching ? ", 20 sunk into it" : ", apart", t.layers, t.madeMs / std::max(1, t.layers));
            std::printf("\n");
        }
    }
    return 0;
}
