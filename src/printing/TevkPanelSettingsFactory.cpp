/*
 * Holds one unowned factory pointer; destruction leaves it set, so the owner installs null before
 * deleting the factory.
 */
#include "TevkPanelSettingsFactory.h"

namespace {
TevkPanelSettingsFactory* s_installed = nullptr;
}

TevkPanelSettingsFactory::~TevkPanelSettingsFactory() = default;

void TevkPanelSettingsFactory::install(TevkPanelSettingsFactory* factory)
{
    s_installed = factory;
}

TevkPanelSettingsFactory* TevkPanelSettingsFactory::installed()
{
    return s_installed;
}
