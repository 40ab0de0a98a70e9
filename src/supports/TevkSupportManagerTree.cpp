// The support manager's building of supports from tree records, their bracing and the bases'
// rectangle: kept apart from the manager's state handling in TevkSupportManager.cpp.
#include "TevkConflictVisitor.h"
#include "TevkCreateSupportStrategy.h"
#include "TevkFootDataChangedVistor.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkGeometryUtils.h"
#include "TevkGroup.h"
#include "TevkIntersectFaceVisitor.h"
#include "TevkModelInstance.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkTouchSupportInstance.h"

#include <QQuaternion>
#include <QVector2D>
#include <QVector4D>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Record = TevkSupportTreeData;

// Turns support records into scene nodes, joins neighbouring bodies with zig-zag braces and lays
// plates under the feet. A record carries the geometry and its node leads back to it through
// treeRelation, so later passes pick feet, bodies and bases by record type. Braces start as
// records from generateSupportsConn and become nodes only once they pass through
// generateSupportInstance. The manager's lists and groups are the shared state: a model's node
// belongs in both, and the two drag methods take braces out of both and put them back. The last
// methods answer geometric questions about one model.
float horizontalDistance(const QVector3D& a, const QVector3D& b)
{
    return QVector2D(a.x() - b.x(), a.y() - b.y()).length();
}

// Makes one node per record, except that Little makes three and Unset or Base make none. Nodes go
// into group and into the returned list in record order; entering them in the manager's own lists
// is left to the caller. A null instance gives nodes with neither owner nor index.
spSupportInstanceList buildNodes(TevkModelInstance* instance, int firstNumber, spTevkGroup& group,
                                 QVector<QSharedPointer<Record>>& records)
{
    TevkGeneralSupportFactory1 factory;
    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float touch = param->supportTouchPointRadius();
    const float rate = param->currentTouchHeadRate();
    // A quarter of the normal body radius: 0.25 for a body radius of 1.0.
    const float little = 0.25f * param->supportBodyRadius();
    const bool show = param->showAllSupport();
    auto list = spSupportInstanceList::create();

    // Ties node and record to each other before the node is filed. The index is read from the list
    // size before the append, so with firstNumber 12 the first node gets 12 and the next 13.
    auto place = [&](const QSharedPointer<TevkSupportInstance>& node, const QSharedPointer<Record>& record) {
        node->setTreeRelation(record);
        if (instance) {
            node->setInstance(instance);
            node->setIndex(firstNumber + list->size());
        }
        node->setShowState(show);
        group->addChild(node);
        record->supportInstance = node;
        list->append(node);
    };

    for (const QSharedPointer<Record>& r : records) {
        r->visited = true;
        const auto shape = TevkSupportParam::SupportShape(r->shape);
        QSharedPointer<TevkSupportInstance> node;
        switch (r->type) {
        case Record::TopTouch:
        case Record::BottomTouch:
            node = factory.createSupportTouchPointInstance(r->startPoint, touch);
            break;
        case Record::TopHead:
            // The upper end is the touch radius scaled by the rate: 0.5 * 0.3 gives 0.15. A bottom
            // head takes both radii from its record instead.
            node = factory.createSupportHeadInstance(r->startPoint, r->endPoint, rate * touch, r->downRadius);
            break;
        case Record::BottomHead:
            node = factory.createSupportHeadInstance(r->startPoint, r->endPoint, r->upRadius, r->downRadius);
            break;
        case Record::TopJoint:
        case Record::BottomJoint:
            node = factory.createSupportJointInstance(r->startPoint, r->upRadius);
            break;
        case Record::Body:
            node = factory.createSupportBodyInstance(shape, r->startPoint, r->endPoint, r->upRadius);
            break;
        case Record::Foot:
            node = factory.createSupportFootInstance(shape, r->startPoint, r->endPoint, r->upRadius);
            break;
        case Record::Connection:
            node =
                factory.createSupportConnectionInstance(shape, r->startPoint, r->endPoint, r->upRadius, r->downRadius);
            break;
        case Record::Little: {
            // A small support between two model points: touch, body, touch, with records of its own
            // for the two touch points linked above and below the body's.
            const auto ends = TevkCreateSupportStrategy::linkLittleEnds(r);
            const QSharedPointer<Record>& top = ends.first;
            const QSharedPointer<Record>& bottom = ends.second;
            // Placed from top to bottom so that the three indices follow each other in that order;
            // the body stays tied to the original record.
            place(factory.createSupportTouchPointInstance(r->startPoint, little), top);
            place(factory.createSupportBodyInstance(shape, r->startPoint, r->endPoint, little), r);
            place(factory.createSupportTouchPointInstance(r->endPoint, little), bottom);
            // Goes straight to the next record: leaving the switch instead would hand a null node
            // to place.
            continue;
        }
        default: // Unset, Base: the bases are built apart
            continue;
        }
        place(node, r);
    }
    return list;
}

} // namespace

