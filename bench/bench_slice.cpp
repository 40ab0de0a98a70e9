// Layer outlines (no images) of a loaded scene: collecting the meshes, the slab index, the plane
// cutting and the layer filter, timed stage by stage.
//
//   bench_slice [--file robot.stl] [--copies 6] [--spacing 30] [--thickness 0.05] [--threads N]
//               [--runs R] [--no-synthetic] [--no-peer]
//
// The default scene is six copies, 30 mm apart along X, of the robot part that Debian's cura
// package ships (scripts/bench unpacks it and sets TEVK_CURA_MESHES). Then tori of 10k and 100k
// triangles are cut at 0.1, 0.05 and 0.025 mm. With TEVK_CURAENGINE set, CuraEngine slices the
// same six-robot scene (written as one STL) and its own timings are read from its log.

#include "TevkCollectSliceInfoVisitor.h"
#include "TevkGroup.h"
#include "TevkLayerFilter.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkSliceCutter.h"
#include "TevkTorusStl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A high-water mark, in kilobytes on Linux, that never falls during the process. It covers this
// process alone, so the memory of the peer slicer is not in it.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The result is read straight after loadModels, without running an event loop, so this relies on
// the finished signal arriving before that call returns. An empty pointer stands for failure, and
// the callers test for it.
QSharedPointer<TevkModelInstance> load(const QString& path)
{
    TevkModelLoader loader;
    TevkModelLoader::ModelInfo result;
    QObject::connect(&loader, &TevkModelLoader::loadModelFinished,
                     [&result](const TevkModelLoader::ModelInfo& info) { result = info; });
    loader.loadModels(QStringList{path}, loader.makeCancelToken());
    if (result.size() != 1 || !result[0].loaded)
        return {};
    return result[0].instance;
}

// Figures of one pass. The index and cut times are sums over the meshes, and the outlines are
// counted after the filter.
struct Times
{
    double collectMs = 0, indexMs = 0, cutMs = 0, filterMs = 0;
    int layers = 0;
    long triangles = 0;
    int outlines = 0;
};

// One pass over the scene; every stage as the worker runs it.
Times sliceScene(TevkGroup& scene, double thickness, int threads)
{
    Times t;
    QElapsedTimer timer;
    timer.start();
    TevkCollectSliceInfoVisitor collect;
    scene.accept(collect);
    const auto info = collect.getSliceInfo();
    QVector<TevkSliceCutter::Mesh> meshes;
    // Becomes the highest z of the scene in plate coordinates and bounds the layers below.
    // Starting at 0, it stays there for a scene wholly under the plate. The scan for it is part of
    // the collect time.
    float top = 0.0f;
    for (const auto& m : info.modelMeshes) {
        meshes.append(TevkSliceCutter::Mesh{m.worldVertices.data(), m.halfEdges, m.mirrored});
        t.triangles += long(m.halfEdges->size() / 3);
        for (const QVector3D& v : *m.worldVertices)
            top = std::max(top, v.z());
    }
    t.collectMs = timer.nsecsElapsed() / 1e6;

    SliceSegment segment;
    segment.thickness = thickness;
    // Cutting starts half a layer up: a thickness of 0.05 gives 0.025.
    const double start = thickness * 0.5;
    TevkSliceCutter cutter;
    cutter.setThreadCount(threads);
    cutter.setLayers(TevkSliceCutter::layerHeights({segment}, start, top), TevkSliceCutter::slabStarts(start, top));
    t.layers = int(cutter.heights().size());
    TevkSliceCutter::Outlines out;
    // Indexing and cutting alternate mesh by mesh on the same cutter. preprocessHalfEdge hands
    // nothing back here, so spawnPolygons has to follow it with the same mesh and position. The
    // outlines of the meshes gather in `out`, which is filtered once after the loop.
    for (int i = 0; i < meshes.size(); ++i) {
        timer.restart();
        cutter.preprocessHalfEdge(meshes[i], {}, i, meshes.size());
        t.indexMs += timer.nsecsElapsed() / 1e6;
        timer.restart();
        cutter.spawnPolygons(out, meshes[i], {}, i, meshes.size());
        t.cutMs += timer.nsecsElapsed() / 1e6;
    }

    timer.restart();
    TevkLayerFilter filter;
    filter.pixelSize = 50;
    filter.resolutionX = 3840;
    filter.resolutionY = 2400;
    filter.infill = 10;
    // The union is computed for its time alone and its result dropped, so the outline count is
    // that of the filtered layers before the union.
    for (const QVector<QPolygonF>& layer : out) {
        const QVector<QPolygonF> filtered = filter.filterLayer(layer, 0, 0);
        TevkLayerFilter::unionArea(filtered);
        t.outlines += filtered.size();
    }
    t.filterMs = timer.nsecsElapsed() / 1e6;
    return t;
}

