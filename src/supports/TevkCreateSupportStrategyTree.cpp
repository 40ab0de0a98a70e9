// The record stages of automatic generation: the upper part of every support, merging neighbours
// into trees, the lower ends (feet on the plate or ends on the model) and bracing.
#include "TevkCreateSupportStrategy.h"

#include "DelaunayTriangulator.h"
#include "TevkSupportParam.h"

#include <QVector2D>

#include <algorithm>
#include <cmath>

using Record = TevkSupportTreeData;

namespace {

// Height is ignored, so bodies whose tops differ in height are still compared by their gap in
// plan.
float planarDistance(const QVector3D& a, const QVector3D& b)
{
    return float(std::hypot(double(a.x()) - double(b.x()), double(a.y()) - double(b.y())));
}

// A null record answers false, so callers can pass getNext() straight in for a record that has
// nothing below it.
bool isType(const QSharedPointer<Record>& record, int type)
{
    return record && record->type == type;
}

} // namespace

// Turns each usable touch point into a chain of four records: touch, head, joint and body. The
// body gets only its start here; makeTree or generateSupportFootTreeData settles where it ends, so
// one of them has to follow before its end, length and direction mean anything.
void TevkCreateSupportStrategy::generateSupportTreeDatas()
{
    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float rt = param->supportTouchPointRadius();
    const float h = param->supportHeadLength();
    const float rb = param->supportBodyRadius();
    const float k = param->currentTouchHeadRate();
    const int shape = param->supportShape();

    for (const QSharedPointer<TouchPoint>& touchPoint : qAsConst(touchPoints)) {
        if (!touchPoint)
            continue;
        const QVector3D p = touchPoint->touchPoint;
        const QVector3D n = touchPoint->normal.normalized();
        // The head leaves the surface along the normal, so on a downward face it ends below the
        // touch point: p at z 10 with normal (0, 0, -1) and length 2 puts it at z 8. d then points
        // back up from the head to the model.
        QVector3D head = p + h * n;
        const QVector3D d = (p - head).normalized();
        if (head.z() < 0.0f) {
            head.setZ(0.0f);
            if (double(head.distanceToPoint(p)) < 2.0 * double(rt))
                continue;
        }
        // An upright wall gives d.z() of 0 and an upward face a negative one, so neither gets a
        // support. A zero normal drops out here too, since the head then falls on p and d stays
        // zero.
        const bool usable = d.z() > 0.0f && double(p.distanceToPoint(head)) > 1.99 * double(rt);
        if (usable) {
            // Tested for every usable point, also at the model's lowest point: a head that runs
            // through the model there would be printed inside it.
            bool conflict = false;
            isConflict(p, head, float(double(rb) * 1.8), conflict, TevkConflictVisitor::ORTHOGRAPHIC);
            if (conflict)
                continue;
            if (rb > head.z())
                continue; // the joint would sit closer to the plate than the body is thick
            auto touch = QSharedPointer<Record>::create();
            touch->type = Record::TopTouch;
            touch->startPoint = p;
            touch->upRadius = rt;
            touch->direction = d;
            touch->length = rt;
            touch->shape = shape;
            auto headRecord = QSharedPointer<Record>::create();
            headRecord->type = Record::TopHead;
            headRecord->startPoint = p;
            headRecord->upRadius = k * rt;
            headRecord->endPoint = head;
            headRecord->downRadius = rb;
            headRecord->direction = d;
            headRecord->length = head.distanceToPoint(p);
            headRecord->shape = shape;
            auto joint = QSharedPointer<Record>::create();
            joint->type = Record::TopJoint;
            joint->startPoint = head;
            joint->upRadius = rb;
            joint->length = rb;
            joint->shape = shape;
            auto body = QSharedPointer<Record>::create();
            body->type = Record::Body;
            body->startPoint = head;
            body->upRadius = rb;
            body->downRadius = rb;
            body->shape = shape;
            // Next leads down towards the plate and previous up towards the model. The body is
            // left without a next, and that open end is what the foot stage looks for.
            touch->next = headRecord;
            headRecord->previous = {touch};
            headRecord->next = joint;
            joint->previous = {headRecord};
            joint->next = body;
            body->previous = {joint};
            treeDataList << touch << headRecord << joint << body;
        }
        checkCanceled();
    }
}

