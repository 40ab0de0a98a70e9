/*
 * Turns linked segments into a loop and repairs its shape. The constructor finds and lists the
 * origin, Grow follows the next links to list the rest, and the clean-ups then edit both the
 * prev/next links and the list, which have to stay in step. A segment's loop pointer tells which
 * loop has claimed it, and Grow relies on it to know where to stop. The marked flag is temporary:
 * it picks the segments that dropMarked takes out of the list.
 */
#include "TevkLoop.h"

#include "TevkPlanarGeometry.h"
#include "TevkSegment.h"
#include "TevkSlice.h"

#include <QDebug>
#include <qopengl.h>

#include <cmath>
#include <unordered_set>

// A null seg leaves the loop without origin or segments, and Grow then returns 0. Otherwise only
// the origin is listed here, even when seg lies further along the chain.
TevkLoop::TevkLoop(TevkSegment* seg, TevkSlice* s) : slice(s)
{
    origin = findOrigin(seg);
    if (origin) {
        segments.push_back(origin);
        numSegs = 1;
        origin->loop = this;
    }
}

TevkSegment* TevkLoop::findOrigin(TevkSegment* seg)
{
    if (!seg)
        return nullptr;
    // A chain that loops back onto itself somewhere other than seg would make the walk endless;
    // the set stops it at the first segment seen twice.
    std::unordered_set<TevkSegment*> seen{seg};
    TevkSegment* walk = seg;
    while (walk->prev && walk->prev != seg && seen.insert(walk->prev).second)
        walk = walk->prev;
    // In a ring A, B, C entered at B, the walk goes to A, then to C, whose prev is B, so B itself
    // is the origin. An open chain A, B, C entered at C gives A.
    return walk->prev == seg ? seg : walk;
}

void TevkLoop::ResetOrigin()
{
    origin = findOrigin(origin);
}

void TevkLoop::AttachSegment(TevkSegment* seg)
{
    segments.push_back(seg);
    ++numSegs;
    seg->loop = this;
}

int TevkLoop::Grow()
{
    if (segments.empty())
        return numSegs;
    TevkSegment* s = segments.back();
    TevkSegment* n = nullptr;
    for (;;) {
        n = s->next;
        if (!n) {
            if (SealHole(s)) {
                closed = true;
                sealed = true;
            }
            return numSegs;
        }
        // A claimed segment ends the walk. It belongs to another loop, is this loop's origin,
        // which closes the ring, or is a later segment of this loop, where the chain runs into
        // itself.
        if (n->loop)
            break;
        AttachSegment(n);
        s = n;
    }
    if (n->loop != this)
        qDebug() << "De-Rail Detected at " << numSegs << " segments, Check Neighbor code!";
    else if (n == origin)
        closed = true;
    else
        qDebug() << "Loop Crossover at " << numSegs << " segments, Check Neighbor code!";
    return numSegs;
}

bool TevkLoop::SealHole(TevkSegment* last)
{
    // The new segment must have an owner and both ends to join.
    if (!slice || !last || !origin)
        return false;
    auto* seal = new TevkSegment(last->end, origin->start);
    slice->AddSegment(seal);
    AttachSegment(seal);
    seal->next = origin;
    seal->prev = last;
    last->next = seal;
    origin->prev = seal;
    return true;
}

bool TevkLoop::removeSegment(TevkSegment* s)
{
    TevkSegment* p = s->prev;
    TevkSegment* q = s->next;
    if (!p || !q || p == s || q == s)
        return false;
    const float dp = QVector2D::dotProduct(s->normal, p->normal);
    const float dq = QVector2D::dotProduct(s->normal, q->normal);
    p->next = q;
    q->prev = p;
    // Stretching the neighbour with the closer direction bends the outline less. With dp = 0.9 and
    // dq = 0.2, p is drawn on to q's start and q keeps its shape; equal values stretch q.
    if (dp > dq) {
        p->end = q->start;
        p->FormNormal();
    } else {
        q->start = p->end;
        q->FormNormal();
    }
    s->prev = nullptr;
    s->next = nullptr;
    return true;
}

