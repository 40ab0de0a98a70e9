/*
 * Lists the job files of two folders, the user's own and the history, in one shared table. A
 * category choice, a header click or a settled folder change leads to rebuild, which has the
 * lister read the folder; takeEntries turns the entries into rows piece by piece, and showRows
 * swaps them in and fills the visible page. Each listing has a number, and whatever comes back
 * with an old number is ignored. Deleting changes only the disk, and the watchers then bring the
 * list up to date.
 */
#include "TevkLocalJobsPage.h"

#include "ButtonUI.h"
#include "LabelUI.h"
#include "LibraryUI.h"
#include "LocalItem.h"
#include "TevkDialogPlacement.h"
#include "TevkFolderLister.h"
#include "TevkMessageBox.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceView.h"
#include "TevkUtils.h"
#include "TevkUtilsKcodeIndex.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>

#include <vector>

namespace {

// Shared by all pages; while it is empty, chooseFolder opens the ordinary folder dialog.
TevkLocalJobsPage::FolderChooser g_chooser;

QString chooseFolder(const QString& title, const QString& start)
{
    if (g_chooser)
        return g_chooser(title, start);
    return QFileDialog::getExistingDirectory(nullptr, title, start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QTableWidgetItem* centred(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// A new name must stay a plain file name in the same folder.
bool isPlainName(const QString& name)
{
    // Separators could move the job to another folder, as in "../job", and a leading dot would
    // hide it on Unix systems.
    if (name.trimmed().isEmpty() || name.startsWith('.') || name.contains('/') || name.contains('\\'))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

TevkLocalJobsPage::TevkLocalJobsPage(LibraryUI* library)
    : QObject(library), m_library(library), m_table(library->localTable()), m_lister(new TevkFolderLister(this))
{
    // The last folder chosen is remembered across runs; the documents folder stands in until there
    // is one.
    QSettings settings;
    settings.beginGroup("DefaultFolders");
    m_localFolder =
        settings.value("localSlicesFolder", CROSS_OS_GetDirectoryFromLocationTag("DOCUMENTS_DIR")).toString();
    settings.endGroup();
    m_historyFolder = CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR");
    m_pLocalWatcher = new QFileSystemWatcher(this);
    m_pHistoryWatcher = new QFileSystemWatcher(this);
    // A watcher cannot take a folder that does not exist, so a missing one stays unwatched until
    // setLocalFolder or printerTypeChanged adds a path.
    if (QFileInfo(m_localFolder).isDir())
        m_pLocalWatcher->addPath(m_localFolder);
    if (QFileInfo(m_historyFolder).isDir())
        m_pHistoryWatcher->addPath(m_historyFolder);
    // A burst of changes (a copy of many jobs, a slicer writing its job) relists once, after the
    // folder has been quiet for a moment: each relist of a large folder takes the GUI thread for
    // a noticeable time.
    for (QTimer* timer : {&m_localSettle, &m_historySettle}) {
        timer->setSingleShot(true);
        timer->setInterval(kSettleMs);
    }
    // Starting a running timer begins its wait anew, so the relist comes kSettleMs after the last
    // change of a burst.
    connect(m_pLocalWatcher, &QFileSystemWatcher::directoryChanged, &m_localSettle, qOverload<>(&QTimer::start));
    connect(m_pHistoryWatcher, &QFileSystemWatcher::directoryChanged, &m_historySettle, qOverload<>(&QTimer::start));
    connect(&m_localSettle, &QTimer::timeout, this, [this] { wacherDirChanged(m_localFolder); });
    connect(&m_historySettle, &QTimer::timeout, this, [this] { wacherRecentFileDirChanged(m_historyFolder); });
    connect(m_table, &QTableWidget::itemDoubleClicked, this, &TevkLocalJobsPage::onItemDoubleClicked);
    connect(m_table, &QTableWidget::cellChanged, this, &TevkLocalJobsPage::onCellChanged);
    // The watcher's word on a job sliced meanwhile is dropped while the page is hidden.
    m_library->installEventFilter(this);
}

bool TevkLocalJobsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only the history is listed again on showing. The event is passed on untouched, so the
    // library widget still handles it.
    if (watched == m_library && event->type() == QEvent::Show && shows(LibraryUI::TreeHistory))
        activate(LibraryUI::TreeHistory);
    return QObject::eventFilter(watched, event);
}

TevkLocalJobsPage::~TevkLocalJobsPage()
{
    // The lister goes quiet first, so no entries arrive while the rows are being deleted.
    m_lister->cancel();
    qDeleteAll(m_localItems);
    qDeleteAll(m_historyItems);
}

void TevkLocalJobsPage::setFolderChooser(FolderChooser chooser)
{
    g_chooser = std::move(chooser);
}

// The printer type decides which format counts as a job. Listing, clearing and renaming all use
// this ending, so they act on the same kind of file.
QString TevkLocalJobsPage::jobExtension()
{
    return TevkPrinterTypeMgr::isSeriesTORVUC(TevkUtils::getPrinterTypeValue()) ? QStringLiteral(".kcode")
                                                                                : QStringLiteral(".kstl");
}

bool TevkLocalJobsPage::addHistorySlice(const QString& path)
{
    QSettings settings;
    settings.beginGroup("TevkStroe");
    QStringList list = settings.value("slice").toStringList();
    // Trimming down to 10 before the new path goes in front keeps the stored list at 11 at most,
    // newest first. A path that is already in it is not removed and appears twice.
    while (list.size() >= 11)
        list.removeLast();
    list.prepend(path);
    settings.setValue("slice", list);
    settings.endGroup();
    return true;
}

// Results and folder changes can come at a time when the user is elsewhere. The table is shared
// with other categories, so rows may go in only while this holds.
bool TevkLocalJobsPage::shows(int type) const
{
    return m_library->isPageVisible() && m_library->currentType() == type;
}

QList<LocalItem*>& TevkLocalJobsPage::itemsOf(int type)
{
    // Every type other than TreeLocal is taken as the history, here and in folderOf.
    return type == LibraryUI::TreeLocal ? m_localItems : m_historyItems;
}

QString TevkLocalJobsPage::folderOf(int type) const
{
    return type == LibraryUI::TreeLocal ? m_localFolder : m_historyFolder;
}

void TevkLocalJobsPage::activate(int type)
{
    // clearContents deletes the table's items, so the pointer to an edited one must be dropped
    // before it dangles.
    m_pEditingItem = nullptr;
    m_table->clearContents();
    if (type == LibraryUI::TreeLocal)
        wacherDirChanged(m_localFolder);
    else
        wacherRecentFileDirChanged(m_historyFolder);
}

void TevkLocalJobsPage::wacherDirChanged(const QString& path)
{
    // A change in a hidden list needs no work, as activate reads the folder afresh when the
    // category is chosen.
    if (!shows(LibraryUI::TreeLocal))
        return;
    if (!QFileInfo(path).isDir()) {
        // The dialog below runs an event loop, in which a listing still under way could otherwise
        // deliver its rows.
        dropPendingRows();
        qDeleteAll(m_localItems);
        m_localItems.clear();
        const QString chosen = chooseFolder(tr("Directe to Local Directory"), m_localFolder);
        if (chosen.isEmpty()) {
            m_pEditingItem = nullptr;
            m_table->clearContents();
            // Without a folder the pager is set to no page and no jobs, to match the emptied
            // table.
            m_library->paging(0, 0);
            TevkMessageBox::warning(LibraryUI::boxParent(), QPoint(), tr("information"),
                                    tr("Please directe to the folder where the custom slices are stored."), tr("OK"));
            return;
        }
        setLocalFolder(chosen);
    }
    // If path still names the missing folder, the one just chosen is listed in its place.
    rebuild(LibraryUI::TreeLocal, QFileInfo(path).isDir() ? path : m_localFolder);
}

void TevkLocalJobsPage::wacherRecentFileDirChanged(const QString& path)
{
    if (!shows(LibraryUI::TreeHistory))
        return;
    rebuild(LibraryUI::TreeHistory, path);
}

void TevkLocalJobsPage::rebuild(int type, const QString& path)
{
    // A listing still running or still making rows is out of date now.
    dropPendingRows();
    // Taken before start, because a small folder calls back before start returns and the callback
    // compares this number.
    const quint64 listing = ++m_listing;
    m_lister->start(path, QStringLiteral("*") + jobExtension(), m_sortFlag, m_reversed,
                    [this, type, listing](std::vector<TevkFolderListing::Entry> entries) {
                        // The category may have changed or the page been left while the folder
                        // was read: those rows belong to no list shown now.
                        if (listing != m_listing || !shows(type))
                            return;
                        m_pieces.start(std::move(entries));
                        takeEntries(type, listing);
                    });
}

bool TevkLocalJobsPage::isListing() const
{
    // Covers both stages: entries being read, and entries already read whose rows are still being
    // made.
    return m_lister->isRunning() || m_pieces.pending();
}

void TevkLocalJobsPage::dropPendingRows()
{
    m_lister->cancel();
    // The lister's cancel does not reach a takeEntries call already waiting in the event loop.
    // Raising the number makes that call return without touching newer rows.
    ++m_listing;
    m_pieces.drop();
}

void TevkLocalJobsPage::takeEntries(int type, quint64 listing)
{
    if (listing != m_listing)
        return;
    // The page was left between two pieces, so the rows made so far are given up.
    if (!shows(type)) {
        dropPendingRows();
        return;
    }
    // Time and size come from the listing's entry, and the name is the full path, which opening,
    // printing and deleting later use.
    const bool done = m_pieces.makePiece([](const TevkFolderListing::Entry& entry) {
        auto* row = new LocalItem;
        row->setName(entry.path);
        row->setModifiedMSecs(entry.modifiedMSecs);
        row->setSize(double(entry.size));
        return row;
    });
    if (!done) {
        // The next piece waits for the event loop, so painting and input get their turn between
        // pieces of a long list.
        QTimer::singleShot(0, this, [this, type, listing] { takeEntries(type, listing); });
        return;
    }
    const QList<LocalItem*> rows = m_pieces.takeRows();
    showRows(type, rows);
}

void TevkLocalJobsPage::showRows(int type, QList<LocalItem*> rows)
{
    QList<LocalItem*>& items = itemsOf(type);
    // The rows shown so far go a piece at a time too (the table's cells they made go with the new
    // fill below): ten thousand at once held the window for tens of milliseconds.
    m_pieces.retire(items, this);
    // The old rows are handed over for deletion before the list is overwritten, as it holds the
    // pointers to them.
    items = rows;
    // The page shown stays shown while it exists; a list that shrank shows its last page.
    const int pages = (items.size() + LibraryUI::kPageSize - 1) / LibraryUI::kPageSize;
    // The page count is rounded up: with 20 rows a page, 41 jobs need 3 pages, and if they shrink
    // to 40 a user on page 3 lands on page 2. An empty list gives page 0. Paging comes before the
    // fill, which asks the library for the current page.
    m_library->paging(qMin(m_library->currentPage(), pages), items.size());
    onUpdateTableWidget();
}

void TevkLocalJobsPage::onUpdateTableWidget()
{
    const QList<LocalItem*>& items = itemsOf(m_library->currentType());
    m_pEditingItem = nullptr;
    m_table->clearContents();
    m_table->setRowCount(LibraryUI::kPageSize);
    const int page = m_library->currentPage();
    // Pages count from 1: page 3 starts after two full pages. Page 0, the empty list, starts at 0
    // and not at a negative index.
    const int first = page > 0 ? (page - 1) * LibraryUI::kPageSize : 0;
    // Filling the cells would otherwise send cellChanged, the signal that onCellChanged reads as a
    // finished edit.
    const QSignalBlocker quiet(m_table);
    for (int row = 0; row < LibraryUI::kPageSize && first + row < items.size(); ++row) {
        LocalItem* item = items[first + row];
        m_table->setCellWidget(row, 0, item->makeImgCell());
        // Only the last ending is cut: "part.v2.kstl" shows as "part.v2". Renaming puts
        // jobExtension() back on, so the cell must hold the rest of the name whole.
        m_table->setItem(row, 1, centred(QFileInfo(item->Name()).completeBaseName()));
        // Rows are wired when shown: a list of thousands makes no connection for the rest.
        connect(item, &LocalItem::sig_startPrint, this, &TevkLocalJobsPage::onRowPrint, Qt::UniqueConnection);
        m_table->setCellWidget(row, 2, item->makePrintCell());
        m_table->setItem(row, 3, centred(item->modifiedTime()));
        m_table->setItem(row, 4, centred(TabelItem::sizeText(item->stlSize())));
        // These flags leave out editing, so a double click can open an editor on the name but not
        // on the time or size.
        for (int column : {3, 4})
            m_table->item(row, column)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
}

// The step goes from the page the frame passes in and stops at the last one. No folder is read:
// the rows are in memory, and only the visible ones are set again.
void TevkLocalJobsPage::nextPage(int type, int current)
{
    const int count = itemsOf(type).size();
    if (current >= m_library->pageCount())
        return;
    m_library->paging(current + 1, count);
    onUpdateTableWidget();
}

void TevkLocalJobsPage::previousPage(int type, int current)
{
    if (current <= 1)
        return;
    m_library->paging(current - 1, itemsOf(type).size());
    onUpdateTableWidget();
}

void TevkLocalJobsPage::headerClicked(int type, int section)
{
    // Maps the name, time and size columns to the listing's sort keys; the picture and print
    // columns do not sort.
    const int key = section == 1 ? 0 : section == 3 ? 1 : section == 4 ? 2 : -1;
    if (key < 0)
        return;
    // A second click on the same column turns the order round, while another column starts in its
    // own order. Clicking size twice gives largest first, then smallest first.
    m_reversed = key == m_sortFlag ? !m_reversed : false;
    m_sortFlag = key;
    rebuild(type, folderOf(type));
}

QString TevkLocalJobsPage::treeActionText(int type) const
{
    return type == LibraryUI::TreeLocal ? tr("Select Folder") : QString();
}

void TevkLocalJobsPage::treeAction(int type)
{
    if (type == LibraryUI::TreeLocal)
        onChangeLocalFolder();
}

void TevkLocalJobsPage::onChangeLocalFolder()
{
    const QString chosen = chooseFolder(tr("Open Directory"), m_localFolder);
    if (chosen.isEmpty())
        return;
    setLocalFolder(chosen);
    // Lists the folder only if the local category is shown; otherwise the choice is just saved for
    // the next activate.
    wacherDirChanged(m_localFolder);
}

void TevkLocalJobsPage::setLocalFolder(const QString& folder)
{
    // The old folder is let go first, so its changes no longer cause a relist. The test avoids
    // handing the watcher an empty list.
    if (!m_pLocalWatcher->directories().isEmpty())
        m_pLocalWatcher->removePaths(m_pLocalWatcher->directories());
    m_localFolder = folder;
    m_pLocalWatcher->addPath(folder);
    QSettings settings;
    settings.beginGroup("DefaultFolders");
    settings.setValue("localSlicesFolder", folder);
    settings.endGroup();
}

void TevkLocalJobsPage::printerTypeChanged(const QString&)
{
    // The history folder is looked up again and its watch moved along with it. Nothing is listed
    // here, since the frame chooses the shown category again afterwards.
    if (!m_pHistoryWatcher->directories().isEmpty())
        m_pHistoryWatcher->removePaths(m_pHistoryWatcher->directories());
    m_historyFolder = CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR");
    if (QFileInfo(m_historyFolder).isDir())
        m_pHistoryWatcher->addPath(m_historyFolder);
}

bool TevkLocalJobsPage::tableMenu(int type, QMenu& menu)
{
    if (type != LibraryUI::TreeLocal && type != LibraryUI::TreeHistory)
        return false;
    QAction* preview = menu.addAction(tr("Preview"));
    menu.addSeparator();
    QAction* remove = menu.addAction(tr("Delete"));
    menu.addSeparator();
    QAction* clear = menu.addAction(tr("Clear"));
    // A menu closed without a choice returns null, which matches none of the actions; the result
    // is still true because a menu was run.
    QAction* chosen = menu.exec(menu.geometry().topLeft());
    if (chosen == preview)
        onPreviewSlice();
    else if (chosen == remove)
        onDeleteFile();
    else if (chosen == clear)
        onDeleteAllFile();
    return true;
}

LocalItem* TevkLocalJobsPage::currentRow()
{
    const int row = m_table->currentRow();
    // Rows past the end of the list have no name cell, so a click on an empty row gives no job.
    if (row < 0 || !m_table->item(row, 1))
        return nullptr;
    const int page = m_library->currentPage();
    // Adds the row to the start of the page: with 20 rows a page, row 4 of page 3 is index 44. The
    // list keeps ownership, and the pointer holds only until the next relist.
    const int index = (page > 0 ? (page - 1) * LibraryUI::kPageSize : 0) + row;
    const QList<LocalItem*>& items = itemsOf(m_library->currentType());
    return index < items.size() ? items[index] : nullptr;
}

void TevkLocalJobsPage::onPreviewSlice()
{
    LocalItem* row = currentRow();
    if (!row)
        return;
    const QString path = row->Name();
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    auto layers = QSharedPointer<QVector<TevkSliceLayerInfo>>::create();
    bool read = false;
    // Each printer family has its own reader for the layer index, chosen by the current printer
    // type and not by the file's ending.
    if (TevkPrinterTypeMgr::isSeriesOne(type))
        read = TevkUtils::genSliceFileIndex(path, layers);
    else if (TevkPrinterTypeMgr::isSeriesTORVUC(type))
        read = TevkUtilsKcodeIndex::genSliceFileIndexC(path, layers);
    else
        read = TevkUtils::genSliceFileIndex2(path, layers);
    // The viewer shows layer 1 as it opens: a job without a layer has nothing to show.
    if (!read || layers->isEmpty()) {
        TevkMessageBox::error(LibraryUI::boxParent(), QPoint(), tr("Open Slice Error"), tr("No slice in current file."),
                              tr("OK"));
        return;
    }
    TevkSliceView view;
    view.resize(1024, 720);
    TevkDialogPlacement::placeOnShow(&view, m_table);
    view.setSliceFileName(path);
    view.setPrinterType(type);
    view.setLayerInfo(layers);
    view.exec();
}

void TevkLocalJobsPage::onDeleteFile()
{
    LocalItem* row = currentRow();
    if (!row)
        return;
    // The path is copied before the question is asked: a relist while the box is open can retire
    // the row.
    const QString path = row->Name();
    const QString name = QFileInfo(path).fileName();
    if (TevkMessageBox::choise(LibraryUI::boxParent(), QPoint(), tr("Delete"),
                               tr("Delete the job %1 from the disk?").arg(name), tr("Delete"),
                               tr("Cancel")) != TevkMessageBox::Yes)
        return;
    // Only the file the row shows: a job of the other format with the same name stays.
    if (!QFile::remove(path))
        qWarning() << "Library: could not remove" << path;
}

void TevkLocalJobsPage::onDeleteAllFile()
{
    const int type = m_library->currentType();
    if (type != LibraryUI::TreeLocal && type != LibraryUI::TreeHistory)
        return;
    const QString folder = folderOf(type);
    const QString extension = jobExtension();
    // Read from the disk at this moment, so it covers the jobs of all pages. The same set is
    // counted in the question and then deleted, which spares a job that arrives while the box is
    // open.
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*") + extension}, QDir::Files);
    if (files.isEmpty())
        return;
    // Ending and folder go in through one arg call, so a "%1" inside a folder name is not taken
    // for a placeholder.
    if (TevkMessageBox::choise(LibraryUI::boxParent(), QPoint(), tr("Clear"),
                               tr("Delete all %1 jobs (%2) of %3 from the disk?")
                                   .arg(files.size())
                                   .arg(extension, QDir::toNativeSeparators(folder)),
                               tr("Delete"), tr("Cancel")) != TevkMessageBox::Yes)
        return;
    for (const QFileInfo& file : files)
        if (!QFile::remove(file.absoluteFilePath()))
            qWarning() << "Library: could not remove" << file.absoluteFilePath();
}

void TevkLocalJobsPage::onItemDoubleClicked(QTableWidgetItem* item)
{
    // The table sends this signal before it tries to open an editor, so the trigger set here
    // already counts for the same double click. The old name is kept because the cell will hold
    // only the new one when the edit ends.
    if (item && item->column() == 1) {
        m_pEditingItem = item;
        m_oldName = item->text();
        m_table->setEditTriggers(QAbstractItemView::DoubleClicked);
    } else {
        m_pEditingItem = nullptr;
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
}

void TevkLocalJobsPage::onCellChanged(int row, int column)
{
    QTableWidgetItem* item = m_table->item(row, column);
    // Only the cell marked by the double click counts as a rename; the pointer is compared, not
    // followed.
    if (!item || item != m_pEditingItem)
        return;
    // Cleared before the rename, so that putting the old text back cannot start a second one.
    m_pEditingItem = nullptr;
    m_table->setEditTriggers(QAbstractItemView::EditKeyPressed);
    renameSliceFile(m_oldName, item->text(), item);
}

bool TevkLocalJobsPage::renameSliceFile(const QString& oldName, const QString& newName, QTableWidgetItem* cell)
{
    if (oldName == newName)
        return true;
    const int type = m_library->currentType();
    const QString folder = folderOf(type);
    const QString extension = jobExtension();
    // Cells hold names without the ending, so "part" to "plate" renames part.kstl to plate.kstl
    // for a .kstl printer. QFile::rename does not replace an existing file, so a name already in
    // use fails and the other job is kept.
    const bool renamed = isPlainName(newName) && QFileInfo::exists(folder + "/" + oldName + extension) &&
                         QFile::rename(folder + "/" + oldName + extension, folder + "/" + newName + extension);
    if (renamed)
        return true;
    // The cell that was edited shows the old name again (another row may show the new one).
    if (cell) {
        const QSignalBlocker quiet(m_table);
        cell->setText(oldName);
    }
    TevkMessageBox::error(LibraryUI::boxParent(), QPoint(), tr("Error"), tr("Failed to rename slice file."), tr("OK"));
    return false;
}

void TevkLocalJobsPage::onRowPrint(int kind)
{
    // The sender tells which row's print button was used, since all shown rows share this slot;
    // kind is passed on as it came.
    auto* row = qobject_cast<LocalItem*>(sender());
    if (!row)
        return;
    m_library->printJob(row->Name(), kind, LibraryUI::jobNameOf(row->Name(), false), false, QString());
}
