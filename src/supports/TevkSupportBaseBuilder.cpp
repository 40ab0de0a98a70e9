/*
 * Turns foot points into a raft slab in two stages. The first works in 2D on Clipper's integer
 * grid: the skeleton's lines and small rings are widened, united and split into parts, each an
 * outer contour with its holes. The second goes back to millimetres, tessellates each part, copies
 * the face up to the top and joins the two with walls. FormSupportData runs both and stores the
 * arrays in the support data, so the points, style, thickness and radius must be set before it is
 * called.
 */
#include "TevkSupportBaseBuilder.h"

#include "CollectTriangleIndicesFunctor.h"
#include "CollectTriangleIndicesFunctorEdge.h"
#include "RaftSkeleton.h"
#include "TevkSupportData.h"
#include "TevkTessellator.h"
#include "TriangleIndexFunctor.h"

#include <QMatrix4x4>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace {

constexpr double kPi = 3.1415926535;

// Converts millimetres to Clipper units of 0.01 mm. Rounding down instead of towards zero keeps
// the grid even across the origin: 1.239 becomes 123 and -1.231 becomes -124.
ClipperLib::IntPoint toInt(float x, float y)
{
    return ClipperLib::IntPoint(ClipperLib::cInt(int(std::floor(x * 100.0f))),
                                ClipperLib::cInt(int(std::floor(y * 100.0f))));
}

// A ring of 0.1 mm around a lone point: offset, it becomes a disc.
ClipperLib::Path hexagon(float x, float y)
{
    ClipperLib::Path path;
    const float r = 0.1f;
    for (int k = 0; k <= 6; ++k) {
        // The seventh point repeats the first through k % 6, so the ring closes on exactly the
        // same integer point.
        const double angle = double(k % 6) * kPi / 3.0;
        path.push_back(
            toInt(float(double(x) + double(r) * std::cos(angle)), float(double(y) + double(r) * std::sin(angle))));
    }
    return path;
}

// Removes the in-between points while every consecutive triple lies on one line; a bend anywhere
// keeps all points.
void dropCollinear(QVector<QVector3D>& points)
{
    if (points.size() < 3)
        return;
    std::set<int> noted;
    for (int i = 0; i < points.size() - 2; ++i) {
        const QVector3D da = points[i] - points[i + 1];
        const QVector3D db = points[i] - points[i + 2];
        const QVector3D ua = da.normalized();
        const QVector3D ub = db.normalized();
        // Both unit vectors point towards points[i]. If they agree, the other two points lie on
        // the same side of it and the nearer one is in between: for x = 0, 5, 10 index 1 is noted,
        // for x = 0, 10, 5 index 2. The limit of 0.05 allows a bend of roughly three degrees.
        if ((ua - ub).length() < 0.05f) {
            noted.insert(da.length() <= db.length() ? i + 1 : i + 2);
        } else if ((ua + ub).length() < 0.05f) {
            // Opposite directions mean that points[i] itself lies between the other two.
            noted.insert(i);
        } else {
            noted.clear();
            break;
        }
    }
    // Removes from the highest index down, so that the smaller indices still to come keep pointing
    // at the right entries.
    for (auto it = noted.rbegin(); it != noted.rend(); ++it)
        points.remove(*it);
}

// Appends the triangles of a quad strip over the entries of strip, in the order given.
void appendStrip(const QVector<unsigned int>& strip, QVector<unsigned int>& indices)
{
    std::vector<CollectTriangleIndicesFunctorEdge::Triple> triples;
    TriangleIndexFunctor<CollectTriangleIndicesFunctorEdge> quads;
    quads.setOutput(&triples);
    // The functor sees only positions 0 to size - 1; the loop below translates them back into the
    // vertex indices held in strip.
    quads.drawArrays(8 /* quad strip */, 0, strip.size());
    for (const auto& t : triples)
        for (quint32 position : t)
            indices.append(strip[int(position)]);
}

