// Loading and repairing defective meshes, side by side with admesh's default full repair on the
// same files:
//   (a) six copies, 30 mm apart along X, of a real part (--part, e.g. the robot of Debian's cura
//       package that scripts/bench unpacks);
//   (b) a generated torus of a million triangles or more with punched holes of 3 to 400 edges,
//       doubled and flipped triangles and 5e-5 cracks.
//
//   bench_mesh_repair [--part model.stl] [--triangles N] [--runs R] [--no-admesh]
//   bench_mesh_repair --measure file.stl   (one load + repair; used by the runs above)
//   bench_mesh_repair [--part model.stl] --write DIR   (only writes the inputs into DIR, e.g. for
//                                                       a profiler or another tool)
//
// Each run is a child process of its own, so that its peak memory (wait4's maxrss) is its own;
// ours and admesh's runs alternate so that both see the same machine load.

#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkModelRepair.h"
#include "TevkProgressHandler.h"
#include "TevkTorusStl.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Facet = std::array<float, 9>;

class SilentHandler : public TevkProgressHandler
{
public:
    void update(float) override {}
};

class BenchLoader : public TevkModelLoader
{
protected:
    TevkProgressHandler* createProgressHandler() override { return new SilentHandler; }
};

class BenchRepair : public TevkModelRepair
{
protected:
    TevkProgressHandler* createProgressHandler() override { return new SilentHandler; }
};

QStringList repairLines;
void captureRepairLines(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith("Repair:"))
        repairLines << message;
}

// One load and repair in this process: prints "load_ms repair_ms triangles_in triangles_out" and
// the repair's own line with its counts.
int measure(const QString& path)
{
    qInstallMessageHandler(captureRepairLines);
    BenchLoader loader;
    BenchRepair repair;
    TevkModelLoader::ModelInfo loaded;
    QObject::connect(&loader, &TevkModelLoader::loadModelFinished,
                     [&](TevkModelLoader::ModelInfo info) { loaded = info; });
    TevkModelRepair::ModelInfo repaired;
    QObject::connect(&repair, &TevkModelRepair::repairFinished,
                     [&](TevkModelRepair::ModelInfo info) { repaired = info; });
    QElapsedTimer clock;
    clock.start();
    loader.loadModels({path}, loader.makeCancelToken());
    const qint64 loadNs = clock.nsecsElapsed();
    if (loaded.isEmpty() || !loaded[0].loaded) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(path));
        return 1;
    }
    auto* record = static_cast<TevkModelData*>(loaded[0].instance->getChild(0).data());
    const int before = record->getIndexArray()->size() / 3;
    repair.setModelInstance({loaded, false});
    clock.restart();
    repair.repair();
    const qint64 repairNs = clock.nsecsElapsed();
    const int after = record->getIndexArray()->size() / 3;
    std::printf("%.1f %.1f %d %d %d\n", loadNs / 1e6, repairNs / 1e6, before, after,
                repaired.items.value(0).closed ? 1 : 0);
    std::printf("%s\n", qPrintable(repairLines.value(0)));
    return 0;
}

struct ChildRun
{
    double seconds = 0;
    double cpuSeconds = 0; // user + system time of the whole process
    long maxRssKb = 0;
    std::string out;
    bool ok = false;
};

ChildRun runChild(const std::vector<std::string>& argv)
{
    ChildRun run;
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return run;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], 1);
        dup2(pipeFd[1], 2);
        close(pipeFd[0]);
        close(pipeFd[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeFd[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFd[0], buffer, sizeof buffer)) > 0)
        run.out.append(buffer, std::size_t(n));
    close(pipeFd[0]);
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.maxRssKb = usage.ru_maxrss;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::vector<Facet> readBinaryStl(const QString& path)
{
    std::vector<Facet> facets;
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return facets;
    char header[84];
    if (std::fread(header, 1, 84, f) == 84) {
        std::uint32_t count = 0;
        std::memcpy(&count, header + 80, 4);
        facets.resize(count);
        char record[50];
        for (std::uint32_t i = 0; i < count; ++i) {
            if (std::fread(record, 1, 50, f) != 50) {
                facets.resize(i);
                break;
            }
            std::memcpy(facets[i].data(), record + 12, 36);
        }
    }
    std::fclose(f);
    return facets;
}

