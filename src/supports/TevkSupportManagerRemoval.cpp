// The support manager's added and deleted supports as undo targets: taking parts out of the
// scene and putting them back in time linear in the lists, and the search of whole supports.
#include "TevkSupportManager.h"

#include "AddSupportGroupsCommand.h"
#include "ChangedTouchHeadRateCommand.h"
#include "DeleteSupportInfo.h"
#include "DeleteSupportInstanceCommand.h"
#include "RemoveSupportGroupsCommand.h"
#include "SupportShowStateChangeCommand.h"
#include "TevkBodyPositionChangedVistor.h"
#include "TevkBodyRadiusChangedVistor.h"
#include "TevkColorSetting.h"
#include "TevkFootPositionChangedVistor.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkGroup.h"
#include "TevkHeadChangedVistor.h"
#include "TevkJointPositionChangedVistor.h"
#include "TevkJointRadiusChangedVistor.h"
#include "TevkModelInstance.h"
#include "TevkStateSet.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportData.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
#include "TevkSupportParam.h"
#include "TevkSupportManagerHelpers.h"
#include "TevkSupportTreeData.h"
#include "TevkTouchPointPositionChangedVistor.h"
#include "TevkTouchPointRadiusChangedVistor.h"
#include "TevkTouchSupportInstance.h"
#include "TevkUIDelegate.h"
#include "Uniform.h"

#include "TevkUndoStack.h"
#include <QMetaType>
#include <QSet>
#include <cmath>
#include <limits>

using namespace TevkSupportManagerHelpers;

// ---- added and deleted supports ----------------------------------------------------------------

void TevkSupportManager::onInternalEditAddSupports(GroupMap groups, SupportMap lists)
{
    // The keys of groups decide which instances are handled; the groups stored in that map are not
    // used, as the manager has its own. An instance that appears only in lists is passed over.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        TevkModelInstance* instance = it.key();
        // The first supports of an instance create its group and its list together. Without a
        // container node the group is still registered, but it is not attached to the scene here.
        if (!instanceSupportGroups.contains(instance)) {
            auto group = spTevkGroup::create();
            instanceSupportGroups.insert(instance, group);
            instanceSupportLists.insert(instance, spSupportInstanceList::create());
            if (supportContainerNode)
                supportContainerNode->addChild(group);
        }
        const spTevkGroup group = instanceSupportGroups.value(instance);
        spSupportInstanceList own = instanceSupportLists.value(instance);
        // Covers an instance whose group is registered but whose list is missing or null.
        if (!own) {
            own = spSupportInstanceList::create();
            instanceSupportLists.insert(instance, own);
        }
        const spSupportInstanceList added = lists.value(instance);
        if (!added)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : *added) {
            if (!node)
                continue;
            // Appended without a search, so the nodes must not be in the list yet.
            own->append(node);
            const QSharedPointer<Record> record = node->treeRelation();
            // The brace still knows its bodies from connectedParts, so their side of the link can
            // be rebuilt from it. The contains check keeps a body that is still linked from
            // listing the brace twice.
            if (record && record->type == Record::Connection)
                for (Record* body : qAsConst(record->connectedParts))
                    if (body && !body->connections.contains(record))
                        body->connections.append(record);
            if (group) {
                // Touch points are drawn before the other parts of the group.
                if (isTouchPart(node.data()))
                    group->addChildAtFront(node);
                else
                    group->addChild(node);
            }
        }
        changeUnselecteAttribute(added);
    }
    emit sig_supportChanged();
    requestDraw();
}

// Takes out the nodes but leaves the instance's group and list registered, even when they end up
// empty, so a later add finds them again.
void TevkSupportManager::onInternalEditRemoveSupports(GroupMap groups, SupportMap lists)
{
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const spSupportInstanceList removed = lists.value(it.key());
        const spTevkGroup group = instanceSupportGroups.value(it.key());
        const spSupportInstanceList own = instanceSupportLists.value(it.key());
        if (!removed)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : *removed) {
            if (own)
                own->removeOne(node);
            if (group)
                group->removeChild(node);
            // A brace that goes leaves its bodies too; it keeps its own list to come back by.
            const QSharedPointer<Record> record = node ? node->treeRelation() : nullptr;
            // Only the bodies' lists change here. onInternalEditAddSupports reads connectedParts
            // to link the brace again, so clearing it would leave the brace unlinked after an
            // undo.
            if (record && record->type == Record::Connection)
                for (Record* body : qAsConst(record->connectedParts))
                    if (body)
                        body->connections.removeAll(record);
        }
    }
    emit sig_supportChanged();
    requestDraw();
}

