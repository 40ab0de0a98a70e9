/*
 * Pages through the customer's purchases by asking the store for a stretch of the list and filling
 * the table when the reply comes. request() only sends; httpResult() later reads the parsed models
 * from the shared store user, replaces the row objects and redraws the table from them. The pager
 * belongs to the library, and nextPage() and previousPage() move it at once, before the rows have
 * changed. While a row is downloading, reloading and paging are refused and an arriving list is
 * dropped, because the rows in use must survive.
 */
#include "TevkPurchasedPage.h"

#include "CommitWidget.h"
#include "DownLoadBtnUI.h"
#include "LabelUI.h"
#include "LibraryUI.h"
#include "PurchasedItem.h"
#include "TevkMessageBox.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPurchasedPaths.h"
#include "TevkStoreBuyedModel.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreUser.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {
QTableWidgetItem* centred(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}
} // namespace

TevkPurchasedPage::TevkPurchasedPage(LibraryUI* library)
    : QObject(library), m_library(library), m_table(library->purchasedTable())
{
}

TevkPurchasedPage::~TevkPurchasedPage()
{
    // The rows are given no parent when they are made, so this list has to free them.
    qDeleteAll(m_purchasedItems);
}

// start is the 1-based position of the first purchase wanted, not a page number: with ten to a
// page, page 3 starts at 21.
void TevkPurchasedPage::request(int start)
{
    TevkStore::HttpOper::getInstance()->requireBuyedModelList(start, LibraryUI::kPageSize,
                                                              TevkStore::User::getInstance().customer_id());
}

void TevkPurchasedPage::activate(int)
{
    request(1);
}

QString TevkPurchasedPage::treeActionText(int type) const
{
    return type == LibraryUI::TreePurchased ? tr("Reload") : QString();
}

void TevkPurchasedPage::treeAction(int type)
{
    if (type == LibraryUI::TreePurchased)
        onReloadBuyedModel();
}

void TevkPurchasedPage::onReloadBuyedModel()
{
    if (modelIsDownloading()) {
        m_library->showBusyWarning();
        return;
    }
    // The pager is reset only while purchases are the category shown, since it may be serving
    // another category; the list is requested either way.
    if (m_library->currentType() == LibraryUI::TreePurchased)
        m_library->StartPaging();
    request(1);
}

bool TevkPurchasedPage::modelIsDownloading() const
{
    for (PurchasedItem* row : m_purchasedItems)
        if (row && row->isDownloading())
            return true;
    return false;
}

QString TevkPurchasedPage::saveFolder()
{
    const QString root = CROSS_OS_GetDirectoryFromLocationTag("PurchasedModelPath_DIR");
    return TevkPurchasedPaths::userFolder(root, TevkStore::User::getInstance().email());
}

void TevkPurchasedPage::cleanPurchasedList()
{
    qDeleteAll(m_purchasedItems);
    m_purchasedItems.clear();
}

void TevkPurchasedPage::httpResult(TevkStore::HttpOper::OperType type, const QByteArray& data)
{
    if (type != TevkStore::HttpOper::BuyedModelList)
        return;
    // A new list would drop the cell of a running download: the rows shown stay, and so does
    // their page.
    if (modelIsDownloading()) {
        // Paging moves the pager before its reply arrives. If a download starts in between, the
        // reply is dropped, so the pager has to go back to the page whose rows are still shown.
        if (m_library->currentType() == LibraryUI::TreePurchased)
            m_library->paging(m_shownPage, m_total);
        return;
    }
    int total = 0;
    // The old rows are cleared only after a successful parse, so a failed reply leaves them in the
    // table and changes just the page labels.
    if (!TevkStore::JsonParse::getInstance()->parseBuyedModelList(data, total)) {
        if (m_library->isPageVisible())
            TevkMessageBox::error(LibraryUI::boxParent(), QPoint(), tr("Request Error"),
                                  tr("Failed to connect to the server. Please check the connection and try again."),
                                  tr("OK"));
        m_library->totalPageLabel()->setText(tr("0"));
        m_library->currentPageLabel()->setText(tr("0"));
        return;
    }
    cleanPurchasedList();
    m_table->clearContents();
    const QString folder = saveFolder();
    for (TevkStore::BuyedModel* model : TevkStore::User::getInstance().vBuyedModel()) {
        if (!model)
            continue;
        auto* row = new PurchasedItem(*model);
        row->setImg(QPixmap(":/img/image/logo.png"));
        row->setImgPath(model->showImg());
        row->setSaveFilePath(folder);
        row->setFileUrl(model->Kstl_Path(), model->getLicenseContents(), model->name());
        row->setAuthor(model->summary().user_information());
        row->setPrintType(model->summary().printer_type());
        row->setTime(model->purchasedTime());
        connect(row, &PurchasedItem::sig_startPrint, this, &TevkPurchasedPage::onRowPrint);
        // Passing this as the context ends the connection when the page is destroyed. The captured
        // cell is also the sender, so it exists whenever the lambda runs.
        if (DownLoadBtnUI* cell = row->pBtnDownload())
            connect(cell, &DownLoadBtnUI::sig_click, this,
                    [this, cell](int licence) { m_library->requestLicence(cell, licence); });
        m_purchasedItems.append(row);
    }
    m_library->paging(m_library->currentPage(), total);
    // Kept for the replies dropped during a download, which restore the pager from these two
    // values.
    m_shownPage = m_library->currentPage();
    m_total = total;
    onUpdatePurchasedTableWidget();
}