// Finds where two bodies leaning towards each other meet, for cones that open downwards at 30
// degrees from the vertical. The two drops add up to 1.732 times the distance of the apexes, which
// is more than their height difference can be, so the result lies below both.
QVector3D TevkCreateSupportStrategy::InterSectionOfDoubleCone(QVector3D p1, QVector3D p2)
{
    const double d = double(p1.distanceToPoint(p2));
    const double s = 1.732 * d;
    if (s <= 0.0)
        return p1; // one apex: no cone meets it lower down
    const double z = (double(p1.z()) + double(p2.z()) - s) * 0.5;
    // The share of the way from p1 to p2 equals p1's share of the total drop, so the meeting point
    // lies nearer the lower apex. Apexes (0, 0, 20) and (4, 0, 17) are 5 apart: s is 8.66, z 14.17
    // and t 0.67, which puts x at about 2.7.
    const double t = (double(p1.z()) - z) / s;
    return QVector3D(float(double(p1.x()) + t * (double(p2.x()) - double(p1.x()))),
                     float(double(p1.y()) + t * (double(p2.y()) - double(p1.y()))), float(z));
}

// Decides whether makeTree may still merge this body. A visited body is out, whether or not its
// earlier attempt led to a trunk.
bool TevkCreateSupportStrategy::isFreeBody(const QSharedPointer<TevkSupportTreeData>& r) const
{
    if (!r || r->type != Record::Body || r->visited)
        return false;
    if (const QSharedPointer<Record> below = r->getNext()) {
        if (below->getNext())
            return false;
        for (int i = 0; i < qMin(2, below->previous.size()); ++i)
            if (isType(below->previous.at(i), Record::Body))
                return false;
    }
    // Looks two levels up to limit the depth of a tree. A trunk over two plain bodies has joints
    // there and may merge once more; a trunk that already rests on another trunk finds a body
    // there and may not.
    for (int i = 0; i < qMin(2, r->previous.size()); ++i) {
        const QSharedPointer<Record>& above = r->previous.at(i);
        if (above && !above->previous.isEmpty() && isType(above->previous.first(), Record::Body))
            return false;
    }
    return true;
}

// True means that isConflict reported nothing for either body, so the pair may be joined. It tests
// the ends the bodies have at the time of the call, so they must be tilted first.
bool TevkCreateSupportStrategy::canCollision(QSharedPointer<TevkSupportTreeData> first,
                                             QSharedPointer<TevkSupportTreeData> second)
{
    for (const QSharedPointer<Record>& body : {first, second}) {
        bool conflict = false;
        isConflict(body->startPoint, body->endPoint, float(2.4 * double(body->upRadius)), conflict,
                   TevkConflictVisitor::ORTHOGRAPHIC);
        if (conflict)
            return false;
    }
    return true;
}

