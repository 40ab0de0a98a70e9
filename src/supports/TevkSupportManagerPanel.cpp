// The support panels' requests: entering and leaving support editing, the edit mode, and the
// three resizing edits. A resizing edit is open from its begin (or its first change) to its end
// and is one undo step from the sizes before it to the panel's final value.
#include "ChangedHeadLengthCommand.h"
#include "ChangedSupportBodyRadiusCommand.h"
#include "ChangedSupportTouchPointCommand.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"

#include <QSet>
#include <cmath>

namespace {

using Record = TevkSupportTreeData;

// Sizes closer than this are the same size: a drag that comes back to where it began changes nothing.
constexpr float kSameSize = 1e-6f;

} // namespace

// Has an effect only while showAllSupport is on; otherwise changeSupportState is not called.
void TevkSupportManager::startEditSupport()
{
    if (TevkSupportParam::Instance()->showAllSupport())
        changeSupportState();
}

void TevkSupportManager::applyEditSupport()
{
    generateAllSupportsBase();
    resetAllSupportAttribute();
}

void TevkSupportManager::endEditSupport()
{
    resetAllSupportAttribute();
}

// Keeps no mode itself: the string goes on unchecked to whatever is connected to the signal.
void TevkSupportManager::changeEditMode(QString mode)
{
    emit sig_supportEditModeChanged(mode);
}

// Only touch parts are taken, with upRadius as their size. The map is keyed by the plain node
// pointer, so it keeps no node alive, and a node found in two lists still gets one entry.
void TevkSupportManager::collectTouchValues(ValueMap& into) const
{
    for (const spSupportInstanceList& list : selectedSupports) {
        if (!list)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : *list) {
            const QSharedPointer<Record> r = node ? node->treeRelation() : nullptr;
            if (r && (r->type == Record::TopTouch || r->type == Record::BottomTouch))
                into.insert(node.data(), r->upRadius);
        }
    }
}

// Works like collectTouchValues, but for heads at either end of a support and with their length as
// the value.
void TevkSupportManager::collectHeadLengths(ValueMap& into) const
{
    for (const spSupportInstanceList& list : selectedSupports) {
        if (!list)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : *list) {
            const QSharedPointer<Record> r = node ? node->treeRelation() : nullptr;
            if (r && (r->type == Record::TopHead || r->type == Record::BottomHead))
                into.insert(node.data(), r->length);
        }
    }
}

void TevkSupportManager::collectBodyRadii(ValueMap& into) const
{
    // The radius is set from a support's lowest part upwards, so each support is keyed once by
    // that part, however many of its parts are selected.
    for (const spSupportInstanceList& list : selectedSupports) {
        if (!list)
            continue;
        QSet<Record*> visited;
        for (const QSharedPointer<TevkSupportInstance>& node : *list) {
            QSharedPointer<Record> r = node ? node->treeRelation() : nullptr;
            if (!r || visited.contains(r.data()))
                continue;
            // Walks down to the lowest part and marks the records it leaves. With A above B above
            // C, selecting A and B walks once: A's walk marks A and B and enters C, then B is
            // skipped. C itself is not marked, but entering it again only writes the same value
            // under the same key. The step limit ends the walk if the chain loops.
            for (int steps = 0; steps < 100000; ++steps) {
                const QSharedPointer<Record> next = r->getNext();
                if (!next)
                    break;
                visited.insert(r.data());
                r = next;
            }
            if (const QSharedPointer<TevkSupportInstance> lowest = r->getSupportInstance())
                into.insert(lowest.data(), r->upRadius);
        }
    }
}

