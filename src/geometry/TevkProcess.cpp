/*
 * Follows the cut from triangle to triangle rather than collecting loose segments. GetOutLine
 * starts at an unmarked half-edge going down through the plane, leaves the triangle by its rising
 * edge, steps to that edge's twin and repeats until it is back at the start, with CrossZ giving
 * the point of each crossing. Marks on the caller's half-edges record the progress and are cleared
 * before either return.
 */
#include "TevkProcess.h"

#include <cmath>

namespace {
constexpr quint32 kNone = 0xFFFFFFFFu;
constexpr float kMerge = 0.00001f;
} // namespace

TevkProcess::TevkProcess(TevkModelInstance* instance) : m_instance(instance) {}

bool TevkProcess::CrossZ(const tagPoint3D& a, const tagPoint3D& b, float h, tagPoint3D& out)
{
    // Needs a.z != b.z; both callers pass an edge with one end strictly below h. For a = (0, 0,
    // 0), b = (2, 4, 4) and h = 1, t is 0.25 and out is (0.5, -1, 1).
    const float t = (h - a.z) / (b.z - a.z);
    out.x = a.x + (b.x - a.x) * t;
    out.y = -(a.y + (b.y - a.y) * t);
    out.z = h;
    return true;
}

bool TevkProcess::GetOutLine(std::vector<HalfEdge>& halfEdges, std::vector<tagPoint3D>& points, float h)
{
    const std::size_t count = halfEdges.size();
    // Indices come from the caller's arrays; one that points outside them ends that walk.
    const auto valid = [&](quint32 e) {
        return e < count && halfEdges[e].vertex < points.size() && halfEdges[e].next < count &&
               halfEdges[halfEdges[e].next].next < count &&
               halfEdges[halfEdges[halfEdges[e].next].next].vertex < points.size();
    };
    const auto endOf = [&](quint32 e) -> const tagPoint3D& { return points[halfEdges[e].vertex]; };
    // A half-edge stores only its end vertex; in a triangle its start is the end of the edge two
    // steps on.
    const auto startOf = [&](quint32 e) -> const tagPoint3D& {
        return points[halfEdges[halfEdges[halfEdges[e].next].next].vertex];
    };
    std::vector<quint32> touched;
    const auto touch = [&](quint32 e) {
        halfEdges[e].mark = true;
        touched.push_back(e);
    };
    const auto clearMarks = [&] {
        for (quint32 e : touched)
            halfEdges[e].mark = false;
    };

    std::size_t resume = 0;
    for (;;) {
        quint32 s = kNone;
        for (std::size_t e = resume; e < count; ++e) {
            if (!halfEdges[e].mark && valid(quint32(e)) && endOf(quint32(e)).z < h && startOf(quint32(e)).z > h) {
                s = quint32(e);
                break;
            }
        }
        if (s == kNone)
            break;
        // Marks stay set until the search ends, so no edge before s can become a start later.
        resume = s;

        QVector<tagPoint3D> outline;
        tagPoint3D first;
        CrossZ(endOf(s), startOf(s), h, first);
        outline.append(first);
        touch(s);
        quint32 c = s;
        for (;;) {
            const quint32 n1 = halfEdges[c].next;
            const quint32 n2 = halfEdges[n1].next;
            quint32 g = kNone;
            for (quint32 candidate : {n1, n2}) {
                // An end exactly at h counts as reached, which lets the walk pass through a vertex
                // lying in the plane. The triangles around such a vertex give the same point
                // again, and the distance test below drops the repeats.
                if (valid(candidate) && endOf(candidate).z >= h && startOf(candidate).z < h) {
                    g = candidate;
                    break;
                }
            }
            // A crossing edge already walked means the chain runs into another outline: stop
            // rather than circle for ever.
            if (g == kNone || halfEdges[g].mark)
                break;
            tagPoint3D p;
            CrossZ(endOf(g), startOf(g), h, p);
            const tagPoint3D& last = outline.last();
            if (std::hypot(p.x - last.x, p.y - last.y, p.z - last.z) >= kMerge)
                outline.append(p);
            touch(g);
            const quint32 t = halfEdges[g].twin;
            if (t == kNone || t >= count || t == s)
                break;
            if (halfEdges[t].mark || !valid(t))
                break;
            touch(t);
            c = t;
        }
        m_outlines.append(outline);
    }

    for (std::size_t e = 0; e < count; ++e) {
        if (halfEdges[e].mark || !valid(quint32(e)))
            continue;
        const quint32 n1 = halfEdges[e].next;
        const float a = endOf(quint32(e)).z;
        const float b = endOf(n1).z;
        const float third = endOf(halfEdges[n1].next).z;
        // Edge n1 lies in the plane and the third corner does not. Clearing also drops outlines
        // appended by earlier calls.
        if (std::fabs(a - h) <= kMerge && std::fabs(b - h) <= kMerge && std::fabs(third - h) > kMerge) {
            m_outlines.clear();
            clearMarks();
            return false;
        }
    }
    clearMarks();
    return true;
}