bool writeBinaryStl(const QString& path, const std::vector<Facet>& facets)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    char header[80] = {};
    std::snprintf(header, sizeof header, "made by the mesh repair benchmark");
    const std::uint32_t count = std::uint32_t(facets.size());
    bool ok = std::fwrite(header, 1, 80, f) == 80 && std::fwrite(&count, 4, 1, f) == 1;
    char record[50] = {};
    for (const Facet& facet : facets) {
        if (!ok)
            break;
        std::memcpy(record + 12, facet.data(), 36);
        ok = std::fwrite(record, 1, 50, f) == 50;
    }
    return std::fclose(f) == 0 && ok;
}

// Six copies of the part side by side.
bool writeCopies(const QString& part, const QString& out, int copies, float spacingMm)
{
    const std::vector<Facet> one = readBinaryStl(part);
    if (one.empty())
        return false;
    float minX = one[0][0], maxX = one[0][0];
    for (const Facet& f : one) {
        for (int k = 0; k < 3; ++k) {
            minX = std::min(minX, f[3 * k]);
            maxX = std::max(maxX, f[3 * k]);
        }
    }
    const float step = maxX - minX + spacingMm;
    std::vector<Facet> all;
    all.reserve(one.size() * std::size_t(copies));
    for (int c = 0; c < copies; ++c) {
        for (Facet f : one) {
            for (int k = 0; k < 3; ++k)
                f[3 * k] += float(c) * step;
            all.push_back(f);
        }
    }
    return writeBinaryStl(out, all);
}

// The torus with defects. Its facets come ring by ring, two per quad, 512 quads a ring.
struct Defects
{
    int holes = 0, holeEdges = 0, doubled = 0, flipped = 0, crackEdges = 0;
};

