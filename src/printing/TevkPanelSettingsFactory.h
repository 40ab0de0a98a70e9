#pragma once

#include <QString>

class TevkPanelSettingsWindow;
class TevkPanelUpdateObject;
class TevkPrintProcessWid;

// The printer settings window and the firmware updater belong to the printer settings above this
// library; the application installs this factory for them. Without one the settings button
// opens nothing and an accepted upgrade only reports its statistic.
class TevkPanelSettingsFactory
{
public:
    virtual ~TevkPanelSettingsFactory();

    // A new settings window for the panel, a child of it; the panel owns it from here on.
    virtual TevkPanelSettingsWindow* createSettingsWindow(TevkPrintProcessWid* panel) = 0;
    // A new updater that starts downloading `url` at once and hands the firmware to the panel's
    // printer. The panel owns it; the updater asks the panel to drop it (downloadFileError) after
    // a failed download, once its own handling has returned.
    virtual TevkPanelUpdateObject* createUpdateObject(const QString& url, TevkPrintProcessWid* panel) = 0;

    // Not owned; null removes it.
    static void install(TevkPanelSettingsFactory* factory);
    static TevkPanelSettingsFactory* installed();
};