// Pairs each free body with its nearest free neighbour further down the list and joins the two in
// a vertical trunk. It has to run before the foot stage, which gives a lower end to whatever still
// has no next.
void TevkCreateSupportStrategy::makeTree()
{
    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float spacing = supportSpacing();
    // The end runs 0.3 radii past the target so that the body reaches into the trunk, while the
    // length counts only up to the target. A radius of 0.5 adds 0.15.
    auto tilt = [](Record& body, const QVector3D& to) {
        body.direction = (to - body.startPoint).normalized();
        body.endPoint = to + 0.3f * body.upRadius * body.direction;
        body.length = to.distanceToPoint(body.startPoint);
    };
    // Walked by index with the size read anew each round, because trunks are appended on the way
    // and are themselves tried for a further merge.
    for (int i = 0; i < treeDataList.size(); ++i) {
        const QSharedPointer<Record> a = treeDataList.at(i);
        // A body that starts below 5 does not look for a partner, yet a higher one earlier in the
        // list can still pick it.
        if (!isFreeBody(a) || a->startPoint.z() < 5.0f)
            continue;
        a->visited = true;
        float threshold = 2.3f * spacing;
        QSharedPointer<Record> b;
        for (int j = i + 1; j < treeDataList.size(); ++j) {
            const QSharedPointer<Record>& candidate = treeDataList.at(j);
            if (!isFreeBody(candidate))
                continue;
            const float distance = a->startPoint.distanceToPoint(candidate->startPoint);
            // Two bodies from one point have no meeting point below them.
            if (distance < 1e-6f)
                continue;
            // The threshold shrinks to the best distance so far, so the search ends with the
            // nearest candidate. It starts at 2.3 spacings, or 6.9 for a spacing of 3.
            if (distance < threshold) {
                b = candidate;
                threshold = distance;
            }
        }
        if (!b)
            continue;
        // Set before the checks below, so a pair that fails them is not tried again and neither
        // body gets another partner.
        b->visited = true;
        const QVector3D m = InterSectionOfDoubleCone(a->startPoint, b->startPoint);
        // Leaves too little height for a trunk above its foot: with a foot height of 1, a meeting
        // point below z 3 is refused. Both bodies then stay single.
        if (double(m.z()) < 3.0 * double(param->footHeight()))
            continue;
        const QVector3D endA = a->endPoint;
        const QVector3D endB = b->endPoint;
        tilt(*a, m);
        tilt(*b, m);
        if (canCollision(a, b)) {
            auto trunk = QSharedPointer<Record>::create();
            trunk->type = Record::Body;
            trunk->startPoint = m;
            // Only a provisional end on the plate. The trunk has no next, so the foot stage works
            // out its end, direction and length again.
            trunk->endPoint = QVector3D(m.x(), m.y(), 0.0f);
            trunk->upRadius = trunk->downRadius = param->supportBodyRadius();
            trunk->shape = param->supportShape();
            trunk->length = m.distanceToPoint(trunk->endPoint);
            trunk->previous = {a, b};
            trunk->direction = QVector3D(0, 0, 0);
            // With a next set, the foot stage passes over both branches and their tilted ends stay
            // as they are.
            a->next = trunk;
            b->next = trunk;
            treeDataList.append(trunk);
            checkCanceled();
        } else {
            // Neither body has received a next, so the foot stage still gives each one a lower end
            // of its own.
            tilt(*a, endA);
            tilt(*b, endB);
        }
    }
}

