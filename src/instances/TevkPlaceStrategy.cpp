/*
 * Nests flat outlines on a rectangular plate centred on the origin, using libnest2d in integer
 * units. arrangeOutlines converts millimetres to units, sets aside outlines with too few points or
 * too large a box, nests the rest through AutoArranger and writes the results back under the
 * original indices. Before each placement beforePacking takes a snapshot of the pile, and
 * objective scores candidate positions against it, a lower score being better. The snapshot must
 * not change while scoring runs, since several threads read it.
 */
#include "TevkPlaceStrategy.h"

#include <libnest2d/libnest2d.hpp>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// The whole nesting lives in this one file: libnest2d and Boost.Geometry are slow to compile.

namespace {
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using libnest2d::Box;
using libnest2d::Coord;
using libnest2d::Item;
using libnest2d::PointImpl;
using libnest2d::PolygonImpl;
using Placer = libnest2d::NfpPlacer;
using Selector = libnest2d::FirstFitSelection;
using ItemGroup = std::vector<std::reference_wrapper<Item>>;

using IndexPoint = bg::model::point<long long, 2, bg::cs::cartesian>;
using IndexBox = bg::model::box<IndexPoint>;
using IndexEntry = std::pair<IndexBox, unsigned>;
using SpatialIndex = bgi::rtree<IndexEntry, bgi::rstar<16, 4, 4, 32>>;

// Coordinates beyond this many nest units would not have fitted the 32-bit integers older
// formats used; such outlines are treated as too large for any plate.
constexpr double largestUnits = double(std::numeric_limits<std::int32_t>::max());

// The tree works on Boost's own box type, so nest boxes are converted both when inserted and when
// queried.
IndexBox indexBox(const Box& box)
{
    return IndexBox(IndexPoint(box.minCorner().X, box.minCorner().Y), IndexPoint(box.maxCorner().X, box.maxCorner().Y));
}

// Smallest box around both. It also accepts the inverted box of an empty pile, and then returns
// the other box unchanged.
Box boundingBox(const Box& a, const Box& b)
{
    return Box(PointImpl(std::min(a.minCorner().X, b.minCorner().X), std::min(a.minCorner().Y, b.minCorner().Y)),
               PointImpl(std::max(a.maxCorner().X, b.maxCorner().X), std::max(a.maxCorner().Y, b.maxCorner().Y)));
}

PointImpl centreOf(const Box& box)
{
    return PointImpl(Coord((box.minCorner().X + box.maxCorner().X) * 0.5),
                     Coord((box.minCorner().Y + box.maxCorner().Y) * 0.5));
}

double distance(const PointImpl& a, const PointImpl& b)
{
    // Converted to double before subtracting, so that the squares cannot overflow the integer
    // coordinates.
    const double dx = double(a.X) - double(b.X);
    const double dy = double(a.Y) - double(b.Y);
    return std::sqrt(dx * dx + dy * dy);
}

// Positive when the path o, a, b turns left, zero when the points lie on one line: (0,0), (1,0),
// (0,1) gives 1.
double cross(const PointImpl& o, const PointImpl& a, const PointImpl& b)
{
    return (double(a.X) - double(o.X)) * (double(b.Y) - double(o.Y)) -
           (double(a.Y) - double(o.Y)) * (double(b.X) - double(o.X));
}

// Perimeter of the convex hull of all the given points.
double hullPerimeter(std::vector<PointImpl> points)
{
    // The hull is built as two monotone chains, which need the points ordered by X and then by Y.
    // The sort also brings duplicates together, as std::unique removes only neighbours.
    std::sort(points.begin(), points.end(),
              [](const PointImpl& a, const PointImpl& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const PointImpl& a, const PointImpl& b) { return a.X == b.X && a.Y == b.Y; }),
                 points.end());
    if (points.size() < 2)
        return 0.0;
    // Room for both chains: the first takes at most one entry per point, the second at most one
    // fewer.
    std::vector<PointImpl> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // Drops the last point on a right turn or a straight line, so that only strict left turns
        // remain.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The way back starts at the second last point, because the last one already ends the first
    // chain. The bound t keeps this loop from removing points of that chain.
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
            --k;
        hull[k++] = points[i - 1];
    }
    // The second chain ends on the starting point, so the sum closes the loop by itself. Two
    // points 5 apart give hull entries A, B, A and a length of 10.
    double length = 0.0;
    for (size_t i = 1; i < k; ++i)
        length += distance(hull[i - 1], hull[i]);
    return length;
}

