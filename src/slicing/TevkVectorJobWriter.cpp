#include "TevkVectorJobWriter.h"

#include "TevkDisjointSets.h"
#include "TevkLayerUnion.h"
#include "TevkOutlineMath.h"

#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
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
    // Rounded half away from zero, as the panels show a time in tenths: 7.25 s (shown 7.3) is not
    // cut to 7.2 s, nor 7.2 s (71.99999... tenths from its float) to 7.1 s.
    const long tenths = std::lround(value);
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
    b.append(char(tenthsByte(double(info.exposure) * 10.0, "exposure", layerIndex)));
    b.append(char(tenthsByte(double(info.cooldown) * 10.0, "cooldown", layerIndex)));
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

namespace {

using ClipperLib::cInt;

// FE FF ends a layer, FF FF starts a polygon, 1A FF and 1B FF start records.
bool isMarkerWord(cInt units)
{
    const quint16 word = quint16(units & 0xFFFF);
    return word == 0xFEFF || word == 0xFFFF || word == 0x1AFF || word == 0x1BFF;
}

// The first series' cell of a screen coordinate (the unit it rounds to, before moving off a word the
// format reserves) and the unit that stands for it.
cInt cellOf(double v)
{
    return cInt(std::floor(v + 0.5));
}
cInt unitOfCell(cInt cell)
{
    return isMarkerWord(cell) ? cell + 1 : cell;
}

// A box of plate points, grown point by point and box by box.
struct Extent
{
    QPointF low, high;
    bool any = false; // no point yet
    void include(const QPointF& p)
    {
        low = any ? QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y())) : p;
        high = any ? QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y())) : p;
        any = true;
    }
    void include(const Extent& other)
    {
        if (other.any) {
            include(other.low);
            include(other.high);
        }
    }
};

// Plate millimetres to the first series' screen units, worked out once for a layer of many corners.
struct ScreenMapping
{
    double scale;
    float halfWidth, halfHeight;
    ScreenMapping(int resolutionX, int resolutionY, float pixelSizeUm, int sliceScale)
        : scale(1000.0 / pixelSizeUm * sliceScale), halfWidth(float(resolutionX * pixelSizeUm * 0.001) * 0.5f),
          halfHeight(float(resolutionY * pixelSizeUm * 0.001) * 0.5f)
    {
    }
    QPointF operator()(const QPointF& p) const
    {
        return QPointF((p.x() + halfWidth) * scale, (p.y() + halfHeight) * scale);
    }
};

} // namespace

QPointF TevkVectorJobWriter::transformToScreen(const QPointF& p, int sliceScale) const
{
    return ScreenMapping(m_resolutionX, m_resolutionY, m_pixelSizeUm, sliceScale)(p);
}

qint64 TevkVectorJobWriter::firstSeriesUnits(double v)
{
    return unitOfCell(cellOf(v));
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

cInt turnOf(const IntPoint& o, const IntPoint& a, const IntPoint& b)
{
    return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

// Corners repeated, corners where the border runs back along itself (a spike of no area) and
// corners on the straight line through their neighbours (a cutter keeps one wherever a wall meets
// a facet): they light nothing, a sweep takes a border running along itself for a stretch in
// common, and every later look at the path pays for each corner. Nothing with an area goes,
// however narrow.
void dropEmptySpikes(Path& path)
{
    const auto empty = [](const IntPoint& a, const IntPoint& b, const IntPoint& c) {
        return b == a || b == c || turnOf(a, b, c) == 0;
    };
    std::size_t kept = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        path[kept++] = path[i];
        while (kept >= 3 && empty(path[kept - 3], path[kept - 2], path[kept - 1])) {
            path[kept - 2] = path[kept - 1];
            --kept;
        }
        if (kept == 2 && path[0] == path[1])
            kept = 1;
    }
    path.resize(kept);
    // Where the path closes: its last corners against its first.
    for (bool removed = true; removed && path.size() >= 3;) {
        removed = false;
        const std::size_t n = path.size();
        if (empty(path[n - 2], path[n - 1], path[0])) {
            path.pop_back();
            removed = true;
        } else if (empty(path[n - 1], path[0], path[1])) {
            path.erase(path.begin());
            removed = true;
        }
    }
    if (path.size() < 3)
        path.clear();
}

// The smallest path a printer lights, a unit square, in the grid square nearest a centre (screen
// units) whose sides lie on units the format allows; turned as `turn` (counter-clockwise above 0).
// It stands for a part that rounds to no area, which would otherwise be lost wherever it lies.
Path smallestLitPath(const QPointF& centre, int turn)
{
    const auto lowSide = [](double v) {
        const cInt low = cInt(std::floor(v));
        return isMarkerWord(low) ? low + 1 : isMarkerWord(low + 1) ? low - 1 : low;
    };
    const cInt x = lowSide(centre.x()), y = lowSide(centre.y());
    Path square{IntPoint(x, y), IntPoint(x + 1, y), IntPoint(x + 1, y + 1), IntPoint(x, y + 1)};
    if (turn < 0)
        ClipperLib::ReversePath(square);
    return square;
}

// Whether a path (no repeated corners) is convex and turns once counter-clockwise, so that it
// bounds one region without touching itself: every turn is to the left, and its direction passes
// the +x axis once.
bool convexOnce(const Path& path)
{
    const std::size_t n = path.size();
    if (n < 3)
        return false;
    // 0 for directions in [0, pi), 1 for [pi, 2 pi).
    const auto half = [](cInt dx, cInt dy) { return dy < 0 || (dy == 0 && dx < 0) ? 1 : 0; };
    int passes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const IntPoint& a = path[i];
        const IntPoint& b = path[(i + 1) % n];
        const IntPoint& c = path[(i + 2) % n];
        const cInt turn = turnOf(a, b, c);
        if (turn < 0 || (turn == 0 && (b.X - a.X) * (c.X - b.X) + (b.Y - a.Y) * (c.Y - b.Y) <= 0))
            return false;
        passes += half(b.X - a.X, b.Y - a.Y) == 1 && half(c.X - b.X, c.Y - b.Y) == 0;
    }
    return passes == 1;
}

