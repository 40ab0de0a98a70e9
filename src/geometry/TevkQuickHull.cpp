/*
 * Builds the hull by growing a tetrahedron. buildMesh stores the points, finds the extremes and
 * lets selectBase and spansVolume turn flat input away before createConvexHalfEdgeMesh runs. That
 * loop takes a face with points outside it, removes the faces its farthest point sees, closes the
 * hole with a fan of triangles around that point and hands the removed faces' points to the new
 * ones. The order is binding: selectBase reads m_extremes, and the later steps index into
 * m_points.
 */
#include "TevkQuickHull.h"

#include <QDebug>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_set>

namespace {
using Face = TevkMeshBuilder::Face;
constexpr std::uint32_t kNone = TevkMeshBuilder::kNone;

// The normal is left unnormalized, so a plane value is the distance times the normal's length. For
// (0, 0, 0), (2, 0, 0), (0, 2, 0) the normal is (0, 0, 4), and a point one unit above gives 4.
// Signs can be compared between faces, magnitudes only within one face.
void planeOf(const QVector3D& w0, const QVector3D& w1, const QVector3D& w2, QVector3D& normal, float& offset)
{
    normal = QVector3D::crossProduct(w0 - w2, w1 - w2);
    offset = -QVector3D::dotProduct(normal, w0);
}

float planeValue(const QVector3D& normal, float offset, const QVector3D& p)
{
    return QVector3D::dotProduct(normal, p) + offset;
}
} // namespace

std::vector<QVector3D> TevkQuickHull::getConvexHull(const std::vector<QVector3D>& points, bool unused)
{
    return buildMesh(points, unused);
}

std::vector<QVector3D> TevkQuickHull::buildMesh(const std::vector<QVector3D>& points, bool)
{
    // Skips the copy when the caller passes the member itself.
    if (&points != &m_points)
        m_points = points;
    m_extremes = getExtremeValues();
    // The size test has to come first, because selectBase indexes m_points without checking and
    // would read past an empty array.
    if (m_points.size() < 4 || !spansVolume(selectBase())) {
        qWarning() << "TevkQuickHull: the points span no volume;" << m_points.size() << "points, no hull";
        m_mesh = TevkMeshBuilder();
        return {};
    }
    createConvexHalfEdgeMesh();
    qDebug() << "building success...";

    std::vector<QVector3D> result;
    std::unordered_set<std::uint32_t> met;
    for (std::size_t f = m_mesh.faces.size(); f-- > 0;) {
        const Face& face = m_mesh.faces[f];
        if (face.halfEdge == kNone)
            continue;
        // Neighbouring faces share corners; the set lets only the first appearance through.
        for (std::uint32_t v : m_mesh.getVertexIndicesOfFace(face)) {
            if (met.insert(v).second)
                result.push_back(m_points[v]);
        }
    }
    return result;
}

// Slot 2 * axis holds the index of the largest coordinate and slot 2 * axis + 1 that of the
// smallest. Ties keep the earlier point, and an empty set gives six zeros.
std::array<std::uint32_t, 6> TevkQuickHull::getExtremeValues() const
{
    std::array<std::uint32_t, 6> e{};
    for (std::uint32_t i = 1; i < m_points.size(); ++i) {
        const QVector3D& p = m_points[i];
        for (int axis = 0; axis < 3; ++axis) {
            if (p[axis] > m_points[e[2 * axis]][axis])
                e[2 * axis] = i;
            else if (p[axis] < m_points[e[2 * axis + 1]][axis])
                e[2 * axis + 1] = i;
        }
    }
    return e;
}

// Slots 2k and 2k + 1 both read axis k, so x running from -5 to 3 contributes 5. Indices past the
// array are skipped.
float TevkQuickHull::getScale(const std::vector<QVector3D>& points, const std::array<std::uint32_t, 6>& extremes)
{
    float scale = 0.0f;
    for (int i = 0; i < 6; ++i) {
        if (extremes[i] < points.size())
            scale = std::max(scale, std::fabs(points[extremes[i]][i / 2]));
    }
    return scale;
}

