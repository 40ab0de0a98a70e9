// Moving, turning, scaling and mirroring model instances: the drags of the 3D view, the typed
// edits of the transform panels and the arrangement result, each one step of the undo history.
#include "ArrangeInstancesCommand.h"
#include "InstancesArrangeInfo.h"
#include "MirrorInstanceCommand.h"
#include "MoveInstancesCommand.h"
#include "RotateInstancesCommand.h"
#include "ScaleInstancesCommand.h"
#include "TevkFloorInstanceVistor.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPlaneConstraint.h"
#include "TevkUnitNames.h"

#include <algorithm>
#include <cmath>

namespace {
// Records the instance's supports as they are; keep decides whether they follow the edit or
// leave the scene with it (and come back on undo). newEntry false leaves no new entry at all.
template <typename Info>
void recordSupports(const TevkModelInstanceManager& manager, Info& info, TevkModelInstance* instance, bool keep,
                    bool newEntry = true)
{
    // Old and new maps share the same group and list pointers when the supports are kept; no
    // second set of supports is made. Dropped supports are recorded as a key with a null value,
    // which differs from the missing key that newEntry false leaves.
    spTevkGroup group;
    spSupportInstanceList list;
    manager.supportsOf(instance, group, list);
    info.oldSupportInfo.insert(instance, group);
    info.oldSupportInstanceListInfo.insert(instance, list);
    if (!newEntry)
        return;
    info.newSupportInfo.insert(instance, keep ? group : spTevkGroup());
    info.newSupportInstanceListInfo.insert(instance, keep ? list : spSupportInstanceList());
}
} // namespace

// ---- attitudes and the plate

QQuaternion TevkModelInstanceManager::inverted(const QQuaternion& q)
{
    // The conjugate alone inverts only a unit quaternion, so it is divided by the squared length:
    // (2, 0, 0, 0) gives (2, 0, 0, 0) / 4 = (0.5, 0, 0, 0), and the product is 1. A length near
    // zero has no inverse and returns the zero quaternion, which avoids dividing by zero.
    const float lengthSquared = q.lengthSquared();
    if (lengthSquared <= 1e-12f)
        return QQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
    return q.conjugated() / lengthSquared;
}

void TevkModelInstanceManager::layOnPlate(TevkModelInstance* instance)
{
    TevkFloorInstanceVistor floor;
    instance->accept(floor);
}

// ---- drags of the 3D view

void TevkModelInstanceManager::recordBeginSupports(TevkModelInstance* instance)
{
    // An instance without supports gets null entries, so every instance recorded has a key in both
    // maps.
    spTevkGroup group;
    spSupportInstanceList list;
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onGetInstanceSupportInfo(instance, group, list);
    beginSupportGroups.insert(instance, group);
    beginSupportLists.insert(instance, list);
}

void TevkModelInstanceManager::onBeginMoving()
{
    // The support maps are shared by the move, rotate and scale drags, so one drag has to end
    // before another begins. The selection must stay the same until then as well: the old values
    // are keyed by the instances selected now, the new ones by those selected at the end.
    moved = false;
    beginPositions.clear();
    beginSupportGroups.clear();
    beginSupportLists.clear();
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        beginPositions.insert(instance, instance->getPosition());
        recordBeginSupports(instance);
    }
}

// Carries out one increment of the drag: delta is the shift since the previous call, not since the
// drag began. Models and supports move at once and the undo step follows in onEndMoving.
void TevkModelInstanceManager::onMoving(const QVector3D& delta)
{
    moved = true;
    // The rectangle reaches the full build width and depth on each side of the origin.
    const QVector3D area = currentBuildArea();
    TevkPlaneConstraint constraint;
    constraint.setConstraintArea(QVector2D(area.x(), area.y()), QVector2D(-area.x(), -area.y()));
    // constrain takes planar by reference and may trim it, so the step must be built from it
    // afterwards. The height is not constrained.
    QVector2D planar(delta.x(), delta.y());
    constraint.constrain(QVector2D(selectedBoxWithSupports.xMax, selectedBoxWithSupports.yMax),
                         QVector2D(selectedBoxWithSupports.xMin, selectedBoxWithSupports.yMin), planar);
    const QVector3D step(planar.x(), planar.y(), delta.z());
    // Every model gets the same trimmed step, so the selection keeps its spacing when it meets the
    // border.
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        instance->setPosition(instance->getPosition() + step);
        if (selectedModelChangedDelegate)
            selectedModelChangedDelegate->onSelectedMoving(instance, step);
    }
    // The next call measures its limit from these boxes; left stale, they would let the selection
    // run past the border.
    updateSelectBoundingBox();
    updateAllBoundingBox();
    for (TevkUIDelegate* delegate : uiDelegates)
        delegate->onMovedModel(selectionPoint(selectedBox));
}