void TevkLoop::relist(std::vector<TevkSegment*> kept)
{
    segments = std::move(kept);
    numSegs = int(segments.size());
}

void TevkLoop::Simplify()
{
    if (segments.size() < 4)
        return;
    const int n = int(segments.size());
    int removed = 0;
    std::vector<TevkSegment*> kept;
    for (TevkSegment* s : segments) {
        if (Distance2D(s->start, s->end) <= 0.001f && removed <= n - 3 && removeSegment(s)) {
            ++removed;
            continue;
        }
        kept.push_back(s);
    }
    relist(std::move(kept));
}

bool TevkLoop::ThrowoutSmallestSegment()
{
    if (segments.size() < 4)
        return false;
    TevkSegment* shortest = nullptr;
    double best = 1000000.0;
    for (TevkSegment* s : segments) {
        const double length = Distance2D(s->start, s->end);
        if (length < best) {
            best = length;
            shortest = s;
        }
    }
    if (shortest && removeSegment(shortest)) {
        std::vector<TevkSegment*> kept;
        for (TevkSegment* s : segments)
            if (s != shortest)
                kept.push_back(s);
        relist(std::move(kept));
    }
    return true;
}

// Parts corners of the loop that touch without being neighbours. The end of si is snapped onto
// that of sj, then pushed about 0.002 away while sj stays put. That is twice the 0.001 tolerance,
// so the pair normally does not match again when it comes up in reverse order.
int TevkLoop::NudgeSharedPoints()
{
    int count = 0;
    for (TevkSegment* si : segments) {
        for (TevkSegment* sj : segments) {
            if (si == sj || sj == si->next || sj == si->prev)
                continue;
            if (!si->next || !sj->next)
                continue;
            if (!IsZero(Distance2D(si->end, sj->end), 0.001f))
                continue;
            TevkSegment* sn = si->next;
            si->end = sj->end;
            sn->start = si->end;
            // The bisector and the turn below need the normals as they are at the snapped point;
            // the push moves that point, so they are formed once more afterwards.
            si->FormNormal();
            sn->FormNormal();
            const QVector2D bisector = (0.5f * (si->normal + sn->normal)).normalized();
            // The sign of this cross product tells which way the corner turns and so whether to
            // push along the bisector or against it. Near zero the two segments are parallel, and
            // the normals at sj's corner set the direction instead.
            const float c = si->normal.x() * sn->normal.y() - si->normal.y() * sn->normal.x();
            if (std::fabs(double(c)) < 0.001)
                si->end += 0.002f * 0.5f * (sj->normal + sj->next->normal);
            else if (c > 0)
                si->end += 0.002f * bisector;
            else
                si->end -= 0.002f * bisector;
            sn->start = si->end;
            si->FormNormal();
            sn->FormNormal();
            ++count;
        }
    }
    return count;
}

// Merges a segment with a successor that runs almost straight back over it; for unit normals,
// -0.999 means within about 2.6 degrees of a full reversal. With s from (0,0) to (10,0) and t from
// (10,0) to (4,0), s then ends at (4,0) and t is unlinked.
int TevkLoop::CorrectDoubleBacks()
{
    if (segments.size() < 4)
        return 0;
    int count = 0;
    std::size_t i = 0;
    while (i < segments.size()) {
        TevkSegment* s = segments[i];
        TevkSegment* t = s->next;
        if (s->marked || !t || t == s || t->marked || double(QVector2D::dotProduct(s->normal, t->normal)) >= -0.999) {
            ++i;
            continue;
        }
        s->end = t->end;
        s->FormNormal();
        s->next = t->next;
        if (t->next)
            t->next->prev = s;
        t->prev = nullptr;
        t->next = nullptr;
        // t stays in the list until the scan is over, so the indices hold; the mark makes the scan
        // pass over it.
        t->marked = true;
        ++count;
        i = 1; // the older code restarts its scan at the second entry
    }
    if (count > 0)
        dropMarked();
    return count;
}

