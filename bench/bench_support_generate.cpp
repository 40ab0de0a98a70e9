// Automatic support generation, stage by stage, on generated meshes (a sphere, a floating slab,
// a hollow box) of about 10k, 100k and 1M triangles at support spacings of 4.8, 2 and 1 mm, and
// on a real part when one is given (--part, e.g. the robot of Debian's cura package). Reports the
// time of each stage (the stages the progress steps mark), the number of off-screen renderings,
// the supports made and the peak memory of each run. On the real part it also checks that no
// body passes through the model (sampled along each body) and that every foot stands on the plate.
// Needs an OpenGL context: run under xvfb-run with Mesa's llvmpipe (state LP_NUM_THREADS).
//
//   bench_support_generate [--sizes 10000,100000,1000000] [--spacings 4.8,2,1] [--shapes sphere,slab,hollow]
//                          [--part robot.stl] [--structure tree|single] [--no-bracing]

#include "TevkCreateSupportStrategy.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkModelInstance.h"
#include "TevkSupportParam.h"
#include "helper_supports.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QStringList>
#include <QVector2D>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using Record = TevkSupportTreeData;

// ---- meshes

struct MeshBuilder
{
    // Corner positions in first and corner indices in second, three per triangle, with the order
    // of the three giving the side the face looks to.
    TestMesh mesh;
    QHash<QString, unsigned int> index; // welds equal positions, so the half-edges find their twins

    // Returns the index of p, adding it only when no earlier position prints the same to five
    // decimals. Positions that differ only beyond that share one index, and the coordinates of the
    // first one stay.
    unsigned int vertex(const QVector3D& p)
    {
        const QString key = QString::asprintf("%.5f %.5f %.5f", double(p.x()), double(p.y()), double(p.z()));
        auto it = index.find(key);
        if (it != index.end())
            return it.value();
        // Taken before the append, so it is the place p is about to fill.
        const unsigned int i = unsigned(mesh.first.size());
        mesh.first.append(p);
        index.insert(key, i);
        return i;
    }
    void triangle(const QVector3D& a, const QVector3D& b, const QVector3D& c)
    {
        mesh.second << vertex(a) << vertex(b) << vertex(c);
    }
    // A rectangle from origin spanned by u and v in n x n cells; its face looks along u x v.
    void grid(const QVector3D& origin, const QVector3D& u, const QVector3D& v, int n)
    {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Each corner is worked out from the origin and not from the previous cell, so
                // rounding does not add up and neighbouring cells get the same corners. In the
                // last cell the fraction is exactly 1, which puts the rim at origin + u or origin
                // + v.
                const QVector3D p00 = origin + u * (float(i) / n) + v * (float(j) / n);
                const QVector3D p10 = origin + u * (float(i + 1) / n) + v * (float(j) / n);
                const QVector3D p01 = origin + u * (float(i) / n) + v * (float(j + 1) / n);
                const QVector3D p11 = origin + u * (float(i + 1) / n) + v * (float(j + 1) / n);
                // Both halves run p00 to p11 along the same diagonal and turn the same way, from u
                // towards v; reversing one of them would make its face look to the other side.
                triangle(p00, p10, p11);
                triangle(p00, p11, p01);
            }
    }
    // A box of 12 n^2 triangles; inward turns its faces into the box (a cavity).
    void box(const QVector3D& lo, const QVector3D& hi, int n, bool inward)
    {
        // hi must lie above lo on all three axes: a single negative side would turn the box inside
        // out.
        const QVector3D d = hi - lo;
        const QVector3D x(d.x(), 0, 0), y(0, d.y(), 0), z(0, 0, d.z());
        struct Face
        {
            QVector3D o, u, v;
        };
        // Each pair is ordered so that u x v points out of the box. The bottom, for example,
        // starts at lo with y then x, and y x x is -z, so it looks down; the top takes x then y
        // and looks up.
        const Face faces[6] = {{lo, y, x}, {lo + z, x, y}, {lo, x, z}, {lo + y, z, x}, {lo, z, y}, {lo + x, y, z}};
        for (const Face& f : faces) {
            // Swapping the two sides reverses their cross product, so the same cells look the
            // other way.
            if (inward)
                grid(f.o, f.v, f.u, n);
            else
                grid(f.o, f.u, f.v, n);
        }
    }
};

