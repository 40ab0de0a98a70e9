#include "helper_vector_jobs.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

namespace VectorJobs {

namespace {

QVector<QVector<QPolygonF>> firstSeries(const QByteArray& bytes)
{
    const auto word = [&bytes](int at) { return quint16(uchar(bytes[at]) << 8 | uchar(bytes[at + 1])); };
    QVector<QVector<QPolygonF>> layers;
    int i = 0;
    while (i + 1 < bytes.size()) {
        const quint16 tag = word(i);
        if (tag == 0x2AFF) // the summary
            return layers;
        if (tag == 0x0AFF)
            i += 16; // a full record: the parameters
        else if (tag == 0x1AFF)
            i += 2; // a repeat record
        else
            return {};
        QVector<QPolygonF> layer;
        for (;;) {
            if (i + 1 >= bytes.size())
                return {};
            const quint16 w = word(i);
            if (w == 0xFEFF) {
                i += 2;
                break;
            }
            if (w == 0xFFFF) {
                layer << QPolygonF();
                i += 2;
                continue;
            }
            if (layer.isEmpty() || i + 3 >= bytes.size())
                return {};
            layer.last() << QPointF(w, word(i + 2));
            i += 4;
        }
        layers << layer;
    }
    return {};
}

QVector<QVector<QPolygonF>> secondSeries(const QByteArray& bytes)
{
    const auto number = [&bytes](int at) {
        return qint32(quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 |
                      quint32(uchar(bytes[at + 2])) << 8 | quint32(uchar(bytes[at + 3])));
    };
    // A record's tag: its byte, then FF FF FF.
    const auto tagAt = [&bytes](int at) {
        if (at + 3 >= bytes.size() || uchar(bytes[at + 1]) != 0xFF || uchar(bytes[at + 2]) != 0xFF ||
            uchar(bytes[at + 3]) != 0xFF)
            return -1;
        return int(uchar(bytes[at]));
    };
    QVector<QVector<QPolygonF>> layers;
    int i = 0;
    if (tagAt(i) == 0x0B)
        i += 8; // the version
    while (i < bytes.size()) {
        const int tag = tagAt(i);
        if (tag == 0x2A)
            return layers;
        if (tag == 0x0A)
            i += 8 + 4 + 12; // LED power, then the parameters
        else if (tag == 0x1A)
            i += 4;
        else
            return {};
        QVector<QPolygonF> layer;
        for (;;) {
            const int t = tagAt(i);
            if (t == 0xEE) {
                i += 4;
                break;
            }
            if (t == 0xEF) {
                layer << QPolygonF();
                i += 4;
                continue;
            }
            if (layer.isEmpty() || i + 7 >= bytes.size())
                return {};
            layer.last() << QPointF(number(i), number(i + 4));
            i += 8;
        }
        layers << layer;
    }
    return {};
}

ClipperLib::Paths pathsOf(const QVector<QPolygonF>& polygons)
{
    ClipperLib::Paths paths;
    for (const QPolygonF& polygon : polygons) {
        ClipperLib::Path path;
        for (const QPointF& p : polygon)
            path.emplace_back(ClipperLib::cInt(std::llround(p.x())), ClipperLib::cInt(std::llround(p.y())));
        paths.push_back(path);
    }
    return paths;
}

} // namespace

QVector<QVector<QPolygonF>> layersOf(const QByteArray& job, bool seriesOne)
{
    return seriesOne ? firstSeries(job) : secondSeries(job);
}

double differingArea(const QVector<QPolygonF>& a, ClipperLib::PolyFillType ruleA, const QVector<QPolygonF>& b,
                     ClipperLib::PolyFillType ruleB)
{
    // Each side united by its own rule first: the exclusive or then compares two plain regions.
    const auto united = [](const QVector<QPolygonF>& polygons, ClipperLib::PolyFillType rule) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(pathsOf(polygons), ClipperLib::ptSubject, true);
        ClipperLib::Paths out;
        clipper.Execute(ClipperLib::ctUnion, out, rule, rule);
        return out;
    };
    ClipperLib::Clipper clipper;
    clipper.AddPaths(united(a, ruleA), ClipperLib::ptSubject, true);
    clipper.AddPaths(united(b, ruleB), ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    clipper.Execute(ClipperLib::ctXor, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    double area = 0.0;
    for (const ClipperLib::Path& path : out)
        area += ClipperLib::Area(path);
    return std::fabs(area);
}

int sliceScaleOf(const QByteArray& job, bool seriesOne)
{
    // The byte after the pause in the first full record.
    const int at = seriesOne ? 13 : 8 + 19;
    return job.size() > at ? int(uchar(job[at])) : 0;
}

namespace {
// What the strips between corners' x hold, exactly: empty `notSimple` when each place is lit once
// or not at all, with the area lit by each rule; `crossing` when edges cross inside both (the areas
// are not read then).
struct Strips
{
    QString crossing, notSimple;
    double nonZero = 0.0, evenOdd = 0.0;
};
Strips stripsOf(const QVector<QPolygonF>& polygons);
} // namespace

QString litAlike(const QByteArray& job, bool seriesOne, double pixelUm, int sliceScale)
{
    const QVector<QVector<QPolygonF>> layers = layersOf(job, seriesOne);
    if (layers.isEmpty())
        return QStringLiteral("the job does not read as one of its series");
    if (sliceScale <= 0)
        sliceScale = sliceScaleOf(job, seriesOne);
    if (seriesOne && sliceScale <= 0)
        return QStringLiteral("the job's first record names no slice scale");
    // Square units of a quarter pixel: the first series stores screen units of a pixel over the
    // slice scale, read as the whole numbers written, the second micrometres.
    const double pixelUnits = seriesOne ? double(sliceScale) : pixelUm;
    const double tolerance = pixelUnits * pixelUnits / 4.0;
    QStringList wrong;
    for (int w = 0; w < layers.size(); ++w) {
        // Exact where no edges cross (Clipper's own rounding of what touches can make up a difference
        // of several units there), else as Clipper unites each rule.
        const Strips strips = stripsOf(layers[w]);
        const double differs = strips.crossing.isEmpty() ? strips.nonZero - strips.evenOdd
                                                         : differingArea(layers[w], ClipperLib::pftEvenOdd, layers[w],
                                                                         ClipperLib::pftNonZero);
        if (differs > tolerance)
            wrong << QStringLiteral("layer %1: %2 square units").arg(w).arg(differs);
    }
    if (wrong.isEmpty())
        return {};
    return QStringLiteral("%1 of %2 layers lit apart by the rules (%3)")
        .arg(wrong.size())
        .arg(layers.size())
        .arg(QStringList(wrong.mid(0, 5)).join(QStringLiteral("; ")));
}

namespace {
Strips stripsOf(const QVector<QPolygonF>& polygons)
{
    Strips strips;
    __extension__ typedef __int128 Wide;
    struct Edge
    {
        qint64 ax, ay, bx, by; // a left of b
        int rise;              // +1 where the polygon runs from a to b
    };
    std::vector<Edge> edges;
    std::vector<qint64> xs;
    for (const QPolygonF& polygon : polygons) {
        for (int i = 0, n = polygon.size(); i < n; ++i) {
            const QPointF p = polygon[i], q = polygon[(i + 1) % n];
            const qint64 px = std::llround(p.x()), py = std::llround(p.y()), qx = std::llround(q.x()),
                         qy = std::llround(q.y());
            if (std::fabs(p.x() - double(px)) > 1e-9 || std::fabs(p.y() - double(py)) > 1e-9) {
                strips.crossing = QStringLiteral("corner %1, %2 off the grid").arg(p.x()).arg(p.y());
                return strips;
            }
            xs.push_back(px);
            if (px == qx && py == qy)
                continue;
            if (px < qx || (px == qx && py < qy))
                edges.push_back({px, py, qx, qy, 1});
            else
                edges.push_back({qx, qy, px, py, -1});
        }
    }
    // Edges on one line light by their sum: a stretch run both ways is no edge, one run twice the
    // same way lights twice on one side. Summed per line, piece by piece between their ends.
    {
        std::map<std::tuple<qint64, qint64, qint64>, std::vector<std::pair<qint64, int>>> lines;
        std::map<std::tuple<qint64, qint64, qint64, qint64>, std::pair<qint64, qint64>> pointAt;
        for (const Edge& e : edges) {
            const qint64 g = std::gcd(e.bx - e.ax, std::llabs(e.by - e.ay));
            const qint64 ux = (e.bx - e.ax) / g, uy = (e.by - e.ay) / g; // ux > 0, or ux = 0 and uy > 0
            const auto line = std::make_tuple(ux, uy, ux * e.ay - uy * e.ax);
            const qint64 from = ux * e.ax + uy * e.ay, to = ux * e.bx + uy * e.by;
            lines[line].emplace_back(from, e.rise);
            lines[line].emplace_back(to, -e.rise);
            pointAt[std::tuple_cat(line, std::make_tuple(from))] = {e.ax, e.ay};
            pointAt[std::tuple_cat(line, std::make_tuple(to))] = {e.bx, e.by};
        }
        edges.clear();
        for (auto& [line, ends] : lines) {
            std::sort(ends.begin(), ends.end());
            int count = 0;
            for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
                count += ends[i].second;
                if (count == 0 || ends[i + 1].first == ends[i].first)
                    continue;
                const auto a = pointAt[std::tuple_cat(line, std::make_tuple(ends[i].first))];
                const auto b = pointAt[std::tuple_cat(line, std::make_tuple(ends[i + 1].first))];
                if ((count > 1 || count < -1) && strips.notSimple.isEmpty())
                    strips.notSimple = QStringLiteral("the wall from %1, %2 to %3, %4 is run %5 times")
                                           .arg(a.first)
                                           .arg(a.second)
                                           .arg(b.first)
                                           .arg(b.second)
                                           .arg(count);
                edges.push_back({a.first, a.second, b.first, b.second, count});
            }
        }
    }
    const auto side = [](qint64 ox, qint64 oy, qint64 ax, qint64 ay, qint64 px, qint64 py) {
        const Wide v = Wide(ax - ox) * (py - oy) - Wide(ay - oy) * (px - ox);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    // Crossings inside both edges, by every pair whose x ranges meet.
    std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) { return e.ax < f.ax; });
    for (std::size_t u = 0; u < edges.size(); ++u) {
        const Edge& e = edges[u];
        for (std::size_t v = u + 1; v < edges.size() && edges[v].ax <= e.bx; ++v) {
            const Edge& f = edges[v];
            const int d1 = side(e.ax, e.ay, e.bx, e.by, f.ax, f.ay), d2 = side(e.ax, e.ay, e.bx, e.by, f.bx, f.by);
            const int d3 = side(f.ax, f.ay, f.bx, f.by, e.ax, e.ay), d4 = side(f.ax, f.ay, f.bx, f.by, e.bx, e.by);
            if (d1 * d2 < 0 && d3 * d4 < 0) {
                strips.crossing =
                    QStringLiteral("edges from %1, %2 and from %3, %4 cross").arg(e.ax).arg(e.ay).arg(f.ax).arg(f.ay);
                return strips;
            }
        }
    }
    // With no crossing inside edges, edges meet only at corners, so between two corners' x no two
    // change places: each strip is read at its middle, where edges that differ there bound area.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    struct Across
    {
        Wide num, den;    // y at the strip's middle
        double low, high; // y at the strip's two sides
        int rise;
    };
    std::vector<Across> across;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
        const qint64 x1 = xs[k], x2 = xs[k + 1];
        across.clear();
        for (const Edge& e : edges) {
            if (e.ax > x1 || e.bx < x2 || e.ax == e.bx)
                continue;
            const qint64 dx = e.bx - e.ax, dy = e.by - e.ay;
            // y = ay + (xm - ax) dy / dx with xm = (x1 + x2) / 2.
            const Wide num = Wide(2 * e.ay) * dx + Wide(x1 + x2 - 2 * e.ax) * dy;
            const auto yAt = [&](qint64 x) { return double(e.ay) + double(x - e.ax) * double(dy) / double(dx); };
            across.push_back({num, Wide(2 * dx), yAt(x1), yAt(x2), e.rise});
        }
        std::sort(across.begin(), across.end(),
                  [](const Across& a, const Across& b) { return a.num * b.den < b.num * a.den; });
        int winding = 0;
        for (std::size_t j = 0; j + 1 < across.size(); ++j) {
            winding += across[j].rise;
            const Across& lower = across[j];
            const Across& upper = across[j + 1];
            if (lower.num * upper.den == upper.num * lower.den)
                continue; // one line here: no area between
            const double area = double(x2 - x1) * ((upper.low - lower.low) + (upper.high - lower.high)) / 2.0;
            if (winding != 0)
                strips.nonZero += area;
            if (winding % 2 != 0)
                strips.evenOdd += area;
            if ((winding != 0 && winding != 1) && strips.notSimple.isEmpty())
                strips.notSimple = QStringLiteral("winding %1 between x %2 and %3").arg(winding).arg(x1).arg(x2);
        }
    }
    return strips;
}
} // namespace