// [upper(0), lower(0), upper(1), lower(1), ..., upper(0), lower(0)]: a closed band between two rings.
QVector<unsigned int> band(int m, const std::function<unsigned int(int)>& upper,
                           const std::function<unsigned int(int)>& lower)
{
    QVector<unsigned int> strip;
    strip.reserve(2 * m + 2);
    for (int j = 0; j < m; ++j) {
        strip.append(upper(j));
        strip.append(lower(j));
    }
    // Repeating the first pair adds the quad that closes the ring: four contour points give ten
    // entries and four quads.
    strip.append(upper(0));
    strip.append(lower(0));
    return strip;
}

} // namespace

// The shape argument is not used; baseType decides the form. With an empty outline the support
// data is returned without new arrays and without finishMesh, so a caller gets an object in either
// case.
QSharedPointer<TevkSupportData> TevkSupportBaseBuilder::FormSupportData(TevkSupportParam::SupportShape)
{
    if (!data)
        data = QSharedPointer<TevkSupportData>::create();
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    const RaftOutline outline = buildSubface(baseType);
    if (outline.isEmpty())
        return data;
    buildRaftFace(outline, baseType, vertices, indices);
    data->setVertexArray(vertices);
    data->setIndiceArray(indices);
    TevkSupportData::finishMesh(data.data());
    return data;
}

// Returns the raft's footprint as parts on z = 0, or an empty outline when there are no points,
// the skeleton reports none, or the style is not Linear, Triangular or Full. It thins the stored
// points in place, so a straight row of three or more ends up in the two-point branch below.
RaftOutline TevkSupportBaseBuilder::buildSubface(TevkSupportParam::BaseStyle style)
{
    RaftOutline outline;
    if (points.isEmpty())
        return outline;
    dropCollinear(points);

    ClipperLib::Paths paths;
    if (points.size() >= 3) {
        const RaftSkeleton skeleton = RaftSkeleton::build(points, style);
        if (skeleton.none)
            return outline;
        for (const RaftSkeleton::Segment& s : skeleton.segments)
            paths.push_back({toInt(s.first.x, s.first.y), toInt(s.second.x, s.second.y)});
        for (const QVector3D& p : skeleton.isolated)
            paths.push_back(hexagon(p.x(), p.y()));
    } else if (points.size() == 2) {
        const QVector3D p0 = points[0];
        const QVector3D p1 = points[1];
        const double dx = double(p1.x()) - double(p0.x());
        const double dy = double(p1.y()) - double(p0.y());
        const double length = std::sqrt(dx * dx + dy * dy);
        // The unit normal of the line, a quarter turn counter-clockwise; none for equal points.
        const double nx = length > 0.0 ? -dy / length : 0.0;
        const double ny = length > 0.0 ? dx / length : 0.0;
        const double offset = double(0.2f);
        auto at = [&](const QVector3D& p, double side) {
            return toInt(float(double(p.x()) + side * offset * nx), float(double(p.y()) + side * offset * ny));
        };
        paths.push_back({at(p0, 1.0), at(p1, 1.0)});
        paths.push_back({at(p1, -1.0), at(p0, -1.0)});
    } else {
        paths.push_back(hexagon(points[0].x(), points[0].y()));
    }

    ClipperLib::Paths solution;
    // The arc tolerance of 0.25 is in Clipper units, so rounded ends stray at most about 0.0025 mm
    // from a true arc. The miter limit has no effect on round joins.
    ClipperLib::ClipperOffset offset(2.0, 0.25);
    offset.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etOpenRound);
    // The offset applies to each side of a line: a radius of 0.5 mm gives 100 units, or 1 mm per
    // side and a strip 2 mm wide. For other styles solution stays empty, and so does the outline.
    if (style == TevkSupportParam::Linear || style == TevkSupportParam::Triangular || style == TevkSupportParam::Full)
        offset.Execute(solution, double(2.0f * (radius * 100.0f)));

    ClipperLib::Clipper clipper;
    clipper.AddPaths(solution, ClipperLib::ptSubject, true);
    // A PolyTree is used rather than a flat path list because its nesting tells which holes belong
    // to which outer contour.
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);

    std::vector<PolygonsPart> parts;
    splitIntoParts_processPolyTreeNode(&tree, parts);
    for (PolygonsPart& part : parts) {
        if (part.size() > 1) {
            ClipperLib::Clipper difference;
            difference.AddPath(part.front(), ClipperLib::ptSubject, true);
            difference.AddPaths(ClipperLib::Paths(part.begin() + 1, part.end()), ClipperLib::ptClip, true);
            ClipperLib::Paths result;
            difference.Execute(ClipperLib::ctDifference, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            part = result;
        }
        QVector<QVector<QVector3D>> polygons;
        for (const ClipperLib::Path& path : part) {
            const float area = float(ClipperLib::Area(path));
            // Holes have negative area here, so an outer contour passes this test however small it
            // is. A hole dropped at this point gets neither an opening nor walls.
            if (area > -100.0f && area < 0.0f)
                continue; // a hole smaller than 0.01 mm2
            QVector<QVector3D> polygon;
            polygon.reserve(int(path.size()));
            for (const ClipperLib::IntPoint& p : path)
                polygon.append(QVector3D(float(double(p.X) / 100.0), float(double(p.Y) / 100.0), 0.0f));
            polygons.append(polygon);
            // Full keeps just the first contour, which fills the part's holes.
            if (style == TevkSupportParam::Full)
                break;
        }
        outline.append(polygons);
    }
    return outline;
}

