#pragma once

#include <QString>
#include <QtGlobal>

// What opening an example needs of the application shell: whether the scene holds unsaved work
// and the save of it, whether a project can open now, and the opening itself (clear the scene,
// show the workspace, load the project). The library page uses the installed shell; with none
// installed it asks the scene manager and the printer-type manager and hands the project to its
// openFileRequested signal, which the main window connects to the same three steps.
class TevkExampleShell
{
public:
    virtual ~TevkExampleShell() = default;

    virtual bool sceneNeedsSave() const = 0;
    // Starts saving the scene as a save requested of the scene manager (doSaveStuff) and returns
    // that save's ticket: the example opens when the manager reports that save finished, and is
    // dropped when it reports its failure.
    virtual quint64 saveScene() = 0;
    // False when the workspace would open nothing (no printer type chosen yet).
    virtual bool canOpenProject() const = 0;
    virtual void openProject(const QString& path) = 0;

    // Not owned; null takes the shell out.
    static void install(TevkExampleShell* shell) { slot() = shell; }
    static TevkExampleShell* installed() { return slot(); }

private:
    static TevkExampleShell*& slot()
    {
        static TevkExampleShell* shell = nullptr;
        return shell;
    }
};