// Closes every body that is still open below: it is rejected, set on the model with a joint, head
// and touch, or given a foot on the plate. Bracing relies on the result, as it takes only bodies
// whose next is a foot.
void TevkCreateSupportStrategy::generateSupportFootTreeData()
{
    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float h = param->supportHeadLength();
    const float theta = param->tiltAngle();
    const int shape = param->supportShape();
    const bool internal = param->internalSupport();

    purgeInvalid();
    // The list grows during the walk. The records appended here are reached too, but none is a
    // body, so they only have their visited flag cleared.
    for (int i = 0; i < treeDataList.size(); ++i) {
        QSharedPointer<Record> r = treeDataList.at(i);
        r->visited = false;
        if (r->type != Record::Body || r->getNext()) {
            checkCanceled();
            continue;
        }
        const float f = float(double(param->footHeight()) + 0.001);
        // First aims straight down, since the search for a face below uses this direction. The
        // final end is set further on.
        r->endPoint = QVector3D(r->startPoint.x(), r->startPoint.y(), f);
        r->direction = (r->endPoint - r->startPoint).normalized();
        r->length = r->startPoint.distanceToPoint(r->endPoint);

        QVector3D point = r->startPoint + r->startPoint.z() * r->direction;
        bool invalid = false;
        bool hit = false;
        QVector3D normal;
        // The search reaches as far as the start is high, which for a vertical body means down to
        // the plate.
        getIntersection(r->startPoint, r->direction, float(2.4 * double(r->upRadius)), r->startPoint.z(), invalid, hit,
                        point, normal, TevkIntersectFaceVisitor::ORTHOGRAPHIC);
        const float rt = param->supportTouchPointRadius();
        if (invalid) {
            removeInvalidSupport(r);
            continue;
        }
        // A hit no higher than the touch radius counts as the plate: with a radius of 0.3, a face
        // at z 0.2 leads to a foot.
        if (hit && point.z() > rt) {
            // Standing on the model: only on a face that looks up, and only with internal supports.
            if (normal.z() < 0.0f || !internal) {
                removeInvalidSupport(r);
                continue;
            }
            const float rb = param->supportBodyRadius();
            auto bottomHead = QSharedPointer<Record>::create();
            bottomHead->type = Record::BottomHead;
            bottomHead->direction = -normal.normalized();
            bottomHead->startPoint = point;
            // The direction points into the face, so subtracting it moves the head's wide end out
            // along the normal. A hit at (0, 0, 10) with normal (0, 0.6, 0.8) and length 2 puts
            // that end at (0, 1.2, 11.6).
            bottomHead->endPoint = point - h * bottomHead->direction;
            bottomHead->upRadius = param->currentTouchHeadRate() * rt;
            bottomHead->downRadius = rb;
            bottomHead->length = h;
            bottomHead->shape = shape;
            auto bottomTouch = QSharedPointer<Record>::create();
            bottomTouch->type = Record::BottomTouch;
            bottomTouch->startPoint = point;
            bottomTouch->upRadius = rt;
            bottomTouch->shape = shape;
            auto bottomJoint = QSharedPointer<Record>::create();
            bottomJoint->type = Record::BottomJoint;
            bottomJoint->startPoint = bottomHead->endPoint;
            bottomJoint->upRadius = rb;
            bottomJoint->shape = shape;
            bottomTouch->previous = {bottomHead};
            bottomHead->previous = {bottomJoint};
            bottomHead->next = bottomTouch;
            bottomJoint->previous = {r};
            bottomJoint->next = bottomHead;
            // On a sloping face the head's end lies to the side of the hit, so the body is aimed
            // again and may no longer be vertical. Length and direction have to follow the new
            // end.
            r->endPoint = bottomHead->endPoint;
            r->length = r->startPoint.distanceToPoint(r->endPoint);
            r->direction = (r->endPoint - r->startPoint).normalized();
            r->next = bottomJoint;
            treeDataList << bottomHead << bottomTouch << bottomJoint;
            continue;
        }
        QVector3D landing(0, 0, 0);
        rotateSupport(r->startPoint, landing, theta);
        // Only x and y come from rotateSupport; the height stays at f, where the foot takes over.
        r->endPoint = QVector3D(landing.x(), landing.y(), f);
        r->direction = (r->endPoint - r->startPoint).normalized();
        r->length = r->startPoint.distanceToPoint(r->endPoint);
        auto foot = QSharedPointer<Record>::create();
        foot->type = Record::Foot;
        // Starts 0.001 above the body's end so that the two overlap. With a foot height of 1 the
        // body ends at 1.001 and the foot runs from 1.002 down to 0.
        foot->startPoint = r->endPoint + QVector3D(0, 0, 0.001f);
        foot->endPoint = QVector3D(r->endPoint.x(), r->endPoint.y(), 0.0f);
        foot->upRadius = foot->downRadius = param->supportBodyRadius();
        foot->direction = (foot->endPoint - foot->startPoint).normalized();
        foot->length = foot->startPoint.distanceToPoint(foot->endPoint);
        foot->baseStyle = param->baseStyle();
        foot->shape = foot->baseStyle == TevkSupportParam::Point ? shape : 0;
        foot->previous = {r};
        r->next = foot;
        treeDataList.append(foot);
        checkCanceled();
    }
    // Repeated because the loop has rejected further supports since the first call.
    purgeInvalid();
}

