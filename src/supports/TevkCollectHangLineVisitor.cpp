/*
 * Finds the low points of a mesh by walking downhill over its half-edges, then adds points along
 * the long creases that leave them. Visiting an instance remembers it and traverses down to the
 * model data, where its mirror flag selects the half-edge array and collect does the work. Each
 * walk that succeeds gives a vertex and a half-edge ending there, and collect circles the vertex
 * from that half-edge. World positions come from the constructor and must follow the mesh's vertex
 * numbering.
 */
#include "TevkCollectHangLineVisitor.h"

#include "FacetTri.h"
#include "HalfEdge.h"
#include "TevkCreateSupportStrategy.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"

#include <cmath>
#include <limits>

namespace {

constexpr quint32 kBorder = 0xFFFFFFFFu;
constexpr float kUnset = std::numeric_limits<float>::max();

// References the caller's data. The visited flags outlive a single walk, so later walks stop at
// triangles that earlier ones covered and do not circle the same minimum again.
struct Walk
{
    const std::vector<HalfEdge>& he;
    const QVector<QVector3D>& points;
    std::vector<char>& visited;

    bool valid(quint32 e) const { return e < he.size() && he[e].vertex < quint32(points.size()); }
    float height(quint32 e) const { return points[int(he[e].vertex)].z(); }

    // Walks down from the triangle of start; true with (vertex, half-edge ending there) when it
    // ends having gone round a vertex no neighbour undercuts.
    bool run(quint32 start, QPair<quint32, quint32>& result) const
    {
        float lowest = kUnset;
        QSet<quint32> walked; // half-edges of the triangles entered since the last new low
        quint32 e0 = start;
        // Every step marks a triangle, and a walk only goes round triangles it marked itself, so a
        // walk never needs more steps than there are half-edges; the bound guards broken meshes.
        for (size_t steps = 0; steps <= he.size(); ++steps) {
            if (!valid(e0))
                return false;
            // lowest is unset only on the first step, so this rejects a start in a covered
            // triangle without stopping a walk that circles its own.
            if (visited[e0] && lowest == kUnset)
                return false;
            const quint32 e1 = he[e0].next;
            if (!valid(e1))
                return false;
            const quint32 e2 = he[e1].next;
            if (!valid(e2))
                return false;
            visited[e0] = visited[e1] = visited[e2] = 1;
            const float z0 = height(e0), z1 = height(e1), z2 = height(e2);
            // A level triangle has no lowest corner to turn about, so the walk gives up.
            if (z0 == z1 && z1 == z2)
                return false;
            int k;
            // Picks the lowest corner, the later one on a tie: heights 3, 1, 2 give k = 1, and 1,
            // 2, 1 give k = 2.
            if (z1 > z0)
                k = z2 > z0 ? 0 : 2;
            else
                k = z2 > z1 ? 1 : 2;
            const quint32 ek = k == 0 ? e0 : (k == 1 ? e1 : e2);
            const float zk = k == 0 ? z0 : (k == 1 ? z1 : z2);
            const quint32 ck = he[ek].vertex;
            if (lowest == kUnset) {
                lowest = zk;
                result = {ck, ek};
            }
            // ek ends at the lowest corner, so the next half-edge leaves it, and that one's twin
            // ends there again in the neighbouring triangle. Stepping to the twin therefore turns
            // about the corner until a lower one appears.
            const quint32 after = he[ek].next;
            if (!valid(after))
                return false;
            const quint32 t = he[after].twin;
            if (t == kBorder || !valid(t))
                return false;
            if (visited[t]) {
                // Back in a triangle entered since the last new low: the circle is closed. Round a
                // tip shared by four triangles, the fourth one's twin belongs to the first.
                if (walked.contains(t)) {
                    if (lowest >= zk) {
                        lowest = zk;
                        result = {ck, ek};
                        return true;
                    }
                    walked << e0 << e1 << e2;
                    e0 = t;
                    continue;
                }
                return false; // ran into a triangle of an earlier walk
            }
            if (zk < lowest) {
                // A new low means a new corner to circle, so triangles passed on the way down must
                // not count as closing the circle.
                walked.clear();
                lowest = zk;
            }
            walked << e0 << e1 << e2;
            e0 = t;
        }
        return false;
    }
};

} // namespace