void TevkModelInstanceManager::onEndMoving()
{
    if (!moved)
        return;    // a click without a drag leaves no step
    moved = false; // arrow-key nudges after this drag do not make it end twice
    // The old half comes from onBeginMoving and the new half from where the drag has left things,
    // so the many increments become one step.
    InstancesPositionInfo info;
    info.oldPositions = beginPositions;
    info.oldSupportInfo = beginSupportGroups;
    info.oldSupportInstanceListInfo = beginSupportLists;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.newPositions.insert(instance, instance->getPosition());
        spTevkGroup group;
        spSupportInstanceList list;
        if (selectedModelChangedDelegate)
            selectedModelChangedDelegate->onGetInstanceSupportInfo(instance, group, list);
        info.newSupportInfo.insert(instance, group);
        info.newSupportInstanceListInfo.insert(instance, list);
    }
    push(new MoveInstancesCommand(this, info));
}

void TevkModelInstanceManager::onBeginRotating()
{
    rotated = false;
    // Remembers for onEndRotating whether the first call of onRotating removed the supports.
    supportsDropped = false;
    beginAttitudes.clear();
    beginSupportGroups.clear();
    beginSupportLists.clear();
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        beginAttitudes.insert(instance, instance->getAttitude());
        recordBeginSupports(instance);
    }
}

// Turns the selection to the given rotation, counted from the start of the drag. This differs from
// onMoving and onScaling, whose arguments are increments.
void TevkModelInstanceManager::onRotating(const QQuaternion& rotation, bool keepSupports)
{
    // Runs once per drag. The supports are removed before the first turn, and later calls do not
    // bring them back.
    if (!rotated) {
        if (!keepSupports) {
            for (const auto& entry : selectedEntryList) {
                if (selectedModelChangedDelegate)
                    selectedModelChangedDelegate->onRemoveSupportFromInstance(entry->instance.data());
            }
            supportsDropped = true;
        }
        rotated = true;
    }
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        // Built from the attitude at the start, so repeated calls neither add up nor gather
        // rounding errors.
        const QQuaternion target = rotation * beginAttitudes.value(instance, QQuaternion());
        // The supports need the increment since the last call, not the whole turn. Calls with 10
        // and then 25 degrees about one axis turn them by 10 and then by 15. It must be worked out
        // before setAttitude, after which target and attitude are equal and the difference is
        // nothing.
        if (keepSupports && selectedModelChangedDelegate)
            selectedModelChangedDelegate->onSelectedRotating(instance, target * inverted(instance->getAttitude()));
        instance->setAttitude(target);
    }
    for (TevkUIDelegate* delegate : uiDelegates)
        delegate->onRotatedModel();
}

void TevkModelInstanceManager::onEndRotating()
{
    if (!rotated)
        return;
    rotated = false;
    InstancesRotateInfo info;
    info.oldAttitudes = beginAttitudes;
    info.oldSupportInfo = beginSupportGroups;
    info.oldSupportInstanceListInfo = beginSupportLists;
    // A null value for each instance records that the turn left it without supports.
    QMap<TevkModelInstance*, spTevkGroup> nullGroups;
    QMap<TevkModelInstance*, spSupportInstanceList> nullLists;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.newAttitudes.insert(instance, instance->getAttitude());
        info.positions.insert(instance, instance->getPosition());
        nullGroups.insert(instance, spTevkGroup());
        nullLists.insert(instance, spSupportInstanceList());
    }
    // Kept supports are recorded with the same pointers in the old and the new half, since the
    // drag has turned those very supports along with the model.
    info.newSupportInfo = supportsDropped ? nullGroups : beginSupportGroups;
    info.newSupportInstanceListInfo = supportsDropped ? nullLists : beginSupportLists;
    push(new RotateInstancesCommand(this, info));
    // After the step: its first redo turns kept supports by what is left of the turn (nothing, up to
    // rounding), which is where the support manager rebuilds what the drag only carried along, as
    // every step of the drag used to. Told afterwards, it finds nothing left to rebuild.
    if (selectedModelChangedDelegate && !supportsDropped) {
        for (const auto& entry : selectedEntryList)
            selectedModelChangedDelegate->onSelectedEndRotating(entry->instance.data());
    }
    updateForSelectInstance();
}