void report(const char* name, const Times& best)
{
    // The rate covers indexing and cutting without collect and filter: 200 layers in 50 ms print
    // as 4000 layers/s. A zero time prints 0 instead of dividing by it.
    const double cutting = best.indexMs + best.cutMs;
    std::printf("%-34s %8ld tri %5d layers | collect %6.1f  index %6.1f  cut %7.1f  (index+cut %7.1f ms, %6.0f "
                "layers/s) | filter %7.1f ms, %d outlines\n",
                name, best.triangles, best.layers, best.collectMs, best.indexMs, best.cutMs, cutting,
                cutting > 0 ? best.layers / (cutting / 1000.0) : 0.0, best.filterMs, best.outlines);
}

// Keeps the run with the smallest index plus cut time as a whole, so the collect and filter times
// shown belong to that run and need not be the lowest seen. The first run is taken
// unconditionally, since no run could beat the zeros `best` starts with.
Times bestOf(TevkGroup& scene, double thickness, int threads, int runs)
{
    Times best;
    for (int r = 0; r < runs; ++r) {
        const Times t = sliceScene(scene, thickness, threads);
        if (r == 0 || t.indexMs + t.cutMs < best.indexMs + best.cutMs)
            best = t;
    }
    return best;
}

// The scene's model meshes in plate coordinates as one binary STL, for the peer.
bool writeSceneStl(TevkGroup& scene, const QString& path)
{
    TevkCollectSliceInfoVisitor collect;
    scene.accept(collect);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Binary STL layout: an 80-byte header, a 4-byte triangle count, then 50 bytes per triangle,
    // so 1000 triangles make 84 + 50000 = 50084 bytes.
    QByteArray header(80, '\0');
    file.write(header);
    // The count precedes the triangles in the file, so the meshes are gone through once to add it
    // up. It must match the number of records the second loop writes.
    quint32 count = 0;
    const auto meshes = collect.getSliceInfo().modelMeshes;
    for (const auto& m : meshes)
        count += quint32(m.halfEdges->size() / 3);
    file.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& m : meshes) {
        const auto& he = *m.halfEdges;
        for (std::size_t f = 0; f + 2 < he.size(); f += 3) {
            // The first three floats are the facet normal and stay zero. Corner c starts at 3 +
            // 3c, so corner 1 fills places 6 to 8.
            float record[12] = {0, 0, 0};
            for (int c = 0; c < 3; ++c) {
                const QVector3D& v = m.worldVertices->at(int(he[f + std::size_t(c)].vertex));
                record[3 + 3 * c] = v.x();
                record[4 + 3 * c] = v.y();
                record[5 + 3 * c] = v.z();
            }
            file.write(reinterpret_cast<const char*>(record), sizeof record);
            // The attribute field that ends each record; without it the following triangles would
            // be read two bytes off.
            file.write("\0\0", 2);
        }
    }
    return file.error() == QFileDevice::NoError;
}