// The nester with its objective. The hook runs on the calling thread between placements and
// prepares everything the objective reads; the objective runs on the placer's own threads and
// only reads.
class AutoArranger
{
public:
    AutoArranger(const Box& bin, Coord distance, const TevkPlaceStrategy::Progress& progress,
                 const TevkPlaceStrategy::Stop& stop)
        : bin(bin), minDistance(distance), progress(progress), stop(stop)
    {
        binArea = double(bin.width()) * double(bin.height());
        // Side of a square with the bin's area, used to make lengths comparable between plates: a
        // bin of 400 by 100 units gives 200.
        norm = std::sqrt(binArea);
        binCentre = centreOf(bin);

        config.rotations = {0.0}; // models are never turned by the nester
        config.alignment = Placer::Config::Alignment::CENTER;
        // The starting point places the first item of an empty bin, while the alignment above
        // shifts the finished pile.
        config.starting_point = Placer::Config::Alignment::CENTER;
        config.accuracy = 0.65f;
        config.explore_holes = false;
        config.parallel = true;
        // Both callbacks hold this object's address, even in the copy of the config given to the
        // nester. The arranger must therefore stay in place, neither moved nor destroyed, until
        // nest returns.
        config.before_packing = [this](const std::vector<PolygonImpl>& merged, const ItemGroup& packed,
                                       const ItemGroup& remaining) { beforePacking(merged, packed, remaining); };
        config.object_function = [this](const Item& item) { return objective(item); };
    }

    // Nests the items in place: each one receives its bin number and translation, and the return
    // value is the number of bins used.
    size_t run(std::vector<Item>& items)
    {
        bigIndex.clear();
        libnest2d::NestControl control;
        // Both callbacks are optional; an empty one leaves the default of NestControl.
        if (progress)
            control.progressfn = progress;
        if (stop)
            control.stopcond = stop;
        return libnest2d::nest<Placer, Selector>(items.begin(), items.end(), bin, minDistance,
                                                 libnest2d::NestConfig<Placer, Selector>(config), control);
    }

private:
    void beforePacking(const std::vector<PolygonImpl>& merged, const ItemGroup& packed, const ItemGroup& remaining)
    {
        mergedPile = merged;
        remainingCount = remaining.size();
        // Starts inverted, so that with an empty pile the union with a candidate's box is just
        // that box.
        pileBox = Box(PointImpl(std::numeric_limits<Coord>::max(), std::numeric_limits<Coord>::max()),
                      PointImpl(std::numeric_limits<Coord>::min(), std::numeric_limits<Coord>::min()));
        bool any = false;
        for (const PolygonImpl& shape : merged) {
            if (shape.Contour.empty())
                continue;
            const Box box = libnest2d::shapelike::boundingBox(shape);
            // The first box with points replaces the inverted start value, later ones extend it.
            pileBox = any ? boundingBox(pileBox, box) : box;
            any = true;
        }
        // Rebuilt from nothing on each call, because the entries hold positions in the current
        // packed list and would point at the wrong items after a change of bin.
        bigIndex.clear();
        allIndex.clear();
        packedBoxes.clear();
        packedAreas.clear();
        for (unsigned idx = 0; idx < packed.size(); ++idx) {
            const Item& item = packed[idx].get();
            const Box box = item.boundingBox();
            const double area = item.area();
            packedBoxes.push_back(box);
            packedAreas.push_back(area);
            // An item is big above 2% of the bin's area: in a bin of 100 by 100 units, above 200.
            // The objective must use the same threshold, or it would look up big items in an index
            // that lacks them.
            if (area / binArea > 0.02)
                bigIndex.insert(IndexEntry(indexBox(box), idx));
            allIndex.insert(IndexEntry(indexBox(box), idx));
        }
    }