void TevkModelInstanceManager::onBeginScaling()
{
    scaled = false;
    // scaleValue changes with each call of onScaling, so the value to return to on undo is saved
    // here.
    beginScaleValue = scaleValue;
    beginScales.clear();
    beginSupportGroups.clear();
    beginSupportLists.clear();
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        beginScales.insert(instance, instance->getScale());
        recordBeginSupports(instance);
    }
}

void TevkModelInstanceManager::onScaling(const QVector3D& factor)
{
    // The supports go once, before the first change of scale. onEndScaling therefore records no
    // new supports for any instance.
    if (!scaled) {
        for (const auto& entry : selectedEntryList) {
            if (selectedModelChangedDelegate) {
                selectedModelChangedDelegate->onRemoveSupportFromInstance(entry->instance.data());
                selectedModelChangedDelegate->onSelectedBeginScale(entry->instance.data());
            }
        }
        scaled = true;
    }
    // factor is an increment on top of the present scale: two calls with 1.1 give 1.21. scaleValue
    // below grows in step, following the x part.
    for (const auto& entry : selectedEntryList)
        entry->instance->setScale(entry->instance->getScale() * factor);
    scaleValue *= factor.x();
    NotifyScaleArgs args;
    args.size = selectedBoxWithSupports.maximum() - selectedBoxWithSupports.minimum();
    args.scale = scaleValue;
    for (TevkUIDelegate* delegate : uiDelegates)
        delegate->onScaledModel(args);
}

void TevkModelInstanceManager::onEndScaling()
{
    if (!scaled)
        return;
    scaled = false;
    InstancesScaleInfo info;
    info.oldScales = beginScales;
    info.oldSupportInfo = beginSupportGroups;
    info.oldSupportInstanceListInfo = beginSupportLists;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        // The step multiplies by the unit scale when it is carried out. A 25.4 left over from a
        // typed change of unit would otherwise enlarge the model once more.
        instance->setUnitScale(1.0f);
        info.newScales.insert(instance, instance->getScale());
        info.positions.insert(instance, instance->getPosition());
        info.newSupportInfo.insert(instance, spTevkGroup());
        info.newSupportInstanceListInfo.insert(instance, spSupportInstanceList());
    }
    info.oldScaleValue = beginScaleValue;
    info.newScaleValue = scaleValue;
    push(new ScaleInstancesCommand(this, info));
}

// Turns one instance, selected or not, in a step of its own. Its supports are recorded as the old
// state and leave the scene with the turn, whatever the axis.
void TevkModelInstanceManager::rotateInstance(TevkModelInstance* instance, const QQuaternion& rotation)
{
    if (!instance)
        return;
    spTevkGroup group;
    spSupportInstanceList list;
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onGetInstanceSupportInfo(instance, group, list);
    InstancesRotateInfo info;
    info.oldAttitudes.insert(instance, instance->getAttitude());
    // Multiplied on the left, as in updateRotate, so the rotation is about the world's axes.
    info.newAttitudes.insert(instance, rotation * instance->getAttitude());
    info.positions.insert(instance, instance->getPosition());
    info.oldSupportInfo.insert(instance, group);
    info.newSupportInfo.insert(instance, spTevkGroup());
    info.oldSupportInstanceListInfo.insert(instance, list);
    info.newSupportInstanceListInfo.insert(instance, spSupportInstanceList());
    push(new RotateInstancesCommand(this, info));
}

// ---- typed edits of the panels