// Thins the triangulation to edges worth bracing. Unwanted edges are collected over all triangles
// before anything is erased, so an edge condemned in one triangle is gone for its neighbour as
// well, and each triangle is judged with all its edges.
void TevkCreateSupportStrategy::filterConnectionEdges(float minLength, float maxLength, std::vector<BraceEdge>& edges,
                                                      const std::vector<BraceTriangle>& triangles)
{
    auto length = [](const BraceEdge& e) { return float(std::hypot(e.p1.x - e.p2.x, e.p1.y - e.p2.y)); };
    auto same = [](const BraceVertex& a, const BraceVertex& b) { return a.x == b.x && a.y == b.y; };
    // Direction does not matter: neighbouring triangles may hold the same edge with its ends
    // swapped.
    auto exactlyEqual = [&](const BraceEdge& a, const BraceEdge& b) {
        return (same(a.p1, b.p1) && same(a.p2, b.p2)) || (same(a.p1, b.p2) && same(a.p2, b.p1));
    };
    std::vector<BraceEdge> removal;
    for (const BraceTriangle& t : triangles) {
        const BraceEdge* e[3] = {&t.e1, &t.e2, &t.e3};
        bool bad[3] = {false, false, false};
        for (int k = 0; k < 3; ++k) {
            const float l = length(*e[k]);
            if (l > maxLength || l < minLength) {
                removal.push_back(*e[k]);
                bad[k] = true;
            }
        }
        for (int k = 0; k < 3; ++k) {
            const int m = (k + 1) % 3;
            // An edge already dropped for its length must not push out a good one at a narrow
            // corner.
            if (bad[k] || bad[m])
                continue;
            const BraceEdge& a = *e[k];
            const BraceEdge& b = *e[m];
            // The corner the two edges share, and their other ends.
            const BraceVertex* shared = nullptr;
            const BraceVertex* endA = nullptr;
            const BraceVertex* endB = nullptr;
            for (const BraceVertex* va : {&a.p1, &a.p2})
                for (const BraceVertex* vb : {&b.p1, &b.p2})
                    if (!shared && same(*va, *vb)) {
                        shared = va;
                        endA = va == &a.p1 ? &a.p2 : &a.p1;
                        endB = vb == &b.p1 ? &b.p2 : &b.p1;
                    }
            if (!shared)
                continue;
            const QVector3D u = QVector3D(endA->x - shared->x, endA->y - shared->y, 0).normalized();
            const QVector3D v = QVector3D(endB->x - shared->x, endB->y - shared->y, 0).normalized();
            // A cosine above 0.939 means a corner narrower than about 20 degrees, where two rods
            // would run almost side by side. The longer edge goes: from (0, 0) to (10, 0) and (6,
            // 1) the cosine is 0.99 and the first is dropped. At equal length it is b.
            if (QVector3D::dotProduct(u, v) > 0.939f)
                removal.push_back(length(a) > length(b) ? a : b);
        }
    }
    edges.erase(std::remove_if(edges.begin(), edges.end(),
                               [&](const BraceEdge& e) {
                                   return std::any_of(removal.begin(), removal.end(),
                                                      [&](const BraceEdge& r) { return exactlyEqual(e, r); });
                               }),
                edges.end());
    // Keeps the first of edges that almostEqual treats as the same; a repeated edge would brace
    // the same two bodies twice.
    std::vector<BraceEdge> unique;
    for (const BraceEdge& e : edges)
        if (std::none_of(unique.begin(), unique.end(), [&](const BraceEdge& u) { return almostEqual(u, e); }))
            unique.push_back(e);
    edges.swap(unique);
}

// Braces neighbouring bodies that stand on feet, so the foot stage must have run. Branches that
// end in a trunk and bodies that end on the model are left out, because their next is not a foot.
void TevkCreateSupportStrategy::generateSupportConnectionTreeData()
{
    const TevkSupportParam* param = TevkSupportParam::Instance();
    std::vector<BraceVertex> vertices;
    for (const QSharedPointer<Record>& r : qAsConst(treeDataList)) {
        const bool braced = r->type == Record::Body && isType(r->getNext(), Record::Foot) && r->length >= 6.0f;
        // The vertex carries a bare pointer, so the record must stay in treeDataList until the
        // bracing is done. Appending rods to the list does not disturb it, as the list holds
        // shared pointers to the records.
        if (braced)
            vertices.push_back({r->startPoint.x(), r->startPoint.y(), r.data()});
        else if (r->type == Record::Body && isType(r->getNext(), Record::Foot))
            continue; // a short body on a foot: not braced, and no cancel check
        checkCanceled();
    }
    // A triangle needs three corners, so one or two bodies get no bracing.
    if (vertices.size() < 3)
        return;
    DelaunayTriangulator<BraceVertex> triangulator;
    triangulator.triangulate(vertices);
    std::vector<BraceEdge> edges = triangulator.getEdges();
    // With a body radius of 0.5 and a spacing of 3, edges between 1 and 9 long pass.
    filterConnectionEdges(2.0f * param->supportBodyRadius(), 3.0f * supportSpacing(), edges,
                          triangulator.getTriangles());
    for (const BraceEdge& e : edges)
        generateSupportConnectionTreeData(e.p1.body, e.p2.body);
    checkCanceled();
}

