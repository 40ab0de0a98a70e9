// What many open ends in one place cost: an open cone of N triangles, each with corners of its own
// moved by 0.5 µm as files that round face by face list them, its apex inside a layer. Times the
// cut (the walks and their closing) and the layers (the filter over every layer) for N = 2,000,
// 8,000 and 32,000; each fourfold N should cost about fourfold, not sixteenfold.
//
//   bench_open_cone [--runs R]

#include "TevkLayerFilter.h"
#include "TevkSliceCutter.h"
#include "helper_slice_meshes.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    std::printf("%8s %10s %10s %10s %14s\n", "faces", "cut ms", "layers ms", "ends", "starts looked");
    for (const int faces : {2000, 8000, 32000}) {
        // Apex at 10.01 mm: the layer at 10.025 mm lies above it, the one at 9.975 mm just below.
        const TestMesh cone = SliceMeshes::soup(SliceMeshes::openCone(faces, 10.0, 10.01f), 0.0005);
        double bestCut = 1e30, bestLayers = 1e30;
        TevkSliceCutter::ClosingWork work;
        for (int r = 0; r < runs; ++r) {
            TevkSliceCutter cutter;
            cutter.setThreadCount(1);
            SliceSegment segment;
            segment.thickness = 0.05;
            cutter.setLayers(TevkSliceCutter::layerHeights({segment}, 0.025, 10.01),
                             TevkSliceCutter::slabStarts(0.025, 10.01));
            TevkSliceCutter::Outlines outlines;
            TevkSliceCutter::Sources sources;
            QElapsedTimer clock;
            clock.start();
            cutter.cutMeshes({cone.view()}, outlines, {}, {}, &sources);
            bestCut = std::min(bestCut, clock.nsecsElapsed() / 1e6);
            work = cutter.closingWork();
            TevkLayerFilter filter;
            filter.pixelSize = 50;
            filter.resolutionX = 3840;
            filter.resolutionY = 2400;
            filter.infill = 10;
            clock.restart();
            for (int w = 0; w < outlines.size(); ++w) {
                filter.sources = sources.value(w);
                filter.filterLayer(outlines[w], 0, 0);
            }
            bestLayers = std::min(bestLayers, clock.nsecsElapsed() / 1e6);
        }
        std::printf("%8d %10.1f %10.1f %10llu %14llu\n", faces, bestCut, bestLayers,
                    static_cast<unsigned long long>(work.ends), static_cast<unsigned long long>(work.startsLooked));
        std::fflush(stdout);
    }
    return 0;
}