// Whether a path turns once about c with every corner a strict turn further about it than the one
// before, seen from c: then each edge keeps to its own wedge about c, so the path bounds one region
// (which holds c) without touching itself. +1 where it turns counter-clockwise, -1 clockwise, 0 when
// it does not. A rounded section of a round body (its corners no longer convex) is such a path
// about its box's centre. Repeated corners are passed over.
int turnsOnceAbout(const Path& path, const IntPoint& c)
{
    const std::size_t n = path.size();
    if (n < 3)
        return 0;
    const auto half = [](cInt dx, cInt dy) { return dy < 0 || (dy == 0 && dx < 0) ? 1 : 0; };
    int sign = 0, passes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const IntPoint& p = path[i];
        const IntPoint& q = path[i + 1 < n ? i + 1 : 0];
        if (p == q)
            continue;
        const cInt ax = p.X - c.X, ay = p.Y - c.Y, bx = q.X - c.X, by = q.Y - c.Y;
        const cInt turn = ax * by - ay * bx;
        if (turn == 0 || (sign != 0 && (turn > 0) != (sign > 0)))
            return 0;
        sign = turn > 0 ? 1 : -1;
        passes += sign > 0 ? half(ax, ay) == 1 && half(bx, by) == 0 : half(ax, ay) == 0 && half(bx, by) == 1;
    }
    return passes == 1 ? sign : 0;
}

// Paths that each turn once about one point and lie in rings about it that keep apart, turning
// counter-clockwise outermost and then each way in turn (a tube's section, a ring, a round body's
// section): these light every place once or not at all. The rings compared exactly: each path's
// farthest corner from c lies nearer c than any point of the next path out.
bool nestedAbout(const Paths& paths, const IntPoint& c)
{
    __extension__ typedef __int128 Wide;
    struct Ring
    {
        const Path* path;
        int turn;
        Wide farthest2; // squared distance from c of its farthest corner
    };
    std::vector<Ring> rings;
    rings.reserve(paths.size());
    for (const Path& path : paths) {
        const int turn = turnsOnceAbout(path, c);
        if (turn == 0)
            return false;
        Wide farthest2 = 0;
        for (const IntPoint& p : path)
            farthest2 = std::max(farthest2, Wide(p.X - c.X) * (p.X - c.X) + Wide(p.Y - c.Y) * (p.Y - c.Y));
        rings.push_back({&path, turn, farthest2});
    }
    std::sort(rings.begin(), rings.end(), [](const Ring& a, const Ring& b) { return a.farthest2 < b.farthest2; });
    for (std::size_t k = 0; k < rings.size(); ++k) {
        // Outermost counter-clockwise, then each way in turn inwards.
        if (rings[k].turn != ((rings.size() - 1 - k) % 2 == 0 ? 1 : -1))
            return false;
        if (k == 0)
            continue;
        // Every point of this path lies farther from c than the inner one's farthest corner.
        const Wide inner2 = rings[k - 1].farthest2;
        const Path& path = *rings[k].path;
        for (std::size_t i = 0, n = path.size(); i < n; ++i) {
            const IntPoint& a = path[i];
            const IntPoint& b = path[i + 1 < n ? i + 1 : 0];
            const Wide ax = a.X - c.X, ay = a.Y - c.Y, dx = b.X - a.X, dy = b.Y - a.Y;
            if (ax * ax + ay * ay <= inner2)
                return false;
            const Wide length2 = dx * dx + dy * dy, along = -(ax * dx + ay * dy);
            if (along > 0 && along < length2) {
                // The nearest point lies inside the edge: its distance squared is cross^2 / length^2.
                const Wide cross = ax * dy - ay * dx;
                const Wide limit = inner2 * length2;
                // Coordinates below 2^29 keep cross below 2^59, its square within 128 bits.
                if (cross * cross <= limit)
                    return false;
            }
        }
    }
    return true;
}

