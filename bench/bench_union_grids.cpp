// The repair of models made of many touching closed bodies, the case that voxel exports,
// architectural kits and CAD assemblies bring: every body a closed box of its own, the boxes
// touching face to face, each box triangulated in its own frame (the faces that look up an axis
// split along the other diagonal from those that look down it), so that the two sides of a shared
// face never split alike and only a union of the volumes closes the model.
//
//   bench_union_grids [--max-triangles N] [--no-cancel] [--cancel-at F,...] [--write DIR] [--only TEXT]
//
// Cases: flat grids of 16 x 16 to 289 x 289 boxes (3,072 to 1,002,252 triangles), a 3D voxel
// cluster of 4,000 cubes grown at random (fixed seed) from one cube through face neighbours,
// blocks of cubes turned off the axes and rounded to float, a slab of 100,000 triangles with
// 100 to 3,000 small cubes sunk into its top, and one of a million triangles with 1,000; --only
// runs the cases whose name holds TEXT. Each is written as one binary STL, loaded by the model
// loading task (which welds equal positions) and repaired by the repair task, in this process.
// Printed per case: load and repair time, the longest stretch of the repair without a progress
// report (and the fraction reported where it began), whether the result is closed, unless
// --no-cancel how long a cancel pressed halfway through a second repair takes to end it (with
// --cancel-at, the longest of the cancels pressed at those fractions of the repair's time, one
// repair each), the result's volume less the union's, and the bodies the notice counts as not
// united against those of the model.

#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkModelRepair.h"
#include "TevkProgressHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Facet = std::array<float, 9>;

class SilentHandler : public TevkProgressHandler
{
public:
    void update(float) override {}
};

// Times every report.
class ClockHandler : public TevkProgressHandler
{
public:
    QElapsedTimer* clock = nullptr;
    qint64* lastNs = nullptr;
    qint64* longestGapNs = nullptr;
    float* gapAfter = nullptr; // the fraction reported before the longest stretch
    float last = 0;
    void update(float fraction) override
    {
        const qint64 now = clock->nsecsElapsed();
        if (now - *lastNs > *longestGapNs) {
            *longestGapNs = now - *lastNs;
            *gapAfter = last;
        }
        *lastNs = now;
        last = fraction;
    }
};

class BenchLoader : public TevkModelLoader
{
protected:
    TevkProgressHandler* createProgressHandler() override { return new SilentHandler; }
};

class BenchRepair : public TevkModelRepair
{
public:
    ClockHandler* handler = nullptr; // the last one made
    std::function<void(ClockHandler*)> setUp;

protected:
    TevkProgressHandler* createProgressHandler() override
    {
        handler = new ClockHandler;
        if (setUp)
            setUp(handler);
        return handler;
    }
};

// A box's twelve facets, each face's corners counter-clockwise seen from outside; faces that look
// up an axis split along the other diagonal from those that look down it.
void addBox(std::vector<Facet>& out, float x, float y, float z, float sx, float sy, float sz)
{
    float corner[8][3];
    for (int v = 0; v < 8; ++v) {
        corner[v][0] = x + ((v & 1) ? sx : 0.0f);
        corner[v][1] = y + (((v >> 1) & 1) ? sy : 0.0f);
        corner[v][2] = z + (((v >> 2) & 1) ? sz : 0.0f);
    }
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    auto add = [&](int a, int b, int c) {
        Facet f;
        for (int k = 0; k < 3; ++k) {
            f[k] = corner[a][k];
            f[3 + k] = corner[b][k];
            f[6 + k] = corner[c][k];
        }
        out.push_back(f);
    };
    for (int f = 0; f < 6; ++f) {
        const int* q = faces[f];
        if (f % 2 == 0)
            add(q[0], q[1], q[2]), add(q[0], q[2], q[3]);
        else
            add(q[1], q[2], q[3]), add(q[1], q[3], q[0]);
    }
}

