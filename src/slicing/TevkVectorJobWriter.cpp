#include "TevkVectorJobWriter.h"

#include "TevkDisjointSets.h"
#include "TevkLayerUnion.h"

#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace {
void put16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8)).append(char(v & 0xFF));
}

void put32(QByteArray& b, qint32 v)
{
    const quint32 u = quint32(v);
    b.append(char(u >> 24)).append(char((u >> 16) & 0xFF)).append(char((u >> 8) & 0xFF)).append(char(u & 0xFF));
}
} // namespace

TevkVectorJobWriter::TevkVectorJobWriter(QIODevice& out, Series series, int resolutionX, int resolutionY,
                                         float pixelSizeUm, std::function<int(double)> thicknessUnits)
    : m_out(out), m_series(series), m_resolutionX(resolutionX), m_resolutionY(resolutionY), m_pixelSizeUm(pixelSizeUm),
      m_thicknessUnits(std::move(thicknessUnits))
{
}

QByteArray TevkVectorJobWriter::header(quint8 tag) const
{
    QByteArray b;
    b.append(char(tag));
    b.append(m_series == Series::One ? 1 : 3, char(0xFF));
    return b;
}

quint8 TevkVectorJobWriter::tenthsByte(double value, const char* what, int layerIndex)
{
    const int tenths = int(value);
    if (tenths > 255 || tenths < 0) {
        m_warnings << QStringLiteral("layer %1: %2 of %3 tenths does not fit the record; stored as %4")
                          .arg(layerIndex + 1)
                          .arg(QLatin1String(what))
                          .arg(tenths)
                          .arg(tenths < 0 ? 0 : 255);
        return tenths < 0 ? 0 : 255;
    }
    return quint8(tenths);
}

QByteArray TevkVectorJobWriter::parameterBytes(const TevkSliceLayerInfo& info, int layerIndex)
{
    QByteArray b = header(0x0A);
    if (m_series == Series::One)
        put16(b, quint16(info.ledPower));
    else
        put32(b, info.ledPower);
    b += header(0x1B);
    b.append(char(tenthsByte(info.exposure * 10.0f, "exposure", layerIndex)));
    b.append(char(tenthsByte(info.cooldown * 10.0f, "cooldown", layerIndex)));
    if (m_series == Series::One) {
        const int units = m_thicknessUnits ? m_thicknessUnits(info.thickness) : int(info.thickness * 1000.0f);
        put16(b, quint16(units));
    } else {
        put16(b, quint16(int(info.thickness * 1000.0f)));
    }
    b.append(char(info.liftSpeed & 0xFF));
    b.append(char(tenthsByte(double(info.liftHeight) * 10.0, "lift height", layerIndex)));
    b.append(char(info.pause ? 1 : 0));
    b.append(char(info.sliceScale & 0xFF));
    b.append(char(int(info.flickerValue) & 0xFF));
    b.append(char(int(info.flickerRatio) & 0xFF));
    if (m_series == Series::Two)
        b.append(2, '\0');
    return b;
}

QPointF TevkVectorJobWriter::transformToScreen(const QPointF& p, int sliceScale) const
{
    const double s = 1000.0 / m_pixelSizeUm * sliceScale;
    const float halfWidth = float(m_resolutionX * m_pixelSizeUm * 0.001) * 0.5f;
    const float halfHeight = float(m_resolutionY * m_pixelSizeUm * 0.001) * 0.5f;
    return QPointF((p.x() + halfWidth) * s, (p.y() + halfHeight) * s);
}

qint64 TevkVectorJobWriter::firstSeriesUnits(double v)
{
    qint64 units = qint64(std::floor(v + 0.5));
    // FE FF ends a layer, FF FF starts a polygon, 1A FF and 1B FF start records.
    const quint16 word = quint16(units & 0xFFFF);
    if (word == 0xFEFF || word == 0xFFFF || word == 0x1AFF || word == 0x1BFF)
        ++units;
    return units;
}

quint16 TevkVectorJobWriter::firstSeriesWord(double v)
{
    return quint16(firstSeriesUnits(v) & 0xFFFF);
}

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

bool isMarkerWord(cInt units)
{
    const quint16 word = quint16(units & 0xFFFF);
    return word == 0xFEFF || word == 0xFFFF || word == 0x1AFF || word == 0x1BFF;
}