// Whether a group of paths is simple on the grid, the cheap ways first.
bool groupIsSimple(const Paths& paths)
{
    if (paths.empty())
        return true;
    if (std::any_of(paths.begin(), paths.end(), [](const Path& path) { return path.empty(); }))
        return TevkLayerUnion::isSimple(paths);
    const TevkLayerUnion::Box box = TevkLayerUnion::boxOf(paths);
    const IntPoint centre((box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2);
    return nestedAbout(paths, centre) || TevkLayerUnion::isSimple(paths);
}

// The pairs of boxes that meet, of those listed. Through a grid of cells about twice a middling
// box wide, each pair named once, in the cell that holds the low corner of where they meet: a layer
// of many small parts in the box of a large one (a lattice, a grating) does not compare every part
// with every other in its column.
const std::vector<std::pair<std::size_t, std::size_t>>& boxesThatMeet(const std::vector<TevkLayerUnion::Box>& boxes,
                                                                      const std::vector<std::size_t>& listed)
{
    // Per thread and kept from layer to layer, as the other arrays of a layer: a layer of many parts
    // would otherwise ask for megabytes of fresh pages each time.
    thread_local std::vector<std::pair<std::size_t, std::size_t>> meeting;
    meeting.clear();
    if (listed.size() < 2)
        return meeting;
    TevkLayerUnion::Box all = boxes[listed.front()];
    std::vector<cInt> sizes;
    sizes.reserve(listed.size());
    for (std::size_t i : listed) {
        const TevkLayerUnion::Box& b = boxes[i];
        all.include(b);
        sizes.push_back(std::max(b.maxX - b.minX, b.maxY - b.minY));
    }
    std::nth_element(sizes.begin(), sizes.begin() + std::ptrdiff_t(sizes.size() / 2), sizes.end());
    cInt cell = std::max<cInt>(2 * sizes[sizes.size() / 2], 4);
    const auto count = [&all](cInt size, bool alongX) {
        return std::size_t(((alongX ? all.maxX - all.minX : all.maxY - all.minY) / size) + 1);
    };
    while (double(count(cell, true)) * double(count(cell, false)) > 4.0 * double(listed.size()) + 64.0)
        cell *= 2;
    const std::size_t columns = count(cell, true), rows = count(cell, false);
    const auto column = [&](cInt x) { return std::size_t((x - all.minX) / cell); };
    const auto row = [&](cInt y) { return std::size_t((y - all.minY) / cell); };
    // The boxes of each cell, in one array by cell.
    thread_local std::vector<std::size_t> start, inCell, filled;
    start.assign(columns * rows + 1, 0);
    for (std::size_t i : listed) {
        const TevkLayerUnion::Box& b = boxes[i];
        for (std::size_t r = row(b.minY); r <= row(b.maxY); ++r) {
            for (std::size_t c = column(b.minX); c <= column(b.maxX); ++c)
                ++start[r * columns + c + 1];
        }
    }
    for (std::size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    inCell.resize(start.back());
    filled.assign(start.begin(), start.end() - 1);
    for (std::size_t i : listed) {
        const TevkLayerUnion::Box& b = boxes[i];
        for (std::size_t r = row(b.minY); r <= row(b.maxY); ++r) {
            for (std::size_t c = column(b.minX); c <= column(b.maxX); ++c)
                inCell[filled[r * columns + c]++] = i;
        }
    }
    for (std::size_t k = 0; k + 1 < start.size(); ++k) {
        for (std::size_t u = start[k]; u < start[k + 1]; ++u) {
            for (std::size_t v = u + 1; v < start[k + 1]; ++v) {
                const TevkLayerUnion::Box& a = boxes[inCell[u]];
                const TevkLayerUnion::Box& b = boxes[inCell[v]];
                if (!a.meets(b))
                    continue;
                const std::size_t at = row(std::max(a.minY, b.minY)) * columns + column(std::max(a.minX, b.minX));
                if (at == k)
                    meeting.emplace_back(inCell[u], inCell[v]);
            }
        }
    }
    return meeting;
}

// What a pass of the union leaves, tidied: spikes of no area go, and in the first series a corner on
// a word the format reserves moves off it.
void tidy(Paths& paths, bool firstSeries)
{
    for (Path& path : paths) {
        if (firstSeries) {
            for (IntPoint& p : path) {
                if (isMarkerWord(p.X))
                    ++p.X;
                if (isMarkerWord(p.Y))
                    ++p.Y;
            }
        }
        dropEmptySpikes(path);
    }
    paths.erase(std::remove_if(paths.begin(), paths.end(), [](const Path& path) { return path.size() < 3; }),
                paths.end());
}

// The lines of a grid over [from, to], at most `most` cells wide: every unit but those on a word
// the format reserves, or coarser where the grid would be too large.
std::vector<cInt> gridLines(cInt from, cInt to, bool firstSeries, cInt step)
{
    std::vector<cInt> lines;
    for (cInt c = from - (from % step + step) % step;; c += step) {
        if (firstSeries && isMarkerWord(c))
            continue;
        lines.push_back(c);
        if (c >= to && lines.size() >= 2)
            return lines;
    }
}

// The last resort, for a group of paths whose union the passes could not make simple on the grid:
// the region (positive winding) read at the centre of every cell of the grid and traced along the
// cells' sides. Borders then run on grid lines only, never cross, and where two cells meet at a
// corner only they stay apart (each border turns left there, keeping to its own cell). Borders
// move by up to a cell, but nothing a cell wide is lost.
Paths traceOnGrid(const Paths& paths, bool firstSeries)
{
    const TevkLayerUnion::Box box = TevkLayerUnion::boxOf(paths);
    constexpr double kMostCells = 1 << 24;
    cInt step = 1;
    while (double(box.maxX - box.minX + 2) * double(box.maxY - box.minY + 2) / double(step * step) > kMostCells)
        step *= 2;
    const std::vector<cInt> xs = gridLines(box.minX, box.maxX, firstSeries, step);
    const std::vector<cInt> ys = gridLines(box.minY, box.maxY, firstSeries, step);
    const std::size_t columns = xs.size() - 1, rows = ys.size() - 1;
    // Crossings of each row's centre line, with the direction of the edge.
    std::vector<std::vector<std::pair<double, int>>> crossings(rows);
    for (const Path& path : paths) {
        for (std::size_t i = 0, n = path.size(); i < n; ++i) {
            const IntPoint& a = path[i];
            const IntPoint& b = path[(i + 1) % n];
            if (a.Y == b.Y)
                continue;
            const cInt low = std::min(a.Y, b.Y), high = std::max(a.Y, b.Y);
            auto row = std::upper_bound(ys.begin(), ys.end(), low) - ys.begin() - 1;
            for (std::size_t r = std::size_t(std::max<std::ptrdiff_t>(row, 0)); r < rows; ++r) {
                const double y = 0.5 * double(ys[r] + ys[r + 1]);
                if (y >= double(high))
                    break;
                if (y < double(low))
                    continue;
                const double x = double(a.X) + (y - double(a.Y)) * double(b.X - a.X) / double(b.Y - a.Y);
                crossings[r].emplace_back(x, b.Y > a.Y ? 1 : -1);
            }
        }
    }
    std::vector<std::uint8_t> lit(columns * rows, 0);
    for (std::size_t r = 0; r < rows; ++r) {
        std::sort(crossings[r].begin(), crossings[r].end());
        int winding = 0;
        std::size_t c = 0;
        for (std::size_t k = 0; k < crossings[r].size(); ++k) {
            // Upward edges wind counter-clockwise about what lies to their left: to the right of
            // them the winding drops.
            const double x = crossings[r][k].first;
            for (; c < columns && 0.5 * double(xs[c] + xs[c + 1]) < x; ++c)
                lit[r * columns + c] = winding > 0;
            winding -= crossings[r][k].second;
        }
    }
    const auto on = [&](std::ptrdiff_t c, std::ptrdiff_t r) {
        return c >= 0 && r >= 0 && std::size_t(c) < columns && std::size_t(r) < rows &&
               lit[std::size_t(r) * columns + std::size_t(c)];
    };
    // The sides of lit cells with an unlit cell beyond, lit cell on their left, by the corner they
    // leave: 0 +x, 1 +y, 2 -x, 3 -y.
    const std::size_t width = columns + 1;
    std::vector<std::uint8_t> leaving((columns + 1) * (rows + 1), 0);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            if (!lit[r * columns + c])
                continue;
            const auto cc = std::ptrdiff_t(c), rr = std::ptrdiff_t(r);
            if (!on(cc, rr - 1))
                leaving[r * width + c] |= 1;
            if (!on(cc + 1, rr))
                leaving[r * width + c + 1] |= 2;
            if (!on(cc, rr + 1))
                leaving[(r + 1) * width + c + 1] |= 4;
            if (!on(cc - 1, rr))
                leaving[(r + 1) * width + c] |= 8;
        }
    }
    const std::ptrdiff_t stepX[] = {1, 0, -1, 0}, stepY[] = {0, 1, 0, -1};
    Paths traced;
    for (std::size_t start = 0; start < leaving.size(); ++start) {
        while (leaving[start]) {
            std::size_t at = start;
            int direction = leaving[start] & 1 ? 0 : leaving[start] & 2 ? 1 : leaving[start] & 4 ? 2 : 3;
            Path path;
            int previous = -1;
            while (leaving[at] & (1 << direction)) {
                leaving[at] &= std::uint8_t(~(1 << direction));
                if (direction != previous)
                    path.emplace_back(xs[at % width], ys[at / width]);
                previous = direction;
                at = std::size_t(std::ptrdiff_t(at) + stepX[direction] + stepY[direction] * std::ptrdiff_t(width));
                if (at == start)
                    break;
                // Turn left where that goes on, else straight, else right.
                for (const int turn : {1, 0, 3}) {
                    if (leaving[at] & (1 << ((previous + turn) % 4))) {
                        direction = (previous + turn) % 4;
                        break;
                    }
                }
            }
            if (path.size() >= 3)
                traced.push_back(std::move(path));
        }
    }
    return traced;
}

