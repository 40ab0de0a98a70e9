// Auto Arrange on generated parts of mixed shapes, side by side with libnest2d's nest() called
// directly on the same convex outlines, bin and gap with its default NFP placer settings.
//
//     bench_arrange [--runs R] [--spacing mm]

#include "TevkGenerateNFP.h"
#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLayout.h"
#include "TevkPlaceStrategy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <libnest2d/libnest2d.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {
// Times the program's automatic layout against a bare nest() call on the same generated prisms,
// then prints median times, bin counts and the ratio. The parts go into a manager that the layout
// works on, while the direct side projects each part's vertices to an outline and converts it to
// integer units. The two sides take turns within each run. The direct side only reads the parts
// and leaves its placements in items of its own, so it does not disturb the manager's scene.
constexpr double pi = 3.14159265358979323846;

// A prism over the outline from z 0 to height: the vertices are all an outline needs.
QSharedPointer<TevkModelInstance> prism(const QVector<QPointF>& outline, float height)
{
    // Each outline point yields two vertices, one at z 0 and one at the height, so the 48-point
    // cylinder gives 96. No triangles are set.
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    for (const QPointF& p : outline) {
        vertices->append(QVector3D(float(p.x()), float(p.y()), 0.0f));
        vertices->append(QVector3D(float(p.x()), float(p.y()), height));
    }
    auto mesh = QSharedPointer<TevkModelData>::create();
    mesh->setVertexArray(vertices);
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(mesh);
    return instance;
}

// Boxes, cylinders, L and T profiles of 10 to 60 mm, the same for the same seed.
QVector<QSharedPointer<TevkModelInstance>> makeParts(int count, unsigned seed)
{
    // Each part takes three draws in a fixed order: width, depth, height. The 27-part set is
    // therefore the first 27 parts of the 54-part set.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> size(10.0, 60.0);
    QVector<QSharedPointer<TevkModelInstance>> parts;
    for (int i = 0; i < count; ++i) {
        const double w = size(random), d = size(random);
        // The wall is a third of the shorter side but at least 4 mm: 60 x 45 gives 15, 30 x 10
        // gives 4. With sides of 10 mm or more it stays thinner than the part, so the L and T keep
        // their notches.
        const double t = std::max(4.0, std::min(w, d) / 3.0);
        QVector<QPointF> outline;
        switch (i % 4) {
        case 0: // box
            outline = {{-w / 2, -d / 2}, {w / 2, -d / 2}, {w / 2, d / 2}, {-w / 2, d / 2}};
            break;
        case 1: // cylinder of 48 facets
            for (int k = 0; k < 48; ++k)
                outline.append(QPointF(w / 2 * std::cos(2 * pi * k / 48), w / 2 * std::sin(2 * pi * k / 48)));
            break;
        case 2: // L profile
            outline = {{0, 0}, {w, 0}, {w, t}, {t, t}, {t, d}, {0, d}};
            break;
        default: // T profile
            // These six points are not in order around the T. They serve as a point set for the
            // projected outline, not as a boundary to walk.
            outline = {{-w / 2, d - t}, {w / 2, d - t}, {w / 2, d}, {-w / 2, d}, {-t / 2, 0}, {t / 2, 0}};
            break;
        }
        auto part = prism(outline, float(size(random) / 2));
        // The start positions are 3 mm apart, less than any part's width, so neighbours overlap
        // until they are arranged.
        part->setPosition(QVector3D(float(i * 3), 0.0f, 0.0f));
        parts.append(part);
    }
    return parts;
}

// Takes a copy, so the caller's run order survives the sort. The list must not be empty; with an
// even count the upper middle is returned, the third smallest of four.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Direct
{
    double seconds = 0.0;
    size_t bins = 0;
};