void TevkSupportManager::removeFromScene(TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node)
{
    // A null instance stands for a detached part, which sits directly under the container node and
    // in detachedSupports. For an instance that is not registered, value() returns null handles
    // and nothing happens.
    if (instance) {
        if (const spTevkGroup group = instanceSupportGroups.value(instance))
            group->removeChild(node);
        if (const spSupportInstanceList list = instanceSupportLists.value(instance))
            list->removeOne(node);
    } else {
        if (supportContainerNode)
            supportContainerNode->removeChild(node);
        detachedSupports->removeOne(node);
    }
}

namespace {

// Links or unlinks a brace and one of the bodies it joins, on both records.
void linkBrace(Record* body, const QSharedPointer<Record>& brace, bool linked)
{
    // Both directions can be repeated without harm: linking checks each list first, and unlinking
    // what is not linked changes nothing. The body holds the brace by shared pointer while the
    // brace holds only a plain pointer back, so the two do not keep each other alive.
    if (!body || !brace)
        return;
    if (linked) {
        if (!body->connections.contains(brace))
            body->connections.append(brace);
        if (!brace->connectedParts.contains(body))
            brace->connectedParts.append(body);
    } else {
        body->connections.removeAll(brace);
        brace->connectedParts.removeAll(body);
    }
}

// Calls f(body node, body record, brace node, brace record) for every brace of the map.
template <typename F> void forEachBrace(const TevkSupportManager::ConnectionMap& map, F f)
{
    // The key is the body's node. A null body or brace is still passed on, so the callback has to
    // cope with it; linkBrace does so by returning early. The brace record is handed over as a
    // handle of its own, which keeps it alive while it is taken out of the body's list.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        Record* body = it.key() ? it.key()->treeRelation().data() : nullptr;
        if (!it.value())
            continue;
        for (const QSharedPointer<TevkSupportInstance>& brace : *it.value())
            f(it.key(), body, brace, brace ? brace->treeRelation() : QSharedPointer<Record>());
    }
}

// Calls f(instance, node) for every node of the map. A copy of each list: the detached list may
// be the very list being changed.
template <typename F> void forEachNode(const TevkSupportManager::SupportMap& map, F f)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.value())
            continue;
        // Qt shares the copied data until one side is written to, so the copy is cheap. A change
        // to the original detaches it, and this loop goes on over the old entries.
        const QList<QSharedPointer<TevkSupportInstance>> nodes = *it.value();
        for (const QSharedPointer<TevkSupportInstance>& node : nodes)
            f(it.key(), node);
    }
}

} // namespace

// First gathers everything that leaves, grouped by instance, and cuts the brace links on the way;
// then removes it in one go and finally cuts the chain between upper and lower parts.
// onInternalEditKeyAddSupports is the reverse and reads the same maps, so a change to one needs
// its match in the other.
void TevkSupportManager::onInternalEditKeyDeleteSupports(const DeleteSupportInfo& info)
{
    SceneBatch leaving;
    forEachNode(info.selectedSupInfo(),
                [&leaving](TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node) {
                    leaving[instance].append(node);
                });
    // A brace is filed under the instance of its body, or as detached if there is no body node or
    // it has no instance. A brace listed under two bodies is filed twice; each visit unlinks one
    // end, and removeEach copes with the second entry.
    forEachBrace(info.getSupportConnMap(), [&leaving](const QSharedPointer<TevkSupportInstance>& bodyNode, Record* body,
                                                      const QSharedPointer<TevkSupportInstance>& brace,
                                                      const QSharedPointer<Record>& braceRecord) {
        linkBrace(body, braceRecord, false);
        leaving[bodyNode ? bodyNode->instance() : nullptr].append(brace);
    });
    forEachBrace(info.getAnotherSupportConnMap(), [&leaving](const QSharedPointer<TevkSupportInstance>&, Record* body,
                                                             const QSharedPointer<TevkSupportInstance>& brace,
                                                             const QSharedPointer<Record>& braceRecord) {
        linkBrace(body, braceRecord, false);
        // Braces of attached supports already left their instance above.
        leaving[nullptr].append(brace);
    });
    removeAllFromScene(leaving);
    // Each key is an upper part and its value the part below it. The link is stored on both
    // records, so both sides are cut: next on the upper one and the entry in previous on the lower
    // one.
    const DeleteSupportInfo::RecordMap below = info.getPreNextTreeData();
    for (auto it = below.cbegin(); it != below.cend(); ++it) {
        if (!it.key())
            continue;
        it.key()->next.clear();
        if (it.value())
            it.value()->previous.removeAll(it.key());
    }
    emit sig_supportChanged();
    requestDraw();
}