// Numbering goes on after the nodes the model already has: with 12 in its list, the first new
// index is 12. A model without a list starts at 0. The stored list is only read, so a second call
// before the caller has appended the first result would give out the same indices again.
spSupportInstanceList TevkSupportManager::generateSupportInstance(TevkModelInstance* instance, spTevkGroup& group,
                                                                  RecordVector& records)
{
    const spSupportInstanceList existing = instanceSupportLists.value(instance);
    return buildNodes(instance, existing ? existing->size() : 0, group, records);
}

// For supports that belong to no model: their nodes get no instance and no index.
spSupportInstanceList TevkSupportManager::generateSupportInstance(spTevkGroup& group, RecordVector& records)
{
    return buildNodes(nullptr, 0, group, records);
}

// Brings every model's base into line with the current base style. Old base nodes are taken out
// while the feet are reshaped, and any style but Point then gets one new base under all foot ends.
// A repeated call therefore replaces the base instead of stacking a second one.
void TevkSupportManager::generateAllSupportsBase()
{
    TevkGeneralSupportFactory1 factory;
    const TevkSupportParam* param = TevkSupportParam::Instance();
    const TevkSupportParam::BaseStyle style = param->baseStyle();
    const bool pointStyle = style == TevkSupportParam::Point;
    for (auto it = instanceSupportLists.begin(); it != instanceSupportLists.end(); ++it) {
        TevkModelInstance* instance = it.key();
        const spSupportInstanceList list = it.value();
        if (!list)
            continue;
        const spTevkGroup group = instanceSupportGroups.value(instance);
        auto isBase = [](const QSharedPointer<TevkSupportInstance>& node) {
            return node && node->treeRelation() && node->treeRelation()->type == Record::Base;
        };
        // Point style uses no base node, so a list without one has nothing to undo and its feet
        // stay as they are.
        if (pointStyle && std::none_of(list->cbegin(), list->cend(), isBase))
            continue;
        QVector<QVector3D> points;
        // The loop header has no step: removing an entry moves the next one into position i, so i
        // advances only past entries that stay.
        for (int i = 0; i < list->size();) {
            const QSharedPointer<TevkSupportInstance> node = list->at(i);
            if (isBase(node)) {
                if (group)
                    group->removeChild(node);
                list->removeAt(i);
                continue;
            }
            ++i;
            auto* foot = dynamic_cast<TevkSupportFoot*>(node.data());
            if (!foot || !node->treeRelation() || node->treeRelation()->type != Record::Foot)
                continue;
            node->treeRelation()->baseStyle = style;
            // On a raft the foot is a plain body piece (shape 0); standing alone it takes its shape.
            TevkFootDataChangedVistor reshape;
            reshape.setShape(pointStyle ? param->supportShape() : TevkSupportParam::SupportShape(0));
            foot->accept(reshape);
            // A hidden foot gets no new mesh; keeping the old one keeps it drawable when shown again.
            if (reshape.newSupportData())
                foot->setData(reshape.newSupportData());
            if (!pointStyle)
                points.append(foot->endPoint());
        }
        if (!pointStyle) {
            // Without feet there is nothing to carry, so the model gets no new base; an old one is
            // already gone by now.
            if (points.isEmpty())
                continue;
            // A foot height of 1.0 gives a plate 1.001 thick.
            const float thickness = param->footHeight() + 0.001f;
            const QSharedPointer<TevkSupportBase> base = factory.createSupportBaseInstance(
                points, instance ? instance->getPosition() : QVector3D(), style, thickness, param->supportBodyRadius());
            if (group)
                group->addChild(base);
            auto record = QSharedPointer<Record>::create();
            record->type = Record::Base;
            record->baseStyle = style;
            record->length = thickness;
            record->upRadius = record->downRadius = param->supportBodyRadius();
            record->supportInstance = base;
            // Kept on the record because getFullTrayRect reads the covered area from these points.
            record->basePoints = points;
            base->setTreeRelation(record);
            base->setInstance(instance);
            // Read before the append, so the index equals the base's position in the list.
            base->setIndex(list->size());
            list->append(base);
        }
        changeUnselecteAttribute(list);
    }
    if (requestDrawCallBack)
        requestDrawCallBack->requestDraw();
}