    // Rates one candidate position. Big items, and small ones while no big item is packed, are
    // drawn to the middle of the pile; once big items are there, small ones gather around these.
    // Const matters here, since the placer calls it from several threads at once.
    double objective(const Item& item) const
    {
        const Box ibb = item.boundingBox();
        const Box fullBox = boundingBox(pileBox, ibb);
        const double itemArea = item.area();
        double score = 0.0;
        const bool bigByArea = itemArea / binArea > 0.02;
        if (bigByArea || bigIndex.empty()) {
            const PointImpl c = centreOf(fullBox);
            const PointImpl anchors[] = {ibb.minCorner(), ibb.maxCorner(), centreOf(ibb),
                                         PointImpl(ibb.minCorner().X, ibb.maxCorner().Y),
                                         PointImpl(ibb.maxCorner().X, ibb.minCorner().Y)};
            // Distance from the middle of the enlarged pile to the nearest of the candidate's
            // corners or its centre. For an empty pile the two centres coincide, dmin is 0 and
            // only the pull towards the bin's centre remains.
            double dmin = std::numeric_limits<double>::max();
            for (const PointImpl& anchor : anchors)
                dmin = std::min(dmin, distance(c, anchor));
            const double dist = 0.8 * dmin / norm + 0.2 * distance(centreOf(ibb), binCentre) / norm;
            // With nothing left to place, the final outline of the pile counts: hull perimeter and
            // box perimeter, half each. A square that fills a square bin scores 2 + 2 = 4.
            if (remainingCount == 0) {
                std::vector<PointImpl> points;
                for (const PolygonImpl& shape : mergedPile)
                    points.insert(points.end(), shape.Contour.begin(), shape.Contour.end());
                const PolygonImpl& candidate = item.transformedShape();
                points.insert(points.end(), candidate.Contour.begin(), candidate.Contour.end());
                const double circ = hullPerimeter(std::move(points));
                score = 0.5 * circ / norm + 0.5 * 2.0 * (double(fullBox.width()) + double(fullBox.height())) / norm;
            } else {
                // Square root of the share of the bin's area that the enlarged pile's box covers;
                // a box half as wide and half as deep as the bin gives 0.5.
                const double density = std::sqrt((double(fullBox.width()) / norm) * (double(fullBox.height()) / norm));
                std::vector<IndexEntry> hits;
                // Big items are compared with big ones only. A small item gets here just when the
                // big index is empty, and so searches the full one.
                const SpatialIndex& index = bigByArea ? bigIndex : allIndex;
                index.query(bgi::intersects(indexBox(ibb)), std::back_inserter(hits));
                double alignment = 1.0;
                for (const IndexEntry& hit : hits) {
                    const double area = packedAreas[hit.second];
                    // Equal area, to one part in a million, stands for equal shape, which rewards
                    // lining up copies of one model.
                    if (std::abs(1.0 - area / itemArea) < 1e-6) {
                        const Box bb = boundingBox(packedBoxes[hit.second], ibb);
                        // The unfilled share of the pair's joint box, keeping the best pair. Two
                        // 10 by 10 squares side by side fill 200 of 200 and give 0; corner to
                        // corner they fill 200 of 400 and give 0.5.
                        alignment =
                            std::min(alignment, 1.0 - (itemArea + area) / (double(bb.width()) * double(bb.height())));
                    }
                }
                // The weights add up to 1 in both forms. Neighbours without an equal area leave
                // the alignment at 1, which adds the full 0.2.
                score = hits.empty() ? 0.5 * dist + 0.5 * density : 0.4 * dist + 0.4 * density + 0.2 * alignment;
            }
        } else {
            Box bigBox = fullBox;
            // The big index cannot be empty in this branch, so its bounds are a real box.
            const auto bounds = bigIndex.bounds();
            bigBox = Box(PointImpl(bounds.min_corner().get<0>(), bounds.min_corner().get<1>()),
                         PointImpl(bounds.max_corner().get<0>(), bounds.max_corner().get<1>()));
            score = distance(centreOf(ibb), centreOf(bigBox)) / norm;
        }
        // Any overhang beyond the plate outweighs every other term.
        const double miss = std::max(0.0, double(fullBox.width()) - double(bin.width())) +
                            std::max(0.0, double(fullBox.height()) - double(bin.height()));
        // The overhang is in nest units and is not divided by norm, so 10 units too wide already
        // add 100 to a score of small fractions and ratios.
        return score + miss * miss;
    }

    Box bin;
    Coord minDistance;
    TevkPlaceStrategy::Progress progress;
    TevkPlaceStrategy::Stop stop;
    Placer::Config config;
    double binArea = 0.0;
    double norm = 1.0;
    PointImpl binCentre;

    // From here to packedAreas the fields are the snapshot written by beforePacking and read by
    // objective. The number in an index entry is the position in both packedBoxes and packedAreas,
    // so the two must grow together.
    std::vector<PolygonImpl> mergedPile;
    Box pileBox;
    size_t remainingCount = 0;
    SpatialIndex bigIndex;
    SpatialIndex allIndex;
    std::vector<Box> packedBoxes;
    std::vector<double> packedAreas;
};

// Cuts towards zero, so that equal values of opposite sign give mirrored corners and the bin stays
// centred.
Coord truncated(double value)
{
    return Coord(std::trunc(value));
}
} // namespace

int TevkPlaceStrategy::Outcome::outside() const
{
    int count = 0;
    for (const Placement& placement : placements) {
        // Bin 0 is the plate itself; higher bins lie beside it. Outlines marked NoOutline are not
        // counted.
        if (placement.fate == Fate::TooLarge || placement.fate == Fate::Dropped ||
            (placement.fate == Fate::Nested && placement.bin != 0))
            ++count;
    }
    return count;
}