void TevkSupportBaseBuilder::splitIntoParts_processPolyTreeNode(ClipperLib::PolyNode* node,
                                                                std::vector<PolygonsPart>& parts) const
{
    if (!node)
        return;
    // Tree levels alternate between outer contours and holes. An outline lying inside a hole is
    // therefore a part of its own, found by recursing into the hole. The outer contour is pushed
    // first because buildRaftFace flares contour 0.
    for (ClipperLib::PolyNode* child : node->Childs) {
        PolygonsPart part;
        part.push_back(child->Contour);
        for (ClipperLib::PolyNode* hole : child->Childs) {
            part.push_back(hole->Contour);
            splitIntoParts_processPolyTreeNode(hole, parts);
        }
        parts.push_back(part);
    }
}

void TevkSupportBaseBuilder::buildRaftFace(const RaftOutline& outline, TevkSupportParam::BaseStyle style,
                                           QSharedPointer<QVector<QVector3D>>& vertices,
                                           QSharedPointer<QVector<unsigned int>>& indices)
{
    if (!vertices)
        vertices = QSharedPointer<QVector<QVector3D>>::create();
    if (!indices)
        indices = QSharedPointer<QVector<unsigned int>>::create();
    for (const QVector<QVector<QVector3D>>& part : outline) {
        auto v = QSharedPointer<QVector<QVector3D>>::create();
        QVector<unsigned int> I;
        TevkTessellator tessellator;
        QVector<QSharedPointer<QVector<unsigned int>>> contours;
        QVector<int> starts;
        for (const QVector<QVector3D>& polygon : part) {
            // Remembers where each contour begins in v. The walls address contour points as this
            // start plus their position, so those vertices have to keep their places through
            // tessellation.
            starts.append(v->size());
            auto contour = QSharedPointer<QVector<unsigned int>>::create();
            for (const QVector3D& p : polygon) {
                contour->append(unsigned(v->size()));
                v->append(p);
            }
            contours.append(contour);
        }
        tessellator.retessellatePolygons(v, contours);

        std::vector<CollectTriangleIndicesFunctor::Triple> bottom;
        for (const TessPrimitive& primitive : qAsConst(tessellator.primitives)) {
            if (!primitive.indices || primitive.indices->isEmpty())
                continue;
            TriangleIndexFunctor<CollectTriangleIndicesFunctor> triangles;
            triangles.setOutput(&bottom);
            triangles.drawElements(GLenum(primitive.mode), primitive.indices->size(), primitive.indices->constData());
        }
        for (const auto& t : bottom)
            I << t[0] << t[1] << t[2];

        // Read after tessellation, so the top copy covers whatever v holds by then. From here on,
        // bottom vertex i has its top twin at i + B.
        const unsigned int B = unsigned(v->size());
        for (unsigned int k = 0; k < B; ++k)
            v->append(QVector3D((*v)[int(k)].x(), (*v)[int(k)].y(), thickness));
        // Swapping the last two corners makes the top face the opposite way from the bottom: with
        // B = 8, triangle 0, 1, 2 becomes 8, 10, 9.
        for (const auto& t : bottom)
            I << t[0] + B << t[2] + B << t[1] + B;

        const bool rim = style == TevkSupportParam::Triangular || style == TevkSupportParam::Full;
        const bool walls = rim || style == TevkSupportParam::Linear;
        for (int k = 0; walls && k < part.size(); ++k) {
            const int m = part[k].size();
            if (m == 0)
                continue;
            const unsigned int s = unsigned(starts[k]);
            // Holes, and every contour of a Linear raft, get one straight band between the bottom
            // ring and its top twin. Only the outer contour of the rim styles goes on to the
            // flare.
            if (k > 0 || !rim) {
                appendStrip(band(
                                m, [&](int j) { return s + unsigned(j) + B; }, [&](int j) { return s + unsigned(j); }),
                            I);
                continue;
            }
            const float big = std::numeric_limits<float>::max();
            float minX = big, maxX = -big, minY = big, maxY = -big;
            for (const QVector3D& p : part[k]) {
                minX = std::min(minX, p.x());
                maxX = std::max(maxX, p.x());
                minY = std::min(minY, p.y());
                maxY = std::max(maxY, p.y());
            }
            const float w = maxX - minX;
            const float h = maxY - minY;
            const float cx = (minX + maxX) * 0.5f;
            const float cy = (minY + maxY) * 0.5f;
            const float t = thickness;
            QMatrix4x4 flare;
            flare.translate(cx, cy, 0.0f);
            // A contour without width on an axis is not widened on it (no division by zero).
            flare.scale(w > 0.0f ? (w + t) / w : 1.0f, h > 0.0f ? (h + t) / h : 1.0f, 0.0f);
            flare.translate(-cx, -cy, 0.0f);
            const unsigned int r1 = unsigned(v->size());
            for (const QVector3D& p : part[k]) {
                const QVector3D q = flare.map(p);
                v->append(QVector3D(q.x(), q.y(), 0.5f * t));
            }
            const unsigned int r2 = unsigned(v->size());
            for (const QVector3D& p : part[k]) {
                const QVector3D q = flare.map(p);
                v->append(QVector3D(q.x(), q.y(), 0.75f * t));
            }
            // Three bands make the rim: outward from the bottom edge to half height, straight up
            // to three quarters, then back in to the top edge. With t = 2 the rings lie at z = 0,
            // 1, 1.5 and 2.
            appendStrip(band(
                            m, [&](int j) { return r1 + unsigned(j); }, [&](int j) { return s + unsigned(j); }),
                        I);
            appendStrip(band(
                            m, [&](int j) { return r2 + unsigned(j); }, [&](int j) { return r1 + unsigned(j); }),
                        I);
            appendStrip(band(
                            m, [&](int j) { return s + unsigned(j) + B; }, [&](int j) { return r2 + unsigned(j); }),
                        I);
        }

        // Each part counts its vertices from zero, so its indices are shifted by what earlier
        // parts stored: after 100 vertices, index 0 becomes 100. The size must be read before this
        // part's vertices are appended.
        const unsigned int base = unsigned(vertices->size());
        for (unsigned int index : qAsConst(I))
            indices->append(index + base);
        vertices->append(*v);
    }
}