TevkCollectHangLineVisitor::TevkCollectHangLineVisitor(const QVector<QVector3D>& points, double)
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), worldPoints(points)
{
}

void TevkCollectHangLineVisitor::apply(TevkModelInstance& node)
{
    instance = &node;
    traverse(node);
}

void TevkCollectHangLineVisitor::apply(TevkModelData& node)
{
    const std::vector<HalfEdge>* edges =
        (instance && instance->getMirrorFlag() != 0) ? node.getMirrorHalfEdgeArray() : node.getHalfEdgeArray();
    const std::vector<FacetTri>* faces = node.getFaceArray();
    if (!edges || !faces)
        return;
    // Replaces the earlier result, so with several data nodes the last one counts.
    hangPoints = collect(*edges, *faces, worldPoints, TevkCreateSupportStrategy::supportSpacing());
}

QVector<QSharedPointer<TouchPoint>> TevkCollectHangLineVisitor::collect(const std::vector<HalfEdge>& he,
                                                                        const std::vector<FacetTri>& faces,
                                                                        const QVector<QVector3D>& points, float spacing)
{
    QVector<QSharedPointer<TouchPoint>> out;
    std::vector<char> visited(he.size(), 0);
    const Walk walk{he, points, visited};
    QVector<QPair<quint32, quint32>> minima;
    for (const FacetTri& face : faces) {
        QPair<quint32, quint32> result;
        if (walk.run(face.halfEdge, result))
            minima.append(result);
    }

    for (const auto& minimum : qAsConst(minima)) {
        const QVector3D p = points[int(minimum.first)];
        auto lowest = QSharedPointer<TouchPoint>::create();
        lowest->touchPoint = p;
        lowest->normal = QVector3D(0, 0, -1);
        out.append(lowest);

        // Round the fan of the minimum, one edge leaving it per triangle.
        quint32 h = minimum.second;
        for (size_t guard = 0; guard <= he.size(); ++guard) {
            if (!walk.valid(h))
                break;
            const quint32 n = he[h].next;
            if (!walk.valid(n))
                break;
            const QVector3D q = points[int(he[n].vertex)];
            const float d = q.distanceToPoint(p);
            const quint32 t = he[n].twin;
            // Edges no longer than the spacing get no extra points, and a border edge has no
            // second triangle to form a crease with.
            if (d > spacing && t != kBorder && walk.valid(t)) {
                const QVector3D u = (q - p) / d;
                // The angle from straight up, clamped because rounding can push the dot product
                // past 1. Edges within 45 degrees of vertical are left out below.
                const double a = std::acos(double(qBound(-1.0f, QVector3D::dotProduct(u, QVector3D(0, 0, 1)), 1.0f)));
                const quint32 across = he[n].next;
                const quint32 beyond = he[t].next;
                if (a > 0.785398163375 && walk.valid(across) && walk.valid(beyond)) {
                    const QVector3D x = points[int(he[across].vertex)];
                    const QVector3D y = points[int(he[beyond].vertex)];
                    // Both cross products are ordered so that coplanar triangles give equal
                    // normals. b is then the angle between them, and creases under 0.05 radians,
                    // about 3 degrees, count as flat.
                    const QVector3D c1 = QVector3D::crossProduct(u, x - p).normalized();
                    const QVector3D c2 = QVector3D::crossProduct(y - p, u).normalized();
                    const double b =
                        std::acos(double(qBound(-1.0f, QVector3D::dotProduct(c1, c2), 1.0f))) + 1.1920929e-7;
                    if (b > 0.05 && b < 3.1415926535) {
                        // sin(a) * d is the edge's horizontal length: 10 mm at 60 degrees gives
                        // 8.66, which at spacing 3 makes 3 parts and points at 1/3 and 2/3. The
                        // ends get none here; the minimum already has its own.
                        const int count = int(std::ceil(std::sin(float(a)) * d / spacing));
                        for (int i = 1; i < count; ++i) {
                            auto crease = QSharedPointer<TouchPoint>::create();
                            crease->touchPoint = p + (q - p) * (float(i) / float(count));
                            crease->normal = c1 + c2;
                            out.append(crease);
                        }
                    }
                }
            }
            // The twin ends at the minimum too, so it starts the next triangle of the fan. The
            // round ends at the first half-edge or at a border.
            h = t;
            if (h == minimum.second || h == kBorder)
                break;
        }
    }
    return out;
}