namespace {

// Removes from the list, for each entry of nodes, the first entry of that node still in it, as
// removeOne one after the other would, in one pass over the list.
void removeEach(QList<QSharedPointer<TevkSupportInstance>>& list,
                const QVector<QSharedPointer<TevkSupportInstance>>& nodes)
{
    // Counts how often each node is to go. With the list A B A C and the nodes A and C, the first
    // A and the C are dropped and the second A stays, because its count is used up: B A remains. A
    // node that is not in the list has no effect.
    QHash<const TevkSupportInstance*, int> wanted;
    for (const QSharedPointer<TevkSupportInstance>& node : nodes)
        ++wanted[node.data()];
    QList<QSharedPointer<TevkSupportInstance>> kept;
    kept.reserve(list.size());
    for (const QSharedPointer<TevkSupportInstance>& entry : qAsConst(list)) {
        const auto it = wanted.find(entry.data());
        // The entry stays in the hash after its count reaches zero, so finding it is not enough;
        // without the second test every duplicate would go.
        if (it != wanted.end() && it.value() > 0) {
            --it.value();
            continue;
        }
        kept.append(entry);
    }
    // Swaps the contents and not the list object, so all who hold a handle to this list see the
    // result.
    list.swap(kept);
}

// The result holds plain pointers, usable only while parts or another owner keeps the nodes alive.
// Null parts stay in as null pointers, so the positions match.
QVector<TevkNode*> nodesOf(const QVector<QSharedPointer<TevkSupportInstance>>& parts)
{
    QVector<TevkNode*> nodes;
    nodes.reserve(parts.size());
    for (const QSharedPointer<TevkSupportInstance>& part : parts)
        nodes.append(part.data());
    return nodes;
}

} // namespace

void TevkSupportManager::removeAllFromScene(const SceneBatch& parts)
{
    // What removeFromScene does part by part, with one pass over each list and group: a delete of
    // every support of a large plate would otherwise search the lists once per part.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        // The batch holds shared handles to its nodes, so a node that leaves the group is still
        // alive when the list is searched for it.
        if (it.key()) {
            if (const spTevkGroup group = instanceSupportGroups.value(it.key()))
                group->removeChildNodes(nodesOf(it.value()));
            if (const spSupportInstanceList list = instanceSupportLists.value(it.key()))
                removeEach(*list, it.value());
        } else {
            if (supportContainerNode)
                supportContainerNode->removeChildNodes(nodesOf(it.value()));
            // Unlike the container node, detachedSupports is expected to hold a list whenever this
            // runs.
            removeEach(*detachedSupports, it.value());
        }
    }
}

void TevkSupportManager::putAllBack(const SceneBatch& parts)
{
    // What putBack does part by part, with what each list and group holds looked up in a set.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        // The null key means detached parts here too. Group and list may each be missing, and the
        // other one is then still filled.
        const spTevkGroup group = it.key() ? instanceSupportGroups.value(it.key()) : supportContainerNode;
        const spSupportInstanceList list = it.key() ? instanceSupportLists.value(it.key()) : detachedSupports;
        // Reading the children once into a set replaces a search through the group for each
        // returning part.
        QSet<const TevkNode*> inGroup;
        if (group) {
            for (const QSharedPointer<TevkNode>& child : group->getChildren())
                inGroup.insert(child.data());
        }
        QSet<const TevkSupportInstance*> inList;
        if (list) {
            for (const QSharedPointer<TevkSupportInstance>& entry : qAsConst(*list))
                inList.insert(entry.data());
        }
        for (const QSharedPointer<TevkSupportInstance>& node : it.value()) {
            if (!node)
                continue;
            // List and group are checked separately, so a part that is still in one of them is
            // only added to the other. Each set is updated right after the add; a brace that the
            // batch holds twice, once for each of its bodies, therefore goes in once.
            if (list && !inList.contains(node.data())) {
                list->append(node);
                inList.insert(node.data());
            }
            if (group && !inGroup.contains(node.data())) {
                group->addChild(node);
                inGroup.insert(node.data());
            }
        }
    }
}

// Can be repeated without harm, as both places are searched before the add. Those searches are
// linear, so larger numbers of parts should go through putAllBack.
void TevkSupportManager::putBack(TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node)
{
    if (!node)
        return;
    if (instance) {
        const spTevkGroup group = instanceSupportGroups.value(instance);
        const spSupportInstanceList list = instanceSupportLists.value(instance);
        if (group && !hasChild(group, asNode(node)))
            group->addChild(node);
        if (list && !list->contains(node))
            list->append(node);
    } else {
        if (!detachedSupports->contains(node))
            detachedSupports->append(node);
        if (supportContainerNode && !hasChild(supportContainerNode, asNode(node)))
            supportContainerNode->addChild(node);
    }
}