// The region of paths already on the grid (outer borders counter-clockwise, holes clockwise, as
// rounded), as paths that light every place of it once: simple on the grid. Rounding cannot push
// an edge across a corner where the layer was simple as cut (layerOnGrid), but a layer that crossed
// itself before, or the second series' corners rounded each on its own, can leave an edge across
// its neighbour, a hole across its border, or one hole in another; then the winding the borders
// give counts (positive), so a hole pushed out of its border stays unlit, two holes pushed into
// each other stay one hole, and parts pushed into each other become one.
//
// What is simple as rounded (spikes of no area gone) is kept as it is. The rest is united once; Clipper rounds the
// crossings it makes to the grid too, and a crossing so rounded can leave an edge across a neighbouring one, so a union
// that is not simple is made again strictly simple, and what that leaves crossing is united again from there. Nothing
// with an area is taken off, so nothing a unit wide is lost. A group the passes cannot settle is traced along the
// grid's cells, which is simple by construction: no layer is stored unchecked.
Paths simpleOnGrid(Paths paths, bool firstSeries)
{
    if (groupIsSimple(paths))
        return paths;
    const Paths given = paths;
    constexpr int kPasses = 4;
    for (int pass = 0; pass < kPasses; ++pass) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        Paths united;
        clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftPositive, ClipperLib::pftPositive);
        tidy(united, firstSeries);
        if (TevkLayerUnion::isSimple(united))
            return united;
        clipper.StrictlySimple(true);
        united.clear();
        clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftPositive, ClipperLib::pftPositive);
        tidy(united, firstSeries);
        if (TevkLayerUnion::isSimple(united))
            return united;
        paths = std::move(united);
    }
    return given.empty() ? given : traceOnGrid(given, firstSeries);
}