void TevkSupportManager::resizeChanging(ResizeEdit edit, ValueMap& oldValues, float value)
{
    // An empty map means that no begin came first, or that it found nothing to resize. In the
    // second case each change searches the selection again, finds nothing and only redraws.
    if (oldValues.isEmpty()) {
        switch (edit) {
        case ResizeEdit::TouchPointSize:
            collectTouchValues(oldValues);
            break;
        case ResizeEdit::HeadLength:
            collectHeadLengths(oldValues);
            break;
        case ResizeEdit::BodyRadius:
            collectBodyRadii(oldValues);
            break;
        }
    }
    // The edit stays open until its end, so that a drag is one step however many changes it has.
    for (auto it = oldValues.cbegin(); it != oldValues.cend(); ++it) {
        // Only the keys are used here. The values must stay the sizes from before the edit,
        // because endResize compares with them and hands them to the undo command.
        switch (edit) {
        case ResizeEdit::TouchPointSize:
            updateTouchPointSize(value, it.key());
            break;
        case ResizeEdit::HeadLength:
            updateHeadLength(value, it.key());
            break;
        case ResizeEdit::BodyRadius:
            updateBodyRadius(value, it.key());
            break;
        }
    }
    requestDraw();
}

// Compares the final value with the sizes before the edit, not with the last change. Heads of
// length 2 and 3 that end at 3 give one command holding both, since one differs; if both began at
// 3, nothing is pushed.
void TevkSupportManager::endResize(ResizeEdit edit, ValueMap& oldValues, float value)
{
    ValueMap newValues;
    bool changes = false;
    for (auto it = oldValues.cbegin(); it != oldValues.cend(); ++it) {
        newValues.insert(it.key(), value);
        // The negated comparison makes a NaN on either side count as a change.
        if (!(std::fabs(it.value() - value) <= kSameSize))
            changes = true;
    }
    // oldValues is the caller's member, so it is copied for the command and then emptied, also
    // when nothing changed. Otherwise the next edit would start from these sizes.
    const ValueMap before = oldValues;
    oldValues.clear();
    if (!changes)
        return;
    switch (edit) {
    case ResizeEdit::TouchPointSize:
        push(new ChangedSupportTouchPointCommand(this, before, newValues));
        break;
    case ResizeEdit::HeadLength:
        push(new ChangedHeadLengthCommand(this, before, newValues));
        break;
    case ResizeEdit::BodyRadius:
        push(new ChangedSupportBodyRadiusCommand(this, before, newValues));
        break;
    }
}

// Adds to the map without emptying it; that happens in endResize. Each begin therefore needs its
// end, or sizes of an earlier selection stay in the edit.
void TevkSupportManager::beginEditTouchPointSize()
{
    collectTouchValues(oldTouchPointSizes);
}

void TevkSupportManager::editTouchPointSizeChanging(float radius)
{
    resizeChanging(ResizeEdit::TouchPointSize, oldTouchPointSizes, radius);
}

void TevkSupportManager::endEditTouchPointSize()
{
    // The final value is read from TevkSupportParam, not from the last change, so the parameter
    // must be set before this call. The other two ends work the same way.
    endResize(ResizeEdit::TouchPointSize, oldTouchPointSizes, TevkSupportParam::Instance()->supportTouchPointRadius());
}

void TevkSupportManager::beginEditSupportHeadLength()
{
    collectHeadLengths(oldHeadLengths);
}

void TevkSupportManager::editSupportHeadLengthChanging(float length)
{
    resizeChanging(ResizeEdit::HeadLength, oldHeadLengths, length);
}

void TevkSupportManager::endEditSupportHeadLength()
{
    endResize(ResizeEdit::HeadLength, oldHeadLengths, TevkSupportParam::Instance()->supportHeadLength());
}

void TevkSupportManager::beginEditSupportBodyRadius()
{
    collectBodyRadii(oldBodyRadii);
}

void TevkSupportManager::editSupportBodyRadiusChanging(float radius)
{
    resizeChanging(ResizeEdit::BodyRadius, oldBodyRadii, radius);
}

void TevkSupportManager::endEditSupportBodyRadius()
{
    endResize(ResizeEdit::BodyRadius, oldBodyRadii, TevkSupportParam::Instance()->supportBodyRadius());
}

void TevkSupportManager::editSupportShowStateChanged()
{
    onChangeSupportShowState(TevkSupportInstance::Shown);
}

void TevkSupportManager::editCustomerGenerateChanged()
{
    resetAllSelectedAttribute();
    selectedSupports.clear();
}
