/*
 * Runs each calibration dialog modally for a print panel and copes with the panel vanishing during
 * the run. A run method builds a new dialog, hands it the serial number and returns 0 if that is
 * refused; otherwise runOver ties the dialog to the panel's life, centres it and executes it. A
 * result of 0 therefore also stands for a dialog that was refused or destroyed, not just for one
 * that was cancelled.
 */
#include "TevkCalibrationDialogs.h"

#include "FactorySetting.h"
#include "TevkPrintProcessWid.h"
#include "TevkResetZAxizDlg.h"
#include "TevkResinLevelDialog.h"
#include "tevkfineadjustzdialog.h"

#include <QPointer>

namespace {
// Runs the dialog unless the panel went meanwhile; the panel's destruction ends a run.
template <class D> int runOver(TevkPrintProcessWid* panel, D* dialog)
{
    // exec runs a nested event loop in which the panel can be deleted together with a dialog that
    // is its child, so the dialog may be gone when exec returns.
    QPointer<D> alive(dialog);
    QObject::connect(panel, &QObject::destroyed, dialog, &QDialog::reject);
    TevkCalibrationDialogs::centreOverWorkspace(dialog);
    const int result = dialog->exec();
    return alive ? result : 0;
}
} // namespace

TevkCalibrationDialogs::TevkCalibrationDialogs(TevkCalibrationFrame::PanelFinder finder)
{
    TevkCalibrationFrame::setPanelFinder(finder);
    install(this);
}

TevkCalibrationDialogs::~TevkCalibrationDialogs()
{
    // If another instance has been installed since, its bridge and finder must stay in place.
    if (installed() == this) {
        install(nullptr);
        TevkCalibrationFrame::setPanelFinder(nullptr);
    }
}

void TevkCalibrationDialogs::centreOverWorkspace(QDialog* dialog)
{
    QWidget* page = TevkCalibrationFrame::workspace();
    if (!page)
        return;
    const QPoint origin = page->mapToGlobal(QPoint(0, 0));
    dialog->move(origin.x() + (page->width() - dialog->width()) / 2,
                 origin.y() + (page->height() - dialog->height()) / 2);
}

int TevkCalibrationDialogs::runResetZ(TevkPrintProcessWid* panel, const QString& serialNumber)
{
    // A child of the panel: it goes with it.
    auto* dialog = new TevkResetZAxizDlg(panel, panel);
    if (!dialog->setSN(serialNumber)) {
        dialog->deleteLater();
        return 0;
    }
    QPointer<TevkResetZAxizDlg> guard(dialog);
    const int result = runOver(panel, dialog);
    if (guard)
        guard->deleteLater();
    return result;
}

int TevkCalibrationDialogs::runFineAdjustZ(TevkPrintProcessWid* panel, const QString& serialNumber)
{
    // On the stack and without a parent, as a dying panel would otherwise delete an object that
    // was not made with new.
    tevkfineadjustzdialog dialog(nullptr, panel->receiver());
    if (!dialog.setSN(serialNumber))
        return 0;
    return runOver(panel, &dialog);
}

int TevkCalibrationDialogs::runResinLevel(TevkPrintProcessWid* panel, const QString& serialNumber,
                                          const QString& printerType)
{
    TevkResinLevelDialog dialog(panel, nullptr, panel->receiver());
    if (!dialog.setSN(serialNumber))
        return 0;
    // Must follow setSN, which hides the sensor page: in the reverse order a second-generation
    // printer would be left with both pages hidden.
    dialog.setPrinterType(printerType);
    return runOver(panel, &dialog);
}

int TevkCalibrationDialogs::runFactoryInspection(TevkPrintProcessWid* panel, const QString& serialNumber)
{
    FactorySetting dialog(nullptr, panel->receiver());
    if (!dialog.initSN(serialNumber))
        return 0;
    return runOver(panel, &dialog);
}