std::vector<Facet> flatGrid(int n)
{
    std::vector<Facet> out;
    out.reserve(std::size_t(n) * std::size_t(n) * 12);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            addBox(out, 2.0f * float(i), 2.0f * float(j), 0.0f, 2.0f, 2.0f, 1.0f);
    }
    return out;
}

// Cubes grown from one through face neighbours, in random order. A cell is taken only where it
// leaves no two cubes meeting along an edge alone (the two cells beside that edge empty): there
// the union itself is no manifold, and no repair could close it.
std::vector<Facet> voxelCluster(int cubes, unsigned seed)
{
    using Cell = std::tuple<int, int, int>;
    std::set<Cell> taken{{0, 0, 0}};
    std::vector<Cell> order{{0, 0, 0}};
    std::mt19937 random(seed);
    auto has = [&](int x, int y, int z) { return taken.count({x, y, z}) > 0; };
    auto edgeOnly = [&](int x, int y, int z) {
        for (int a = 0; a < 3; ++a) {
            for (int s = -1; s <= 1; s += 2) {
                for (int t = -1; t <= 1; t += 2) {
                    int d[3] = {0, 0, 0}, e[3] = {0, 0, 0};
                    d[(a + 1) % 3] = s;
                    e[(a + 2) % 3] = t;
                    if (has(x + d[0] + e[0], y + d[1] + e[1], z + d[2] + e[2]) && !has(x + d[0], y + d[1], z + d[2]) &&
                        !has(x + e[0], y + e[1], z + e[2]))
                        return true;
                }
            }
        }
        return false;
    };
    const int steps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    while (int(order.size()) < cubes) {
        const auto [x, y, z] = order[random() % order.size()];
        const int* step = steps[random() % 6];
        const int nx = x + step[0], ny = y + step[1], nz = z + step[2];
        if (has(nx, ny, nz) || edgeOnly(nx, ny, nz))
            continue;
        taken.insert({nx, ny, nz});
        order.emplace_back(nx, ny, nz);
    }
    std::vector<Facet> out;
    for (const auto& [x, y, z] : order)
        addBox(out, float(x), float(y), float(z), 1.0f, 1.0f, 1.0f);
    return out;
}

// Unit cubes in an n x n x n block (10 mm cubes for the pair), turned 30 degrees about z and then
// 20 about x, each corner turned once from its grid point and rounded to float: the cubes share
// their corners bit for bit, but no face's corners lie exactly in one plane any more.
std::vector<Facet> turnedBlock(int nx, int ny, int nz, float size)
{
    const double pi = 3.14159265358979323846;
    const double cz = std::cos(pi / 6), sz = std::sin(pi / 6), cx = std::cos(pi / 9), sx = std::sin(pi / 9);
    auto turned = [&](double x, double y, double z, float* out) {
        const double x1 = cz * x - sz * y, y1 = sz * x + cz * y;
        out[0] = float(x1);
        out[1] = float(cx * y1 - sx * z);
        out[2] = float(sx * y1 + cx * z);
    };
    std::vector<Facet> out;
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            for (int k = 0; k < nz; ++k) {
                std::vector<Facet> box;
                addBox(box, float(i), float(j), float(k), 1.0f, 1.0f, 1.0f);
                for (Facet& f : box) {
                    for (int c = 0; c < 3; ++c)
                        turned(double(f[3 * c]) * size, double(f[3 * c + 1]) * size, double(f[3 * c + 2]) * size,
                               &f[3 * c]);
                }
                out.insert(out.end(), box.begin(), box.end());
            }
        }
    }
    return out;
}

