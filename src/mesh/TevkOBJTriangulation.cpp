#include "TevkOBJTriangulation.h"

#include <QDebug>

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

struct Point2
{
    double x;
    double y;
};

bool samePoint(const Point2& a, const Point2& b)
{
    return a.x == b.x && a.y == b.y;
}
} // namespace

bool TevkOBJTriangulation::trianglateMesh(const std::vector<Face>& faces, const QVector<QVector3D>& vertices,
                                          QVector<unsigned int>* indices, const TevkReadControl& control)
{
    std::vector<unsigned int> triangles;
    int failures = 0;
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
    qDebug() << " triangleate end.....";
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
    std::vector<QVector3D> corners(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        corners[size_t(i)] = vertices.at(int(face[size_t(i)]));

    // Newell normal, to find the coordinate plane the polygon is most nearly parallel to.
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    for (int i = 0; i < n; ++i) {
        const QVector3D& a = corners[size_t(i)];
        const QVector3D& b = corners[size_t((i + 1) % n)];
        nx += (a.y() - b.y()) * (a.z() + b.z());
        ny += (a.z() - b.z()) * (a.x() + b.x());
        nz += (a.x() - b.x()) * (a.y() + b.y());
    }
    // Project so that the polygon runs counter-clockwise in 2D, whichever way it was written.
    std::vector<Point2> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QVector3D& p = corners[size_t(i)];
        double u, v;
        bool swap;
        if (std::fabs(nx) > std::fabs(ny) && std::fabs(nx) > std::fabs(nz)) {
            u = p.y();
            v = p.z();
            swap = nx < 0.0f;
        } else if (std::fabs(ny) > std::fabs(nz) && std::fabs(ny) >= std::fabs(nx)) {
            u = p.z();
            v = p.x();
            swap = ny < 0.0f;
        } else {
            u = p.x();
            v = p.y();
            swap = nz < 0.0f;
        }
        pts[size_t(i)] = swap ? Point2{v, u} : Point2{u, v};
    }

    std::vector<char> removed(static_cast<size_t>(n), 0);
    int prev = n - 1;
    int cur = 0;
    int remaining = n;
    int wraps = 0;
    int tests = 0;
    bool found = true;
    auto c = [&](int i) { return face[size_t(i)]; };
    while (true) {
        if (++tests >= kEarTestsPerCancelCheck) {
            tests = 0;
            if (control.isCanceled())
                return false;
        }
        int next = cur;
        do {
            next = (next + 1) % n;
        } while (removed[size_t(next)]);
        if (next < cur && ++wraps >= 2) {
            found = false;
            break;
        }
        const Point2& P = pts[size_t(prev)];
        const Point2& C = pts[size_t(cur)];
        const Point2& N = pts[size_t(next)];
        const float e1x = float(N.x - C.x), e1y = float(N.y - C.y);
        const float e2x = float(P.x - C.x), e2y = float(P.y - C.y);
        bool ear = e1x * e2y - e1y * e2x > 0.0f;
        if (ear) {
            const double ex = C.x - P.x, ey = C.y - P.y;
            const double fx = N.x - P.x, fy = N.y - P.y;
            const float dee = float(ex * ex + ey * ey);
            const float dff = float(fx * fx + fy * fy);
            const float def = float(ex * fx + ey * fy);
            const float inv = 1.0f / (dee * dff - def * def);
            for (int q = 0; q < n; ++q) {
                const Point2& Q = pts[size_t(q)];
                // A corner repeated at an ear's own position must not block that ear.
                if (samePoint(Q, P) || samePoint(Q, C) || samePoint(Q, N))
                    continue;
                const double wx = Q.x - P.x, wy = Q.y - P.y;
                const float dew = float(ex * wx + ey * wy);
                const float dfw = float(fx * wx + fy * wy);
                const float s = (dff * dew - def * dfw) * inv;
                const float t = (dee * dfw - def * dew) * inv;
                if (s > -kOnDiagonal && t > 0.0f && s + t < 1.0f) {
                    ear = false;
                    break;
                }
            }
        }
        if (ear) {
            out.insert(out.end(), {c(prev), c(cur), c(next)});
            removed[size_t(cur)] = 1;
            --remaining;
            wraps = 0;
            if (remaining <= 3)
                break;
            cur = next;
        } else {
            prev = cur;
            cur = next;
        }
    }

    if (!found) {
        qDebug() << "find ear is fail.." << failures;
        ++failures;
        for (int i = 0; i < n; ++i) {
            qDebug() << "qvec2d" << i << ": ";
            const QVector3D& p = corners[size_t(i)];
            qDebug().noquote() << QString::asprintf("%.6f", double(p.x()));
            qDebug().noquote() << QString::asprintf("%.6f", double(p.y()));
            qDebug().noquote() << QString::asprintf("%.6f", double(p.z()));
        }
    }
    // The corners left close the polygon; after a failed search only the first three of them
    // form a triangle.
    unsigned int last[3];
    int k = 0;
    for (int i = 0; i < n && k < 3; ++i) {
        if (!removed[size_t(i)])
            last[k++] = c(i);
    }
    if (k == 3)
        out.insert(out.end(), {last[0], last[1], last[2]});
    return true;
}