void TevkCreateSupportStrategy::generateSupportConnectionTreeData(TevkSupportTreeData* first,
                                                                  TevkSupportTreeData* second)
{
    if (!first || !second)
        return;
    const float d = planarDistance(first->startPoint, second->startPoint);
    // Direction points down, so subtracting it climbs the body. Between vertical bodies the first
    // rod rises by as much as they are apart, at 45 degrees: with d 4 and both ends at z 1 it runs
    // from 2.1 to 6.1.
    QVector3D lower = first->endPoint - 1.1f * first->direction;
    QVector3D upper = second->endPoint - (1.1f + d) * second->direction;
    generateSupportConnectionTreeData(lower, upper, first, second, d);
}

void TevkCreateSupportStrategy::generateSupportConnectionTreeData(QVector3D& lower, QVector3D& upper,
                                                                  TevkSupportTreeData* first,
                                                                  TevkSupportTreeData* second, float d)
{
    const TevkSupportParam* param = TevkSupportParam::Instance();
    // Walked as a loop: the zigzag of a tall pair would otherwise nest one call per rod. The ends
    // climb only on bodies that lean downwards; on any other the walk would never end.
    while (first && second && first->direction.z() < 0.0f && second->direction.z() < 0.0f) {
        // Ends the walk once a rod end would come within 1.1 of the top of its body.
        if (double(lower.z()) + 1.1 > double(first->startPoint.z()) ||
            double(upper.z()) + 1.1 > double(second->startPoint.z()))
            return;
        bool conflict = false;
        isConflict(lower, upper, float(2.4 * double(first->upRadius)), conflict, TevkConflictVisitor::ORTHOGRAPHIC);
        // Both new ends are worked out from the old pair, and lower is overwritten before upper is
        // calculated.
        const QVector3D oldLower = lower;
        const QVector3D oldUpper = upper;
        if (conflict) {
            // The blocked rod is left out and the walk goes on from the other body. With d 4, ends
            // at 2.1 and 6.1 move to 7.2 and 12.3.
            lower = oldUpper - 1.1f * second->direction;
            upper = oldLower - 2.0f * (d + 1.1f) * first->direction;
        } else {
            auto rod = QSharedPointer<Record>::create();
            rod->type = Record::Connection;
            rod->startPoint = lower;
            rod->endPoint = upper;
            rod->direction = (upper - lower).normalized();
            rod->length = lower.distanceToPoint(upper);
            rod->upRadius = rod->downRadius = param->supportBodyRadius();
            rod->shape = param->supportShape();
            rod->connectedParts = {first, second};
            first->connections.append(rod);
            second->connections.append(rod);
            treeDataList.append(rod);
            // Successive rods start one step apart, twice the distance held between 5 and 10, and
            // keep their rise. With d 4 the step is 8, so 2.1 and 6.1 become 10.1 and 14.1; with d
            // 1 it is raised from 2 to 5.
            const float step = std::min(10.0f, std::max(5.0f, 2.0f * d));
            lower = oldUpper - (step - d) * second->direction;
            upper = oldLower - (step + d) * first->direction;
        }
        // The new lower end lies on the former second body, so the roles change every round. This
        // makes the zigzag and keeps first matched to lower.
        std::swap(first, second);
    }
}