void TevkModelInstanceManager::updateMove(const MoveCommand& command)
{
    // The typed x and y are the wanted centre of the selection's box and z is the wanted height of
    // its lowest point. Without a valid box there is no centre to measure from.
    if (selectedEntryList.isEmpty() || !selectedBox.valid())
        return;
    const QVector3D area = currentBuildArea();
    // Twice the build area: typed places may lie beside the plate, but not far away.
    TevkPlaneConstraint constraint;
    constraint.setConstraintArea(QVector2D(area.x(), area.y()), QVector2D(-area.x(), -area.y()));
    const QVector3D centre = selectedBox.center();
    // The shift from the present centre to the typed one: a centre at x 20 and a typed 50 give 30,
    // which constrain may then trim.
    QVector2D planar(command.x - centre.x(), command.y - centre.y());
    constraint.constrain(QVector2D(selectedBoxWithSupports.xMax, selectedBoxWithSupports.yMax),
                         QVector2D(selectedBoxWithSupports.xMin, selectedBoxWithSupports.yMin), planar);
    // A model pushed into the plate cannot be printed; the lowest point stops at the plate.
    const float targetZ = std::isfinite(command.z) ? std::max(command.z, 0.0f) : selectedBox.zMin;
    // With the lowest point at 2, a typed 5 lifts by 3, a typed -4 is raised to 0 and lowers by 2,
    // and a z that is not finite keeps the height. x and y that are not finite are caught by the
    // next check.
    const QVector3D delta(planar.x(), planar.y(), targetZ - selectedBox.zMin);
    if (!std::isfinite(delta.x()) || !std::isfinite(delta.y()) || !std::isfinite(delta.z()))
        return;
    // A change of height below 0.01 counts as rounding. The supports reach from the plate to the
    // model, so they fit only while the height stays; for a real lift or drop no new supports are
    // recorded.
    const bool keepSupports = std::fabs(double(delta.z())) < 0.01;

    InstancesPositionInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.oldPositions.insert(instance, instance->getPosition());
        // One delta for all, so the models keep their places relative to each other.
        info.newPositions.insert(instance, instance->getPosition() + delta);
        recordSupports(*this, info, instance, true, keepSupports);
    }
    push(new MoveInstancesCommand(this, info));
}

void TevkModelInstanceManager::floor()
{
    if (selectedEntryList.isEmpty())
        return;
    InstancesPositionInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        // Each model is set down by its own box, not by the box of the selection, so models at
        // different heights all end on the plate. A position z of 8 with a lowest point at 3.5
        // becomes 4.5. A model without a valid box keeps its position.
        const TevkBoundingBoxf box = instance->getBoundingBox();
        QVector3D position = instance->getPosition();
        info.oldPositions.insert(instance, position);
        if (box.valid())
            position.setZ(position.z() - box.zMin);
        info.newPositions.insert(instance, position);
        recordSupports(*this, info, instance, false, false);
    }
    push(new MoveInstancesCommand(this, info));
}

void TevkModelInstanceManager::updateModelHeight(const float& heightMm)
{
    // Passing the present centre back makes the sideways shift zero, so only the height changes.
    // An empty selection or an invalid box is turned away in updateMove.
    const QVector3D centre = selectedBox.center();
    MoveCommand command;
    command.x = centre.x();
    command.y = centre.y();
    command.z = heightMm;
    updateMove(command);
}

void TevkModelInstanceManager::updateRotate(const RotateCommand& command)
{
    static const QVector3D axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (selectedEntryList.isEmpty() || command.axis < 0 || command.axis > 2 || !std::isfinite(command.angle))
        return; // no turn: a step would only push a real edit out of the short history
    // fromAxisAndAngle takes degrees. The axis indexes the table above, which is why anything
    // outside 0 to 2 is refused first.
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(axes[command.axis], command.angle);
    // Only a turn about the vertical axis leaves the model's underside facing the plate as before,
    // so the supports can turn along. The other axes bring different faces down and the old
    // supports no longer fit.
    const bool keepSupports = command.axis == 2;
    InstancesRotateInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.oldAttitudes.insert(instance, instance->getAttitude());
        // On the left: the turn is about the world axis, not the model's own.
        info.newAttitudes.insert(instance, turn * instance->getAttitude());
        info.positions.insert(instance, instance->getPosition());
        recordSupports(*this, info, instance, keepSupports);
    }
    push(new RotateInstancesCommand(this, info));
}

