#include "TevkOBJTriangulation.h"

#include "TevkClamp.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {
// Faces between two progress reports; the cancel flag is read for every face.
constexpr int kFacesPerReport = 51200;
// A corner on the diagonal that an ear would cut off (or within rounding of it) blocks that ear:
// cutting along a diagonal that touches another corner leaves the rest of the polygon folded over
// itself, so that later triangles turn the wrong way. Axis-aligned outlines (an L, a comb) have
// such corners all the time.
constexpr float kOnDiagonal = 1e-5f;
// Ear tests between two looks at the cancel flag inside one polygon: a polygon with many
// thousand corners can take long enough for a user to give up on it.
constexpr int kEarTestsPerCancelCheck = 4096;
// The sharpest turn to the right, in radians, that a polygon cut as a fan may have.
constexpr double kFanDent = 1e-2;
// The cells of the grid that finds the corners near an ear, at most this many along each side.
constexpr int kMaxGridSide = 1024;

struct Point2
{
    double x;
    double y;
};

bool samePoint(const Point2& a, const Point2& b)
{
    return a.x == b.x && a.y == b.y;
}

// Positive when a, b, c turn to the left.
double turn(const Point2& a, const Point2& b, const Point2& c)
{
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

// The corners that can block an ear (those that do not turn left), filed by position, so that an
// ear test looks only at the corners near the ear instead of at every corner of the polygon.
class CornerGrid
{
public:
    CornerGrid(const std::vector<Point2>& pts, int blockers) : m_pts(pts)
    {
        m_minX = m_maxX = pts[0].x;
        m_minY = m_maxY = pts[0].y;
        for (const Point2& p : pts) {
            m_minX = std::min(m_minX, p.x);
            m_maxX = std::max(m_maxX, p.x);
            m_minY = std::min(m_minY, p.y);
            m_maxY = std::max(m_maxY, p.y);
        }
        m_side = std::max(1, std::min(kMaxGridSide, int(std::sqrt(double(blockers)))));
        m_scaleX = m_maxX > m_minX ? m_side / (m_maxX - m_minX) : 0.0;
        m_scaleY = m_maxY > m_minY ? m_side / (m_maxY - m_minY) : 0.0;
        m_cells.resize(size_t(m_side) * size_t(m_side));
    }

    void insert(int corner)
    {
        const Point2& p = m_pts[size_t(corner)];
        m_cells[size_t(cellY(p.y)) * size_t(m_side) + size_t(cellX(p.x))].push_back(corner);
    }

    // Calls visit for every corner filed in a cell that the box touches, until visit says stop.
    template <class Visit> bool any(double x0, double y0, double x1, double y1, Visit visit) const
    {
        const int cx0 = cellX(x0), cx1 = cellX(x1), cy0 = cellY(y0), cy1 = cellY(y1);
        for (int cy = cy0; cy <= cy1; ++cy) {
            for (int cx = cx0; cx <= cx1; ++cx) {
                for (const int corner : m_cells[size_t(cy) * size_t(m_side) + size_t(cx)]) {
                    if (visit(corner))
                        return true;
                }
            }
        }
        return false;
    }

private:
    int cell(double v, double min, double scale) const
    {
        // A zero offset times an infinite scale (a polygon a few denormals wide) is NaN: the
        // last cell, as for any other point at the far edge.
        return TevkClamp::toInt((v - min) * scale, 0, m_side - 1, m_side - 1);
    }
    int cellX(double x) const { return cell(x, m_minX, m_scaleX); }
    int cellY(double y) const { return cell(y, m_minY, m_scaleY); }

    const std::vector<Point2>& m_pts;
    double m_minX, m_maxX, m_minY, m_maxY;
    double m_scaleX, m_scaleY;
    int m_side;
    std::vector<std::vector<int>> m_cells;
};
} // namespace

bool TevkOBJTriangulation::trianglateMesh(const std::vector<Face>& faces, const QVector<QVector3D>& vertices,
                                          QVector<unsigned int>* indices, const TevkReadControl& control)
{
    std::vector<unsigned int> triangles;
    int failures = 0; // faces that had to be cut where no clean ear was left
    int counter = 0;
    const size_t faceCount = faces.size();
    for (size_t i = 0; i < faceCount; ++i) {
        if (++counter > kFacesPerReport) {
            control.report(0.8f + 0.2f * (float(i) / float(faceCount)));
            counter = 0;
        }
        if (control.isCanceled()) {
            qDebug() << "task is canceled!";
            return false;
        }
        const Face& face = faces[i];
        // Faces of one or two corners enclose no area and give no triangle.
        if (face.size() < 3)
            continue;
        if (face.size() == 3) {
            triangles.insert(triangles.end(), face.begin(), face.end());
        } else if (face.size() == 4) {
            splitQuad(face, vertices, triangles);
        } else if (!clipEars(face, vertices, triangles, failures, control)) {
            qDebug() << "task is canceled!";
            return false;
        }
    }
    if (failures > 0)
        qInfo().noquote() << "OBJ:" << failures
                          << "faces cross or touch themselves or enclose no area; they were cut into triangles "
                             "that may overlap, none was left out.";
    indices->reserve(indices->size() + int(triangles.size()));
    for (unsigned int index : triangles)
        indices->append(index);
    return true;
}