// The layer's rounded paths made simple on the grid. Paths that meet nothing are kept as they are
// (below); the rest goes in groups whose boxes (grown by a unit) meet, each checked (by rings about
// one centre, else by a sweep), kept as rounded where simple, and united only where it is not.
// `standIns` holds, by path, the centre and turn of what stands for it where it rounds to no area
// (turn 0: nothing does).
Paths layerSimpleOnGrid(Paths paths, const std::vector<std::pair<QPointF, int>>& standIns, bool firstSeries)
{
    // What is stored, by the place of the path it comes from, so that a layer comes out in the order
    // it was given where nothing is united.
    thread_local std::vector<std::pair<std::size_t, Path>> stored;
    stored.clear();
    double twiceArea = 0.0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Path& path = paths[i];
        twiceArea += ClipperLib::Area(path);
        const bool standIn = i < standIns.size() && standIns[i].second != 0;
        // A path of one point has no edge to cross or light: stored as given.
        if (!standIn && !path.empty() &&
            std::all_of(path.begin(), path.end(), [&path](const IntPoint& p) { return p == path[0]; })) {
            stored.emplace_back(i, std::move(path));
            path.clear();
        }
        // Rounding puts corners of fine curves on each other, or folds a border back along itself.
        dropEmptySpikes(path);
        // A part that had area as cut keeps light where all of it rounds away (a pin on a grid point
        // rounds to spikes about it); a hole that rounds away closes.
        if (path.empty() && standIn) {
            path = smallestLitPath(standIns[i].first, standIns[i].second);
            twiceArea += ClipperLib::Area(path);
        }
    }
    // A layer mirrored on the way turns the other way as a whole: its borders count as they turn.
    if (twiceArea < 0.0) {
        for (Path& path : paths)
            ClipperLib::ReversePath(path);
    }
    const std::size_t n = paths.size();
    thread_local std::vector<TevkLayerUnion::Box> boxes;
    boxes.clear();
    boxes.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        boxes.push_back(paths[i].empty() ? TevkLayerUnion::Box{0, 0, -1, -1} : TevkLayerUnion::boxOf(paths[i], 1));
    std::vector<std::size_t> present; // the paths left
    present.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!paths[i].empty())
            present.push_back(i);
    }
    const std::vector<std::pair<std::size_t, std::size_t>>& meeting = boxesThatMeet(boxes, present);
    // A path that is simple on its own (convex, or turning once about its box's centre: a rounded
    // pillar, a rounded section of a round body) and that no edge of another enters (by its box grown
    // by a unit) meets nothing: the others wind about all of it alike, as about its first corner, and
    // it is kept as it is where that and its own turn light its inside once and its outside as the
    // others do. Most parts of a layer are such, also in the box of a larger one. Looking costs the
    // points of the paths whose boxes meet; past a budget the rest is left to the groups.
    thread_local std::vector<int> own;
    own.assign(n, 0);
    std::size_t points = 0;
    for (std::size_t i : present) {
        points += paths[i].size();
        const IntPoint centre((boxes[i].minX + boxes[i].maxX) / 2, (boxes[i].minY + boxes[i].maxY) / 2);
        own[i] = convexOnce(paths[i]) ? 1 : turnsOnceAbout(paths[i], centre);
    }
    std::vector<bool> entered(n, false);
    thread_local std::vector<int> held;
    held.assign(n, 0);
    const std::size_t budget = 32 * points + 65536;
    std::size_t work = 0;
    for (const auto& [u, v] : meeting) {
        for (const auto& [a, b] : {std::make_pair(u, v), std::make_pair(v, u)}) {
            if (entered[a] || own[a] == 0)
                continue;
            work += paths[b].size();
            entered[a] = work > budget || TevkLayerUnion::pathReaches(paths[b], boxes[a]);
        }
    }
    for (const auto& [u, v] : meeting) {
        if (!entered[u] && own[u] != 0)
            held[u] += TevkOutlineMath::windingAbout(paths[v], paths[u].front());
        if (!entered[v] && own[v] != 0)
            held[v] += TevkOutlineMath::windingAbout(paths[u], paths[v].front());
    }
    const auto once = [](int w) { return w == 0 || w == 1; };
    std::vector<bool> keep(n, false);
    for (std::size_t i : present)
        keep[i] = own[i] != 0 && !entered[i] && once(held[i]) && once(held[i] + own[i]);
    TevkDisjointSets<std::size_t> groups(n);
    for (const auto& [u, v] : meeting) {
        if (!keep[u] && !keep[v])
            groups.unite(u, v);
    }
    thread_local std::vector<Paths> together;
    together.clear();
    together.resize(n);
    thread_local std::vector<std::size_t> first; // of each group, its first path
    first.assign(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (paths[i].empty())
            continue;
        if (keep[i]) {
            stored.emplace_back(i, std::move(paths[i]));
        } else {
            const std::size_t group = groups.find(i);
            first[group] = std::min(first[group], i);
            together[group].push_back(std::move(paths[i]));
        }
    }
    for (std::size_t g = 0; g < n; ++g) {
        if (together[g].empty())
            continue;
        for (Path& path : simpleOnGrid(std::move(together[g]), firstSeries))
            stored.emplace_back(first[g], std::move(path));
    }
    std::stable_sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Paths result;
    result.reserve(stored.size());
    for (auto& [from, path] : stored)
        result.push_back(std::move(path));
    return result;
}

} // namespace