TevkPlaceStrategy::Outcome TevkPlaceStrategy::arrangeOutlines(const std::vector<QPolygonF>& outlines,
                                                              const QSizeF& plateMm, double spacingMm,
                                                              bool firstBinOnly, const Progress& progress,
                                                              const Stop& stop)
{
    Outcome outcome;
    // One placement per outline from the start, so that each early return still hands back a list
    // the caller can index.
    outcome.placements.resize(outlines.size());
    const double halfX = plateMm.width() / 2.0;
    const double halfY = plateMm.height() / 2.0;
    const Box bin(PointImpl(truncated(-halfX * unitsPerMm), truncated(-halfY * unitsPerMm)),
                  PointImpl(truncated(halfX * unitsPerMm), truncated(halfY * unitsPerMm)));
    const double spacing = std::isfinite(spacingMm) && spacingMm > 0.0 ? spacingMm : 0.0;
    // The plate's full width less one spacing, in units: 200 mm with a spacing of 2 mm gives 100 +
    // 98, the units of 198 mm.
    const Coord limitX = truncated(halfX * unitsPerMm) + truncated((halfX - spacing) * unitsPerMm);
    const Coord limitY = truncated(halfY * unitsPerMm) + truncated((halfY - spacing) * unitsPerMm);

    std::vector<Item> items;
    std::vector<size_t> itemPart; // item i is outline itemPart[i]
    items.reserve(outlines.size());
    for (size_t i = 0; i < outlines.size(); ++i) {
        const QPolygonF& outline = outlines[i];
        Placement& placement = outcome.placements[i];
        // Fewer than three points enclose no area, so such an outline never reaches the nester.
        if (outline.size() < 3) {
            placement.fate = Fate::NoOutline;
            continue;
        }
        double minY = std::numeric_limits<double>::max(), maxY = -std::numeric_limits<double>::max();
        bool representable = true;
        libnest2d::PathImpl contour;
        contour.reserve(size_t(outline.size()));
        // libnest2d counts clockwise contours as positive area: hand the outline over reversed.
        for (int k = outline.size() - 1; k >= 0; --k) {
            const QPointF& p = outline[k];
            const double x = std::floor(p.x() * unitsPerMm);
            const double y = std::floor(p.y() * unitsPerMm);
            // Written as a negated test so that a NaN coordinate, for which both comparisons are
            // false, is rejected too.
            if (!(std::fabs(x) <= largestUnits && std::fabs(y) <= largestUnits))
                representable = false;
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
            // After the first point out of range zeros are stored, because converting such a
            // double to an integer is undefined. The contour is then discarded, as fits starts out
            // false.
            contour.emplace_back(Coord(representable ? x : 0.0), Coord(representable ? y : 0.0));
        }
        bool fits = representable;
        if (fits) {
            const Box box = libnest2d::shapelike::boundingBox(contour);
            fits = box.width() <= limitX && box.height() <= limitY;
        }
        if (!fits) {
            placement.fate = Fate::TooLarge;
            const double depth = maxY - minY;
            // Puts the model behind the plate. For a plate 200 mm deep and an outline 300 mm deep
            // this is 150 + 100 + 1 = 251, so an outline centred on its origin begins at 101, 1 mm
            // past the edge.
            placement.yMm = double(float(depth / 2.0 + halfY + 1.0));
            continue;
        }
        items.emplace_back(std::move(contour));
        itemPart.push_back(i);
    }

    if (items.empty())
        return outcome;

    AutoArranger arranger(bin, truncated(spacing * unitsPerMm), progress, stop);
    const size_t bins = arranger.run(items);
    outcome.bins = int(bins);
    // Asked again after nesting, since a stopped nest returns early with items that may have no
    // final place.
    if (stop && stop()) {
        outcome.cancelled = true;
        return outcome; // nothing nested is written; too large parts keep their places
    }
    if (bins == 0)
        return outcome;
    // Further bins are set out to the right in steps of 1.2 plate widths: with a 200 mm plate bin
    // 1 is centred at 240 mm and leaves a gap of 40 mm.
    const Coord stride = truncated(double(bin.width()) * 1.2);
    for (size_t i = 0; i < items.size(); ++i) {
        Placement& placement = outcome.placements[itemPart[i]];
        const int binId = items[i].binId();
        // A negative number means that the nester assigned the item to no bin.
        if (binId < 0) {
            placement.fate = Fate::Dropped;
            continue;
        }
        // The later bins are passed over here and their placements keep the values they started
        // with.
        if (firstBinOnly && binId != 0)
            continue;
        // The contours were built around the model's own origin and are never rotated, so the
        // translation is directly the model's position relative to the plate's centre.
        const PointImpl t = items[i].translation();
        placement.fate = Fate::Nested;
        placement.bin = binId;
        placement.xMm = (double(t.X) + double(binId) * double(stride)) / unitsPerMm;
        placement.yMm = double(t.Y) / unitsPerMm;
    }
    return outcome;
}