void TevkLoop::dropMarked()
{
    std::vector<TevkSegment*> kept;
    for (TevkSegment* s : segments) {
        if (s->marked)
            s->marked = false;
        else
            kept.push_back(s);
    }
    relist(std::move(kept));
}

// Cuts si and sj at their crossing x and relinks the pieces into two rings. Take si from (0,0) to
// (2,2), a segment m down to (2,0), and sj from there to (0,2): x is (1,1), si now leads straight
// into sj, and a, m, b form a triangle.
bool TevkLoop::AttemptSplitUp(TevkSlice* target)
{
    if (!target)
        return false;
    for (TevkSegment* si : segments) {
        for (TevkSegment* sj : segments) {
            if (si == sj || sj == si->next || sj == si->prev || SegmentsAffiliated(si, sj, 1e-5f))
                continue;
            // The split relinks both neighbours; a chain end has none to relink.
            if (!si->next || !sj->prev)
                continue;
            QVector2D x;
            if (!SegmentIntersection(x, si->start, si->end, sj->start, sj->end))
                continue;

            auto* a = new TevkSegment(x, si->end);
            auto* b = new TevkSegment(sj->start, x);
            // The outer links must be copied to a and b before si->next and sj->prev are
            // overwritten below.
            a->prev = b;
            b->next = a;
            a->next = si->next;
            b->prev = sj->prev;
            si->next->prev = a;
            sj->prev->next = b;
            si->end = x;
            sj->start = x;
            si->FormNormal();
            sj->FormNormal();
            si->next = sj;
            sj->prev = si;
            target->AddSegment(a);
            target->AddSegment(b);
            AttachSegment(a);
            AttachSegment(b);

            // The cycle through a leaves this loop.
            std::unordered_set<TevkSegment*> seen;
            for (TevkSegment* w = a; w && seen.insert(w).second; w = w->next) {
                // Grow stops at a claimed segment, so the leaving ring has to be released before
                // part can list it.
                if (w->loop == this)
                    w->loop = nullptr;
                w->marked = true;
            }
            dropMarked();
            // Segments of the cycle that this loop did not list keep no stale mark.
            for (TevkSegment* w : seen)
                w->marked = false;

            TevkSlice* owner = slice ? slice : target;
            TevkLoop part(a->next, target);
            part.Grow();
            if (part.numSegs < 3) {
                for (TevkSegment* s : part.segments)
                    if (s->loop == &part)
                        s->loop = nullptr;
            } else {
                owner->AddLoop(part);
            }
            // The list under both loops has been rebuilt by now, so the scan cannot go on; one
            // call handles one crossing.
            return true;
        }
    }
    return false;
}

void TevkLoop::formPolygon()
{
    if (segments.empty())
        return;
    TevkSegment* first = segments.front();
    std::unordered_set<TevkSegment*> seen;
    for (TevkSegment* w = first; w && seen.insert(w).second; w = w->next) {
        polygon.push_back(w->start);
        if (w->next == first)
            break;
    }
}

bool TevkLoop::formTriStrip()
{
    triangles.clear();
    return false;
}

// Releases the segments without deleting them or touching their prev and next links; one that
// another loop has claimed keeps that claim.
void TevkLoop::Destroy()
{
    for (TevkSegment* s : segments)
        if (s->loop == this)
            s->loop = nullptr;
    segments.clear();
    numSegs = 0;
}

void TevkLoop::RenderTriangles() const
{
    glBegin(GL_TRIANGLES);
    // An incomplete triple at the end is left out: seven points give two triangles.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        for (std::size_t k = i; k < i + 3; ++k)
            glVertex3f(triangles[k].x(), triangles[k].y(), 0.0f);
    glEnd();
}