void TevkModelInstanceManager::resetRotate()
{
    if (selectedEntryList.isEmpty())
        return;
    InstancesRotateInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.oldAttitudes.insert(instance, instance->getAttitude());
        // A default QQuaternion is the identity, so the model returns to the attitude it has
        // without any turn. Its supports were made for the old attitude and are dropped.
        info.newAttitudes.insert(instance, QQuaternion());
        info.positions.insert(instance, instance->getPosition());
        recordSupports(*this, info, instance, false);
    }
    push(new RotateInstancesCommand(this, info));
}

void TevkModelInstanceManager::updateScale(const ScaleCommand& command)
{
    if (selectedEntryList.isEmpty())
        return;
    const QVector3D size = selectedBoxWithSupports.maximum() - selectedBoxWithSupports.minimum();
    // Axis 0 to 2 means a wanted size along that axis, 3 a wanted scale value. Another axis leaves
    // both at 1, so unitFactor alone decides.
    double divisor = 1.0;
    double wanted = 1.0;
    if (command.axis >= 0 && command.axis <= 2) {
        divisor = size[command.axis];
        wanted = command.value;
    } else if (command.axis == 3) {
        divisor = scaleValue;
        wanted = command.value;
    }
    // A flat selection or a zero scale value has no factor; nothing is scaled then.
    if (!(divisor > 1e-6))
        return;
    // A size of 40 with a wanted 50 and a unit factor of 1 gives 1.25; for axis 3, a scale value
    // of 2 with a wanted 3 gives 1.5. The same factor applies to all three directions, so the
    // proportions stay.
    const double factor = wanted / divisor * double(command.unitFactor);
    // Written as a negated comparison so that zero and negative factors are refused; either would
    // flatten the model or turn it inside out.
    if (!std::isfinite(factor) || !(factor > 0.0))
        return;
    qDebug() << "-------------------------" << command.unit;

    InstancesScaleInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        // Read before the branches below change the instance, since undo needs the unit as it was.
        info.oldUnits.insert(instance, qMakePair(instance->getValueUnit(), instance->getUnitScale()));
        // The unit settles before the step: its redo multiplies by the unit scale.
        if (command.unit == 0) {
            // A model already in the wanted unit gets 1 and not 25.4, so choosing the same unit
            // again does not enlarge it again.
            if (instance->getValueUnit() == TevkUnitNames::INCH) {
                instance->setUnitScale(1.0f);
            } else {
                instance->setValueUnit(TevkUnitNames::INCH);
                instance->setUnitScale(25.4f);
            }
        } else if (command.unit == 1) {
            if (instance->getValueUnit() == TevkUnitNames::MILLIMETER) {
                instance->setUnitScale(1.0f);
            } else {
                instance->setValueUnit(TevkUnitNames::MILLIMETER);
                instance->setUnitScale(1.0f / 25.4f);
            }
        } else {
            // Any other value leaves the unit alone, but the unit scale still has to be reset from
            // an earlier change.
            instance->setUnitScale(1.0f);
        }
        info.newUnits.insert(instance, qMakePair(instance->getValueUnit(), instance->getUnitScale()));
        recordSupports(*this, info, instance, false);
        info.oldScales.insert(instance, instance->getScale());
        // The unit scale is left out here because the step brings it in. With a scale of 1, a
        // factor of 1.25 and a change to inches, 1.25 is recorded and 1.25 * 25.4 = 31.75 is what
        // the model gets.
        info.newScales.insert(instance, instance->getScale() * float(factor));
        info.positions.insert(instance, instance->getPosition());
    }
    info.oldScaleValue = scaleValue;
    // Follows the factor from the old value: 2 times 1.5 gives 3. The member itself is not changed
    // here; the step carries both values.
    info.newScaleValue = float(factor * double(scaleValue));
    push(new ScaleInstancesCommand(this, info));
}