// Slices the same scene with CuraEngine and prints its figures beside ours. Without the needed
// settings, or if the STL cannot be written, it returns and the benchmark carries on.
void runPeer(TevkGroup& scene, double thickness, const QString& folder)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString engine = env.value("TEVK_CURAENGINE");
    const QString definitions = env.value("TEVK_CURA_DEFINITIONS");
    if (engine.isEmpty() || !QFile::exists(engine) || definitions.isEmpty()) {
        std::printf("peer: TEVK_CURAENGINE / TEVK_CURA_DEFINITIONS not set (run through scripts/bench)\n");
        return;
    }
    const QString stl = folder + "/scene.stl";
    if (!writeSceneStl(scene, stl))
        return;
    QProcess process;
    QProcessEnvironment peerEnv = env;
    // Replaces the library path rather than extending it, and only in the copy of the environment
    // given to the peer.
    peerEnv.insert("LD_LIBRARY_PATH", env.value("TEVK_CURAENGINE_LIBS"));
    peerEnv.insert("CURA_ENGINE_SEARCH_PATH", definitions + ":" + definitions + "/../extruders");
    process.setProcessEnvironment(peerEnv);
    // Both output streams end up in one buffer, so a single readAll finds the timing lines
    // whichever stream they were written to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(engine, {"slice", "-v", "-j", definitions + "/fdmprinter.def.json", "-s",
                           "layer_height=" + QString::number(thickness), "-s", "infill_sparse_density=0", "-s",
                           "support_enable=false", "-s", "adhesion_type=none", "-l", stl, "-o", folder + "/out.gcode"});
    process.waitForFinished(-1);
    const double wallMs = timer.nsecsElapsed() / 1e6;
    const QString log = QString::fromLocal8Bit(process.readAll());
    // Adds up each line that reports the stage: two lines of 0.5 seconds give 1.0. A stage that is
    // missing from the log gives 0, so a failed run shows zeros next to its exit code.
    auto seconds = [&log](const QString& what) {
        const QRegularExpression re(QRegularExpression::escape(what) + R"( took ([0-9.]+) seconds)");
        double total = 0;
        auto it = re.globalMatch(log);
        while (it.hasNext())
            total += it.next().captured(1).toDouble();
        return total;
    };
    std::printf("peer CuraEngine at %.3g mm: \"slice of mesh\" %.2f s + \"make polygons\" %.2f s = %.2f s (whole run "
                "%.1f s, exit %d)\n",
                thickness, seconds("slice of mesh"), seconds("make polygons"),
                seconds("slice of mesh") + seconds("make polygons"), wallMs / 1000.0, process.exitCode());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without the variable the path stays empty, and the robot scene is skipped unless --file
    // names a mesh.
    QString file = QProcessEnvironment::systemEnvironment().value("TEVK_CURA_MESHES");
    if (!file.isEmpty())
        file += "/UltimakerRobot_support.stl";
    int copies = 6;
    double spacing = 30.0;
    double thickness = 0.05;
    int threads = 0;
    int runs = 3;
    bool synthetic = true;
    bool peer = true;
    const QStringList args = app.arguments();
    // An option with a value also steps over that value, so it is not taken for an option itself.
    // One standing last without its value matches nothing and is ignored.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--file" && i + 1 < args.size())
            file = args[++i];
        else if (args[i] == "--copies" && i + 1 < args.size())
            copies = std::max(1, args[++i].toInt());
        else if (args[i] == "--spacing" && i + 1 < args.size())
            spacing = args[++i].toDouble();
        else if (args[i] == "--thickness" && i + 1 < args.size())
            thickness = args[++i].toDouble();
        else if (args[i] == "--threads" && i + 1 < args.size())
            threads = args[++i].toInt();
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--no-synthetic")
            synthetic = false;
        else if (args[i] == "--no-peer")
            peer = false;
    }

    // Holds the tori, the scene for the peer and the peer's output, and is removed with its
    // contents when main returns.
    QTemporaryDir folder;
    if (!file.isEmpty() && QFile::exists(file)) {
        const QSharedPointer<TevkModelInstance> loaded = load(file);
        if (!loaded) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(file));
            return 1;
        }
        TevkGroup scene;
        for (int c = 0; c < copies; ++c) {
            auto copy = QSharedPointer<TevkModelInstance>::create();
            // The mesh is loaded once, and each copy is given the first child of that one
            // instance.
            copy->addChild(loaded->getChild(0));
            // Centres the row on the loaded position: 6 copies 30 mm apart stand at -75, -45, -15,
            // 15, 45 and 75. Dividing by 2.0 matters, because an integer division would make the
            // middle 2 instead of 2.5 and shift the row by 15 mm.
            copy->setPosition(loaded->getPosition() + QVector3D(float((c - (copies - 1) / 2.0) * spacing), 0, 0));
            scene.addChild(copy);
        }
        const QString name = QString("%1 x robot at %2 mm").arg(copies).arg(thickness);
        report(qPrintable(name), bestOf(scene, thickness, threads, runs));
        // Adds a single-threaded row for comparison, unless the row above was already that.
        if (threads != 1)
            report(qPrintable(name + ", 1 thread"), bestOf(scene, thickness, 1, runs));
        // Printed before the tori are loaded, as later work can only raise the mark.
        std::printf("peak memory (maxrss) so far: %.1f MB\n", peakRssKb() / 1024.0);
        if (peer)
            runPeer(scene, thickness, folder.path());
    } else {
        std::printf("robot mesh not found (run through scripts/bench, or pass --file)\n");
    }

    if (synthetic) {
        // The writer reports how many triangles it produced, and the row is labelled with that
        // number rather than the one asked for.
        for (std::uint32_t triangles : {10000u, 100000u}) {
            const QString path = folder.filePath(QString("torus%1.stl").arg(triangles));
            std::uint32_t written = 0;
            if (!TevkTorusStl::write(path.toStdString(), triangles, &written))
                return 1;
            const QSharedPointer<TevkModelInstance> torus = load(path);
            if (!torus)
                return 1;
            TevkGroup scene;
            scene.addChild(torus);
            // The same loaded scene is cut at each thickness, and halving the thickness about
            // doubles the layers.
            for (double t : {0.1, 0.05, 0.025})
                report(qPrintable(QString("torus %1 at %2 mm").arg(written).arg(t)), bestOf(scene, t, threads, runs));
        }
    }
    std::printf("peak memory (maxrss): %.1f MB\n", peakRssKb() / 1024.0);
    return 0;
}
