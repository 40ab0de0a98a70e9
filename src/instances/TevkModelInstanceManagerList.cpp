// The list of model instances on the plate: adding, removing, duplicating, showing and hiding
// them (each one step of the undo history), the changes the steps carry out, the model list
// panel, and the names of the scene for the view and the job file.
#include "AddInstanceCommand.h"
#include "DeleteInstanceCommand.h"
#include "HideInstanceCommand.h"
#include "IModelListView.h"
#include "SelectInstanceCommand.h"
#include "ShowInstanceCommand.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSupportCopier.h"
#include "TevkUndoStack.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {
// First 11 characters, "..." and the last 6 of a name that is too long for its label.
QString shortened(const QString& name, int limit)
{
    // With the two limits in use the result stays below the limit: for 21, a name of 20 characters
    // stays whole and one of 21 becomes 11 + 3 + 6 = 20; for 41, a name of 40 stays whole and one
    // of 41 also drops to 20. The naming methods below count on this when they add up lengths. A
    // limit under 21 would not keep that bound.
    if (name.size() < limit)
        return name;
    return name.left(11) + QStringLiteral("...") + name.right(6);
}

// The slice name ends in a job file's path: nothing in it may leave the folder or hide the file.
QString safeJobName(QString name)
{
    // The name is a by-value copy, so writing through the references leaves the caller's string
    // alone. One character replaces one, so the length stays as the caller counted it: "a/b"
    // becomes "a_b".
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    // Only the first character matters here; dots further in are kept, so ".." becomes "_." and
    // "part.v2" is left as it is.
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    // An empty plate without a scene name gets here with an empty text, and the job still needs a
    // file name.
    if (name.isEmpty())
        name = QStringLiteral("job");
    return name;
}
} // namespace

// ---- adding and removing

void TevkModelInstanceManager::pushDeletion(const EntryList& entries)
{
    // Asking to delete with nothing selected or on an empty plate must not leave an empty step in
    // the undo history.
    if (entries.isEmpty())
        return;
    push(new DeleteInstanceCommand(this, entries));
}

// Adds the entries where they stand and makes them the new selection. Places are searched by the
// caller beforehand, if at all, because the command carries the instances as they are now.
void TevkModelInstanceManager::pushAddition(const EntryList& entries)
{
    // The entries join the list unselected, so internalAddInstanceList leaves the selection alone
    // and the selection command that follows is the one that changes it.
    for (const auto& entry : entries)
        entry->selected = false;
    // Taken before either command runs: the old half must be the selection as it was without the
    // new entries, so that undo can return to it.
    const InstancesSelectedInfo info{selectedEntryList, entries};
    if (undoRedoStack) {
        // The macro ties both commands into one step, so a single undo takes back the selection
        // and the addition together. The addition goes first, since the entries have to be on the
        // list before they can be selected.
        undoRedoStack->beginMacro(QString());
        undoRedoStack->push(new AddInstanceCommand(this, entries));
        undoRedoStack->push(new SelectInstanceCommand(this, info));
        undoRedoStack->endMacro();
        return;
    }
    // Without an undo stack there is no macro to open; the same two commands go through push in
    // the same order.
    push(new AddInstanceCommand(this, entries));
    push(new SelectInstanceCommand(this, info));
}

// Finds a place for each entry and then adds them all in one step. The result tells whether every
// entry found a place inside; entries that did not are added all the same, so the caller has to
// act on false itself.
bool TevkModelInstanceManager::addInstanceEntryList(const EntryList& entries)
{
    QVector<QSharedPointer<TevkModelInstance>> others = getAllInstance();
    bool allInside = true;
    for (const auto& entry : entries) {
        // The 2.0 is the gap in millimetres, the same argument that duplicate fills with its
        // gapMm.
        if (!findInstanceLocation(entry->instance.data(), others, 2.0, false))
            allInside = false;
        // An entry already placed becomes an obstacle for the next one; otherwise entries of the
        // same call could be given the same place.
        others.append(entry->instance);
    }
    pushAddition(entries);
    return allInside;
}

bool TevkModelInstanceManager::addInstanceEntry(QSharedPointer<InstanceEntry> entry)
{
    return addInstanceEntryList(EntryList{entry});
}

