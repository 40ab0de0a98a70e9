#pragma once

#include "TevkCalibrationFrame.h"
#include "TevkPanelMaintenanceDialogs.h"

class QDialog;

// The print panel's way to the calibration dialogs: each is made for one opening, placed over the
// workspace and run modally. While an instance lives it is the installed bridge and its finder
// the dialogs' way from a serial number to the printer's panel.
class TevkCalibrationDialogs : public TevkPanelMaintenanceDialogs
{
public:
    explicit TevkCalibrationDialogs(TevkCalibrationFrame::PanelFinder finder);
    ~TevkCalibrationDialogs() override;

    int runResetZ(TevkPrintProcessWid* panel, const QString& serialNumber) override;
    int runFineAdjustZ(TevkPrintProcessWid* panel, const QString& serialNumber) override;
    int runResinLevel(TevkPrintProcessWid* panel, const QString& serialNumber, const QString& printerType) override;
    // The factory inspection panel; the print panel offers no way to it yet.
    int runFactoryInspection(TevkPrintProcessWid* panel, const QString& serialNumber);

    // Moves the dialog, keeping its size, to the centre of the workspace page.
    static void centreOverWorkspace(QDialog* dialog);
};
