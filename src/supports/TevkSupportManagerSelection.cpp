// Selecting supports in the view by a click or a rubber band, and deleting the selection. Every
// change the user makes is one step on the undo stack; the steps' redo and undo do the work.
#include "BoxSelectedCommand.h"
#include "DeleteSupportInfo.h"
#include "DeleteSupportInstanceCommand.h"
#include "SelectSupportInstanceCommand.h"
#include "SupportInstanceSelectedInfo.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"

#include <QSet>

namespace {

using Record = TevkSupportTreeData;
using NodeList = QList<QSharedPointer<TevkSupportInstance>>;

// A chain that loops back on itself must not hang the GUI.
constexpr int kMaxChainSteps = 100000;

void appendBrace(TevkSupportManager::ConnectionMap& map, const QSharedPointer<TevkSupportInstance>& body,
                 const QSharedPointer<TevkSupportInstance>& brace)
{
    spSupportInstanceList& list = map[body];
    if (!list)
        list = spSupportInstanceList::create();
    if (!list->contains(brace))
        list->append(brace);
}

// The braces of a body that is deleted: all of them under the body, and each under the body at
// its far end too, so that the far body's link is cut and restored with the step.
void recordBracesOfDeletedBody(const QSharedPointer<TevkSupportInstance>& bodyNode,
                               TevkSupportManager::ConnectionMap& ofDeleted, TevkSupportManager::ConnectionMap& ofKept)
{
    Record* body = bodyNode->treeRelation().data();
    auto braces = spSupportInstanceList::create();
    for (const QSharedPointer<Record>& c : qAsConst(body->connections)) {
        const QSharedPointer<TevkSupportInstance> braceNode = c ? c->getSupportInstance() : nullptr;
        if (!braceNode)
            continue;
        if (c->connectedParts.size() == 2) {
            Record* far = c->connectedParts[0] != body ? c->connectedParts[0] : c->connectedParts[1];
            const QSharedPointer<TevkSupportInstance> farNode = far ? far->getSupportInstance() : nullptr;
            if (farNode && farNode != bodyNode)
                appendBrace(ofKept, farNode, braceNode);
        }
        braces->append(braceNode);
    }
    if (!braces->isEmpty())
        ofDeleted.insert(bodyNode, braces);
}

// A brace deleted on its own: its links to both bodies go with the step, so that undo brings it
// back linked and redo leaves no body pointing at a brace that is gone.
void recordLoneBrace(const QSharedPointer<TevkSupportInstance>& braceNode, TevkSupportManager::ConnectionMap& ofKept)
{
    const QVector<Record*> bodies = braceNode->treeRelation()->connectedParts;
    for (Record* body : bodies) {
        if (const QSharedPointer<TevkSupportInstance> bodyNode = body ? body->getSupportInstance() : nullptr)
            appendBrace(ofKept, bodyNode, braceNode);
    }
}

} // namespace

QSharedPointer<TevkSupportTreeData>
TevkSupportManager::wholeSupportBottom(const QSharedPointer<TevkSupportTreeData>& record)
{
    QSharedPointer<Record> r = record;
    for (int steps = 0; r && steps < kMaxChainSteps; ++steps) {
        const QSharedPointer<Record> below = r->getNext();
        if (!below || below->previous.size() != 1)
            break;
        r = below;
    }
    return r;
}

bool TevkSupportManager::isInScene(TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node) const
{
    if (!node)
        return false;
    const spSupportInstanceList list = instance ? instanceSupportLists.value(instance) : detachedSupports;
    return list && list->contains(node);
}

void TevkSupportManager::onSelectedSupport(TevkSupportInstance* node)
{
    if (!node)
        return;
    TevkModelInstance* instance = node->instance();
    if (const spSupportInstanceList current = selectedSupports.value(instance)) {
        for (const QSharedPointer<TevkSupportInstance>& selected : *current)
            if (selected.data() == node)
                return;
    }
    const QSharedPointer<Record> record = node->treeRelation();
    auto picked = spSupportInstanceList::create();
    if (record && TevkSupportParam::Instance()->showAllSupport()) {
        findAllPresSupport(wholeSupportBottom(record), *picked);
    } else {
        QSharedPointer<TevkSupportInstance> shared = record ? record->getSupportInstance() : nullptr;
        if (!shared) {
            // A part without a record is found by its place in the scene.
            const spSupportInstanceList list = instance ? instanceSupportLists.value(instance) : detachedSupports;
            if (list)
                for (const QSharedPointer<TevkSupportInstance>& candidate : *list)
                    if (candidate.data() == node)
                        shared = candidate;
        }
        if (shared)
            picked->append(shared);
    }
    if (picked->isEmpty())
        return;
    SupportInstanceSelectedInfo info;
    info.oldSelectedSupInfo = selectedSupports;
    info.newSelectedSupInfo.insert(instance, picked);
    push(new SelectSupportInstanceCommand(this, info));
}

bool TevkSupportManager::hasSelectedThisSupport(TevkSupportInstance* node) const
{
    for (const spSupportInstanceList& list : selectedSupports) {
        if (!list)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& selected : *list)
            if (selected.data() == node)
                return true;
    }
    return false;
}

