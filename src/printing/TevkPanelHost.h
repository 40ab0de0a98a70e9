#pragma once

#include <QString>

class QWidget;

// What a printer panel needs of the application shell above this library: the workspace page
// (parent and anchor of the panel's message boxes, and whether a print starts from it) and the
// application progress bar. The shell installs one; without it the panel's boxes go over the
// panel's own window, the workspace counts as hidden and the progress bar of the widgets library
// is used directly.
class TevkPanelHost
{
public:
    virtual ~TevkPanelHost();

    virtual QWidget* workspacePage() = 0;
    virtual bool workspaceVisible() = 0;
    virtual void setProgressInfo(const QString& text, int percent) = 0;

    // Not owned; null removes it.
    static void install(TevkPanelHost* host);
    static TevkPanelHost* installed();
    // The installed host's progress bar, or the widgets library's own bar when none is installed.
    static void showProgress(const QString& text, int percent);
};