TestMesh sphere(int triangles)
{
    MeshBuilder b;
    // The two rows at the poles have one triangle per slice and the others two, which makes 2 *
    // slices * (stacks - 1) in all; the + 1 on stacks makes up for the poles. For 10000 this gives
    // 100 slices and 51 stacks, so exactly 10000; for 100000 it gives 316 and 159, so 99856.
    const int slices = std::max(8, int(std::sqrt(double(triangles))));
    const int stacks = std::max(4, triangles / (2 * slices) + 1);
    const float r = 20.0f;
    const QVector3D c(0, 0, 30);
    auto at = [&](int i, int j) {
        const double theta = M_PI * double(i) / stacks; // from the top
        // The modulo sends the closing column back to angle 0, so it repeats the first column's
        // positions exactly and the seam closes.
        const double phi = 2 * M_PI * double(j % slices) / slices;
        return c + r * QVector3D(float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                                 float(std::cos(theta)));
    };
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const QVector3D a = at(i, j), bb = at(i + 1, j), cc = at(i + 1, j + 1), d = at(i, j + 1);
            // In the first row a and d are both the top pole, and in the last row bb and cc are
            // both at the bottom one. The half that would have no area is left out in each.
            if (i > 0)
                b.triangle(a, bb, d);
            if (i < stacks - 1)
                b.triangle(bb, cc, d);
        }
    return b.mesh;
}

TestMesh slab(int triangles)
{
    MeshBuilder b;
    // A box has 12 n^2 triangles and n is rounded down, so the mesh stays at or just under the
    // size asked for: 10000 gives n = 28 and 9408 triangles.
    b.box({-30, -20, 15}, {30, 20, 18}, std::max(1, int(std::sqrt(triangles / 12.0))), false);
    return b.mesh;
}

TestMesh hollowBox(int triangles)
{
    MeshBuilder b;
    // Two boxes of 12 n^2 triangles each, hence 24: 10000 gives n = 20 and 9600 triangles. The
    // inner box is turned inward, which leaves walls 5 mm thick around a closed cavity.
    const int n = std::max(1, int(std::sqrt(triangles / 24.0)));
    b.box({-20, -20, 10}, {20, 20, 40}, n, false);
    b.box({-15, -15, 15}, {15, 15, 35}, n, true);
    return b.mesh;
}

// Fills mesh only on success and error only on failure. The corners go through MeshBuilder,
// because the file repeats them for every triangle and they have to be welded.
bool readStl(const QString& path, TestMesh& mesh, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    // An 80-byte header and the 4-byte triangle count come first; without them the count below
    // could not be read.
    if (data.size() < 84) {
        error = "too short for a binary STL";
        return false;
    }
    const quint32 count = qFromLittleEndian<quint32>(data.constData() + 80);
    // The product is taken in 64 bits, since a wrong count can be close to 2^32. Text read as a
    // count is usually huge and fails here: four spaces would mean about 539 million triangles.
    // Extra bytes after the last triangle are accepted.
    if (quint64(data.size()) < 84 + quint64(count) * 50) {
        error = "not a binary STL";
        return false;
    }
    MeshBuilder b;
    for (quint32 t = 0; t < count; ++t) {
        // Each record takes 50 bytes and opens with a 12-byte normal, which is skipped: the order
        // of the corners already tells the side.
        const char* rec = data.constData() + 84 + size_t(t) * 50 + 12;
        QVector3D p[3];
        for (int k = 0; k < 3; ++k) {
            float v[3];
            // Copied rather than read through a float pointer, as the records are not aligned for
            // floats.
            std::memcpy(v, rec + 12 * k, 12);
            p[k] = QVector3D(v[0], v[1], v[2]);
        }
        b.triangle(p[0], p[1], p[2]);
    }
    mesh = b.mesh;
    return true;
}

// ---- measuring

long peakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    // No such line could be read, as on a system without /proc.
    return -1;
}

// Sets Linux's peak resident size back to what the process holds now, so memory already in use,
// such as the mesh and the model, still counts in the next peak. If the file cannot be written
// nothing is reported, and the peak stays that of the whole process so far.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Result
{
    std::array<double, 9> ms{}; // world+lowest, filter, face, tree records, merge, feet, bracing, build, total
    int renders = 0;
    int points = 0; // sampled places that need support
    int upper = 0;  // supports made from them, before merging and feet
    int touches = 0;
    int feet = 0;
    int records = 0;
    long peak = 0;
    QList<QSharedPointer<Record>> tree;
};

