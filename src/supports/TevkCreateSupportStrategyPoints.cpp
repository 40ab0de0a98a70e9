// The sampling stages of automatic generation: the lowest points of the mesh and the points on
// its downward faces, thinned to the support spacing.
#include "TevkCreateSupportStrategy.h"

#include "TevkCollectFacePoint.h"
#include "TevkCollectHangLineVisitor.h"
#include "TevkModelInstance.h"
#include "TevkSupportParam.h"
#include "TevkTransformToWorldPointVisitor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

// Fills the list that generateLowestPoints searches, so it has to run before it. Without a model
// the earlier list stays as it was.
void TevkCreateSupportStrategy::getWorldPoints()
{
    if (!currentModel)
        return;
    TevkTransformToWorldPointVisitor visitor;
    currentModel->accept(visitor);
    worldPoints = visitor.getWorldPoints();
}

void TevkCreateSupportStrategy::generateLowestPoints()
{
    if (!currentModel)
        return;
    TevkCollectHangLineVisitor visitor(worldPoints, 0.0);
    currentModel->accept(visitor);
    lowestPoints = visitor.getHangPointList();
}

void TevkCreateSupportStrategy::filterLowestPoints()
{
    const double bound = 1.6 * double(TevkSupportParam::Instance()->supportBodyRadius());
    QVector<QVector<QSharedPointer<TouchPoint>>> groups;
    while (!lowestPoints.isEmpty()) {
        // Distance is measured to this seed alone, not from member to member, so a group cannot
        // creep along a chain of close points: two members lie less than twice the bound apart.
        const QSharedPointer<TouchPoint> seed = lowestPoints.takeAt(lowestPoints.size() / 2);
        QVector<QSharedPointer<TouchPoint>> group{seed};
        // No step forward after takeAt, because the next point has then moved into position i.
        for (int i = 0; i < lowestPoints.size();) {
            if (double(lowestPoints.at(i)->touchPoint.distanceToPoint(seed->touchPoint)) < bound)
                group.append(lowestPoints.takeAt(i));
            else
                ++i;
        }
        groups.append(group);
    }

    for (const auto& group : qAsConst(groups)) {
        // Ascending height; among equal heights the later point first, as a multimap inserted
        // from the front would give them.
        std::multimap<float, int> byHeight;
        for (int i = 0; i < group.size(); ++i)
            byHeight.emplace_hint(byHeight.lower_bound(group.at(i)->touchPoint.z()), group.at(i)->touchPoint.z(), i);
        const float lowestZ = byHeight.begin()->first;
        // k counts the points at exactly the lowest height. Several lowest points compete among
        // themselves; if the whole group shares one height, which includes a group of one, all of
        // it competes; a single lowest point brings in those just above it.
        const int m = group.size();
        const int k = int(byHeight.count(lowestZ));

        QVector<int> candidates;
        if (k >= 2 && k < m) {
            auto range = byHeight.equal_range(lowestZ);
            for (auto it = range.first; it != range.second; ++it)
                candidates.append(it->second);
        } else if (k == m) {
            for (int i = 0; i < m; ++i)
                candidates.append(i);
        } else {
            auto it = byHeight.begin();
            float previous = it->first;
            candidates.append(it->second);
            bool all = true;
            // Climbs while the step from the previous height stays under 1.0, so the whole run may
            // span more. Heights 0, 0.6, 1.4 and 3.0 give the first three, as the last step is
            // 1.6.
            for (++it; it != byHeight.end(); ++it) {
                if (std::fabs(it->first - previous) < 1.0f) {
                    candidates.append(it->second);
                    previous = it->first;
                } else {
                    all = false;
                    break;
                }
            }
            // The members stay the same but return to group order, which settles ties below, where
            // the first of equals is kept.
            if (all) {
                candidates.clear();
                for (int i = 0; i < m; ++i)
                    candidates.append(i);
            }
        }
        double cx = 0, cy = 0;
        for (int i : qAsConst(candidates)) {
            cx += group.at(i)->touchPoint.x();
            cy += group.at(i)->touchPoint.y();
        }
        cx /= candidates.size();
        cy /= candidates.size();
        // The candidate nearest the mean x and y wins, measured as |dx| + |dy|. With x at 0, 1 and
        // 5 and equal y, the mean is 2, the distances are 2, 1 and 3, and the second is taken.
        double best = 999.0;
        int chosen = candidates.first();
        for (int i : qAsConst(candidates)) {
            const QVector3D& p = group.at(i)->touchPoint;
            const double distance = std::fabs(p.x() - cx) + std::fabs(p.y() - cy);
            if (distance < best) {
                best = distance;
                chosen = i;
            }
        }
        if (!touchPoints.contains(group.at(chosen)))
            touchPoints.append(group.at(chosen));
    }
}

void TevkCreateSupportStrategy::generateFacePoints()
{
    if (currentModel) {
        TevkCollectFacePoint visitor;
        visitor.setTouchPointVec(touchPoints);
        currentModel->accept(visitor);
        renderCount += visitor.renderCount();
        touchPoints += visitor.touchPoints();
    }
    // The lowest points stand first in the list and thinPoints favours earlier entries, so a face
    // point too close to a kept lowest point gives way to it.
    filterAllPoint(touchPoints);
}

void TevkCreateSupportStrategy::filterAllPoint(QVector<QSharedPointer<TouchPoint>>& points)
{
    thinPoints(points, supportSpacing());
}

void TevkCreateSupportStrategy::filterAllPoint()
{
    const TevkSupportParam* param = TevkSupportParam::Instance();
    // The spacing caps the distance: a touch radius of 0.3 gives 0.63, which counts unless the
    // spacing is smaller still.
    thinPoints(touchPoints, std::min(float(2.1 * double(param->supportTouchPointRadius())), supportSpacing()));
}

void TevkCreateSupportStrategy::thinPoints(QVector<QSharedPointer<TouchPoint>>& points, float distance)
{
    // Earlier points win: every later point closer than the distance to one kept is dropped.
    for (int b = 0; b < points.size(); ++b) {
        // Held as a copy, because writing to points[write] below may detach the vector and move
        // its data.
        const QVector3D kept = points.at(b)->touchPoint;
        int write = b + 1;
        for (int i = b + 1; i < points.size(); ++i) {
            if (points.at(i)->touchPoint.distanceToPoint(kept) < distance)
                continue;
            if (write != i)
                points[write] = points.at(i);
            ++write;
        }
        // Cuts off the leftover entries behind the compacted ones. At 0, 1, 2 and 3 on a line with
        // distance 1.5, the first round leaves 0, 2, 3 and the second 0, 2.
        points.resize(write);
        checkCanceled();
    }
}
