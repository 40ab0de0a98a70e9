/*
 * Holds one unowned pointer to the bridge; its destructor does not reset that pointer, so
 * install(nullptr) has to come first.
 */
#include "TevkPanelMaintenanceDialogs.h"

namespace {
TevkPanelMaintenanceDialogs* s_installed = nullptr;
}

TevkPanelMaintenanceDialogs::~TevkPanelMaintenanceDialogs() = default;

void TevkPanelMaintenanceDialogs::install(TevkPanelMaintenanceDialogs* dialogs)
{
    s_installed = dialogs;
}

TevkPanelMaintenanceDialogs* TevkPanelMaintenanceDialogs::installed()
{
    return s_installed;
}
