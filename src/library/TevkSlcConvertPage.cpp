/*
 * Lists the .slc files of one folder and shows them a page at a time in the library's table.
 * Activation, a folder change, a header click or the watcher leads to relist, which has a worker
 * read and sort the folder; takeEntries compares the result with what is shown, makeRows builds
 * the row items in pieces, and fillTable fills the table from m_items. m_listing numbers the
 * listings, so that a result or a piece of a replaced one is dropped. While the page is hidden or
 * another tree type is current nothing is listed; activate then catches up with a forced listing.
 */
#include "TevkSlcConvertPage.h"

#include "ConvertSLCToSliceItem.h"
#include "LabelUI.h"
#include "LibraryUI.h"
#include "TevkFolderLister.h"
#include "TevkMessageBox.h"
#include "TevkOSWrapperFunctions.h"
#include "convertButtonWidget.h"
#include "convertFileParamWidget.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>

#include <vector>

namespace {
const char* const kFolderKey = "DefaultFolders/convertSLCToSlicesFolder";

QTableWidgetItem* centred(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}
} // namespace

TevkSlcConvertPage::TevkSlcConvertPage(LibraryUI* library)
    : QObject(library), m_library(library), m_table(library->convertTable())
{
    m_lister = new TevkFolderLister(this);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &TevkSlcConvertPage::wacherConvertFileDirChanged);
    m_folder = storedFolder();
    if (QFileInfo(m_folder).isDir())
        m_watcher->addPath(m_folder);
}

TevkSlcConvertPage::~TevkSlcConvertPage()
{
    // The page owns the rows shown; m_pieces deletes the unfinished and the retired ones itself.
    qDeleteAll(m_items);
}

QString TevkSlcConvertPage::storedFolder()
{
    return QSettings()
        .value(QLatin1String(kFolderKey), CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("DOCUMENTS_DIR")))
        .toString();
}