// Finds the x-y rectangle around the base points of all models, with z from 0 to the foot height.
// Points (10, 20) and (30, 5) give min (10, 5) and max (30, 20); no margin is added for the width
// of the feet. With no base the starting values remain, so min x 9999 lies above max x -9999, and
// a caller can tell by this that the rectangle is empty.
void TevkSupportManager::getFullTrayRect(QVector3D& min, QVector3D& max) const
{
    min = QVector3D(9999, 9999, 0);
    max = QVector3D(-9999, -9999, TevkSupportParam::Instance()->footHeight());
    for (const spSupportInstanceList& list : instanceSupportLists) {
        if (!list)
            continue;
        for (const auto& node : *list) {
            const QSharedPointer<Record> record = node ? node->treeRelation() : QSharedPointer<Record>();
            if (!record || record->type != Record::Base)
                continue;
            for (const QVector3D& p : record->basePoints) {
                min.setX(qMin(min.x(), p.x()));
                min.setY(qMin(min.y(), p.y()));
                max.setX(qMax(max.x(), p.x()));
                max.setY(qMax(max.y(), p.y()));
            }
        }
    }
}

// Picks one neighbour for body among the model's supports and returns the brace records between
// the two. The result is empty if the model has no list, body is null or no neighbour qualifies.
// The records of both bodies gain the braces as connections, but no node is made yet.
TevkSupportManager::RecordVector TevkSupportManager::generateSupportsConn(TevkModelInstance* instance,
                                                                          QSharedPointer<TevkSupportTreeData> body)
{
    RecordVector out;
    const spSupportInstanceList list = instanceSupportLists.value(instance);
    if (!list || !body)
        return out;
    // Five point spacings: 5 * 4.8 = 24 with the default spacing.
    const float reach = 5.0f * TevkSupportParam::Instance()->supportPointSpace();
    Record* partner = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const auto& node : *list) {
        const QSharedPointer<Record> r = node ? node->treeRelation() : QSharedPointer<Record>();
        if (!r || r->type != Record::Body || r.data() == body.data())
            continue;
        // Only a body standing directly on a foot counts, so a support made of several bodies in a
        // row is considered through its lowest one.
        const QSharedPointer<Record> below = r->getNext();
        if (!below || below->type != Record::Foot)
            continue;
        const float top = body->startPoint.distanceToPoint(r->startPoint);
        const float bottom = body->endPoint.distanceToPoint(r->endPoint);
        const float gap = 2.0f * r->upRadius;
        // Both ends must be more than a body diameter away and within reach. best keeps only the
        // chosen body's top distance, and a later candidate needs both distances below it: after
        // one with top 10 and bottom 12, one with 8 and 11 is passed over, while one with 8 and 9
        // takes its place.
        if (top > gap && bottom > gap && top < best && bottom < best && top < reach && bottom < reach) {
            partner = r.data();
            best = top;
        }
    }
    if (!partner)
        return out;
    const float d = horizontalDistance(partner->startPoint, body->startPoint);
    // direction runs down the body, so subtracting it moves up. For upright bodies with unit
    // directions, both ends at z 1 and d = 6, p lies at z 1.5 and q at z 7.5: the first brace
    // rises as far as it runs sideways.
    QVector3D p = partner->endPoint - 0.5f * partner->direction;
    QVector3D q = body->endPoint - (0.5f + d) * body->direction;
    generateSupportConnection(instance, p, q, partner, body.data(), out);
    return out;
}