// libnest2d alone: the same outlines in the same units, its default placer configuration.
Direct nestDirectly(const QVector<QSharedPointer<TevkModelInstance>>& parts, const QVector3D& area, double spacing)
{
    using namespace libnest2d;
    const double unit = TevkPlaceStrategy::unitsPerMm;
    std::vector<Item> items;
    for (const auto& part : parts) {
        // The cast relies on prism() having added a TevkModelData as the first child. Identity
        // rotation and unit scale are passed, and the part's position is not, so the outline stays
        // in the part's own coordinates.
        const QPolygonF outline = TevkGenerateNFP::generateProjectPath(
            *static_cast<TevkModelData*>(part->getChild(0).data())->getVertexArray(), 0, QQuaternion(),
            QVector3D(1, 1, 1));
        // Walking from the last point to the first reverses the winding of the outline. floor()
        // rounds negative and positive coordinates the same way, where a plain cast would pull
        // both towards zero.
        PathImpl contour;
        for (int k = outline.size() - 1; k >= 0; --k)
            contour.emplace_back(Coord(std::floor(outline[k].x() * unit)), Coord(std::floor(outline[k].y() * unit)));
        items.emplace_back(std::move(contour));
    }
    // The bin is centred on the origin: a plate 200 mm wide spans -100 to 100 mm, scaled to units.
    const Box bin(PointImpl(Coord(-area.x() / 2 * unit), Coord(-area.y() / 2 * unit)),
                  PointImpl(Coord(area.x() / 2 * unit), Coord(area.y() / 2 * unit)));
    // The clock starts after the outlines are converted, so this time covers nest() alone. The
    // items are built anew on every call because nest() writes its placements into them.
    QElapsedTimer timer;
    timer.start();
    Direct direct;
    direct.bins = nest(items, bin, Coord(spacing * unit));
    direct.seconds = timer.nsecsElapsed() / 1e9;
    return direct;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 3;
    double spacing = 2.0;
    const QStringList args = app.arguments();
    // An option in last place has no value and is ignored. A run count that does not parse becomes
    // 0 and is raised to 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--spacing"))
            spacing = args[i + 1].toDouble();
    }
    const QVector3D area = TevkModelInstanceManager::currentBuildArea();
    std::printf("plate %.1f x %.1f mm, spacing %.1f mm, %d runs (median)\n", double(area.x()), double(area.y()),
                spacing, runs);
    std::printf("%6s %9s %12s %6s %12s %6s %7s\n", "parts", "vertices", "ours (s)", "bins", "nest() (s)", "bins",
                "ratio");
    for (int count : {27, 54}) {
        const auto parts = makeParts(count, 22u);
        TevkModelInstanceManager manager;
        manager.setInstanceContainerNode(QSharedPointer<TevkGroup>::create());
        TevkModelInstanceManager::EntryList entries;
        int vertices = 0;
        for (const auto& part : parts) {
            auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
            entry->instance = part;
            entries.append(entry);
            // One point is taken off per outline for the one that closes the ring, so the column
            // counts distinct corners.
            vertices += TevkGenerateNFP::generateProjectPath(
                            *static_cast<TevkModelData*>(part->getChild(0).data())->getVertexArray(), 0, QQuaternion(),
                            QVector3D(1, 1, 1))
                            .size() -
                        1;
        }
        manager.addInstanceEntryListWithoutLocation(entries);
        TevkModelLayout layout;
        layout.setModelInstanceManager(&manager);
        layout.setModelSpance(spacing);

        std::vector<double> ours, theirs;
        size_t theirBins = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            // The whole call is timed, including whatever preparation it does, unlike the direct
            // side.
            layout.startAutoArrange(0);
            ours.push_back(timer.nsecsElapsed() / 1e9);
            const Direct direct = nestDirectly(parts, area, spacing);
            theirs.push_back(direct.seconds);
            theirBins = direct.bins;
        }
        // Our bins: the furthest bin any part landed in.
        int ourBins = 0;
        // The map is read after the last run, so the bin count describes that run, as theirBins
        // does.
        const auto* map = layout.getInstancePostureMaps();
        for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
            const double x = double(it.value().first.x());
            // Bins lie 1.2 plate widths apart along X. On a 200 mm plate the pitch is 240 mm: x =
            // 250 rounds to 1 and counts as the second bin, while x = -100 rounds to 0, the first.
            // An empty map leaves the count at 0.
            ourBins = std::max(ourBins, int(std::lround(x / (1.2 * double(area.x())))) + 1);
        }
        // A ratio above 1 means the program's own layout took longer than nest().
        std::printf("%6d %9d %12.3f %6d %12.3f %6zu %7.2f\n", count, vertices, median(ours), ourBins, median(theirs),
                    theirBins, median(ours) / median(theirs));
    }
    return 0;
}
