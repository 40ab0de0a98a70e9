/*
 * Copies supports in two passes. The first walks the source list and makes a moved node for each
 * part it can copy, plus one record copy per distinct source record, with its links emptied; two
 * hash tables lead from an original to its copy. The second pass fills the links of the copied
 * records through those tables. It has to wait for the first to end, because a record may point to
 * a part that stands later in the list.
 */
#include "TevkSupportCopier.h"

#include "TevkGeneralSupportFactory1.h"
#include "TevkGroup.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
#include "TevkSupportTreeData.h"
#include "TevkTouchSupportInstance.h"

#include <QDebug>
#include <QHash>

namespace {
using Record = TevkSupportTreeData;
using Node = TevkSupportInstance;

// A new node of the part's own class at the moved place; null when the node is not of the class
// the record's type names, or the type is none of the known ones.
QSharedPointer<Node> copyNode(const Node& node, const Record& record, const QVector3D& offset)
{
    // A break is reached only when the cast above it fails, so a record whose type disagrees with
    // its node ends at the null return. Centres and end points take the offset; radii and shapes
    // carry over as they are.
    switch (record.type) {
    case Record::TopTouch:
    case Record::BottomTouch:
        if (const auto* touch = dynamic_cast<const TevkTouchSupportInstance*>(&node))
            return QSharedPointer<TevkTouchSupportInstance>::create(touch->getCenter() + offset, touch->getRadius());
        break;
    case Record::TopHead:
    case Record::BottomHead:
        if (const auto* head = dynamic_cast<const TevkSupportHead*>(&node))
            return QSharedPointer<TevkSupportHead>::create(head->getStartCenter() + offset,
                                                           head->getEndCenter() + offset, head->getStartRadius(),
                                                           head->getEndRadius());
        break;
    case Record::TopJoint:
    case Record::BottomJoint:
        if (const auto* joint = dynamic_cast<const TevkSupportJoint*>(&node))
            return QSharedPointer<TevkSupportJoint>::create(joint->getCenter() + offset, joint->getRadius());
        break;
    case Record::Body:
    case Record::Connection:
    case Record::Little:
        if (const auto* body = dynamic_cast<const TevkSupportBody*>(&node))
            return QSharedPointer<TevkSupportBody>::create(body->shape(), body->startPoint() + offset,
                                                           body->endPoint() + offset, body->radius());
        break;
    case Record::Foot:
        if (const auto* foot = dynamic_cast<const TevkSupportFoot*>(&node))
            return QSharedPointer<TevkSupportFoot>::create(foot->shape(), foot->startPoint() + offset,
                                                           foot->endPoint() + offset, foot->radius());
        break;
    case Record::Base:
        // The raft's mesh is made from its outline, so the record's points are the truth here.
        if (dynamic_cast<const TevkSupportBase*>(&node)) {
            // Moves a copy of the points: copyValues adds the offset to the record's own points
            // later, so shifting them here as well would move the copied record twice.
            QVector<QVector3D> points = record.basePoints;
            for (QVector3D& p : points)
                p += offset;
            TevkGeneralSupportFactory1 factory;
            return factory.createSupportBaseInstance(points, QVector3D(), TevkSupportParam::BaseStyle(record.baseStyle),
                                                     record.length, record.upRadius);
        }
        break;
    default:
        break;
    }
    return nullptr;
}

// The record's own values, moved; its links are filled once every part has its copy.
QSharedPointer<Record> copyValues(const Record& record, const QVector3D& offset)
{
    // The copy constructor also takes over the links, which still lead into the source tree, so
    // they are emptied below. A start point of (1, 2, 3) with an offset of (10, 0, 0) becomes (11,
    // 2, 3).
    auto copy = QSharedPointer<Record>::create(record);
    copy->startPoint += offset;
    copy->endPoint += offset;
    for (QVector3D& p : copy->basePoints)
        p += offset;
    copy->previous.clear();
    copy->next.clear();
    copy->supportInstance.clear();
    copy->connections.clear();
    copy->connectedParts.clear();
    return copy;
}
} // namespace

TevkSupportCopier::Result TevkSupportCopier::copy(const spSupportInstanceList& source, TevkModelInstance* target,
                                                  const QVector3D& offset)
{
    Result result;
    result.group = spTevkGroup::create();
    result.list = spSupportInstanceList::create();
    // A null source gives an empty group and an empty list, not null ones, with skipped at 0.
    if (!source)
        return result;

    // Both tables are keyed by the original's address. Looking up an address that is not there
    // with value() gives a null pointer, which is how links to skipped parts come out empty.
    QHash<const Node*, QSharedPointer<Node>> nodeCopies;
    QHash<const Record*, QSharedPointer<Record>> recordCopies;
    QVector<const Record*> copiedRecords; // in list order, each once
    for (const QSharedPointer<Node>& node : qAsConst(*source)) {
        const QSharedPointer<Record> record = node ? node->treeRelation() : nullptr;
        const QSharedPointer<Node> made = record ? copyNode(*node, *record, offset) : nullptr;
        // A null node, a node without a record and a failed copy all end here, before anything is
        // entered in the tables, so the part leaves only the warning and the count.
        if (!made) {
            qWarning() << "Duplicate: a support part of unknown kind is not copied, type"
                       << (record ? record->type : -1);
            ++result.skipped;
            continue;
        }
        made->setInstance(target);
        made->setIndex(node->index());
        made->setShowState(node->showState());
        result.list->append(made);
        nodeCopies.insert(node.data(), made);
        result.group->addChild(made);
        // operator[] adds a null entry for a record met for the first time, and the reference lets
        // it be filled in place. If two nodes share one record, the second finds the copy already
        // made, so their copies share a record too and the offset is added to it once.
        QSharedPointer<Record>& recordCopy = recordCopies[record.data()];
        if (!recordCopy) {
            recordCopy = copyValues(*record, offset);
            copiedRecords.append(record.data());
        }
        made->setTreeRelation(recordCopy);
    }

    // A link to a part that has no copy stays in its place as an empty link, so the lists keep
    // their length and order.
    const auto copyOf = [&recordCopies](const Record* record) { return recordCopies.value(record); };
    for (const Record* record : qAsConst(copiedRecords)) {
        const QSharedPointer<Record> copy = recordCopies.value(record);
        for (const QSharedPointer<Record>& above : record->previous)
            copy->previous.append(copyOf(above.data()));
        // A record has a single next part but a list of previous ones. Without a next part, the
        // link stays cleared as copyValues left it.
        if (const QSharedPointer<Record> below = record->getNext())
            copy->next = copyOf(below.data());
        if (const QSharedPointer<Node> node = record->getSupportInstance())
            copy->supportInstance = nodeCopies.value(node.data());
        for (const QSharedPointer<Record>& brace : record->connections)
            copy->connections.append(copyOf(brace.data()));
        // connectedParts holds plain pointers, so these links do not keep the copied records
        // alive.
        for (const Record* part : record->connectedParts)
            copy->connectedParts.append(copyOf(part).data());
    }
    return result;
}