namespace {

// The grid points of a layer's corners, looked up for every cell an edge passes: one bit per
// point of the layer's box, kept per thread from layer to layer (only the bits set are cleared).
class CornerCells
{
public:
    // Whether a box can be held: at most 2^28 points, coordinates within 32 bits.
    static bool holds(cInt minX, cInt minY, cInt maxX, cInt maxY)
    {
        constexpr cInt kFar = cInt(1) << 30;
        return minX <= maxX && minY <= maxY && minX > -kFar && minY > -kFar && maxX < kFar && maxY < kFar &&
               double(maxX - minX + 1) * double(maxY - minY + 1) <= double(1 << 28);
    }

    void reset(cInt minX, cInt minY, cInt maxX, cInt maxY)
    {
        for (const std::size_t at : m_set)
            m_bits[at >> 6] = 0;
        m_set.clear();
        m_minX = minX;
        m_minY = minY;
        m_maxX = maxX;
        m_maxY = maxY;
        m_width = std::size_t(maxX - minX + 1);
        const std::size_t words = (m_width * std::size_t(maxY - minY + 1) + 63) / 64;
        if (m_bits.size() < words)
            m_bits.resize(words, 0);
    }
    void insert(cInt x, cInt y)
    {
        const std::size_t at = placeOf(x, y);
        if (!(m_bits[at >> 6] >> (at & 63) & 1)) {
            m_bits[at >> 6] |= std::uint64_t(1) << (at & 63);
            m_set.push_back(at);
        }
    }
    bool contains(cInt x, cInt y) const
    {
        if (x < m_minX || x > m_maxX || y < m_minY || y > m_maxY)
            return false;
        const std::size_t at = placeOf(x, y);
        return m_bits[at >> 6] >> (at & 63) & 1;
    }

private:
    std::size_t placeOf(cInt x, cInt y) const { return std::size_t(y - m_minY) * m_width + std::size_t(x - m_minX); }

