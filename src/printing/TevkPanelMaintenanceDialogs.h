#pragma once

#include <QString>

class TevkPrintProcessWid;

// The calibration dialogs of a panel's maintenance buttons belong to the printer settings above
// this library; the application installs this bridge to them. Without it the buttons that need
// a dialog log the fact and do nothing.
class TevkPanelMaintenanceDialogs
{
public:
    virtual ~TevkPanelMaintenanceDialogs();

    // Each runs its dialog modally for the panel's printer and returns the dialog's result; a
    // dialog that cannot find the printer returns 0 without being shown.
    virtual int runResetZ(TevkPrintProcessWid* panel, const QString& serialNumber) = 0;
    virtual int runFineAdjustZ(TevkPrintProcessWid* panel, const QString& serialNumber) = 0;
    virtual int runResinLevel(TevkPrintProcessWid* panel, const QString& serialNumber, const QString& printerType) = 0;

    // Not owned; null removes it.
    static void install(TevkPanelMaintenanceDialogs* dialogs);
    static TevkPanelMaintenanceDialogs* installed();
};