// The region of paths already on the grid, as simple polygons on it. A layer arrives with its
// outer borders turning one way and its holes the other; rounding each corner on its own can push
// an edge across its neighbour, a hole across its border, or one hole into another. Where that
// happens only the winding that the layer's borders give counts (positive, or negative for a layer
// mirrored on the way), so a hole pushed out of its border stays unlit, two holes pushed into each
// other stay one hole, and parts pushed into each other become one.
//
// Clipper rounds the crossings it finds to the grid too, and a crossing so rounded can leave a
// spike across a neighbouring edge: the union is made strictly simple, the tips of spikes narrower
// than a diagonal step of the grid are taken off (a part narrower than that is no part on this
// grid), and the union is made again until it is simple. Only spikes go: a corner of a finely
// faceted curve stays where it was rounded to. In the first series a corner may also land on a
// word the format reserves; it is moved off it, which again asks for another pass.
void removeSpikes(Path& path)
{
    // Within a diagonal step of the grid, squared.
    constexpr cInt kSpikeUnits2 = 2;
    bool removed = true;
    while (removed && path.size() >= 3) {
        removed = false;
        for (std::size_t i = 0; i < path.size() && path.size() >= 3;) {
            const IntPoint& prev = path[(i + path.size() - 1) % path.size()];
            const IntPoint& at = path[i];
            const IntPoint& next = path[(i + 1) % path.size()];
            const cInt dx = next.X - prev.X, dy = next.Y - prev.Y;
            // The walk turns back on itself at a tip whose two sides end that close together.
            const bool turnsBack = (at.X - prev.X) * (next.X - at.X) + (at.Y - prev.Y) * (next.Y - at.Y) < 0;
            if (at == prev || (turnsBack && dx * dx + dy * dy <= kSpikeUnits2)) {
                path.erase(path.begin() + std::ptrdiff_t(i));
                removed = true;
            } else {
                ++i;
            }
        }
    }
}

Paths simpleOnGrid(Paths paths, bool firstSeries, ClipperLib::PolyFillType rule)
{
    constexpr int kPasses = 4;
    for (int pass = 1;; ++pass) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        Paths united;
        clipper.Execute(ClipperLib::ctUnion, united, rule, rule);
        // Made strictly simple only where the plain union crosses itself: that costs a look at every
        // pair of corners.
        if (!TevkLayerUnion::isSimple(united)) {
            clipper.StrictlySimple(true);
            united.clear();
            clipper.Execute(ClipperLib::ctUnion, united, rule, rule);
        }
        bool spiked = false;
        for (Path& path : united) {
            const std::size_t before = path.size();
            removeSpikes(path);
            spiked = spiked || path.size() != before;
        }
        united.erase(std::remove_if(united.begin(), united.end(), [](const Path& path) { return path.size() < 3; }),
                     united.end());
        bool onMarker = false;
        if (firstSeries) {
            for (Path& path : united) {
                for (IntPoint& p : path) {
                    for (cInt* c : {&p.X, &p.Y}) {
                        if (isMarkerWord(*c)) {
                            ++*c;
                            onMarker = true;
                        }
                    }
                }
            }
        }
        // A tip taken off or a corner moved can leave what the union has to look at again.
        if ((!spiked && !onMarker && TevkLayerUnion::isSimple(united)) || pass == kPasses)
            return united;
        // Clipper hands out outer borders counter-clockwise, whatever the layer's own turn was.
        paths = std::move(united);
        rule = ClipperLib::pftPositive;
    }
}

// The layer's rounded paths made simple on the grid, in groups whose boxes (grown by a unit) meet:
// a path that meets no other and still bounds one region as rounded is kept as it is, without
// Clipper; most parts of a layer (pillars, islands apart) are such.
Paths layerSimpleOnGrid(Paths paths, bool firstSeries)
{
    double twiceArea = 0.0;
    for (Path& path : paths) {
        // Corners that rounding put on the one before are one corner, the closing point included.
        path.erase(std::unique(path.begin(), path.end()), path.end());
        while (path.size() > 1 && path.front() == path.back())
            path.pop_back();
        twiceArea += ClipperLib::Area(path);
    }
    paths.erase(std::remove_if(paths.begin(), paths.end(), [](const Path& path) { return path.size() < 3; }),
                paths.end());
    const ClipperLib::PolyFillType rule = twiceArea >= 0.0 ? ClipperLib::pftPositive : ClipperLib::pftNegative;
    const std::size_t n = paths.size();
    std::vector<TevkLayerUnion::Box> boxes;
    boxes.reserve(n);
    for (const Path& path : paths)
        boxes.push_back(TevkLayerUnion::boxOf(path, 1));
    std::vector<std::size_t> byLeft(n);
    for (std::size_t i = 0; i < n; ++i)
        byLeft[i] = i;
    std::sort(byLeft.begin(), byLeft.end(),
              [&boxes](std::size_t a, std::size_t b) { return boxes[a].minX < boxes[b].minX; });
    TevkDisjointSets<std::size_t> groups(n);
    std::vector<bool> alone(n, true);
    for (std::size_t k = 0; k < n; ++k) {
        const TevkLayerUnion::Box& box = boxes[byLeft[k]];
        for (std::size_t m = k + 1; m < n && boxes[byLeft[m]].minX <= box.maxX; ++m) {
            if (box.meets(boxes[byLeft[m]])) {
                groups.unite(byLeft[k], byLeft[m]);
                alone[byLeft[k]] = alone[byLeft[m]] = false;
            }
        }
    }
    Paths result;
    std::vector<Paths> together(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double area = ClipperLib::Area(paths[i]);
        const bool turnsWithRule = rule == ClipperLib::pftPositive ? area > 0.0 : area < 0.0;
        if (alone[i] && turnsWithRule && TevkLayerUnion::boundsOneRegion(paths[i]))
            result.push_back(std::move(paths[i]));
        else
            together[groups.find(i)].push_back(std::move(paths[i]));
    }
    for (Paths& group : together) {
        if (group.empty())
            continue;
        Paths simple = simpleOnGrid(std::move(group), firstSeries, rule);
        result.insert(result.end(), std::make_move_iterator(simple.begin()), std::make_move_iterator(simple.end()));
    }
    return result;
}

} // namespace