// Runs the stages in the order they depend on: each works on what the earlier ones left in the
// strategy. The OpenGL context must be current, and the settings must already be in the
// TevkSupportParam singleton.
Result run(TevkModelInstance& model)
{
    Result r;
    resetPeak();
    const TevkSupportParam* param = TevkSupportParam::Instance();
    QElapsedTimer all, t;
    all.start();
    TevkCreateSupportStrategy strategy;
    strategy.setCurrentModel(&model);
    // Only reads the clock; each stage restarts it for itself, so the counting done between stages
    // is in no stage's time.
    auto lap = [&](int stage) { r.ms[size_t(stage)] = double(t.nsecsElapsed()) / 1e6; };
    t.start();
    strategy.getWorldPoints();
    strategy.generateLowestPoints();
    lap(0);
    t.restart();
    strategy.filterLowestPoints();
    lap(1);
    t.restart();
    strategy.generateFacePoints();
    lap(2);
    r.points = strategy.touchPointList().size();
    t.restart();
    strategy.generateSupportTreeDatas();
    lap(3);
    // Read here because merging and feet change the list afterwards. Each support has four records
    // at this point, so 400 records are 100 supports.
    r.upper = strategy.treeData().size() / 4;
    t.restart();
    // For single supports only this test is timed, so the merge column shows about 0; bracing does
    // the same when it is switched off.
    if (param->supportStyle() == TevkSupportParam::Tree)
        strategy.makeTree();
    lap(4);
    t.restart();
    strategy.generateSupportFootTreeData();
    lap(5);
    t.restart();
    if (param->hasConn())
        strategy.generateSupportConnectionTreeData();
    lap(6);
    t.restart();
    TevkGeneralSupportFactory1 factory;
    strategy.GenerateSupportsFromTreeData(&factory, true);
    lap(7);
    // From its own clock, started before the strategy was made, so it can be a little more than
    // the sum of the stages.
    r.ms[8] = double(all.nsecsElapsed()) / 1e6;
    r.renders = strategy.offscreenRenderCount();
    // The shared pointers keep the records alive for checkSupports after the strategy is gone.
    r.tree = strategy.treeData();
    r.records = r.tree.size();
    for (const auto& rec : r.tree) {
        r.touches += rec->type == Record::TopTouch;
        r.feet += rec->type == Record::Foot;
    }
    r.peak = peakKb();
    return r;
}

void printHeader()
{
    // The widths must match those in printRow. The first "feet" is a time, the second a count.
    std::printf("%-8s %9s %7s | %8s %7s %9s %8s %8s %8s %8s %8s | %9s %8s %7s %7s %7s %6s %8s\n", "shape", "triangles",
                "spacing", "lowest", "filter", "face", "records", "merge", "feet", "bracing", "build", "total ms",
                "renders", "points", "upper", "touches", "feet", "peak MB");
}

void printRow(const char* shape, int triangles, float spacing, const Result& r)
{
    std::printf("%-8s %9d %7.1f | %8.1f %7.1f %9.1f %8.1f %8.1f %8.1f %8.1f %8.1f | %9.1f %8d %7d %7d %7d %6d %8.0f\n",
                shape, triangles, double(spacing), r.ms[0], r.ms[1], r.ms[2], r.ms[3], r.ms[4], r.ms[5], r.ms[6],
                r.ms[7], r.ms[8], r.renders, r.points, r.upper, r.touches, r.feet, double(r.peak) / 1024.0);
    // Output to a pipe or file is buffered, so without this a finished row could stay unseen
    // during a long run.
    std::fflush(stdout);
}