// A slab of 100 x 100 x 2 mm, its top and bottom in a grid of n x n squares (158: about 100,000
// triangles, 500: about a million), with `cubes` cubes of 0.7 mm sunk 0.14 mm into its top, spread
// evenly.
std::vector<Facet> sunkCubes(int cubes, double* volume, int n = 158)
{
    const float side = 100.0f, height = 2.0f;
    auto at = [&](int i) { return side * float(i) / float(n); };
    std::vector<Facet> out;
    auto add = [&out](const float* a, const float* b, const float* c) {
        Facet f;
        for (int k = 0; k < 3; ++k)
            f[k] = a[k], f[3 + k] = b[k], f[6 + k] = c[k];
        out.push_back(f);
    };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (float z : {0.0f, height}) {
                const float p[4][3] = {
                    {at(i), at(j), z}, {at(i + 1), at(j), z}, {at(i + 1), at(j + 1), z}, {at(i), at(j + 1), z}};
                if (z > 0)
                    add(p[0], p[1], p[2]), add(p[0], p[2], p[3]);
                else
                    add(p[0], p[2], p[1]), add(p[0], p[3], p[2]);
            }
        }
    }
    // The sides, one row of squares each, over the grid's own boundary points.
    for (int i = 0; i < n; ++i) {
        const float s0 = at(i), s1 = at(i + 1);
        const float y0[4][3] = {{s0, 0, 0}, {s1, 0, 0}, {s1, 0, height}, {s0, 0, height}};
        const float y1[4][3] = {{s1, side, 0}, {s0, side, 0}, {s0, side, height}, {s1, side, height}};
        const float x0[4][3] = {{0, s1, 0}, {0, s0, 0}, {0, s0, height}, {0, s1, height}};
        const float x1[4][3] = {{side, s0, 0}, {side, s1, 0}, {side, s1, height}, {side, s0, height}};
        for (const auto* q : {y0, y1, x0, x1})
            add(q[0], q[1], q[2]), add(q[0], q[2], q[3]);
    }
    const int perRow = int(std::ceil(std::sqrt(double(cubes))));
    const float pitch = (side - 2.0f) / float(perRow);
    const float edge = 0.7f, sunk = 0.14f;
    // The union's volume from the float corners as written: the slab, and each cube above its top.
    *volume = double(side) * side * height;
    for (int c = 0; c < cubes; ++c) {
        const float x = 1.0f + pitch * float(c % perRow), y = 1.0f + pitch * float(c / perRow), z = height - sunk;
        addBox(out, x, y, z, edge, edge, edge);
        *volume += (double(x + edge) - x) * (double(y + edge) - y) * (double(z + edge) - height);
    }
    return out;
}

bool writeBinaryStl(const QString& path, const std::vector<Facet>& facets)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray header(80, ' ');
    header.replace(0, 30, "made by the union benchmark   ");
    f.write(header);
    const quint32 count = quint32(facets.size());
    f.write(reinterpret_cast<const char*>(&count), 4);
    QByteArray records(int(facets.size()) * 50, '\0');
    for (std::size_t i = 0; i < facets.size(); ++i)
        std::memcpy(records.data() + 50 * i + 12, facets[i].data(), 36);
    return f.write(records) == records.size();
}

struct Outcome
{
    double loadMs = 0, repairMs = 0, longestGapMs = 0, cancelMs = -1;
    float gapAfter = 0; // the fraction of the repair reported where the longest stretch began
    int trianglesAfter = 0;
    double volumeAfter = 0; // mm^3, of the repaired mesh
    int bodiesApart = 0;    // the count the notice gives ("n of its bodies"), 0 without one
    bool closed = false, ok = false;
};

double volumeOf(const QVector<QVector3D>& v, const QVector<unsigned int>& idx)
{
    double sum = 0;
    for (int t = 0; t + 2 < idx.size(); t += 3) {
        const QVector3D a = v[int(idx[t])], b = v[int(idx[t + 1])], c = v[int(idx[t + 2])];
        sum += double(a.x()) * (double(b.y()) * c.z() - double(b.z()) * c.y()) -
               double(a.y()) * (double(b.x()) * c.z() - double(b.z()) * c.x()) +
               double(a.z()) * (double(b.x()) * c.y() - double(b.y()) * c.x());
    }
    return sum / 6;
}

