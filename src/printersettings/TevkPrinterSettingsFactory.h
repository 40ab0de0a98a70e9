#pragma once

#include "TevkPanelSettingsFactory.h"

// Makes the printer panels' settings dialogs and firmware updaters; the application installs one.
class TevkPrinterSettingsFactory : public TevkPanelSettingsFactory
{
public:
    TevkPanelSettingsWindow* createSettingsWindow(TevkPrintProcessWid* panel) override;
    TevkPanelUpdateObject* createUpdateObject(const QString& url, TevkPrintProcessWid* panel) override;
};
