/*
 * Turns loose segments into chains and draws them. Segments are added first and sorted by start x,
 * because ConnectSegmentNeighbors finds its candidates through the binary search in
 * GetSegmentsAroundX. Loops refer to the same segment objects, which the destructor deletes, so a
 * loop's segments must not be used after the slice is gone.
 */
#include "TevkSlice.h"

#include "TevkPlanarGeometry.h"
#include "TevkSegment.h"

#include <qopengl.h>

#include <algorithm>

TevkSlice::TevkSlice(double zValue, int layerNumber) : z(zValue), layer(layerNumber) {}

TevkSlice::~TevkSlice()
{
    for (TevkSegment* s : segments)
        delete s;
}

void TevkSlice::AddSegment(TevkSegment* segment)
{
    segments.push_back(segment);
}

TevkLoop& TevkSlice::AddLoop(const TevkLoop& loop)
{
    loops.push_back(loop);
    TevkLoop& stored = loops.back();
    // Only segments that named the passed loop are redirected; one that belongs to another loop
    // keeps its pointer.
    for (TevkSegment* s : stored.segments)
        if (s->loop == &loop)
            s->loop = &stored;
    return stored;
}

void TevkSlice::SortSegmentsByX()
{
    std::sort(segments.begin(), segments.end(), &TevkSegment::lessthanX);
}

// Finds any segment in the window by bisection, walks back towards the window's start and then
// collects forwards. For x = 1 the window runs from 0.96 to 1.04. An unsorted list would make the
// bisection miss segments.
void TevkSlice::GetSegmentsAroundX(std::vector<TevkSegment*>& out, double x) const
{
    out.clear();
    if (segments.empty())
        return;
    const double lo = x - 0.04;
    const double hi = x + 0.04;
    int low = 0;
    int high = int(segments.size()) - 1;
    int hit = -1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const double v = segments[std::size_t(mid)]->start.x();
        if (lo > v) {
            low = mid + 1;
        } else if (v > hi) {
            if (mid == 0)
                return;
            high = mid - 1;
        } else {
            hit = mid;
            break;
        }
    }
    if (hit < 0)
        return;
    int k = hit;
    while (k > 0 && segments[std::size_t(k)]->start.x() > lo)
        --k;
    for (std::size_t i = std::size_t(k); i < segments.size() && segments[i]->start.x() < hi; ++i)
        out.push_back(segments[i]);
}

// Greedy, in list order: a start already taken is not offered again, and existing links survive a
// second call. The search window of 0.04 is wider than the link tolerance of 0.03, so it does not
// cut off a start in reach.
void TevkSlice::ConnectSegmentNeighbors()
{
    std::vector<TevkSegment*> candidates;
    for (TevkSegment* s : segments) {
        if (s->next)
            continue;
        GetSegmentsAroundX(candidates, s->end.x());
        TevkSegment* nearest = nullptr;
        double best = 100000.0;
        for (TevkSegment* c : candidates) {
            // Without the first test a very short segment could be linked to itself.
            if (c == s || c->prev)
                continue;
            const float distance = Distance2D(s->end, c->start);
            if (!IsZero(distance, 0.03f))
                continue;
            if (double(distance) < best) {
                best = distance;
                nearest = c;
            }
        }
        if (nearest) {
            s->next = nearest;
            nearest->prev = s;
            // Closes the remaining gap exactly. Only the end moves, so the order by start x stays
            // valid, but the normal has to follow.
            s->end = nearest->start;
            s->FormNormal();
        }
    }
}

bool TevkSlice::TestIntersection(QVector2D& out, TevkSegment* a, TevkSegment* b) const
{
    if (!SegmentIntersection(out, a->start, a->end, b->start, b->end))
        return false;
    // Chained neighbours touch at their ends, which SegmentIntersection counts as a crossing; all
    // four pairings are ruled out here. out may therefore be written even when the result is
    // false.
    return !IsZero(Distance2D(a->end, b->start), 0.001f) && !IsZero(Distance2D(a->start, b->end), 0.001f) &&
           !IsZero(Distance2D(a->start, b->start), 0.001f) && !IsZero(Distance2D(a->end, b->end), 0.001f);
}

void TevkSlice::Render() const
{
    // Sums overlapping colours, but only while GL_BLEND is enabled. The colours below are 1/255
    // strong, so a pixel covered twice gets 2/255.
    glBlendFunc(GL_ONE, GL_ONE);
    for (const TevkLoop& loop : loops) {
        if (loop.highlight)
            glColor3ub(1, 0, 0);
        else
            glColor3ub(0, 1, 0);
        loop.RenderTriangles();
    }
}

void TevkSlice::RenderOutlines() const
{
    for (const TevkSegment* s : segments) {
        glBegin(GL_LINES);
        glVertex2d(s->start.x(), s->start.y());
        glVertex2d(s->end.x(), s->end.y());
        glEnd();
    }
}

void TevkSlice::DebugRender(bool normals, bool links, bool fill, bool outlines) const
{
    const auto line = [](double x0, double y0, double x1, double y1) {
        glBegin(GL_LINES);
        glVertex2d(x0, y0);
        glVertex2d(x1, y1);
        glEnd();
    };
    const auto middle = [](const TevkSegment* s, double& x, double& y) {
        x = (double(s->start.x()) + double(s->end.x())) * 0.5;
        y = (double(s->start.y()) + double(s->end.y())) * 0.5;
    };
    glBlendFunc(GL_ONE, GL_ONE);
    const std::size_t count = loops.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TevkLoop& loop = loops[i];
        if (fill) {
            // Signed bytes: 100 of 127 is about 0.79 of full strength.
            if (loop.highlight)
                glColor3b(100, 0, 0);
            else
                glColor3b(0, 100, 0);
            loop.RenderTriangles();
        }
        for (const TevkSegment* s : loop.segments) {
            double mx, my;
            middle(s, mx, my);
            if (normals) {
                glColor3f(0, 0, 1);
                line(mx, my, mx + s->normal.x(), my + s->normal.y());
                glColor3f(1, 1, 1);
            }
            if (links && s->next) {
                double nx, ny;
                middle(s->next, nx, ny);
                glColor3f(1, 1, 0);
                line(mx, my, nx, ny);
                glColor3f(1, 1, 1);
            }
            if (outlines) {
                // Tells loops apart by their red share: with four loops it is 0, 0.25, 0.5 and
                // 0.75.
                glColor3f(float(i) / float(count), 0, 1);
                line(s->start.x(), s->start.y(), s->end.x(), s->end.y());
            }
        }
    }
}