// Climbs from p on first and q on second, changing sides after each step. Every brace goes into
// out and into the connections of both bodies. p and q are only read; the walk uses copies.
void TevkSupportManager::generateSupportConnection(TevkModelInstance* instance, QVector3D& p, QVector3D& q,
                                                   TevkSupportTreeData* first, TevkSupportTreeData* second,
                                                   RecordVector& out)
{
    if (!first || !second)
        return;
    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float d = horizontalDistance(first->startPoint, second->startPoint);
    // Each brace climbs by the horizontal distance along the bodies: with no distance, or a body
    // lying flat, the points never rise and the zig-zag would not end.
    if (d < 1e-6f || std::fabs(first->direction.z()) < 1e-6f || std::fabs(second->direction.z()) < 1e-6f)
        return;
    QVector3D a = p, b = q;
    Record* one = first;
    Record* two = second;
    // Ends as soon as either point reaches the top of its body. Steps subtract the direction, so
    // they climb only while neither direction points up.
    while (a.z() < one->startPoint.z() && b.z() < two->startPoint.z() && one->direction.z() <= 0 &&
           two->direction.z() <= 0) {
        bool cuts = false;
        // Without a model nothing can be in the way, so cuts stays false and each brace is made.
        // With one, the width tested is a little over the body's diameter: 2.4 against 2.0 for a
        // radius of 1.0.
        if (instance)
            calcIsInersectByTwoPts(instance, a, b, one->upRadius * 2.4f, cuts, TevkFaceHitVisitor::ORTHOGRAPHIC);
        QVector3D nextA, nextB;
        if (cuts) {
            // A blocked brace is left out and the next try starts just above it on the other body.
            // With d = 6 and upright bodies, a blocked pair at z 1.5 and 7.5 is followed by z 8
            // and 14.5.
            nextA = b - 0.5f * two->direction;
            nextB = a - (2.0f * d + 1.0f) * one->direction;
        } else {
            auto brace = QSharedPointer<Record>::create();
            brace->type = Record::Connection;
            brace->startPoint = a;
            brace->endPoint = b;
            brace->direction = (b - a).normalized();
            brace->upRadius = brace->downRadius = param->supportBodyRadius();
            brace->length = (b - a).length();
            brace->shape = param->supportShape();
            // These are raw pointers that keep no body alive, so a body record must be taken out
            // of this list before it goes away.
            brace->connectedParts = {one, two};
            one->connections.append(brace);
            two->connections.append(brace);
            out.append(brace);
            // The next brace starts d above this one's upper end and rises by d again: with d = 6,
            // z 1.5 to 7.5 is followed by z 13.5 to 19.5.
            nextA = b - d * two->direction;
            nextB = a - 3.0f * d * one->direction;
        }
        a = nextA;
        b = nextB;
        // nextA lies on the body that carried b, so the bodies change places to keep a on one and
        // b on two.
        std::swap(one, two);
    }
}

// Unties braces from their supports for the time of a drag. Those in oneMap also leave the scene
// and the lists, while those in anotherMap lose only their links. The maps stay unchanged, because
// recoverSupportConnectionWhenEndDrag needs them to put everything back.
void TevkSupportManager::deleteSupportConnectionWhenBeginDrag(ConnectionMap& oneMap, ConnectionMap& anotherMap)
{
    auto cut = [this](ConnectionMap& map, bool leaveScene) {
        for (auto it = map.begin(); it != map.end(); ++it) {
            const QSharedPointer<Record> support = it.key() ? it.key()->treeRelation() : QSharedPointer<Record>();
            if (!it.value())
                continue;
            for (const auto& brace : *it.value()) {
                const QSharedPointer<Record> link = brace ? brace->treeRelation() : QSharedPointer<Record>();
                // Both directions of the link are cut together; if one stayed, a record would
                // still name a partner that no longer names it.
                if (support && link) {
                    link->connectedParts.removeAll(support.data());
                    support->connections.removeAll(link);
                }
                if (!leaveScene || !brace)
                    continue;
                if (TevkModelInstance* owner = brace->instance()) {
                    if (const spTevkGroup group = instanceSupportGroups.value(owner))
                        group->removeChild(brace);
                    if (const spSupportInstanceList list = instanceSupportLists.value(owner))
                        list->removeOne(brace);
                } else if (detachedSupports) {
                    // A free brace hangs straight under the container: out of both, or it stays drawn.
                    detachedSupports->removeOne(brace);
                    if (supportContainerNode)
                        supportContainerNode->removeChild(brace);
                }
            }
        }
    };
    cut(oneMap, true);
    cut(anotherMap, false);
}

