// Compares two first-series vector jobs of the same scene by what the printer lights, not by their
// bytes: each layer's polygons filled by the even-odd rule, as the printer fills them, and the area
// lit in one job and dark in the other measured.
//
//   tevk_vector_compare <a.kstl> <b.kstl> [pixel mm]
//
// Prints the layer count of each, how many layers differ in their bytes and how many in what they
// light, the largest and the summed difference (square screen units, and mm² when the pixel size is
// given; a first-series coordinate is a pixel at slice scale 1), and both summaries.

#include <QCoreApplication>
#include <QFile>
#include <QPolygonF>
#include <QVector>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Layer
{
    QByteArray bytes; // the record from its tag through its end mark
    QVector<QPolygonF> polygons;
};

struct Job
{
    QVector<Layer> layers;
    QByteArray summary;
};

bool readJob(const QString& path, Job& job)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const auto word = [&bytes](int at) { return quint16(uchar(bytes[at]) << 8 | uchar(bytes[at + 1])); };
    int i = 0;
    while (i + 1 < bytes.size()) {
        const int start = i;
        const quint16 tag = word(i);
        if (tag == 0x2AFF) {
            job.summary = bytes.mid(i);
            return true;
        }
        if (tag == 0x0AFF)
            i += 16;
        else if (tag == 0x1AFF)
            i += 2;
        else
            return false;
        Layer layer;
        for (;;) {
            if (i + 1 >= bytes.size())
                return false;
            const quint16 w = word(i);
            if (w == 0xFEFF) {
                i += 2;
                break;
            }
            if (w == 0xFFFF) {
                layer.polygons << QPolygonF();
                i += 2;
                continue;
            }
            if (layer.polygons.isEmpty() || i + 3 >= bytes.size())
                return false;
            layer.polygons.last() << QPointF(w, word(i + 2));
            i += 4;
        }
        layer.bytes = bytes.mid(start, i - start);
        job.layers << layer;
    }
    return false;
}

ClipperLib::Paths pathsOf(const QVector<QPolygonF>& polygons)
{
    ClipperLib::Paths paths;
    for (const QPolygonF& polygon : polygons) {
        ClipperLib::Path path;
        for (const QPointF& p : polygon)
            path.emplace_back(ClipperLib::cInt(p.x()), ClipperLib::cInt(p.y()));
        paths.push_back(path);
    }
    return paths;
}

double areaOf(const ClipperLib::Paths& paths)
{
    double area = 0.0;
    for (const ClipperLib::Path& path : paths)
        area += ClipperLib::Area(path);
    return area;
}

// What the printer lights of a layer: its polygons filled by the even-odd rule.
ClipperLib::Paths lit(const QVector<QPolygonF>& polygons)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(pathsOf(polygons), ClipperLib::ptSubject, true);
    ClipperLib::Paths out;
    clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    return out;
}

// What one layer lights and the other does not.
double litOnlyBy(const QVector<QPolygonF>& a, const QVector<QPolygonF>& b)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(lit(a), ClipperLib::ptSubject, true);
    clipper.AddPaths(lit(b), ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    clipper.Execute(ClipperLib::ctDifference, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return areaOf(out);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: tevk_vector_compare <a.kstl> <b.kstl> [pixel mm]\n");
        return 2;
    }
    Job a, b;
    if (!readJob(args[1], a) || !readJob(args[2], b)) {
        std::fprintf(stderr, "tevk_vector_compare: not a first-series vector job\n");
        return 1;
    }
    const double pixelMm = args.size() > 3 ? args[3].toDouble() : 0.0;
    int bytesDiffer = 0, litDiffers = 0;
    double largest = 0.0, sum = 0.0, litA = 0.0, onlyA = 0.0, onlyB = 0.0;
    int largestAt = -1;
    const int common = std::min(a.layers.size(), b.layers.size());
    for (int k = 0; k < common; ++k) {
        if (a.layers[k].bytes == b.layers[k].bytes)
            continue;
        ++bytesDiffer;
        const double first = litOnlyBy(a.layers[k].polygons, b.layers[k].polygons);
        const double second = litOnlyBy(b.layers[k].polygons, a.layers[k].polygons);
        onlyA += first;
        onlyB += second;
        const double difference = first + second;
        if (difference > 0.0)
            ++litDiffers;
        sum += difference;
        if (difference > largest) {
            largest = difference;
            largestAt = k;
        }
    }
    for (const Layer& layer : a.layers)
        litA += areaOf(lit(layer.polygons));
    std::printf("layers: %d and %d\n", a.layers.size(), b.layers.size());
    std::printf("layers whose bytes differ: %d; whose lit area differs: %d\n", bytesDiffer, litDiffers);
    std::printf("largest difference: %.1f units² (layer %d); summed: %.1f units² of %.1f lit in the first\n", largest,
                largestAt + 1, sum, litA);
    if (pixelMm > 0.0)
        std::printf("in mm²: largest %.6f, summed %.6f\n", largest * pixelMm * pixelMm, sum * pixelMm * pixelMm);
    std::printf("lit only by the first: %.1f units², only by the second: %.1f units²\n", onlyA, onlyB);
    std::printf("summaries: %s and %s\n", a.summary.toHex().constData(), b.summary.toHex().constData());
    return 0;
}