// Inside a closed mesh: a ray straight up crosses its surface an odd number of times. The
// triangles are bucketed by their X and Y extent so that each ray meets only its own column.
class InsideTest
{
public:
    // Keeps a reference to the mesh, which must outlive this object. Bounds and buckets are in the
    // mesh's own coordinates; offset is where the model was placed, and inside() takes it off
    // again.
    explicit InsideTest(const TestMesh& mesh, const QVector3D& offset) : m(mesh), offset(offset)
    {
        lo = QVector2D(1e30f, 1e30f);
        hi = -lo;
        for (const QVector3D& p : m.first) {
            lo = QVector2D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()));
            hi = QVector2D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()));
        }
        // The + 1 gives the far edge a column of its own when the extent is a whole number of
        // cells: 8 mm makes 5 columns, and a point at 8 mm falls in the last, number 4.
        nx = std::max(1, int((hi.x() - lo.x()) / cell) + 1);
        ny = std::max(1, int((hi.y() - lo.y()) / cell) + 1);
        buckets.resize(size_t(nx * ny));
        for (int t = 0; t < m.second.size() / 3; ++t) {
            QVector2D a(1e30f, 1e30f), b = -a;
            for (int k = 0; k < 3; ++k) {
                const QVector3D& p = m.first[int(m.second[3 * t + k])];
                a = QVector2D(std::min(a.x(), p.x()), std::min(a.y(), p.y()));
                b = QVector2D(std::max(b.x(), p.x()), std::max(b.y(), p.y()));
            }
            // A triangle goes into every cell its extent touches, even those its slanted side
            // misses; inside() sorts these out. It is listed once per cell, so one ray cannot
            // count it twice.
            for (int i = column(a.x()); i <= column(b.x()); ++i)
                for (int j = row(a.y()); j <= row(b.y()); ++j)
                    buckets[size_t(i + j * nx)].push_back(t);
        }
    }
    bool inside(QVector3D p) const
    {
        // Off any edge or vertex of the mesh, where a ray would count two faces or none.
        p -= offset - QVector3D(1.37e-4f, 0.71e-4f, 0);
        if (p.x() < lo.x() || p.y() < lo.y() || p.x() > hi.x() || p.y() > hi.y())
            return false;
        // Only faces above p count. In a box from 10 to 40 mm high with a cavity from 15 to 35, a
        // point at 25 has two faces above it and is outside, while one at 37 has one and is
        // inside.
        int crossings = 0;
        for (int t : buckets[size_t(column(p.x()) + row(p.y()) * nx)]) {
            const QVector3D& a = m.first[int(m.second[3 * t])];
            const QVector3D& b = m.first[int(m.second[3 * t + 1])];
            const QVector3D& c = m.first[int(m.second[3 * t + 2])];
            // Barycentric coordinates of p's X and Y in the triangle's projection.
            const double d = double(b.y() - c.y()) * (a.x() - c.x()) + double(c.x() - b.x()) * (a.y() - c.y());
            // d is twice the area of the projected triangle. Near zero the triangle stands
            // upright, along the ray, and dividing by d would give useless weights.
            if (std::fabs(d) < 1e-12)
                continue;
            const double l1 = (double(b.y() - c.y()) * (p.x() - c.x()) + double(c.x() - b.x()) * (p.y() - c.y())) / d;
            const double l2 = (double(c.y() - a.y()) * (p.x() - c.x()) + double(a.x() - c.x()) * (p.y() - c.y())) / d;
            const double l3 = 1 - l1 - l2;
            // A negative weight puts p beyond the side opposite that corner.
            if (l1 < 0 || l2 < 0 || l3 < 0)
                continue;
            // The same weights give the triangle's height straight above or below p.
            const double z = l1 * a.z() + l2 * b.z() + l3 * c.z();
            crossings += z > p.z();
        }
        return crossings % 2 == 1;
    }

private:
    // The clamp keeps a coordinate on the edge, or just past it by rounding, inside the bucket
    // array.
    int column(float x) const { return std::clamp(int((x - lo.x()) / cell), 0, nx - 1); }
    int row(float y) const { return std::clamp(int((y - lo.y()) / cell), 0, ny - 1); }
    const TestMesh& m;
    QVector3D offset;
    QVector2D lo, hi;
    // In mm. Smaller cells list large triangles more often; larger ones make each ray test more
    // triangles.
    float cell = 2.0f;
    int nx = 1, ny = 1;
    // Triangle numbers by column + row * nx: with 5 columns, column 3 of row 2 is bucket 13.
    std::vector<std::vector<int>> buckets;
};

// Bodies sampled every 0.5 mm, leaving out 0.5 mm at each end where they meet heads and joints.
void checkSupports(const Result& r, const TestMesh& mesh, const QVector3D& offset)
{
    InsideTest test(mesh, offset);
    int bodies = 0, through = 0, samples = 0, feetOff = 0, feet = 0;
    for (const auto& rec : r.tree) {
        if (rec->type == Record::Foot) {
            ++feet;
            // Compared exactly: a foot counts as standing on the plate only when its end is at z =
            // 0 to the last bit.
            feetOff += rec->endPoint.z() != 0.0f;
        }
        if (rec->type != Record::Body)
            continue;
        ++bodies;
        const float length = rec->startPoint.distanceToPoint(rec->endPoint);
        bool in = false;
        // A 3 mm body is sampled at 0.5, 1, 1.5 and 2 mm. One of 1 mm or less gets no sample,
        // which also keeps a zero length out of the division below. The samples lie on the axis;
        // the body's radius plays no part.
        for (float s = 0.5f; s < length - 0.5f; s += 0.5f) {
            ++samples;
            if (test.inside(rec->startPoint + (rec->endPoint - rec->startPoint) * (s / length))) {
                in = true;
                // One hit settles the body, so the sample count includes only those taken up to
                // it.
                break;
            }
        }
        through += in;
        // Above and below are the record types of the neighbours, with -1 where there is none.
        if (in)
            std::printf("  body (%.2f, %.2f, %.2f) -> (%.2f, %.2f, %.2f) above %d, below %d\n",
                        double(rec->startPoint.x()), double(rec->startPoint.y()), double(rec->startPoint.z()),
                        double(rec->endPoint.x()), double(rec->endPoint.y()), double(rec->endPoint.z()),
                        rec->previous.isEmpty() ? -1 : rec->previous.first()->type,
                        rec->getNext() ? rec->getNext()->type : -1);
    }
    // The verdict is only printed; the exit code stays 0 either way.
    std::printf("check: %d bodies (%d samples), %d pass through the model; %d feet, %d not on the plate: %s\n", bodies,
                samples, through, feet, feetOff, through == 0 && feetOff == 0 ? "ok" : "FAILED");
}