bool TevkModelInstanceManager::addInstanceEntry(QSharedPointer<TevkModelInstance> instance)
{
    auto entry = QSharedPointer<InstanceEntry>::create();
    entry->instance = instance;
    return addInstanceEntry(entry);
}

// For entries whose positions are already settled, such as the copies made by duplicate: no place
// is searched and nothing is moved.
void TevkModelInstanceManager::addInstanceEntryListWithoutLocation(const EntryList& entries)
{
    pushAddition(entries);
}

void TevkModelInstanceManager::removeInstanceEntry(QSharedPointer<InstanceEntry> entry)
{
    // A null entry, or one that has already left the plate, is ignored. Deleting it again would
    // make a step whose undo lists an entry that the step never took away.
    if (entry && instanceEntryList.contains(entry))
        pushDeletion(EntryList{entry});
}

void TevkModelInstanceManager::removeInstanceEntry(QSharedPointer<TevkModelInstance> instance)
{
    // The instance is looked up in the list first, so one that has no entry on the plate leaves no
    // step.
    const EntryList entries = entriesOf(instance.data());
    if (!entries.isEmpty())
        pushDeletion(EntryList{entries.first()});
}

void TevkModelInstanceManager::removeInstanceEntryList(const EntryList& entries)
{
    // Drops entries that are not on the plate and repeated ones. internalAddInstanceList appends
    // whatever it is given, so an entry named twice in a deletion would be listed twice once the
    // deletion is undone.
    EntryList onPlate;
    for (const auto& entry : entries) {
        if (instanceEntryList.contains(entry) && !onPlate.contains(entry))
            onPlate.append(entry);
    }
    pushDeletion(onPlate);
}

void TevkModelInstanceManager::removeInstanceEntryList(const QVector<QSharedPointer<TevkModelInstance>>& instances)
{
    EntryList entries;
    // Repeated instances may give repeated entries here; the overload called below sorts them out.
    for (const auto& instance : instances)
        entries += entriesOf(instance.data());
    removeInstanceEntryList(entries);
}

void TevkModelInstanceManager::removeSelectedInstanceEntryList()
{
    pushDeletion(selectedEntryList);
}

void TevkModelInstanceManager::removeAllInstanceEntryList()
{
    // Hidden models go too: hiding takes a model's node out of the container but leaves its entry
    // in this list.
    pushDeletion(instanceEntryList);
}

// ---- names

namespace {
// Each file name once, in the order the models came to the plate: a set's order changes from one
// run to the next and with it the shown name and the job's file name of the same plate.
template <typename List>
QStringList distinctNames(const List& entries)
{
    // Names a, b, a give a, b. Copies made by duplicate carry their source's name, so they add
    // nothing to the scene's name or to the "more" counts. The scan per name is quadratic.
    QStringList names;
    for (const auto& entry : entries)
        if (!names.contains(entry->name))
            names.append(entry->name);
    return names;
}
} // namespace

void TevkModelInstanceManager::setSceneName(const QString& name)
{
    // Both names are built again from the new value. Setting an empty name hands the naming back
    // to the models on the plate.
    sceneName = name;
    spawnViewerShowName();
    spawnSliceFileName();
}

void TevkModelInstanceManager::spawnViewerShowName()
{
    // The scene's own file name wins if there is one; otherwise the models' file names are joined
    // until the label is full and the rest is given as a number. An empty plate gives an empty
    // text, and the listener is told that as well.
    QString text;
    if (!sceneName.isEmpty()) {
        text = shortened(QFileInfo(sceneName).fileName(), 21);
    } else {
        const QStringList names = distinctNames(instanceEntryList);
        int count = 0;
        for (const QString& name : qAsConst(names)) {
            const QString file = QFileInfo(name).fileName();
            if (text.isEmpty()) {
                // The first name is taken whatever its length, since shortened keeps it to 20
                // characters.
                text = shortened(file, 21);
            } else if (text.size() + file.size() <= 19) {
                // The limit of 19 leaves room for the two characters of ", ", so the joined names
                // stay within 21. Four names of 5 characters: 5 + 5 fits and makes 12, 12 + 5 fits
                // and makes 19, 19 + 5 does not.
                text += QStringLiteral(", ") + file;
                ++count;
            } else {
                // The count leaves out the first name, hence the extra 1: in the example above 4 -
                // 1 - 2 gives "and 1 more". arg works on the literal before it is appended, so a
                // "%1" inside a file name is not touched.
                text += QStringLiteral(", and %1 more").arg(names.size() - 1 - count);
                break;
            }
        }
    }
    if (viewerNameListener)
        viewerNameListener->nameChanged(text);
}

