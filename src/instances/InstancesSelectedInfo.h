#pragma once

#include "TevkModelInstanceManager.h"

// The selection before and after one selection step.
struct InstancesSelectedInfo
{
    TevkModelInstanceManager::EntryList oldSelection; // what undo restores
    TevkModelInstanceManager::EntryList newSelection; // what redo sets
};
