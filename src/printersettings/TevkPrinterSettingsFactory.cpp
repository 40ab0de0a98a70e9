#include "TevkPrinterSettingsFactory.h"

#include "PrinterUpdateObject.h"
#include "SettingDialog.h"
#include "TevkPrintProcessWid.h"

#include <QPointer>

TevkPanelSettingsWindow* TevkPrinterSettingsFactory::createSettingsWindow(TevkPrintProcessWid* panel)
{
    return new SettingDialog(panel, panel);
}

TevkPanelUpdateObject* TevkPrinterSettingsFactory::createUpdateObject(const QString& url, TevkPrintProcessWid* panel)
{
    auto* object = new PrinterUpdateObject(url, panel);
    QPointer<PrinterUpdateObject> guard(object);
    // Queued: the panel drops the object only after the object's own handler has returned, and
    // only when it is still the panel's current one.
    QObject::connect(
        object, &PrinterUpdateObject::sig_hasError, panel,
        [panel, guard] {
            if (guard && panel->updateObject() == guard.data())
                panel->downloadFileError();
        },
        Qt::QueuedConnection);
    return object;
}