void TevkModelInstanceManager::spawnSliceFileName()
{
    QString text;
    if (!sceneName.isEmpty()) {
        // completeBaseName cuts only the last suffix: "part.v2.stl" gives "part.v2".
        text = shortened(QFileInfo(sceneName).completeBaseName(), 41);
    } else {
        const QStringList names = distinctNames(instanceEntryList);
        int count = 0;
        for (const QString& name : qAsConst(names)) {
            const QString base = shortened(QFileInfo(name).completeBaseName(), 41);
            // The first base name always fits, being at most 40 characters. Three of 15
            // characters: 15, then 15 + 15 = 30 fits and makes 31 with the underscore, then 31 +
            // 15 does not fit. The suffix that follows comes on top of this limit.
            if (text.size() + base.size() < 41) {
                text += (text.isEmpty() ? QString() : QStringLiteral("_")) + base;
                ++count;
            } else {
                // Here count includes the first name, unlike in spawnViewerShowName, so nothing
                // more is subtracted: 3 - 2 gives "_and_1_more".
                text += QStringLiteral("_and_%1_more").arg(names.size() - count);
                break;
            }
        }
    }
    // Cleaned after joining, so the scene name and the model names go through the same rules and
    // all listeners receive the same text.
    const QString jobName = safeJobName(text);
    for (NameChangedListener* listener : sliceNameListeners)
        listener->nameChanged(jobName);
}

// ---- showing and hiding

void TevkModelInstanceManager::showInstances(QVector<TevkModelInstance*> instances)
{
    EntryList entries;
    for (const auto& entry : entriesOf(instances)) {
        // Only entries that are hidden now enter the step. Undoing it then hides just what it
        // showed, and a model that was visible before stays visible.
        if (!isShown(entry->instance.data()) && !entries.contains(entry))
            entries.append(entry);
    }
    if (!entries.isEmpty())
        push(new ShowInstanceCommand(this, entries));
}

void TevkModelInstanceManager::hideInstances(QVector<TevkModelInstance*> instances)
{
    EntryList entries;
    for (const auto& entry : entriesOf(instances)) {
        // The mirror image of showInstances: entries already hidden, or named twice, stay out, and
        // a request that changes nothing leaves no step.
        if (isShown(entry->instance.data()) && !entries.contains(entry))
            entries.append(entry);
    }
    if (!entries.isEmpty())
        push(new HideInstanceCommand(this, entries));
}

void TevkModelInstanceManager::internalShowInstanceList(const EntryList& entries)
{
    if (selectedModelChangedDelegate) {
        for (const auto& entry : entries) {
            if (entry->supportGroup) {
                selectedModelChangedDelegate->onAddSupportToTheInstance(entry->instance.data(), entry->supportGroup,
                                                                        entry->supportList);
                // The pair belongs to the support manager again. internalHideInstanceList
                // overwrites it only when the instance has supports, so a pair left here would
                // bring back supports that were deleted while the model was visible.
                entry->supportGroup.reset();
                entry->supportList.reset();
            }
        }
    }
    for (const auto& entry : entries) {
        // Undoing a deletion already put the node back; a second child would draw and slice it twice.
        if (instanceContainerNode && !isShown(entry->instance.data()))
            instanceContainerNode->addChild(entry->instance);
    }
    if (modelManagerWid)
        modelManagerWid->changeItemsWidgetState(instancesOf(entries), 2);
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    for (TevkUIDelegate* delegate : uiDelegates)
        delegate->onHaveModel();
    updateAllBoundingBox();
    updateSelectBoundingBox();
    spawnViewerShowName();
    spawnSliceFileName();
    notifySceneDirty();
    requestDraw();
}