void TevkSupportManager::onInternalEditKeyAddSupports(const DeleteSupportInfo& info)
{
    // Gathers the returning nodes by the same keys that the delete used, so each goes back to the
    // instance it left.
    SceneBatch returning;
    forEachNode(info.selectedSupInfo(),
                [&returning](TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node) {
                    returning[instance].append(node);
                });
    forEachBrace(info.getSupportConnMap(), [&returning](const QSharedPointer<TevkSupportInstance>& bodyNode,
                                                        Record* body, const QSharedPointer<TevkSupportInstance>& brace,
                                                        const QSharedPointer<Record>& braceRecord) {
        // The delete cut this link on both records, so linkBrace restores both: the brace in the
        // body's connections and the body in connectedParts.
        linkBrace(body, braceRecord, true);
        returning[bodyNode ? bodyNode->instance() : nullptr].append(brace);
    });
    putAllBack(returning);
    // Only the link to the far body is restored here. removeConnection takes the braces of its far
    // map from oneSupportConnectionMap, so their nodes come back through the first map.
    forEachBrace(info.getAnotherSupportConnMap(),
                 [](const QSharedPointer<TevkSupportInstance>&, Record* body,
                    const QSharedPointer<TevkSupportInstance>&,
                    const QSharedPointer<Record>& braceRecord) { linkBrace(body, braceRecord, true); });
    const DeleteSupportInfo::RecordMap below = info.getPreNextTreeData();
    for (auto it = below.cbegin(); it != below.cend(); ++it) {
        // An upper part with no part below it has nothing to link to, so its next stays empty as
        // the delete left it.
        if (!it.key() || !it.value())
            continue;
        it.key()->next = it.value();
        // Keeps the lower part from listing the upper one twice, which would make
        // findAllPresSupport return everything above it twice.
        if (!it.value()->previous.contains(it.key()))
            it.value()->previous.append(it.key());
    }
    emit sig_supportChanged();
    requestDraw();
}

// Adds the record's own node first and then follows each branch upwards to its end. If A has B and
// C above it and B has D, the order is A, B, D, C. A record without a node adds nothing, but the
// parts above it are still visited. The list is appended to, not cleared.
void TevkSupportManager::findAllPresSupport(const QSharedPointer<TevkSupportTreeData>& record,
                                            QList<QSharedPointer<TevkSupportInstance>>& list)
{
    if (!record)
        return;
    if (const QSharedPointer<TevkSupportInstance> node = record->getSupportInstance())
        list.append(node);
    const QVector<QSharedPointer<Record>> above = record->previous;
    for (const QSharedPointer<Record>& upper : above)
        findAllPresSupport(upper, list);
}

// Goes down to the lowest part and collects upwards from there. Starting at any part of a support
// thus gives the whole of it, including branches that join below the starting part. A null record
// adds nothing.
void TevkSupportManager::findAllNextAndPresSupports(const QSharedPointer<TevkSupportTreeData>& record,
                                                    QList<QSharedPointer<TevkSupportInstance>>& list)
{
    QSharedPointer<Record> lowest = record;
    // Bounded: a broken chain that loops must not hang the GUI.
    for (int steps = 0; lowest && steps < 100000; ++steps) {
        const QSharedPointer<Record> below = lowest->getNext();
        if (!below)
            break;
        lowest = below;
    }
    findAllPresSupport(lowest, list);
}

// Takes nothing out of the scene and cuts no link. It reads the braces in oneSupportConnectionMap
// and files each one again in anotherSupportConnectionMap, under the body at its other end, so
// that a delete can also unlink that side. The target map is added to, not emptied first.
void TevkSupportManager::removeConnection()
{
    for (auto it = oneSupportConnectionMap.cbegin(); it != oneSupportConnectionMap.cend(); ++it) {
        Record* body = it.key() ? it.key()->treeRelation().data() : nullptr;
        if (!it.value())
            continue;
        for (const QSharedPointer<TevkSupportInstance>& brace : *it.value()) {
            const QSharedPointer<Record> braceRecord = brace ? brace->treeRelation() : nullptr;
            // Both ends must still be linked, so this has to run before linkBrace unlinks one: a
            // brace with a single end left is skipped.
            if (!braceRecord || braceRecord->connectedParts.size() != 2)
                continue;
            // The body may be at either place. With the parts A and B, body A gives B and body B
            // gives A. An undo links the ends again in the order of its maps, so the places can
            // change and must not be relied on.
            Record* far = braceRecord->connectedParts[0] == body ? braceRecord->connectedParts[1]
                                                                 : braceRecord->connectedParts[0];
            const QSharedPointer<TevkSupportInstance> farNode = far ? far->getSupportInstance() : nullptr;
            if (!farNode)
                continue;
            // operator[] enters a null handle for a new far body, and the reference lets the new
            // list be stored straight into the map. Several braces that lead to the same far body
            // share one list.
            spSupportInstanceList& list = anotherSupportConnectionMap[farNode];
            if (!list)
                list = spSupportInstanceList::create();
            list->append(brace);
        }
    }
}