// Undoes deleteSupportConnectionWhenBeginDrag when given the same maps. Each addition is guarded
// by a contains check, so a brace listed under several supports, or one still in place, is not
// entered twice. Restored entries go to the end, so their order may differ from before.
void TevkSupportManager::recoverSupportConnectionWhenEndDrag(ConnectionMap& oneMap, ConnectionMap& anotherMap)
{
    auto restore = [this](ConnectionMap& map, bool backIntoScene) {
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!it.key() || !it.value())
                continue;
            const QSharedPointer<Record> support = it.key()->treeRelation();
            // The owner is taken from the support here, whereas the removal asks the brace itself.
            TevkModelInstance* owner = it.key()->instance();
            for (const auto& brace : *it.value()) {
                if (!brace)
                    continue;
                const QSharedPointer<Record> link = brace->treeRelation();
                if (support && link) {
                    if (!link->connectedParts.contains(support.data()))
                        link->connectedParts.append(support.data());
                    if (!support->connections.contains(link))
                        support->connections.append(link);
                }
                if (!backIntoScene)
                    continue;
                if (owner) {
                    const spTevkGroup group = instanceSupportGroups.value(owner);
                    if (group && !group->getChildren().contains(brace.staticCast<TevkNode>()))
                        group->addChild(brace);
                    const spSupportInstanceList list = instanceSupportLists.value(owner);
                    if (list && !list->contains(brace))
                        list->append(brace);
                } else if (detachedSupports) {
                    if (!detachedSupports->contains(brace))
                        detachedSupports->append(brace);
                    if (supportContainerNode &&
                        !supportContainerNode->getChildren().contains(brace.staticCast<TevkNode>()))
                        supportContainerNode->addChild(brace);
                }
            }
        }
    };
    restore(oneMap, true);
    restore(anotherMap, false);
}

// Looks from eye along direction for a face of the model. An invalid result outranks a hit and
// sets point to eye; with neither, point keeps the caller's value, so check the flags before using
// it. faceNormal is overwritten in every case. instance must not be null.
void TevkSupportManager::calcPositionByPtAndDire(TevkModelInstance* instance, QVector3D eye, QVector3D direction,
                                                 float viewWidth, float length, bool& invalid, bool& hit,
                                                 QVector3D& point, QVector3D& faceNormal,
                                                 TevkFaceHitVisitor::OBSERVATION_MODE mode)
{
    TevkIntersectFaceVisitor visitor;
    visitor.setViewPort(viewWidth);
    visitor.setProjectMode(mode);
    visitor.setEyesAndDirectionAndLength(eye, direction, length, 0.1f);
    instance->accept(visitor);
    hit = visitor.Intersection();
    invalid = visitor.getBInvalidPoint();
    faceNormal = visitor.getIntersectFaceNormal();
    if (invalid)
        point = eye;
    else if (hit)
        point = visitor.getIntersectPoint();
}

// Tests whether the model is in the way between two points. The segment is passed on as unit
// direction and length: (0, 0, 0) to (3, 0, 4) becomes (0.6, 0, 0.8) and 5. instance must not be
// null, so generateSupportConnection checks it before calling.
void TevkSupportManager::calcIsInersectByTwoPts(TevkModelInstance* instance, QVector3D from, QVector3D to,
                                                float viewWidth, bool& intersects,
                                                TevkFaceHitVisitor::OBSERVATION_MODE mode)
{
    TevkConflictVisitor visitor;
    visitor.setGlCullFace(false);
    visitor.setViewPort(viewWidth);
    visitor.setProjectMode(mode);
    visitor.setEyesAndDirectionAndLength(from, (to - from).normalized(), from.distanceToPoint(to), 0.001f);
    instance->accept(visitor);
    intersects = visitor.getConflict();
}

// Moves the foot so that the support leans outward, away from the centre of the model's box, by
// angle degrees from the vertical. With the centre at x 0, y 0, a start at (20, 0, 10) and 45
// degrees, the foot lands at (30, 0, 0). A start directly over the centre has no outward
// direction; the axis is then zero and a tilt below 180 degrees leaves the support vertical.
void TevkSupportManager::rotateSupport(TevkModelInstance* instance, QVector3D start, QVector3D& foot, float angle)
{
    const QVector3D centre = instance->computeBoundingBox(QMatrix4x4()).center();
    const QVector3D away = QVector3D(start.x() - centre.x(), start.y() - centre.y(), 0).normalized();
    const QVector3D down(0, 0, -1);
    const QVector3D lean =
        QQuaternion::fromAxisAndAngle(QVector3D::crossProduct(down, away), angle).rotatedVector(down);
    QVector3D met;
    // The plane is z = 0. If no intersection is reported, foot keeps the value passed in.
    if (TevkGeometryUtils::getPlaneLineIntersection(QVector4D(0, 0, 1, 0), start, start + 1000.0f * lean, met))
        foot = met;
}
