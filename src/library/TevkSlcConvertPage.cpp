#include "TevkSlcConvertPage.h"

#include "ConvertSLCToSliceItem.h"
#include "LabelUI.h"
#include "LibraryUI.h"
#include "TevkFolderLister.h"
#include "TevkMessageBox.h"
#include "TevkOSWrapperFunctions.h"
#include "convertButtonWidget.h"
#include "convertFileParamWidget.h"

#include <QDateTime>
#include <QDir>
#include <QFileSystemWatcher>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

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
        ++m_listing;
        if (!forced && m_listed && m_signature.isEmpty())
            return;
        qDeleteAll(m_items);
        m_items.clear();
        m_table->clearContents();
        m_signature.clear();
        m_listed = true;
        const QString chosen = convertFileParamWidget::chooseFolder(tr("Directe to Local Directory"), m_folder);
        if (!chosen.isEmpty()) {
            setFolder(chosen);
            relist(true);
        } else {
            TevkMessageBox::warning(LibraryUI::boxParent(), LibraryUI::boxPosition(), tr("information"),
                                    tr("Please directe to the folder where the SLC files are stored."), tr("OK"));
        }
        return;
    }
    // Name filters match regardless of case: "*.slc" finds ".SLC" and ".Slc" too. A large folder is
    // read on a worker; a listing started meanwhile replaces it.
    const quint64 listing = ++m_listing;
    m_lister->start(m_folder, QStringLiteral("*.slc"), TevkFolderListing::ByName, false,
                    [this, forced, listing](std::vector<TevkFolderListing::Entry> entries) {
                        if (listing == m_listing && m_library->isPageVisible() &&
                            m_library->currentType() == LibraryUI::TreeConvertSLC)
                            takeEntries(std::move(entries), forced);
                    });
}

void TevkSlcConvertPage::takeEntries(std::vector<TevkFolderListing::Entry> entries, bool forced)
{
    QStringList signature;
    signature.reserve(int(entries.size()));
    for (const TevkFolderListing::Entry& e : entries)
        signature << e.name + QLatin1Char('\n') + QString::number(e.modifiedMSecs) + QLatin1Char('\n') +
                         QString::number(e.size);
    if (!forced && m_listed && signature == m_signature)
        return;
    m_signature = signature;
    m_listed = true;
    TevkFolderListing::sort(entries, m_sortKey, m_reversed);
    qDeleteAll(m_items);
    m_items.clear();
    m_items.reserve(int(entries.size()));
    for (const TevkFolderListing::Entry& e : entries) {
        auto* row = new ConvertSLCToSliceItem;
        row->setModifiedTime(
            QDateTime::fromMSecsSinceEpoch(e.modifiedMSecs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        row->setSize(e.size);
        row->setName(e.path);
        m_items.append(row);
    }
    const int pages = (m_items.size() + LibraryUI::kPageSize - 1) / LibraryUI::kPageSize;
    m_library->paging(qMin(qMax(1, m_library->currentPage()), qMax(1, pages)), m_items.size());
    fillTable();
}

bool TevkSlcConvertPage::isListing() const
{
    return m_lister->isRunning();
}

void TevkSlcConvertPage::fillTable()
{
    m_table->clearContents();
    m_table->setRowCount(LibraryUI::kPageSize);
    const int page = m_library->currentPage();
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
    const int key = section == 1 ? 0 : section == 3 ? 1 : section == 4 ? 2 : -1;
    if (key < 0)
        return;
    // The same header again turns the order round; another header starts with its own order.
    m_reversed = key == m_sortKey ? !m_reversed : false;
    m_sortKey = key;
    relist(true);
}