bool writeDefective(const QString& out, std::uint32_t minTriangles, Defects& d)
{
    const QString torus = out + ".torus";
    if (!TevkTorusStl::write(QFile::encodeName(torus).toStdString(), minTriangles))
        return false;
    std::vector<Facet> facets = readBinaryStl(torus);
    QFile::remove(torus);
    const std::size_t minor = 512;
    const std::size_t rings = facets.size() / (2 * minor);
    if (rings < 700)
        return false; // the defects below need the rings of a million triangles
    std::vector<char> drop(facets.size(), 0);
    auto quad = [&](std::size_t ring, std::size_t j) { return ring * 2 * minor + 2 * (j % minor); };

    // Holes: one triangle (3 edges), or a patch of w x h quads (2 (w + h) edges), each in rings
    // of its own: every size once, the small ones twice more.
    const int sizes[] = {3, 4, 6, 8, 12, 20, 40, 80, 160, 240, 320, 400};
    std::size_t ring = 2;
    for (int round = 0; round < 3; ++round) {
        for (int edges : sizes) {
            if (round > 0 && edges > 40)
                continue;
            const std::size_t j0 = std::size_t(37 * (round + 1) + edges) % minor;
            if (edges == 3) {
                drop[quad(ring, j0)] = 1;
                ring += 2;
            } else {
                const std::size_t w = std::size_t(edges / 2) / 2 + (edges / 2) % 2, h = std::size_t(edges / 2) - w;
                for (std::size_t r = 0; r < h; ++r) {
                    for (std::size_t j = 0; j < w; ++j) {
                        drop[quad(ring + r, j0 + j)] = 1;
                        drop[quad(ring + r, j0 + j) + 1] = 1;
                    }
                }
                ring += h + 2;
            }
            ++d.holes;
            d.holeEdges += edges;
        }
    }
    // Flipped triangles, scattered over the next rings, never two in one quad row neighbourhood.
    std::mt19937 random(7);
    const std::size_t flipFrom = ring + 2, flipTo = std::min(rings - 50, flipFrom + 180);
    for (std::size_t r = flipFrom; r < flipTo; r += 3) {
        for (std::size_t j = random() % 64; j < minor; j += 64) {
            Facet& f = facets[quad(r, j)];
            for (int k = 0; k < 3; ++k)
                std::swap(f[3 + k], f[6 + k]);
            ++d.flipped;
        }
    }
    // Cracks: along part of a ring, the facets of one row end on copies of the next ring's
    // corners moved by 5e-5.
    for (std::size_t r = flipTo + 4; r + 2 < rings; r += 40) {
        const std::size_t j0 = random() % minor;
        const std::size_t length = 100;
        for (std::size_t j = j0; j < j0 + length; ++j) {
            for (std::size_t t = 0; t < 2; ++t) {
                Facet& f = facets[quad(r, j) + t];
                // Corners on ring r + 1 are b, c of the first facet and b of the second.
                for (int k = 1; k < 3; ++k) {
                    if (t == 1 && k == 2)
                        continue;
                    f[3 * k + 2] += 5e-5f;
                }
            }
            ++d.crackEdges;
        }
    }
    std::vector<Facet> kept;
    kept.reserve(facets.size() + facets.size() / 500);
    for (std::size_t i = 0; i < facets.size(); ++i) {
        if (!drop[i])
            kept.push_back(facets[i]);
    }
    // Doubled triangles: copies of every 500th facet, at the end as an exporter would append them.
    const std::size_t count = kept.size();
    for (std::size_t i = 250; i < count; i += 500) {
        kept.push_back(kept[i]);
        ++d.doubled;
    }
    return writeBinaryStl(out, kept);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// admesh's counts of interest from its report.
QString admeshCounts(const std::string& out)
{
    QStringList parts;
    const QString text = QString::fromStdString(out);
    for (const char* key : {"Number of parts", "Facets removed", "Facets added", "Facets reversed", "Edges fixed"}) {
        const QRegularExpression re(QString("%1\\s*:\\s*(\\d+)").arg(key));
        const auto m = re.match(text);
        if (m.hasMatch())
            parts << QString("%1 %2").arg(key).arg(m.captured(1));
    }
    const QRegularExpression total("Number of facets\\s*:\\s*(\\d+)");
    auto it = total.globalMatch(text);
    QString last;
    while (it.hasNext())
        last = it.next().captured(1);
    if (!last.isEmpty())
        parts << "facets at the end " + last;
    return parts.join(", ");
}

void compare(const char* self, const QString& label, const QString& file, int runs, bool withAdmesh)
{
    std::printf("\n%s: %s (%.1f MB)\n", qPrintable(label), qPrintable(QFileInfo(file).fileName()),
                QFileInfo(file).size() / 1e6);
    const QString admesh = withAdmesh ? QStandardPaths::findExecutable("admesh") : QString();
    std::vector<double> ours, theirs, oursLoad, oursRepair, oursCpu, theirsCpu;
    long oursRss = 0, theirsRss = 0;
    std::string oursReport, theirsReport;
    for (int r = 0; r < runs + 1; ++r) { // the first run of each warms the page cache
        const ChildRun a = runChild({self, "--measure", file.toStdString()});
        if (!a.ok) {
            std::printf("  our run failed:\n%s\n", a.out.c_str());
            return;
        }
        double loadMs = 0, repairMs = 0;
        std::sscanf(a.out.c_str(), "%lf %lf", &loadMs, &repairMs);
        if (r > 0) {
            ours.push_back(loadMs + repairMs);
            oursLoad.push_back(loadMs);
            oursRepair.push_back(repairMs);
            oursCpu.push_back(a.cpuSeconds * 1000.0);
        }
        oursRss = std::max(oursRss, a.maxRssKb);
        oursReport = a.out;
        if (!admesh.isEmpty()) {
            const ChildRun b = runChild({admesh.toStdString(), file.toStdString()});
            if (r > 0) {
                theirs.push_back(b.seconds * 1000.0);
                theirsCpu.push_back(b.cpuSeconds * 1000.0);
            }
            theirsRss = std::max(theirsRss, b.maxRssKb);
            theirsReport = b.out;
        }
    }
    int before = 0, after = 0, closed = 0;
    std::sscanf(oursReport.c_str(), "%*f %*f %d %d %d", &before, &after, &closed);
    const std::size_t eol = oursReport.find('\n');
    std::printf("  load + repair: median %.0f ms (load %.0f, repair %.0f), best %.0f ms, peak %.0f MB\n", median(ours),
                median(oursLoad), median(oursRepair), *std::min_element(ours.begin(), ours.end()), oursRss / 1024.0);
    std::printf(
        "  triangles %d -> %d, %s\n", before, after,
        eol == std::string::npos ? "" : oursReport.substr(eol + 1, oursReport.find('\n', eol + 1) - eol - 1).c_str());
    if (!theirs.empty()) {
        std::printf("  admesh:        median %.0f ms, best %.0f ms, peak %.0f MB\n", median(theirs),
                    *std::min_element(theirs.begin(), theirs.end()), theirsRss / 1024.0);
        std::printf("  admesh report: %s\n", qPrintable(admeshCounts(theirsReport)));
        std::printf("  ratio (median ours / median admesh): %.2f\n", median(ours) / median(theirs));
        // On a shared machine the wall times wait for cores; the processor time each whole
        // process used (start-up and exit included, for both) is steadier.
        std::printf("  processor time (user + system, median): ours %.0f ms, admesh %.0f ms, ratio %.2f\n",
                    median(oursCpu), median(theirsCpu), median(oursCpu) / median(theirsCpu));
    } else {
        std::printf("  admesh not installed or not asked for: no comparison\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int measureAt = args.indexOf("--measure");
    if (measureAt >= 0 && measureAt + 1 < args.size())
        return measure(args.at(measureAt + 1));

    QString part;
    std::uint32_t triangles = 1000000;
    int runs = 3;
    bool withAdmesh = true;
    QString writeTo;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--part" && i + 1 < args.size())
            part = args[++i];
        else if (args[i] == "--triangles" && i + 1 < args.size())
            triangles = args[++i].toUInt();
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--no-admesh")
            withAdmesh = false;
        else if (args[i] == "--write" && i + 1 < args.size())
            writeTo = args[++i];
    }
    QTemporaryDir tempDir;
    if (!tempDir.isValid())
        return 1;
    const QDir dir(writeTo.isEmpty() ? tempDir.path() : writeTo);
    if (!writeTo.isEmpty())
        withAdmesh = false, runs = -1;
    if (!part.isEmpty()) {
        const QString copies = dir.filePath("six_copies.stl");
        if (!writeCopies(part, copies, 6, 30.0f)) {
            std::fprintf(stderr, "cannot read %s as binary STL\n", qPrintable(part));
            return 1;
        }
        if (runs >= 0)
            compare(argv[0], "(a) six copies of " + QFileInfo(part).fileName(), copies, runs, withAdmesh);
    } else {
        std::printf("no --part given: case (a) skipped (scripts/bench passes the robot of Debian's cura)\n");
    }
    const QString generated = dir.filePath("defective_torus.stl");
    Defects d;
    if (!writeDefective(generated, triangles, d)) {
        std::fprintf(stderr, "cannot write the generated mesh\n");
        return 1;
    }
    if (runs < 0) {
        std::printf("inputs written to %s\n", qPrintable(dir.path()));
        return 0;
    }
    compare(argv[0],
            QString("(b) torus with %1 holes (%2 edges), %3 doubled, %4 flipped, %5 crack edges")
                .arg(d.holes)
                .arg(d.holeEdges)
                .arg(d.doubled)
                .arg(d.flipped)
                .arg(d.crackEdges),
            generated, runs, withAdmesh);
    return 0;
}