QVector<double> numbers(const QString& text)
{
    // Empty parts are dropped, so "4.8,,2" gives two values; a part that is not a number becomes
    // 0.
    QVector<double> out;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts))
        out << part.toDouble();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    // The argument after the first occurrence of name, or the fallback when name is absent or
    // comes last.
    auto option = [&](const QString& name, const QString& fallback) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    const QVector<double> sizes = numbers(option("--sizes", "10000,100000,1000000"));
    const QVector<double> spacings = numbers(option("--spacings", "4.8,2,1"));
    const QStringList shapes = option("--shapes", "sphere,slab,hollow").split(',');
    const QString part = option("--part", QString());

    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // The context stays current until the end of main, as the runs render off-screen.
    if (!context.create() || !context.makeCurrent(&surface)) {
        std::fprintf(stderr, "bench_support_generate: no OpenGL context (run under xvfb-run)\n");
        return 1;
    }
    TevkSupportParam* param = TevkSupportParam::Instance();
    // Anything but "single" means Tree. The settings live in a singleton, so the structure and
    // bracing chosen here hold for every run, the one on the real part included.
    param->setSupportStyle(
        option("--structure", "tree") == "single" ? TevkSupportParam::Single : TevkSupportParam::Tree, false);
    param->setHasConn(!args.contains("--no-bracing"));
    std::printf("== support generation (%s, %s; renderer %s; LP_NUM_THREADS=%s)\n",
                param->supportStyle() == TevkSupportParam::Tree ? "Tree" : "Single",
                param->hasConn() ? "bracing" : "no bracing",
                reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)),
                qEnvironmentVariableIsSet("LP_NUM_THREADS") ? qPrintable(qEnvironmentVariable("LP_NUM_THREADS"))
                                                            : "unset");
    printHeader();
    for (const QString& shape : shapes) {
        for (double size : sizes) {
            // Any name other than sphere and slab makes the hollow box.
            const TestMesh mesh = shape == "sphere" ? sphere(int(size))
                                  : shape == "slab" ? slab(int(size))
                                                    : hollowBox(int(size));
            // Built once per size and used for all spacings, outside the measured time.
            const auto model = pickableInstance(mesh);
            for (double spacing : spacings) {
                param->setSupportPointSpace(float(spacing), false);
                const Result r = run(*model);
                // Prints the triangles really made, which can differ from the size asked for.
                printRow(qPrintable(shape), mesh.second.size() / 3, float(spacing), r);
            }
        }
    }

    if (!part.isEmpty()) {
        TestMesh mesh;
        QString error;
        if (!readStl(part, mesh, error)) {
            std::fprintf(stderr, "bench_support_generate: %s: %s\n", qPrintable(part), qPrintable(error));
            return 1;
        }
        // Lifted 5 mm over the plate, as the peer's default elevation puts it, centred on the plate.
        QVector3D lo(1e30f, 1e30f, 1e30f), hi = -lo;
        for (const QVector3D& p : mesh.first) {
            lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), std::min(lo.z(), p.z()));
            hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), std::max(hi.z(), p.z()));
        }
        // X from 10 to 50 gives -30 and so -20 to 20; a lowest Z of -3 gives 8 and so 5.
        const QVector3D offset(-(lo.x() + hi.x()) / 2, -(lo.y() + hi.y()) / 2, 5.0f - lo.z());
        const auto model = pickableInstance(mesh, offset);
        // The loop above leaves the spacing at its last value, so it has to be set again.
        param->setSupportPointSpace(4.8f, false);
        std::printf("-- %s, %d triangles, default settings:\n", qPrintable(QFileInfo(part).fileName()),
                    mesh.second.size() / 3);
        printHeader();
        const Result r = run(*model);
        printRow("part", mesh.second.size() / 3, 4.8f, r);
        // Needs the same offset the model was placed with, or the samples would be tested against
        // the wrong part of the mesh.
        checkSupports(r, mesh, offset);
    }
    context.doneCurrent();
    return 0;
}
