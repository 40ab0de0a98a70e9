/*
 * Replays recorded scales together with units, supports and heights. A recorded new scale excludes
 * the unit scale, while an old one includes it when a unit was recorded with it.
 */
#include "ScaleInstancesCommand.h"

#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"

ScaleInstancesCommand::ScaleInstancesCommand(TevkModelInstanceManager* manager, const InstancesScaleInfo& info)
    : manager(manager), info(info)
{
}

ScaleInstancesCommand::~ScaleInstancesCommand() = default;

void ScaleInstancesCommand::redo()
{
    for (auto it = info.newScales.constBegin(); it != info.newScales.constEnd(); ++it) {
        TevkModelInstance* instance = it.key();
        const auto unit = info.newUnits.find(instance);
        // The unit goes first because setScale below reads the unit scale back: a scale of 2 at
        // unit scale 25.4 sets 50.8.
        if (unit != info.newUnits.constEnd()) {
            instance->setValueUnit(unit->first);
            instance->setUnitScale(unit->second);
        }
        instance->setScale(it.value() * instance->getUnitScale());
        TevkModelInstanceManager::layOnPlate(instance);
        // Supports go only if the record has them before and not after.
        if (info.oldSupportInfo.value(instance) && info.newSupportInfo.value(instance).isNull())
            manager->internalRemoveMoveSupportByInstance(instance);
    }
    manager->updateUIForScale(info.newScaleValue);
}

void ScaleInstancesCommand::undo()
{
    for (auto it = info.oldScales.constBegin(); it != info.oldScales.constEnd(); ++it) {
        TevkModelInstance* instance = it.key();
        const auto unit = info.oldUnits.find(instance);
        if (unit != info.oldUnits.constEnd()) {
            // The old scale is the size the instance had, unit switch included: take it as is.
            instance->setValueUnit(unit->first);
            instance->setUnitScale(unit->second);
            instance->setScale(it.value());
        } else {
            // Without a recorded unit the old scale excludes the unit scale, so it is multiplied
            // as in redo.
            instance->setScale(it.value() * instance->getUnitScale());
        }
        spTevkGroup oldGroup = info.oldSupportInfo.value(instance);
        if (oldGroup && info.newSupportInfo.value(instance).isNull())
            manager->internalAddMoveSupportByInstance(instance, oldGroup,
                                                      info.oldSupportInstanceListInfo.value(instance));
    }
    // Redo laid the instances on the plate, so their earlier positions are put back after the
    // size.
    for (auto it = info.positions.constBegin(); it != info.positions.constEnd(); ++it)
        it.key()->setPosition(it.value());
    manager->updateUIForScale(info.oldScaleValue);
}