void TevkSupportManager::beginBoxSelecteSupports()
{
    // Copies of the lists: the band's step must go back to them whatever happens to the selection.
    instanceSupportMap.clear();
    for (auto it = selectedSupports.cbegin(); it != selectedSupports.cend(); ++it)
        instanceSupportMap.insert(it.key(), it.value() ? spSupportInstanceList::create(*it.value())
                                                       : spSupportInstanceList::create());
    resetAllSelectedAttribute();
}

void TevkSupportManager::boxSelectingSupports(QVector<TevkSupportInstance*> nodes)
{
    if (nodes.isEmpty() && selectedSupports.isEmpty())
        return;
    SupportMap band;
    QSet<Record*> expanded;
    for (TevkSupportInstance* node : qAsConst(nodes)) {
        if (!node)
            continue;
        spSupportInstanceList& list = band[node->instance()];
        if (!list)
            list = spSupportInstanceList::create();
        const QSharedPointer<Record> bottom = wholeSupportBottom(node->treeRelation());
        if (!bottom || expanded.contains(bottom.data()))
            continue;
        expanded.insert(bottom.data());
        findAllPresSupport(bottom, *list);
    }
    onInternalBoxSeleteSupport(band);
}

void TevkSupportManager::endBoxSelecteSupports()
{
    push(new BoxSelectedCommand(this, instanceSupportMap, selectedSupports));
    instanceSupportMap.clear();
}

void TevkSupportManager::onDeletedSelectedSupportInstance()
{
    SupportMap toDelete;
    ConnectionMap ofDeleted, ofKept;
    DeleteSupportInfo::RecordMap below;
    const bool whole = TevkSupportParam::Instance()->showAllSupport();

    for (auto it = selectedSupports.cbegin(); it != selectedSupports.cend(); ++it) {
        TevkModelInstance* instance = it.key();
        // Parts already deleted by an earlier step may still be selected; deleting them again
        // would let this step's undo bring them back while that step stands.
        NodeList selected;
        if (it.value())
            for (const QSharedPointer<TevkSupportInstance>& node : *it.value())
                if (isInScene(instance, node) && !selected.contains(node))
                    selected.append(node);
        if (selected.isEmpty())
            continue;

        NodeList doomed;
        QList<QSharedPointer<Record>> records; // of the doomed nodes, for the links below
        if (whole) {
            QSet<Record*> visited;
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(selected)) {
                doomed.append(node);
                const QSharedPointer<Record> r = node->treeRelation();
                if (!r || visited.contains(r.data()))
                    continue;
                visited.insert(r.data());
                records.append(r);
                if (r->type == Record::Connection)
                    recordLoneBrace(node, ofKept);
                else if (r->type == Record::Body)
                    recordBracesOfDeletedBody(node, ofDeleted, ofKept);
            }
        } else {
            // A part takes the parts below it along, down to where branches join; the join and
            // what is below it go only when every branch above it goes.
            NodeList joins;
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(selected)) {
                QSharedPointer<Record> r = node->treeRelation();
                if (!r) {
                    if (!doomed.contains(node))
                        doomed.append(node);
                    continue;
                }
                for (int steps = 0; r && steps < kMaxChainSteps; ++steps) {
                    const QSharedPointer<TevkSupportInstance> n = r->getSupportInstance();
                    if (r->previous.size() == 2) {
                        if (n && doomed.contains(n)) {
                            r = r->getNext();
                            continue;
                        }
                        if (!joins.contains(n)) {
                            joins.append(n);
                            break;
                        }
                        joins.removeOne(n);
                    }
                    if (n && !doomed.contains(n))
                        doomed.append(n);
                    r = r->getNext();
                }
            }
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(doomed)) {
                const QSharedPointer<Record> r = node->treeRelation();
                if (!r)
                    continue;
                records.append(r);
                const QSharedPointer<Record> next = r->getNext();
                if (r->type == Record::Body && next && next->type == Record::Foot)
                    recordBracesOfDeletedBody(node, ofDeleted, ofKept);
                else if (r->type == Record::Connection)
                    recordLoneBrace(node, ofKept);
            }
        }
        QSet<Record*> going;
        for (const QSharedPointer<Record>& r : qAsConst(records))
            going.insert(r.data());
        for (const QSharedPointer<Record>& r : qAsConst(records)) {
            const QSharedPointer<Record> next = r->getNext();
            if (next && !going.contains(next.data()))
                below.insert(r, next);
        }
        toDelete.insert(instance, spSupportInstanceList::create(doomed));
    }
    if (toDelete.isEmpty())
        return;
    // A brace between two deleted bodies is handled once, as a brace of a deleted body.
    for (auto it = ofDeleted.cbegin(); it != ofDeleted.cend(); ++it)
        ofKept.remove(it.key());

    DeleteSupportInfo info;
    info.setSelectedSupInfo(toDelete);
    info.setPreNextTreeData(below);
    info.setSupportConnMap(ofDeleted);
    info.setAnotherSupportConnMap(ofKept);
    push(new DeleteSupportInstanceCommand(this, info));
}