// Picks the tetrahedron's corners greedily: a far pair, then the point farthest from their line,
// then the point farthest from the plane of the three. When the points coincide, the distances
// stay 0 and spansVolume rejects the result.
TevkQuickHull::Base TevkQuickHull::selectBase() const
{
    Base base;
    // Farthest pair of the extremes.
    for (int i = 0; i < 6; ++i) {
        for (int j = i + 1; j < 6; ++j) {
            const float d = (m_points[m_extremes[i]] - m_points[m_extremes[j]]).length();
            if (d > base.pairDistance) {
                base.pairDistance = d;
                base.b = m_extremes[i];
                base.c = m_extremes[j];
            }
        }
    }
    // Farthest point from the line through them.
    const QVector3D pb = m_points[base.b];
    const QVector3D dir = m_points[base.c] - pb;
    const float dir2 = QVector3D::dotProduct(dir, dir);
    if (dir2 > 0.0f) {
        for (std::uint32_t i = 0; i < m_points.size(); ++i) {
            const QVector3D v = m_points[i] - pb;
            const float along = QVector3D::dotProduct(v, dir);
            // Pythagoras without a square root: with dir = (4, 0, 0) and v = (1, 3, 0), along is 4
            // and d2 is 10 - 16 / 16 = 9.
            const float d2 = QVector3D::dotProduct(v, v) - along * along / dir2;
            if (d2 > base.lineDistance2) {
                base.lineDistance2 = d2;
                base.third = i;
            }
        }
    }
    // Farthest point from the plane of the three.
    planeOf(pb, m_points[base.c], m_points[base.third], base.normal, base.offset);
    float best = 0.0f;
    for (std::uint32_t i = 0; i < m_points.size(); ++i) {
        const float value = planeValue(base.normal, base.offset, m_points[i]);
        // Either side of the plane will do; the sign is kept in fourthValue, from which
        // getInitialTetrahedron chooses the winding.
        if (std::fabs(value) > best) {
            best = std::fabs(value);
            base.fourth = i;
            base.fourthValue = value;
        }
    }
    return base;
}

bool TevkQuickHull::spansVolume(const Base& base) const
{
    // Each test relative to the extent, so that rounding of flat input is not taken for volume.
    const float extent = base.pairDistance;
    // The comparisons are negated so that a NaN also counts as no volume. For an extent of 10 the
    // limit is 0.0001, and the third point's squared distance must exceed its square.
    if (!(extent > 0.0f) || !std::isfinite(extent))
        return false;
    const float limit = kFlatness * extent;
    if (!(base.lineDistance2 > limit * limit))
        return false;
    const float normalLength = base.normal.length();
    return normalLength > 0.0f && std::fabs(base.fourthValue) / normalLength > limit;
}

void TevkQuickHull::setPlane(Face& face) const
{
    const auto w = m_mesh.getVertexIndicesOfFace(face);
    planeOf(m_points[w[0]], m_points[w[1]], m_points[w[2]], face.normal, face.offset);
}

// The face's plane must be set already. Both callers pass only points with a positive plane value,
// and the farthest one is tracked here so that the main loop needs no search.
void TevkQuickHull::assignPoint(std::uint32_t faceIndex, std::uint32_t point)
{
    Face& face = m_mesh.faces[faceIndex];
    if (!face.outsidePoints)
        face.outsidePoints = std::make_unique<std::vector<std::uint32_t>>();
    face.outsidePoints->push_back(point);
    const float value = planeValue(face.normal, face.offset, m_points[point]);
    if (value > face.farthestDist) {
        face.farthestDist = value;
        face.farthestPoint = point;
    }
}