// Hides the models without taking them off the list or out of the selection. Their supports are
// first read and stored in the entries, then removed with the nodes, and internalShowInstanceList
// hands them back.
void TevkModelInstanceManager::internalHideInstanceList(const EntryList& entries)
{
    // This has to be finished before the loop below removes the supports; afterwards there would
    // be nothing left to read.
    for (const auto& entry : entries) {
        if (!selectedModelChangedDelegate)
            break;
        spTevkGroup group;
        spSupportInstanceList list;
        selectedModelChangedDelegate->onGetInstanceSupportInfo(entry->instance.data(), group, list);
        if (group) {
            entry->supportGroup = group;
            entry->supportList = list;
        }
    }
    if (modelManagerWid)
        modelManagerWid->changeItemsWidgetState(instancesOf(entries), 0);
    for (const auto& entry : entries) {
        if (instanceContainerNode)
            instanceContainerNode->removeChild(entry->instance);
        if (selectedModelChangedDelegate)
            selectedModelChangedDelegate->onRemoveSupportFromInstance(entry->instance.data());
    }
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    // The list itself still holds the hidden entries, so its being empty says nothing here. The
    // nodes are asked instead, after they have been removed.
    const bool noneShown =
        std::none_of(instanceEntryList.begin(), instanceEntryList.end(),
                     [this](const QSharedPointer<InstanceEntry>& e) { return isShown(e->instance.data()); });
    if (noneShown) {
        for (TevkUIDelegate* delegate : uiDelegates)
            delegate->onNotHaveModel();
    }
    updateAllBoundingBox();
    updateSelectBoundingBox();
    spawnViewerShowName();
    spawnSliceFileName();
    notifySceneDirty();
    requestDraw();
}

// ---- the list changes of the commands

void TevkModelInstanceManager::internalAddInstanceList(const EntryList& entries)
{
    // Asked before the entries are appended, since afterwards the list would no longer tell that
    // the plate was empty.
    if (instanceEntryList.isEmpty()) {
        for (TevkUIDelegate* delegate : uiDelegates)
            delegate->onHaveModel();
    }
    instanceEntryList += entries;
    for (const auto& entry : entries) {
        // Entries from pushAddition arrive with the flag cleared. Those of an undone deletion
        // still carry it, and this puts them back into the selection so that flag and list agree.
        if (entry->selected)
            selectedEntryList.append(entry);
    }
    for (const auto& entry : entries) {
        if (modelManagerWid) {
            modelManagerWid->addModelItem(QFileInfo(entry->name).completeBaseName(), entry->instance.data());
            // An undone deletion brings selected entries back: their rows must show it too.
            if (entry->selected)
                modelManagerWid->setSelectStateModelItem(entry->instance.data(), true);
        }
        if (instanceContainerNode && !isShown(entry->instance.data()))
            instanceContainerNode->addChild(entry->instance);
    }
    if (selectedModelChangedDelegate) {
        for (const auto& entry : entries) {
            // The supports come from internalRemoveInstanceList when a deletion is undone, or from
            // duplicate for new copies. The entry lets go of them once handed over, for the same
            // reason as in internalShowInstanceList.
            if (entry->supportGroup) {
                selectedModelChangedDelegate->onAddSupportToTheInstance(entry->instance.data(), entry->supportGroup,
                                                                        entry->supportList);
                entry->supportGroup.reset();
                entry->supportList.reset();
            }
        }
        // Told after the supports are attached, so the delegate finds the supports of the restored
        // selection in place.
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    }
    updateForSelectInstance();
    updateAllBoundingBox();
    spawnViewerShowName();
    spawnSliceFileName();
    notifySceneDirty();
    requestDraw();
}