QString exactlySimple(const QVector<QPolygonF>& polygons)
{
    const Strips strips = stripsOf(polygons);
    if (!strips.crossing.isEmpty())
        return strips.crossing;
    if (strips.notSimple.isEmpty())
        return {};
    return QStringLiteral("%1; non-zero area %2, even-odd area %3")
        .arg(strips.notSimple)
        .arg(strips.nonZero)
        .arg(strips.evenOdd);
}

double litWithin(const QVector<QPolygonF>& polygons, const QRectF& box)
{
    return litWithin(polygons, QPolygonF(box));
}

double litWithin(const QVector<QPolygonF>& polygons, const QPolygonF& area)
{
    const auto scaled = [](const QPolygonF& polygon) {
        ClipperLib::Path path;
        for (const QPointF& p : polygon)
            path.emplace_back(ClipperLib::cInt(std::llround(p.x() * 1024.0)),
                              ClipperLib::cInt(std::llround(p.y() * 1024.0)));
        return path;
    };
    ClipperLib::Clipper clipper;
    for (const QPolygonF& polygon : polygons)
        clipper.AddPath(scaled(polygon), ClipperLib::ptSubject, true);
    clipper.AddPath(scaled(area), ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    clipper.Execute(ClipperLib::ctIntersection, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    double lit = 0.0;
    for (const ClipperLib::Path& path : out)
        lit += ClipperLib::Area(path);
    return lit / (1024.0 * 1024.0);
}

} // namespace VectorJobs