void TevkPurchasedPage::onUpdatePurchasedTableWidget()
{
    m_table->clearContents();
    // The row count is always a full page, so a last page with 3 purchases leaves 7 blank rows
    // below them.
    m_table->setRowCount(LibraryUI::kPageSize);
    for (int i = 0; i < m_purchasedItems.size() && i < LibraryUI::kPageSize; ++i) {
        PurchasedItem* row = m_purchasedItems[i];
        if (!row)
            continue;
        m_table->setCellWidget(i, 0, row->makeImgCell());
        m_table->setItem(i, 1, centred(row->Name()));
        if (row->pBtnDownload())
            m_table->setCellWidget(i, 2, row->pBtnDownload());
        m_table->setItem(i, 3, centred(row->getTime()));
        m_table->setItem(i, 4, centred(row->getPrintType().isEmpty() ? QStringLiteral("TORVU") : row->getPrintType()));
        m_table->setItem(i, 5, centred(row->getAuthor()));
        // The seventh column is optional: a table with six columns or fewer simply gets no such
        // cell.
        if (row->getPWidgetCommit() && m_table->columnCount() > 6)
            m_table->setCellWidget(i, 6, row->getPWidgetCommit());
    }
}

void TevkPurchasedPage::nextPage(int, int current)
{
    if (modelIsDownloading()) {
        m_library->showBusyWarning();
        return;
    }
    // A page of fewer than ten rows is the last.
    if (m_purchasedItems.size() != LibraryUI::kPageSize || current >= m_library->pageCount())
        return;
    // The page after current begins just past current full pages: from page 2, with ten to a page,
    // the request starts at 21.
    request(current * LibraryUI::kPageSize + 1);
    m_library->setCurrentPage(current + 1);
    m_library->nextButton()->setEnabled(current + 1 < m_library->pageCount());
    m_library->previousButton()->setEnabled(true);
}

void TevkPurchasedPage::previousPage(int, int current)
{
    if (modelIsDownloading()) {
        m_library->showBusyWarning();
        return;
    }
    if (current <= 1)
        return;
    // The total is passed as whole pages, so 3 pages go in as 30 whatever the exact count. Going
    // back from page 3 then requests from (3 - 2) * 10 + 1 = 11, the first purchase of page 2.
    m_library->paging(current - 1, m_library->pageCount() * LibraryUI::kPageSize);
    request((current - 2) * LibraryUI::kPageSize + 1);
}

void TevkPurchasedPage::userLogout()
{
    m_table->clearContents();
    TevkStore::User::getInstance().clearBuyedModel();
    cleanPurchasedList();
}

void TevkPurchasedPage::onRowPrint(int kind)
{
    // The row is identified through sender(), so this works only as a slot of a row's signal; a
    // direct call finds no row and returns.
    auto* row = qobject_cast<PurchasedItem*>(sender());
    if (!row)
        return;
    // The printer column shows "TORVU" for a purchase without a type: the check uses what is shown.
    const QString made = row->getPrintType().isEmpty() ? QStringLiteral("TORVU") : row->getPrintType();
    const QString path = row->getFilePath();
    m_library->printJob(path, kind, LibraryUI::jobNameOf(path, true), true, made);
}