void TevkModelInstanceManager::internalRemoveInstanceList(const EntryList& entries)
{
    // The supports are read into the entries before the loop below drops them. An entry outlives
    // its time on the plate inside the undo step, and its supports wait there with it.
    if (selectedModelChangedDelegate) {
        for (const auto& entry : entries) {
            spTevkGroup group;
            spSupportInstanceList list;
            selectedModelChangedDelegate->onGetInstanceSupportInfo(entry->instance.data(), group, list);
            if (group) {
                entry->supportGroup = group;
                entry->supportList = list;
            }
        }
    }
    for (const auto& entry : entries) {
        instanceEntryList.removeOne(entry);
        selectedEntryList.removeOne(entry); // the entry keeps its selected flag off the plate
        if (instanceContainerNode)
            instanceContainerNode->removeChild(entry->instance);
        if (modelManagerWid)
            modelManagerWid->deleteModelItem(QFileInfo(entry->name).completeBaseName(), entry->instance.data());
        if (selectedModelChangedDelegate)
            selectedModelChangedDelegate->onRemoveSupportFromInstance(entry->instance.data());
    }
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    // Checked after the loop, so the delegates hear it when the last entry has gone and not for
    // each one on the way.
    if (instanceEntryList.isEmpty()) {
        for (TevkUIDelegate* delegate : uiDelegates)
            delegate->onNotHaveModel();
    }
    updateForSelectInstance();
    updateAllBoundingBox();
    spawnViewerShowName();
    spawnSliceFileName();
    notifySceneDirty();
    requestDraw();
}

// ---- duplicating

void TevkModelInstanceManager::duplicate(bool relative, double gapMm)
{
    // The originals count as obstacles too, so a copy is not placed over its own source.
    QVector<QSharedPointer<TevkModelInstance>> all = getAllInstance();
    EntryList copies;
    const auto makeCopy = [](const QSharedPointer<InstanceEntry>& source) {
        auto copy = QSharedPointer<InstanceEntry>::create();
        copy->instance = QSharedPointer<TevkModelInstance>::create(*source->instance);
        copy->name = source->name; // listed under the source's name
        return copy;
    };
    // Once the copy stands where it goes: its supports are the source's moved by the same offset.
    const auto copySupports = [this](const QSharedPointer<InstanceEntry>& source,
                                     const QSharedPointer<InstanceEntry>& copy) {
        spTevkGroup group;
        spSupportInstanceList list;
        supportsOf(source->instance.data(), group, list);
        // A source without supports leaves the copy's pair empty, and internalAddInstanceList then
        // attaches nothing.
        if (!list)
            return;
        // Valid only once the copy has its final position: a source at x 10 and a copy placed at x
        // 40 give an offset of 30. Called earlier, both positions would be equal and the supports
        // would stay under the source.
        const QVector3D offset = copy->instance->getPosition() - source->instance->getPosition();
        const TevkSupportCopier::Result supports = TevkSupportCopier::copy(list, copy->instance.data(), offset);
        copy->supportGroup = supports.group;
        copy->supportList = supports.list;
    };
    // Each copy looks for its own free place, so the spacing between the selected models is not
    // kept. The other branch moves the selection as one block and keeps it.
    if (!relative) {
        for (const auto& entry : selectedEntryList) {
            auto copy = makeCopy(entry);
            findInstanceLocation(copy->instance.data(), all, gapMm, false);
            copySupports(entry, copy);
            copies.append(copy);
            all.append(copy->instance); // the next copy keeps clear of this one too
        }
    } else {
        TevkBoundingBoxf block;
        for (const auto& entry : selectedEntryList) {
            const TevkBoundingBoxf box = entry->instance->getBoundingBox();
            // A model without a valid box must not distort the block. It is still copied below and
            // moves with the others, provided that at least one box is valid.
            if (box.valid())
                block.expandBy(box);
        }
        if (block.valid()) {
            const QVector3D place = findBoxLocation(block, all, gapMm, false);
            // place is where the block's centre goes. With the centre at (10, 5) and place at (60,
            // 5) the shift is (50, 0, 0), so an origin at (12, 7, 3) lands at (62, 7, 3). The zero
            // keeps each copy at its source's height.
            const QVector3D shift(place.x() - block.center().x(), place.y() - block.center().y(), 0.0f);
            for (int i = 0; i < selectedEntryList.size(); ++i) {
                auto copy = makeCopy(selectedEntryList[i]);
                // Each copy keeps its place in the block: its origin moves by the block's shift,
                // whether or not the origin is the centre of its box.
                copy->instance->setPosition(selectedEntryList[i]->instance->getPosition() + shift);
                copySupports(selectedEntryList[i], copy);
                copies.append(copy);
            }
        }
    }
    // One step: adding the copies with their supports and selecting them.
    if (!copies.isEmpty())
        addInstanceEntryListWithoutLocation(copies);
}