void TevkOBJTriangulation::splitQuad(const Face& face, const QVector<QVector3D>& vertices,
                                     std::vector<unsigned int>& out)
{
    auto P = [&](int u) { return vertices.at(int(face[size_t(u % 4)])); };
    // The diagonal that leaves a concave corner runs inside the quadrilateral; at such a corner
    // the two angles between its edges and that diagonal add up to more than a half turn.
    int split = 0;
    for (int u = 0; u < 4; ++u) {
        const QVector3D p = P(u);
        const QVector3D a = (P(u + 3) - p).normalized();
        const QVector3D d = (P(u + 2) - p).normalized();
        const QVector3D b = (P(u + 1) - p).normalized();
        const float sum = std::acos(QVector3D::dotProduct(a, d)) + std::acos(QVector3D::dotProduct(b, d));
        if (double(sum) > 3.1415926535) {
            split = u;
            break;
        }
    }
    auto c = [&](int u) { return face[size_t(u % 4)]; };
    out.insert(out.end(), {c(split), c(split + 1), c(split + 2)});
    out.insert(out.end(), {c(split), c(split + 2), c(split + 3)});
}

bool TevkOBJTriangulation::clipEars(const Face& face, const QVector<QVector3D>& vertices,
                                    std::vector<unsigned int>& out, int& failures, const TevkReadControl& control)
{
    const int n = int(face.size());
    auto c = [&](int i) { return face[size_t(i)]; };

    // Newell normal, to find the coordinate plane the polygon is most nearly parallel to.
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (int i = 0; i < n; ++i) {
        const QVector3D& a = vertices.at(int(c(i)));
        const QVector3D& b = vertices.at(int(c((i + 1) % n)));
        nx += (double(a.y()) - b.y()) * (double(a.z()) + b.z());
        ny += (double(a.z()) - b.z()) * (double(a.x()) + b.x());
        nz += (double(a.x()) - b.x()) * (double(a.y()) + b.y());
    }
    // Project so that the polygon runs counter-clockwise in 2D, whichever way it was written.
    std::vector<Point2> pts(static_cast<size_t>(n));
    bool finite = std::isfinite(nx) && std::isfinite(ny) && std::isfinite(nz);
    for (int i = 0; i < n; ++i) {
        const QVector3D& p = vertices.at(int(c(i)));
        double u, v;
        bool swap;
        if (std::fabs(nx) > std::fabs(ny) && std::fabs(nx) > std::fabs(nz)) {
            u = p.y();
            v = p.z();
            swap = nx < 0.0;
        } else if (std::fabs(ny) > std::fabs(nz) && std::fabs(ny) >= std::fabs(nx)) {
            u = p.z();
            v = p.x();
            swap = ny < 0.0;
        } else {
            u = p.x();
            v = p.y();
            swap = nz < 0.0;
        }
        pts[size_t(i)] = swap ? Point2{v, u} : Point2{u, v};
        finite = finite && std::isfinite(u) && std::isfinite(v);
    }

    std::vector<int> prev(static_cast<size_t>(n)), next(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        prev[size_t(i)] = (i + n - 1) % n;
        next[size_t(i)] = (i + 1) % n;
    }
    // A corner turns left (convex) or not; only the others can lie inside an ear.
    std::vector<char> convex(static_cast<size_t>(n));
    int blockers = 0;
    int dents = 0;        // corners that turn right by more than the rounding of floats explains
    double turning = 0.0; // the sum of the outer angles, a whole turn for a convex polygon
    for (int i = 0; i < n && finite; ++i) {
        const Point2& P = pts[size_t(prev[size_t(i)])];
        const Point2& C = pts[size_t(i)];
        const Point2& N = pts[size_t(next[size_t(i)])];
        convex[size_t(i)] = turn(P, C, N) > 0.0;
        blockers += convex[size_t(i)] ? 0 : 1;
        const double dot = (C.x - P.x) * (N.x - C.x) + (C.y - P.y) * (N.y - C.y);
        const double angle = std::atan2(turn(P, C, N), dot);
        dents += angle < -kFanDent ? 1 : 0;
        turning += angle;
    }
    // A convex polygon needs no ear test, also when the rounding of its coordinates to floats
    // makes a fine circle look dented here and there: every corner is an ear. Its cut is the one
    // the ear walk makes, which starts at corner 0 with the last corner before it and keeps that
    // last corner while it cuts 0, 1, ... n - 4: the fan from corner n - 1, (n-1, 0, 1),
    // (n-1, 1, 2), ..., closed by the three corners left, (n-3, n-2, n-1). Any fan covers a flat
    // polygon, but the corners of an OBJ face need not lie in one plane, and there the choice of
    // diagonals is the surface. A polygon with a corner that is not a finite point is cut the same
    // way: its triangles that touch that corner are dropped later, and the rest keep their place.
    if (!finite || (dents == 0 && std::fabs(turning - 2.0 * M_PI) < 1e-3)) {
        for (int i = 0; i + 3 < n; ++i)
            out.insert(out.end(), {c(n - 1), c(i), c(i + 1)});
        out.insert(out.end(), {c(n - 3), c(n - 2), c(n - 1)});
        return true;
    }

    CornerGrid grid(pts, blockers);
    std::vector<char> filed(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        if (!convex[size_t(i)]) {
            grid.insert(i);
            filed[size_t(i)] = 1;
        }
    }
    std::vector<char> removed(static_cast<size_t>(n), 0);

    auto isEar = [&](int cur) {
        if (!convex[size_t(cur)])
            return false;
        const int p = prev[size_t(cur)], q = next[size_t(cur)];
        const Point2& P = pts[size_t(p)];
        const Point2& C = pts[size_t(cur)];
        const Point2& N = pts[size_t(q)];
        const double ex = C.x - P.x, ey = C.y - P.y;
        const double fx = N.x - P.x, fy = N.y - P.y;
        const double dee = ex * ex + ey * ey;
        const double dff = fx * fx + fy * fy;
        const double def = ex * fx + ey * fy;
        const double inv = 1.0 / (dee * dff - def * def);
        // A corner on the diagonal counts as inside, so the box reaches a little past it.
        const double slackX = std::fabs(fx) * kOnDiagonal + 1e-12, slackY = std::fabs(fy) * kOnDiagonal + 1e-12;
        const double x0 = std::min({P.x, C.x, N.x}) - slackX, x1 = std::max({P.x, C.x, N.x}) + slackX;
        const double y0 = std::min({P.y, C.y, N.y}) - slackY, y1 = std::max({P.y, C.y, N.y}) + slackY;
        return !grid.any(x0, y0, x1, y1, [&](int k) {
            if (removed[size_t(k)] || convex[size_t(k)] || k == p || k == cur || k == q)
                return false;
            const Point2& Q = pts[size_t(k)];
            // A corner repeated at an ear's own position must not block that ear.
            if (samePoint(Q, P) || samePoint(Q, C) || samePoint(Q, N))
                return false;
            const double wx = Q.x - P.x, wy = Q.y - P.y;
            const double dew = ex * wx + ey * wy;
            const double dfw = fx * wx + fy * wy;
            const double s = (dff * dew - def * dfw) * inv;
            const double t = (dee * dfw - def * dew) * inv;
            return s > -kOnDiagonal && t > 0.0 && s + t < 1.0;
        });
    };
    auto clip = [&](int cur) {
        const int p = prev[size_t(cur)], q = next[size_t(cur)];
        out.insert(out.end(), {c(p), c(cur), c(q)});
        removed[size_t(cur)] = 1;
        next[size_t(p)] = q;
        prev[size_t(q)] = p;
        // The two neighbours have new corners; one that stops turning left can now block an ear.
        for (const int k : {p, q}) {
            convex[size_t(k)] = turn(pts[size_t(prev[size_t(k)])], pts[size_t(k)], pts[size_t(next[size_t(k)])]) > 0.0;
            if (!convex[size_t(k)] && !filed[size_t(k)]) {
                grid.insert(k);
                filed[size_t(k)] = 1;
            }
        }
        return q;
    };

    int remaining = n;
    int cur = 0;
    int misses = 0; // corners tested since the last ear
    int tests = 0;
    bool forced = false;
    while (remaining > 3) {
        if (++tests >= kEarTestsPerCancelCheck) {
            tests = 0;
            if (control.isCanceled())
                return false;
        }
        if (isEar(cur)) {
            // Going on past the neighbour instead of at it spreads the cuts round the polygon:
            // cutting ears one after the other in one place grows a fan whose ever longer
            // diagonals make each ear test look at a larger part of the polygon (quadratic on a
            // large convex or star-shaped face); every other corner per round keeps them short.
            cur = next[size_t(clip(cur))];
            --remaining;
            misses = 0;
            continue;
        }
        cur = next[size_t(cur)];
        if (++misses < remaining)
            continue;
        // A whole round without an ear: the polygon crosses or touches itself. Cutting a corner
        // anyway (one that turns left when there is one) keeps every part of its area, at the
        // price of triangles that may overlap.
        forced = true;
        int pick = cur;
        for (int k = 0; k < remaining; ++k, pick = next[size_t(pick)]) {
            if (convex[size_t(pick)])
                break;
        }
        cur = clip(convex[size_t(pick)] ? pick : cur);
        --remaining;
        misses = 0;
    }
    if (forced)
        ++failures;
    out.insert(out.end(), {c(prev[size_t(cur)]), c(cur), c(next[size_t(cur)])});
    return true;
}