// One load and repair; with cancelAtMs >= 0, Cancel is pressed at that moment of the repair and
// the time from there to the repair's end is measured.
Outcome run(const QString& path, double cancelAtMs)
{
    Outcome o;
    BenchLoader loader;
    TevkModelLoader::ModelInfo loaded;
    QObject::connect(&loader, &TevkModelLoader::loadModelFinished,
                     [&](TevkModelLoader::ModelInfo info) { loaded = info; });
    QElapsedTimer clock;
    clock.start();
    loader.loadModels({path}, loader.makeCancelToken());
    o.loadMs = clock.nsecsElapsed() / 1e6;
    if (loaded.isEmpty() || !loaded[0].loaded)
        return o;
    BenchRepair repair;
    bool finished = false;
    TevkModelRepair::ModelInfo repaired;
    QObject::connect(&repair, &TevkModelRepair::repairFinished, [&](TevkModelRepair::ModelInfo info) {
        repaired = info;
        finished = true;
    });
    qint64 last = 0, longest = 0;
    float gapAfter = 0;
    std::atomic<qint64> canceledAt{-1};
    repair.setUp = [&](ClockHandler* h) {
        h->clock = &clock;
        h->lastNs = &last;
        h->longestGapNs = &longest;
        h->gapAfter = &gapAfter;
    };
    repair.setModelInstance({loaded, false});
    // Cancel is pressed from another thread, as the window does.
    std::mutex lock;
    std::condition_variable wake;
    bool over = false;
    std::thread canceler;
    clock.restart();
    if (cancelAtMs >= 0) {
        canceler = std::thread([&] {
            std::unique_lock<std::mutex> guard(lock);
            if (!wake.wait_for(guard, std::chrono::microseconds(qint64(cancelAtMs * 1000)), [&] { return over; })) {
                canceledAt = clock.nsecsElapsed();
                repair.cancel();
            }
        });
    }
    repair.repair();
    const qint64 end = clock.nsecsElapsed();
    if (canceler.joinable()) {
        {
            std::lock_guard<std::mutex> guard(lock);
            over = true;
        }
        wake.notify_all();
        canceler.join();
    }
    o.repairMs = end / 1e6;
    if (end - last > longest) {
        longest = end - last;
        gapAfter = 1;
    }
    o.longestGapMs = longest / 1e6;
    o.gapAfter = gapAfter;
    if (canceledAt >= 0 && !finished)
        o.cancelMs = (end - canceledAt) / 1e6;
    if (finished) {
        auto* record = static_cast<TevkModelData*>(repaired.items[0].instance->getChild(0).data());
        o.trianglesAfter = record->getIndexArray()->size() / 3;
        o.volumeAfter = volumeOf(*record->getVertexArray(), *record->getIndexArray());
        o.closed = repaired.items[0].closed;
        for (const QString& notice : repaired.notices) {
            const int from = notice.indexOf(": ") + 2, to = notice.indexOf(" of its bodies");
            if (from >= 2 && to > from)
                o.bodiesApart = notice.mid(from, to - from).toInt();
        }
    }
    o.ok = true;
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    std::size_t maxTriangles = 2000000;
    bool withCancel = true;
    QList<double> cancelAt = {0.5};
    QString writeTo, only;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--max-triangles" && i + 1 < args.size())
            maxTriangles = args[++i].toULongLong();
        else if (args[i] == "--no-cancel")
            withCancel = false;
        else if (args[i] == "--cancel-at" && i + 1 < args.size()) {
            cancelAt.clear();
            for (const QString& at : args[++i].split(','))
                cancelAt << at.toDouble();
        } else if (args[i] == "--write" && i + 1 < args.size())
            writeTo = args[++i];
        else if (args[i] == "--only" && i + 1 < args.size())
            only = args[++i];
    }
    QTemporaryDir tempDir;
    if (!tempDir.isValid())
        return 1;
    const QDir dir(writeTo.isEmpty() ? tempDir.path() : writeTo);
    struct Case
    {
        const char* name;
        std::function<std::vector<Facet>()> make;
        double volume = 0; // of the union, mm^3; 0: not printed, kTogether: the bodies' sum
        int bodies = 0;
    };
    constexpr double kTogether = -100;
    double sunkVolume[4] = {0, 0, 0, 0};
    const std::vector<Case> cases = {
        {"flat grid 16 x 16", [] { return flatGrid(16); }},
        {"flat grid 32 x 32", [] { return flatGrid(32); }},
        {"flat grid 64 x 64", [] { return flatGrid(64); }},
        {"flat grid 128 x 128", [] { return flatGrid(128); }},
        {"flat grid 289 x 289", [] { return flatGrid(289); }},
        {"voxel cluster of 4000 cubes", [] { return voxelCluster(4000, 76); }},
        {"turned pair of 10 mm cubes", [] { return turnedBlock(2, 1, 1, 10.0f); }, kTogether, 2},
        {"turned block 2 x 2 x 2", [] { return turnedBlock(2, 2, 2, 1.0f); }, kTogether, 8},
        {"turned block 10 x 10 x 10", [] { return turnedBlock(10, 10, 10, 1.0f); }, kTogether, 1000},
        {"turned block 20 x 20 x 20", [] { return turnedBlock(20, 20, 20, 1.0f); }, kTogether, 8000},
        {"slab, 100 sunk cubes", [&] { return sunkCubes(100, &sunkVolume[0]); }, -1, 101},
        {"slab, 1000 sunk cubes", [&] { return sunkCubes(1000, &sunkVolume[1]); }, -2, 1001},
        {"slab, 3000 sunk cubes", [&] { return sunkCubes(3000, &sunkVolume[2]); }, -3, 3001},
        {"large slab, 1000 sunk cubes", [&] { return sunkCubes(1000, &sunkVolume[3], 500); }, -4, 1001},
    };
    std::printf("%-28s %10s %9s %10s %13s %9s %7s %10s %11s %14s %12s\n", "case", "triangles", "load ms", "repair s",
                "longest gap s", "gap from", "closed", "after", "cancel ms", "volume error", "apart/bodies");
    for (const Case& c : cases) {
        const std::vector<Facet> facets = c.make();
        if (facets.size() > maxTriangles || (!only.isEmpty() && !QString(c.name).contains(only)))
            continue;
        double expected = c.volume;
        if (c.volume == kTogether) {
            // Bodies that only touch: the union holds what they hold together, as written.
            expected = 0;
            for (const Facet& f : facets) {
                const double a[3] = {f[0], f[1], f[2]}, b[3] = {f[3], f[4], f[5]}, d[3] = {f[6], f[7], f[8]};
                expected += (a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
                             a[2] * (b[0] * d[1] - b[1] * d[0])) /
                            6;
            }
        } else if (c.volume < 0) {
            expected = sunkVolume[int(-c.volume) - 1];
        }
        const QString path = dir.filePath(QString(c.name).replace(' ', '_') + ".stl");
        if (!writeBinaryStl(path, facets)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        if (!writeTo.isEmpty())
            continue;
        const Outcome o = run(path, -1);
        if (!o.ok) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(path));
            return 1;
        }
        double cancelMs = -1;
        for (double at : withCancel ? cancelAt : QList<double>())
            cancelMs = std::max(cancelMs, run(path, o.repairMs * at).cancelMs);
        const QString volumeError = expected != 0 ? QString::number(o.volumeAfter - expected, 'g', 3) : "-";
        const QString apart = c.bodies > 0 ? QString("%1/%2").arg(o.bodiesApart).arg(c.bodies) : "-";
        std::printf("%-28s %10zu %9.0f %10.2f %13.2f %9.2f %7s %10d %11s %14s %12s\n", c.name, facets.size(), o.loadMs,
                    o.repairMs / 1000, o.longestGapMs / 1000, double(o.gapAfter), o.closed ? "yes" : "no",
                    o.trianglesAfter, cancelMs >= 0 ? qPrintable(QString::number(cancelMs, 'f', 0)) : "-",
                    qPrintable(volumeError), qPrintable(apart));
        std::fflush(stdout);
    }
    if (!writeTo.isEmpty())
        std::printf("inputs written to %s\n", qPrintable(dir.path()));
    return 0;
}
