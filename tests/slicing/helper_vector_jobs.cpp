#include "helper_vector_jobs.h"

#include <QStringList>

#include <cmath>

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
        const double differs = differingArea(layers[w], ClipperLib::pftEvenOdd, layers[w], ClipperLib::pftNonZero);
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

} // namespace VectorJobs