TevkMeshBuilder TevkQuickHull::getInitialTetrahedron()
{
    const Base base = selectBase();
    // The fourth point must lie behind the base face.
    TevkMeshBuilder mesh = base.fourthValue > 0.0f ? TevkMeshBuilder(base.third, base.c, base.b, base.fourth)
                                                   : TevkMeshBuilder(base.b, base.c, base.third, base.fourth);
    // setPlane and assignPoint work on m_mesh, so the new mesh is swapped in while they run. The
    // second swap puts the previous mesh back and leaves the result in the local.
    std::swap(mesh, m_mesh);
    for (Face& face : m_mesh.faces)
        setPlane(face);
    for (std::uint32_t i = 0; i < m_points.size(); ++i) {
        for (std::uint32_t f = 0; f < 4; ++f) {
            // A point goes to the first face it lies outside of, and to no other. One outside none
            // of the four is inside the tetrahedron and is dropped, since the hull only grows.
            if (planeValue(m_mesh.faces[f].normal, m_mesh.faces[f].offset, m_points[i]) > 0.0f) {
                assignPoint(f, i);
                break;
            }
        }
    }
    std::swap(mesh, m_mesh);
    return mesh;
}

// Chains the edges so that each one ends where the next starts, an edge's start being the end of
// its opposite. Edges 1-2, 3-1, 2-3 become 1-2, 2-3, 3-1. When no successor is found the rest
// keeps its order.
void TevkQuickHull::reorderHorizonEdges(std::vector<std::uint32_t>& horizon) const
{
    const auto& he = m_mesh.halfEdges;
    for (std::size_t i = 0; i + 1 < horizon.size(); ++i) {
        const std::uint32_t end = he[horizon[i]].endVertex;
        bool found = false;
        for (std::size_t k = i + 1; k < horizon.size(); ++k) {
            if (he[he[horizon[k]].opposite].endVertex == end) {
                std::swap(horizon[i + 1], horizon[k]);
                found = true;
                break;
            }
        }
        if (!found)
            return;
    }
}