void TevkModelInstanceManager::resetScale()
{
    // scaleValue is the divisor below, so zero, negative and non-finite values leave everything as
    // it is.
    if (selectedEntryList.isEmpty() || !(scaleValue > 1e-6f) || !std::isfinite(scaleValue))
        return;
    InstancesScaleInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.oldUnits.insert(instance, qMakePair(instance->getValueUnit(), instance->getUnitScale()));
        // Set to 1 so that the step does not apply an earlier change of unit again. The unit
        // itself stays.
        instance->setUnitScale(1.0f);
        info.newUnits.insert(instance, qMakePair(instance->getValueUnit(), 1.0f));
        recordSupports(*this, info, instance, false);
        info.oldScales.insert(instance, instance->getScale());
        // Takes back the scaling gathered in scaleValue and does not force the scale to 1: a model
        // at 3 with a scale value of 1.5 returns to 2.
        info.newScales.insert(instance, instance->getScale() / scaleValue);
        info.positions.insert(instance, instance->getPosition());
    }
    info.oldScaleValue = scaleValue;
    info.newScaleValue = 1.0f;
    push(new ScaleInstancesCommand(this, info));
}

// ---- mirroring and arrangement results

void TevkModelInstanceManager::mirror(int axis)
{
    // The axes are single bits, 1, 2 and 4 for X, Y and Z, because they are combined into the
    // mirror flag. A sum such as 3 is refused; mirroring about two axes takes two steps.
    if ((axis != 1 && axis != 2 && axis != 4) || selectedEntryList.isEmpty())
        return;
    push(new MirrorInstanceCommand(this, selectedEntryList, axis));
}

void TevkModelInstanceManager::mirrorInstances(QVector<TevkModelInstance*> instances, int axis)
{
    if (axis != 1 && axis != 2 && axis != 4)
        return;
    EntryList entries;
    // Works on the given instances whether or not they are selected. Those without an entry on the
    // plate find no match, and if none is left there is no step.
    for (TevkModelInstance* instance : instances) {
        for (const auto& entry : instanceEntryList) {
            if (entry->instance.data() == instance)
                entries.append(entry);
        }
    }
    if (!entries.isEmpty())
        push(new MirrorInstanceCommand(this, entries, axis));
}

void TevkModelInstanceManager::internalMirrorInstanceList(const EntryList& entries, int axis)
{
    if (axis != 1 && axis != 2 && axis != 4)
        return;
    for (const auto& entry : entries) {
        TevkModelInstance* instance = entry->instance.data();
        // Exclusive or toggles the axis: a flag of 1 mirrored about Z becomes 5, and the same call
        // again returns it to 1. The models are thus restored by repeating the call; supports
        // removed by a Z mirror are not, and have to come back another way.
        instance->setMirrorFlag(instance->getMirrorFlag() ^ axis);
        // Supports cannot stand upside down under their model: a Z mirror takes them away.
        if (axis != 4)
            mirrorSupportByModel(instance, axis);
        else if (selectedModelChangedDelegate)
            selectedModelChangedDelegate->onRemoveSupportFromInstance(instance);
    }
    updateSelectBoundingBox();
    updateAllBoundingBox();
    notifySceneDirty(); // the project stores the mirror flag
    requestDraw();
}

// Turns an arrangement result into one undo step. The map gives each instance its wanted position
// and attitude; the instances are not moved here but through the command.
void TevkModelInstanceManager::updateArrange(QMap<TevkModelInstance*, QPair<QVector3D, QQuaternion>>& result)
{
    InstancesArrangeInfo info;
    bool changed = false;
    for (auto it = result.constBegin(); it != result.constEnd(); ++it) {
        TevkModelInstance* instance = it.key();
        const QVector3D position = instance->getPosition();
        const QQuaternion attitude = instance->getAttitude();
        const QVector3D& p = it.value().first;
        const QQuaternion& q = it.value().second;
        // Exact: a result that moves a model by a hair is still a change the user can undo.
        if (position.x() != p.x() || position.y() != p.y() || position.z() != p.z() ||
            attitude.scalar() != q.scalar() || attitude.x() != q.x() || attitude.y() != q.y() || attitude.z() != q.z())
            changed = true;
        // Recorded for every instance in the result, moved or not, so the step holds the complete
        // arrangement before and after.
        info.oldPostures.insert(instance, qMakePair(position, attitude));
        info.newPostures.insert(instance, it.value());
        recordSupports(*this, info, instance, true); // supports always follow their instance
    }
    // A result that leaves every instance where it was, or an empty one, makes no step.
    if (changed)
        push(new ArrangeInstancesCommand(this, info));
}
