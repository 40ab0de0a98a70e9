#pragma once

#include "Singleton.h"
#include "TevkModelInstanceManager.h"

#include <QList>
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

    // Asks the workspace to save (the close dialog's "Yes", a print, the Library). Each save asked
    // for has a ticket, never 0, that its end carries: a close and a print may each wait for a
    // save of their own, and neither goes on at the other's end.
    quint64 doSaveStuff();
    // As doSaveStuff, for a caller that starts the write itself: its end is announced the same way.
    quint64 noteSaveRequested();
    // The save of ticket ended; written: the file is on disk and the workspace clean. Ticket 0 is
    // a save nobody asked for (the menu's): only the mark changes, nobody is told.
    void endSave(quint64 ticket, bool written);
    // Whether the save of ticket has yet to end.
    bool saveAsked(quint64 ticket) const { return m_asked.contains(ticket); }
    // For a caller that keeps no ticket: a save wrote the file, or failed, was cancelled or never
    // started, and it ends every save asked for so far, announced once under the latest ticket.
    // A failed one leaves the workspace dirty, and a close waiting for it is dropped so that the
    // window stays open with the user's work.
    void doSaveStuffFinished();
    void doSaveStuffFailed();
    void doLoadSceneFinished();

signals:
    void saveScene(quint64 ticket);
    void saveSceneFinished(quint64 ticket);
    // The save asked for under ticket ends without a file: what waited for it is dropped.
    void saveSceneFailed(quint64 ticket);

public slots:
    void onSliceInfoDirty();

private:
    friend class Singleton<TevkSceneInfoManager>;
    TevkSceneInfoManager();

    bool m_dirty = false;
    QList<quint64> m_asked; // the tickets of the saves yet to end, oldest first
    quint64 m_lastTicket = 0;
    TevkModelInstanceManager* m_instanceManager = nullptr; // not owned
};