    std::vector<std::uint64_t> m_bits;
    std::vector<std::size_t> m_set;
    cInt m_minX = 0, m_minY = 0, m_maxX = -1, m_maxY = -1;
    std::size_t m_width = 0;
};

// Appends, in order along the edge a -> b (screen units), the units of the cells holding a corner of
// the layer that the edge passes between those of its ends, each once. Cells are the squares of
// a unit about each grid point, their low sides included, as rounding gives; an edge through the
// corner of four cells takes the one diagonally on.
void cornerCellsAlong(const QPointF& a, const QPointF& b, const CornerCells& corners, Path& out)
{
    cInt x = cellOf(a.x()), y = cellOf(a.y());
    const cInt endX = cellOf(b.x()), endY = cellOf(b.y());
    // Most edges of a fine outline end in their own cell or the next: no cell between.
    if (std::abs(endX - x) + std::abs(endY - y) <= 1)
        return;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const int stepX = dx > 0 ? 1 : dx < 0 ? -1 : 0, stepY = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    constexpr double kNever = std::numeric_limits<double>::infinity();
    // The part of the edge at which it reaches the next side of a cell, along x and along y.
    double nextX = stepX == 0 ? kNever : (double(x) + 0.5 * stepX - a.x()) / dx;
    double nextY = stepY == 0 ? kNever : (double(y) + 0.5 * stepY - a.y()) / dy;
    const double deltaX = stepX == 0 ? kNever : 1.0 / std::abs(dx), deltaY = stepY == 0 ? kNever : 1.0 / std::abs(dy);
    // As many steps as cells lie between the ends: rounding in the steps never walks past them.
    for (cInt steps = std::abs(endX - x) + std::abs(endY - y); steps > 0; --steps) {
        if (nextX < nextY) {
            x += stepX;
            nextX += deltaX;
        } else if (nextY < nextX) {
            y += stepY;
            nextY += deltaY;
        } else {
            x += stepX;
            y += stepY;
            nextX += deltaX;
            nextY += deltaY;
            --steps;
        }
        if (x == endX && y == endY)
            return;
        const IntPoint unit(unitOfCell(x), unitOfCell(y));
        if (corners.contains(unit.X, unit.Y) && !(out.back() == unit))
            out.push_back(unit);
    }
}

} // namespace

Paths TevkVectorJobWriter::tracedOnGrid(const Paths& paths, bool firstSeries)
{
    return paths.empty() ? Paths() : traceOnGrid(paths, firstSeries);
}