Paths TevkVectorJobWriter::layerOnGrid(const QVector<QPolygonF>& outlines, int sliceScale, bool* moved) const
{
    // Off the grid by more than the doubles' own error: the corner moves when it is written.
    constexpr double kOnGrid = 1e-6;
    *moved = false;
    Paths paths;
    paths.reserve(std::size_t(outlines.size()));
    for (const QPolygonF& polygon : outlines) {
        Path path;
        path.reserve(std::size_t(polygon.size()));
        for (const QPointF& p : polygon) {
            if (m_series == Series::One) {
                const QPointF s = transformToScreen(p, sliceScale);
                const cInt x = cInt(firstSeriesUnits(s.x()));
                const cInt y = cInt(firstSeriesUnits(s.y()));
                *moved = *moved || std::fabs(s.x() - double(x)) > kOnGrid || std::fabs(s.y() - double(y)) > kOnGrid;
                path.emplace_back(x, y);
            } else {
                const double ux = p.x() * 1000.0;
                const double uy = p.y() * 1000.0;
                const cInt x = cInt(std::floor(ux));
                const cInt y = cInt(std::floor(uy));
                *moved = *moved || ux - double(x) > kOnGrid || uy - double(y) > kOnGrid;
                path.emplace_back(x, y);
            }
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

QByteArray TevkVectorJobWriter::polygonList(const QVector<QPolygonF>& layerOutlines, int sliceScale) const
{
    bool moved = false;
    Paths paths = layerOnGrid(layerOutlines, sliceScale, &moved);
    // A layer whose corners all lie on the grid is written as it came (simple, as the slicer made
    // it); otherwise it is made again on the grid, each polygon closed by its first point as the
    // layers are.
    if (moved) {
        paths = layerSimpleOnGrid(std::move(paths), m_series == Series::One);
        for (Path& path : paths) {
            if (!path.empty())
                path.push_back(path.front());
        }
    }
    QByteArray b;
    for (const Path& path : paths) {
        if (m_series == Series::One) {
            put16(b, 0xFFFF);
            for (const IntPoint& p : path) {
                put16(b, quint16(p.X & 0xFFFF));
                put16(b, quint16(p.Y & 0xFFFF));
            }
        } else {
            b += QByteArray::fromHex("EFFFFFFF");
            for (const IntPoint& p : path) {
                put32(b, qint32(p.X));
                put32(b, qint32(p.Y));
            }
        }
    }
    return b;
}

bool TevkVectorJobWriter::append(const QByteArray& bytes)
{
    if (m_failed)
        return false;
    bool ok = m_out.write(bytes) == bytes.size();
    if (ok) {
        if (auto* file = qobject_cast<QFileDevice*>(&m_out))
            ok = file->flush();
    }
    if (!ok) {
        m_failed = true;
        m_warnings << QStringLiteral("write failed: %1").arg(m_out.errorString());
    }
    return ok;
}

bool TevkVectorJobWriter::writeVersion(float version)
{
    QByteArray b = header(0x0B);
    put32(b, int(version * 10.0f));
    return append(b);
}

bool TevkVectorJobWriter::writeLayer(const QVector<QPolygonF>& outlines, const TevkSliceLayerInfo& info, qint64* offset,
                                     bool* repeated)
{
    if (offset)
        *offset = m_out.pos();
    const QByteArray parameters = parameterBytes(info, m_layerIndex);
    const bool repeat = info.sameAsPrevious && !m_lastFullParameters.isEmpty() && parameters == m_lastFullParameters;
    QByteArray b = repeat ? header(0x1A) : parameters;
    b += polygonList(outlines, info.sliceScale);
    b += m_series == Series::One ? QByteArray::fromHex("FEFF") : QByteArray::fromHex("EEFFFFFF");
    if (!repeat)
        m_lastFullParameters = parameters;
    ++m_layerIndex;
    if (repeated)
        *repeated = repeat;
    return append(b);
}

bool TevkVectorJobWriter::writeSummary(double printTimeS, double volumeMm3, int layerCount)
{
    QByteArray b = header(0x2A);
    put32(b, int(printTimeS));
    b += header(0x2B);
    put32(b, int(volumeMm3));
    b += header(0x2C);
    put32(b, layerCount);
    return append(b);
}