// Needs m_points and m_extremes set for input that spans a volume. The Queued flag keeps a face
// from standing in the queue twice.
void TevkQuickHull::createConvexHalfEdgeMesh()
{
    m_mesh = getInitialTetrahedron();
    std::deque<std::uint32_t> queue;
    for (std::uint32_t f = 0; f < 4; ++f) {
        Face& face = m_mesh.faces[f];
        if (face.outsidePoints && !face.outsidePoints->empty()) {
            face.flags |= Face::Queued;
            queue.push_back(f);
        }
    }
    std::uint64_t iteration = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
    std::vector<std::uint32_t> horizon;
    std::vector<std::uint32_t> visible;
    while (!queue.empty()) {
        if (++iteration == std::numeric_limits<std::uint64_t>::max())
            iteration = 0;
        const std::uint32_t f = queue.front();
        queue.pop_front();
        m_mesh.faces[f].flags &= std::uint8_t(~Face::Queued);
        // A queued face may have been removed by an earlier round, when another face's point saw
        // it too.
        if (!m_mesh.faces[f].outsidePoints || m_mesh.faces[f].halfEdge == kNone)
            continue;
        const std::uint32_t active = m_mesh.faces[f].farthestPoint;
        const QVector3D p = m_points[active];
        horizon.clear();
        visible.clear();

        // Flood fill over the faces that p sees. An entry holds a face and the half-edge,
        // belonging to the visible face already visited, through which it was reached; the first
        // entry has none.
        stack.assign(1, {f, kNone});
        while (!stack.empty()) {
            const auto [g, e] = stack.back();
            stack.pop_back();
            Face& face = m_mesh.faces[g];
            bool isVisible;
            // The round number stamps a checked face, so nothing needs resetting between rounds. A
            // hidden face reached again is not skipped: it borders the visible region along
            // another edge, which also belongs to the horizon.
            if (face.checkedIteration == iteration) {
                isVisible = (face.flags & Face::Visible) != 0;
                if (isVisible)
                    continue;
            } else {
                face.checkedIteration = iteration;
                isVisible = planeValue(face.normal, face.offset, p) > 0.0f;
            }
            if (isVisible) {
                face.flags = std::uint8_t((face.flags | Face::Visible) & ~Face::HorizonMask);
                visible.push_back(g);
                std::uint32_t h = face.halfEdge;
                for (int k = 0; k < 3; ++k) {
                    const std::uint32_t opposite = m_mesh.halfEdges[h].opposite;
                    // Does not go back across the edge the face was entered by.
                    if (opposite != e)
                        stack.push_back({m_mesh.halfEdges[opposite].face, h});
                    h = m_mesh.halfEdges[h].next;
                }
                continue;
            }
            face.flags &= std::uint8_t(~Face::Visible);
            horizon.push_back(e);
            Face& seen = m_mesh.faces[m_mesh.halfEdges[e].face];
            const std::uint32_t first = seen.halfEdge;
            // Stores the edge's position counted from the face's first half-edge; the removal loop
            // below walks in the same order to tell which edges to keep.
            const int bit = e == first ? 0 : e == m_mesh.halfEdges[first].next ? 1 : 2;
            seen.flags |= std::uint8_t(1u << (Face::HorizonShift + bit));
        }

        reorderHorizonEdges(horizon);
        m_newFaces.clear();
        m_newHalfEdges.clear();
        m_releasedPointLists.clear();
        // Each new triangle keeps its horizon edge and needs two more half-edges, taken first from
        // the inner edges of the removed faces. One visible face has 3 horizon edges and no inner
        // ones, so 6 are added; two adjacent faces have 4 and 2, so 8 are needed and 6 added.
        const std::size_t needed = 2 * horizon.size();
        for (std::uint32_t v : visible) {
            Face& face = m_mesh.faces[v];
            std::uint32_t h = face.halfEdge;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t next = m_mesh.halfEdges[h].next;
                if (!(face.flags & (1u << (Face::HorizonShift + k)))) {
                    if (m_newHalfEdges.size() < needed)
                        m_newHalfEdges.push_back(h);
                    else
                        m_mesh.disableHalfEdge(h);
                }
                h = next;
            }
            if (auto list = m_mesh.disableFace(v))
                m_releasedPointLists.push_back(std::move(list));
        }
        while (m_newHalfEdges.size() < needed)
            m_newHalfEdges.push_back(m_mesh.addHalfEdge());

        const std::size_t count = horizon.size();
        for (std::size_t j = 0; j < count; ++j) {
            const std::uint32_t ab = horizon[j];
            auto& he = m_mesh.halfEdges;
            // The horizon edge runs from b to a, so the triangle goes b, a, active and back to b,
            // and planeOf gets its corners in that same turning order.
            const std::uint32_t a = he[ab].endVertex;
            const std::uint32_t b = he[he[ab].opposite].endVertex;
            const std::uint32_t nf = m_mesh.addFace();
            m_newFaces.push_back(nf);
            const std::uint32_t ca = m_newHalfEdges[2 * j];
            const std::uint32_t bc = m_newHalfEdges[2 * j + 1];
            he[ab].next = bc;
            he[bc].next = ca;
            he[ca].next = ab;
            he[ab].face = he[bc].face = he[ca].face = nf;
            he[ca].endVertex = b;
            he[bc].endVertex = active;
            // Joins neighbouring triangles of the fan, which relies on the horizon being in order.
            // With 3 edges, triangle 0 owns half-edges 0 and 1, whose opposites are 5 of the last
            // triangle and 2 of the next.
            he[ca].opposite = m_newHalfEdges[j == 0 ? 2 * count - 1 : 2 * j - 1];
            he[bc].opposite = m_newHalfEdges[(2 * j + 2) % (2 * count)];
            Face& face = m_mesh.faces[nf];
            face.halfEdge = ab;
            planeOf(m_points[a], m_points[active], m_points[b], face.normal, face.offset);
        }

        for (const auto& list : m_releasedPointLists) {
            for (std::uint32_t point : *list) {
                // The active point is a hull vertex now. Points outside none of the new faces are
                // dropped with the released lists.
                if (point == active)
                    continue;
                for (std::uint32_t nf : m_newFaces) {
                    const Face& face = m_mesh.faces[nf];
                    if (planeValue(face.normal, face.offset, m_points[point]) > 0.0f) {
                        assignPoint(nf, point);
                        break;
                    }
                }
            }
        }
        for (std::uint32_t nf : m_newFaces) {
            Face& face = m_mesh.faces[nf];
            if (face.outsidePoints && !(face.flags & Face::Queued)) {
                face.flags |= Face::Queued;
                queue.push_back(nf);
            }
        }
    }
}
