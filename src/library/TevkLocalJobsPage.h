#pragma once

#include "TevkFolderListing.h"
#include "TevkLibraryPage.h"
#include "TevkRowPieces.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class LibraryUI;
class LocalItem;
class TevkFolderLister;
class QFileSystemWatcher;
class QTableWidget;
class QTableWidgetItem;

// The job files of the local folder (chosen by the user) and of the history folder of the
// current printer type (where the slicer writes), in the library's job table: listed in the job
// format of the current type, kept in step with their folders, previewed, renamed in place,
// deleted after a question, and printed on the printer bar's visible printer.
class TevkLocalJobsPage : public QObject, public TevkLibraryPage
{
    Q_OBJECT
public:
    explicit TevkLocalJobsPage(LibraryUI* library);
    ~TevkLocalJobsPage() override;

    void activate(int type) override;
    void nextPage(int type, int current) override;
    void previousPage(int type, int current) override;
    void headerClicked(int type, int section) override;
    bool tableMenu(int type, QMenu& menu) override;
    QString treeActionText(int type) const override;
    void treeAction(int type) override;
    void printerTypeChanged(const QString& type) override;
    // The library page shown again relists the history: jobs sliced while it was hidden are there.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Asks for a folder (title, start folder); an empty answer is a cancel. Tests replace it.
    using FolderChooser = std::function<QString(const QString& title, const QString& start)>;
    static void setFolderChooser(FolderChooser chooser);

    // The job extension (".kcode" or ".kstl") of the printer type kept in the settings.
    static QString jobExtension();
    // Records a job path at the front of the settings list of recent jobs (at most 11 kept).
    static bool addHistorySlice(const QString& path);

    QString localFolder() const { return m_localFolder; }
    QString historyFolder() const { return m_historyFolder; }
    const QList<LocalItem*>& localItems() const { return m_localItems; }
    const QList<LocalItem*>& historyItems() const { return m_historyItems; }
    int sortFlag() const { return m_sortFlag; }
    bool reversed() const { return m_reversed; }

    // Relists a folder when its list is shown (the watchers, a header click, a folder change).
    void wacherDirChanged(const QString& path);
    void wacherRecentFileDirChanged(const QString& path);
    void onChangeLocalFolder();
    // The job table's row actions, on the table's current row.
    void onPreviewSlice();
    void onDeleteFile();
    void onDeleteAllFile();
    // Renames a job of the shown list; false (and the error box) when refused or failed.
    // cell is the edited name cell, which gets the old name back when the rename fails.
    bool renameSliceFile(const QString& oldName, const QString& newName, QTableWidgetItem* cell = nullptr);
    // The in-place rename: a double click on a name cell starts it, the cell's change ends it.
    void onItemDoubleClicked(QTableWidgetItem* item);
    void onCellChanged(int row, int column);

    // Fills the table with the page shown.
    void onUpdateTableWidget();

    // A listing of a large folder is under way (read on a worker, or its rows being made); the
    // list shown until it ends is the previous one.
    bool isListing() const;

private:
    bool shows(int type) const;
    QList<LocalItem*>& itemsOf(int type);
    QString folderOf(int type) const;
    void rebuild(int type, const QString& path);
    // Makes rows for the listed entries, a piece per pass of the event loop when they are many,
    // and shows them once all are made.
    void takeEntries(int type, quint64 listing);
    void showRows(int type, QList<LocalItem*> rows);
    void dropPendingRows();
    void setLocalFolder(const QString& folder);
    LocalItem* currentRow();
    void onRowPrint(int kind);

    // The quiet time after a folder change before the folder is listed again.
    static constexpr int kSettleMs = 150;

    LibraryUI* m_library = nullptr;
    QTimer m_localSettle;
    QTimer m_historySettle;
    QTableWidget* m_table = nullptr;
    QString m_localFolder;
    QString m_historyFolder;
    QFileSystemWatcher* m_pLocalWatcher = nullptr;
    QFileSystemWatcher* m_pHistoryWatcher = nullptr;
    QList<LocalItem*> m_localItems;
    QList<LocalItem*> m_historyItems;
    TevkFolderLister* m_lister = nullptr;
    // The listing whose rows are being made: its number (raised by every listing, so a piece of
    // an older one knows itself stale), and its rows, made and retired in pieces.
    quint64 m_listing = 0;
    TevkRowPieces<LocalItem> m_pieces;
    int m_sortFlag = 1;      // 0 name, 1 time (newest first), 2 size (largest first)
    bool m_reversed = false; // a second click on the same header section turns the order round
    // The name cell under edit: dropped at every fill, so a cell placed later never counts.
    QTableWidgetItem* m_pEditingItem = nullptr;
    QString m_oldName;
};
