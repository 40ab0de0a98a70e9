#pragma once

#include "Singleton.h"
#include "TevkModelInstanceManager.h"

#include <QObject>

// The one record of whether the workspace holds changes no project file has received yet: it
// decides whether closing the main window first offers to save, and relays a save requested while
// closing so that the window closes once that save is on disk. Only a save that really wrote the
// file marks the workspace clean; a failed or cancelled save leaves it dirty and drops the close.
// Lives on the GUI thread until the program ends.
class TevkSceneInfoManager : public QObject,
                             public Singleton<TevkSceneInfoManager>,
                             public TevkModelInstanceManager::SceneDirtyListener
{
    Q_OBJECT
public:
    ~TevkSceneInfoManager() override;

    // Registers with the manager for its change notices; a later call moves the registration.
    void setModelInstanceManager(TevkModelInstanceManager* manager);

    void sceneDirtied() override;

    // True when there are unsaved changes and at least one instance to save.
    bool needSave() const;
    bool isDirty() const { return m_dirty; }

    // The close dialog's "Yes": ask the workspace to save, then close.
    void doSaveStuff();
    // As doSaveStuff, for a caller that starts the write itself: its end is announced the same way.
    void noteSaveRequested() { m_saveRequested = true; }
    // A save wrote the file: clean, and a close waiting for it goes ahead.
    void doSaveStuffFinished();
    // A save failed, was cancelled or never started: still dirty, and a close waiting for it is
    // dropped so that the window stays open with the user's work.
    void doSaveStuffFailed();
    void doLoadSceneFinished();

signals:
    void saveScene();
    void saveSceneFinished();
    // The save asked for through doSaveStuff() ends without a file: what waited for it is dropped.
    void saveSceneFailed();

public slots:
    void onSliceInfoDirty();

private:
    friend class Singleton<TevkSceneInfoManager>;
    TevkSceneInfoManager();

    bool m_dirty = false;
    bool m_saveRequested = false;
    TevkModelInstanceManager* m_instanceManager = nullptr; // not owned
};