void TevkSlcConvertPage::setFolder(const QString& folder)
{
    // The old folder leaves the watcher first, so that changes in it no longer cause a listing.
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_folder = folder;
    if (QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    QSettings().setValue(QLatin1String(kFolderKey), folder);
}

void TevkSlcConvertPage::activate(int)
{
    relist(true);
}

QString TevkSlcConvertPage::treeActionText(int type) const
{
    return type == LibraryUI::TreeConvertSLC ? tr("Select Folder") : QString();
}

void TevkSlcConvertPage::treeAction(int type)
{
    if (type == LibraryUI::TreeConvertSLC)
        onChangeSLCConvertFolder();
}

void TevkSlcConvertPage::onChangeSLCConvertFolder()
{
    const QString chosen = convertFileParamWidget::chooseFolder(tr("Open Directory"), m_folder);
    if (chosen.isEmpty())
        return;
    setFolder(chosen);
    relist(true);
}

void TevkSlcConvertPage::wacherConvertFileDirChanged(const QString&)
{
    relist(false);
}

void TevkSlcConvertPage::relist(bool forced)
{
    if (!m_library->isPageVisible() || m_library->currentType() != LibraryUI::TreeConvertSLC)
        return;
    const QDir dir(m_folder);
    if (!dir.exists()) {
        m_lister->cancel();
        // A new number also stops a makeRows pass that is already scheduled: it finds its own
        // number outdated and returns.
        ++m_listing;
        dropPendingRows();
        // The missing folder has been dealt with before: a mere watcher signal must not ask the
        // user again.
        if (!forced && m_listed && m_signature.empty())
            return;
        qDeleteAll(m_items);
        m_items.clear();
        m_table->clearContents();
        m_signature.clear();
        // Set before the dialog opens: together with the empty signature it makes an unforced
        // relist that arrives meanwhile end at the check above.
        m_listed = true;
        const QString chosen = convertFileParamWidget::chooseFolder(tr("Directe to Local Directory"), m_folder);
        if (!chosen.isEmpty()) {
            setFolder(chosen);
            relist(true);
        } else {
            TevkMessageBox::warning(LibraryUI::boxParent(), QPoint(), tr("information"),
                                    tr("Please directe to the folder where the SLC files are stored."), tr("OK"));
        }
        return;
    }
    // Name filters match regardless of case: "*.slc" finds ".SLC" and ".Slc" too. A large folder is
    // read on a worker; a listing started meanwhile replaces it.
    const quint64 listing = ++m_listing;
    dropPendingRows();
    // The worker sorts in the list's order too: 5,000 rows sorted on the GUI thread were part of
    // what held it.
    m_lister->start(m_folder, QStringLiteral("*.slc"), m_sortKey, m_reversed,
                    [this, forced, listing](std::vector<TevkFolderListing::Entry> entries) {
                        // The user may have left the page, or a newer listing may have begun,
                        // while the worker was reading.
                        if (listing == m_listing && m_library->isPageVisible() &&
                            m_library->currentType() == LibraryUI::TreeConvertSLC)
                            takeEntries(std::move(entries), forced);
                    });
}

void TevkSlcConvertPage::takeEntries(std::vector<TevkFolderListing::Entry> entries, bool forced)
{
    // The entries come sorted by the list's order (a new order is a forced listing).
    std::vector<Signed> signature;
    signature.reserve(entries.size());
    for (const TevkFolderListing::Entry& e : entries)
        signature.push_back({e.name, e.modifiedMSecs, e.size});
    dropPendingRows();
    // Same files in the same order: the rows and the page shown stay as they are.
    if (!forced && m_listed && signature == m_signature)
        return;
    m_pendingSignature = std::move(signature);
    m_pieces.start(std::move(entries));
    makeRows(m_listing);
}

void TevkSlcConvertPage::dropPendingRows()
{
    m_pieces.drop();
    m_pendingSignature.clear();
}

void TevkSlcConvertPage::makeRows(quint64 listing)
{
    if (listing != m_listing)
        return;
    // The page was left between two passes. m_signature still describes the rows in m_items, as it
    // is replaced only together with them.
    if (!m_library->isPageVisible() || m_library->currentType() != LibraryUI::TreeConvertSLC) {
        dropPendingRows();
        return;
    }
    // Thousands of rows at once held the window for tens of milliseconds; a folder of up to a
    // piece is still listed at once.
    const bool done = m_pieces.makePiece([](const TevkFolderListing::Entry& e) {
        auto* row = new ConvertSLCToSliceItem;
        row->setModifiedMSecs(e.modifiedMSecs);
        row->setSize(e.size);
        row->setName(e.path);
        return row;
    });
    if (!done) {
        // 2,500 files take three passes, ending at 1,000, 2,000 and 2,500 rows. The previous rows
        // stay in m_items until the last one.
        QTimer::singleShot(0, this, [this, listing] { makeRows(listing); });
        return;
    }
    m_signature = std::move(m_pendingSignature);
    m_pendingSignature.clear();
    m_listed = true;
    // The old rows must be handed over before m_items is overwritten, or nothing would delete
    // them.
    m_pieces.retire(m_items, this);
    m_items = m_pieces.takeRows();
    // Rounds up: with ten rows to a page, 21 files give (21 + 9) / 10 = 3 pages. A user on page 5
    // of a list that shrank to 3 pages lands on page 3; an empty list still counts as page 1.
    const int pages = (m_items.size() + LibraryUI::kPageSize - 1) / LibraryUI::kPageSize;
    m_library->paging(qMin(qMax(1, m_library->currentPage()), qMax(1, pages)), m_items.size());
    fillTable();
}

bool TevkSlcConvertPage::isListing() const
{
    // Covers both stages: the worker reading the folder, and the rows being made from what it
    // read.
    return m_lister->isRunning() || m_pieces.pending();
}

void TevkSlcConvertPage::fillTable()
{
    m_table->clearContents();
    m_table->setRowCount(LibraryUI::kPageSize);
    const int page = m_library->currentPage();
    // Pages count from 1, so with ten rows to a page, page 3 starts at item 20. A page number of 0
    // is shown as the first page.
    const int first = page > 0 ? (page - 1) * LibraryUI::kPageSize : 0;
    for (int row = 0; row < LibraryUI::kPageSize && first + row < m_items.size(); ++row) {
        ConvertSLCToSliceItem* item = m_items[first + row];
        m_table->setCellWidget(row, 0, item->makeImgCell());
        m_table->setItem(row, 1, centred(QFileInfo(item->Name()).completeBaseName()));
        convertButtonWidget* control = item->makeConvertCell();
        control->setInputFileName(item->Name());
        m_table->setCellWidget(row, 2, control);
        m_table->setItem(row, 3, centred(item->modifiedTime()));
        m_table->setItem(row, 4, centred(TabelItem::sizeText(item->fileSize())));
    }
}

void TevkSlcConvertPage::nextPage(int, int current)
{
    if (current >= m_library->pageCount())
        return;
    m_library->setCurrentPage(current + 1);
    // The button is set for the page just reached: going from 2 to 3 of 3 turns it off.
    m_library->nextButton()->setEnabled(current + 1 < m_library->pageCount());
    m_library->previousButton()->setEnabled(true);
    fillTable();
}

void TevkSlcConvertPage::previousPage(int, int current)
{
    if (current <= 1)
        return;
    m_library->setCurrentPage(current - 1);
    m_library->previousButton()->setEnabled(current - 1 > 1);
    m_library->nextButton()->setEnabled(true);
    fillTable();
}

void TevkSlcConvertPage::headerClicked(int type, int section)
{
    if (type != LibraryUI::TreeConvertSLC)
        return;
    // Maps the columns for name, time and size to the sort keys 0, 1 and 2; a click on another
    // column changes nothing.
    const int key = section == 1 ? 0 : section == 3 ? 1 : section == 4 ? 2 : -1;
    if (key < 0)
        return;
    // The same header again turns the order round; another header starts with its own order.
    m_reversed = key == m_sortKey ? !m_reversed : false;
    m_sortKey = key;
    // Forced, because a new order has to be shown even if the files are the same.
    relist(true);
}