Paths TevkVectorJobWriter::layerOnGrid(const QVector<QPolygonF>& outlines, int sliceScale,
                                       std::vector<std::pair<QPointF, int>>* standIns) const
{
    Paths paths;
    paths.reserve(std::size_t(outlines.size()));
    if (m_series == Series::Two) {
        for (const QPolygonF& polygon : outlines) {
            Path path;
            path.reserve(std::size_t(polygon.size()));
            for (const QPointF& p : polygon)
                path.emplace_back(cInt(std::floor(p.x() * 1000.0)), cInt(std::floor(p.y() * 1000.0)));
            paths.push_back(std::move(path));
        }
        return paths;
    }
    // The first series' grid is coarse (a pixel), so corners rounded each on its own can push an edge
    // across a corner beside it. The layer is rounded as a whole instead: every edge is led through
    // each cell holding a corner of the layer that it passes, in the order it passes them. Edges
    // that did not cross before then cannot cross after (they may touch or run along each other,
    // which lights nothing twice), so a layer simple as cut stays simple on the grid, whatever the
    // order of its paths and corners.
    // Corners are mapped again where they are needed rather than held: a layer of many parts would
    // otherwise ask each thread for megabytes of fresh pages.
    const ScreenMapping onScreen(m_resolutionX, m_resolutionY, m_pixelSizeUm, sliceScale);
    const auto unitOf = [](const QPointF& at) {
        return IntPoint(unitOfCell(cellOf(at.x())), unitOfCell(cellOf(at.y())));
    };
    // The box of the corners' units: mapping and rounding keep the order of coordinates (the scale
    // is positive on every printer; a box that comes out turned is not used), so it is the units of
    // the box of the corners as given. Each outline's own box gives its centre.
    thread_local std::vector<Extent> extents;
    extents.clear();
    Extent all;
    for (const QPolygonF& polygon : outlines) {
        Extent extent;
        for (const QPointF& p : polygon)
            extent.include(p);
        extents.push_back(extent);
        all.include(extent);
    }
    const bool any = all.any;
    const IntPoint low = unitOf(onScreen(all.low)), high = unitOf(onScreen(all.high));
    const cInt minX = low.X, minY = low.Y, maxX = high.X, maxY = high.Y;
    thread_local CornerCells corners;
    const bool fits = any && CornerCells::holds(minX, minY, maxX, maxY);
    if (fits) {
        corners.reset(minX, minY, maxX, maxY);
        for (const QPolygonF& polygon : outlines) {
            for (const QPointF& p : polygon) {
                const IntPoint u = unitOf(onScreen(p));
                corners.insert(u.X, u.Y);
            }
        }
    }
    // Each outline's area as given, screen units: whether something stands for it where it rounds to
    // no area.
    thread_local std::vector<double> given;
    given.clear();
    double layerArea = 0.0;
    for (int i = 0; i < outlines.size(); ++i) {
        const QPolygonF& polygon = outlines[i];
        const int n = polygon.size();
        Path path;
        path.reserve(std::size_t(n));
        QPointF at = n > 0 ? onScreen(polygon[0]) : QPointF();
        const QPointF first = at;
        double twiceArea = 0.0;
        for (int k = 0; k < n; ++k) {
            const QPointF next = onScreen(polygon[k + 1 < n ? k + 1 : 0]);
            path.push_back(unitOf(at));
            if (fits)
                cornerCellsAlong(at, next, corners, path);
            twiceArea += (at.x() - first.x()) * (next.y() - first.y()) - (at.y() - first.y()) * (next.x() - first.x());
            at = next;
        }
        paths.push_back(std::move(path));
        given.push_back(twiceArea);
        layerArea += twiceArea;
    }
    if (standIns) {
        // Outer borders turn as the layer does as a whole, holes the other way; an outline of no area
        // as given (float noise along a line aside) stands for nothing.
        constexpr double kNoArea = 1e-9;
        standIns->resize(paths.size());
        for (std::size_t i = 0; i < given.size(); ++i) {
            const bool part = std::abs(given[i]) > kNoArea && (given[i] > 0.0) == (layerArea > 0.0);
            (*standIns)[i] = {onScreen((extents[i].low + extents[i].high) / 2.0), part ? (given[i] > 0.0 ? 1 : -1) : 0};
        }
    }
    return paths;
}

QByteArray TevkVectorJobWriter::polygonList(const QVector<QPolygonF>& layerOutlines, int sliceScale) const
{
    // Each polygon closed by its first point, as the layers are.
    thread_local std::vector<std::pair<QPointF, int>> standIns;
    standIns.clear();
    Paths paths =
        layerSimpleOnGrid(layerOnGrid(layerOutlines, sliceScale, &standIns), standIns, m_series == Series::One);
    for (Path& path : paths) {
        if (!(path.back() == path.front()))
            path.push_back(path.front());
    }
    // Sized once and filled in place: a layer of a large plate holds millions of words.
    const std::size_t word = m_series == Series::One ? 2 : 4;
    std::size_t size = 0;
    for (const Path& path : paths)
        size += word * (1 + 2 * path.size());
    QByteArray b(int(size), Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(b.data());
    const auto put = [&out, word](std::uint32_t v) {
        for (std::size_t k = word; k-- > 0;)
            *out++ = uchar(v >> (8 * k));
    };
    for (const Path& path : paths) {
        put(m_series == Series::One ? 0xFFFFu : 0xEFFFFFFFu);
        for (const IntPoint& p : path) {
            put(std::uint32_t(p.X) & (m_series == Series::One ? 0xFFFFu : 0xFFFFFFFFu));
            put(std::uint32_t(p.Y) & (m_series == Series::One ? 0xFFFFu : 0xFFFFFFFFu));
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
    return writeLayerPolygons(polygonList(outlines, info.sliceScale), info, offset, repeated);
}

bool TevkVectorJobWriter::writeLayerPolygons(const QByteArray& polygons, const TevkSliceLayerInfo& info, qint64* offset,
                                             bool* repeated)
{
    if (offset)
        *offset = m_out.pos();
    const QByteArray parameters = parameterBytes(info, m_layerIndex);
    const bool repeat = info.sameAsPrevious && !m_lastFullParameters.isEmpty() && parameters == m_lastFullParameters;
    QByteArray b = repeat ? header(0x1A) : parameters;
    b += polygons;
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
