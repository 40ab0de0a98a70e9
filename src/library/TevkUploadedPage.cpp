/*
 * Fills and drives the library window's table of the user's uploaded models. A tree category
 * becomes a status number, request() asks the service for one page of it, and httpResult() turns
 * the reply into UploadModelItem objects and table rows. Row number and index in m_uploadItems are
 * the same, which is how a click finds its model. selectRow() stores that model in m_selected, and
 * the view, edit and delete slots work on it. After an edit or a successful delete the shown
 * category is loaded again.
 */
#include "TevkUploadedPage.h"

#include "EditModelUI.h"
#include "LabelUI.h"
#include "LibraryUI.h"
#include "ReviewDetailUI.h"
#include "TevkMessageBox.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreUploadModel.h"
#include "TevkStoreUser.h"
#include "UploadModelItem.h"
#include "UploadModelStateUI.h"

#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {
// Shared by the whole process, not kept per page object: each index request carries it, whatever
// the category, until a header click or setSortOrder() changes it.
QString g_sortOrder;

QTableWidgetItem* centred(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}
} // namespace

TevkUploadedPage::TevkUploadedPage(LibraryUI* library)
    : QObject(library), m_library(library), m_table(library->uploadTable())
{
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { headerClicked(m_library->currentType(), section); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { onRowDoubleClicked(row); });
}

TevkUploadedPage::~TevkUploadedPage()
{
    qDeleteAll(m_uploadItems);
}

// Maps a tree category to the status number sent with the index request. The result -1 marks a
// category that has no uploads, and the other methods use it as their test for that.
int TevkUploadedPage::statusOf(int type)
{
    switch (type) {
    case LibraryUI::TreeUploaded:
        return 0;
    case LibraryUI::TreePassed:
        return 4;
    case LibraryUI::TreeRejected:
        return 5;
    case LibraryUI::TreeWaitingForReview:
        return 1;
    case LibraryUI::TreeUnderReview:
        return 3;
    case LibraryUI::TreeRevisionNeeded:
        return 2;
    default:
        return -1;
    }
}

// The menu texts for a model's level, in order; an empty text stands for a separator. An unknown
// level gets no actions.
QStringList TevkUploadedPage::actionsOf(int level)
{
    switch (level) {
    case TevkStore::UploadModel::Passed:
    case TevkStore::UploadModel::NotPassed:
        return {"View", "", "Delete"};
    case TevkStore::UploadModel::WaitingToReview:
    case TevkStore::UploadModel::InRevise:
        return {"View", "", "Edit", "Delete"};
    case TevkStore::UploadModel::InReviewing:
        return {"View", ""};
    default:
        return {};
    }
}

QString TevkUploadedPage::sortOrder()
{
    return g_sortOrder;
}

void TevkUploadedPage::setSortOrder(const QString& order)
{
    g_sortOrder = order;
}

// start is the 1-based number of the first row wanted, not a page number.
void TevkUploadedPage::request(int type, int start)
{
    const int status = statusOf(type);
    if (status < 0)
        return;
    TevkStore::HttpOper::getInstance()->requireUploadModelIndex(status, TevkStore::User::getInstance().email(), start,
                                                                LibraryUI::kPageSize, g_sortOrder);
}

void TevkUploadedPage::activate(int type)
{
    request(type, 1);
}

void TevkUploadedPage::nextPage(int type, int current)
{
    if (current >= m_library->pageCount())
        return;
    // Rows of the pages up to current are skipped: if a page held 10 rows, going on from page 2
    // would ask from row 21.
    request(type, current * LibraryUI::kPageSize + 1);
    // The page is set without waiting for the reply, because httpResult() passes currentPage() on
    // to paging() when the reply comes.
    m_library->setCurrentPage(current + 1);
    m_library->nextButton()->setEnabled(current + 1 < m_library->pageCount());
    m_library->previousButton()->setEnabled(true);
}

void TevkUploadedPage::previousPage(int type, int current)
{
    if (current <= 1)
        return;
    // Two pages are taken off, one for the current page and one for the page wanted: with 10 rows
    // a page, going back from page 3 asks from row 11.
    request(type, (current - 2) * LibraryUI::kPageSize + 1);
    m_library->setCurrentPage(current - 1);
    m_library->previousButton()->setEnabled(current - 1 > 1);
    m_library->nextButton()->setEnabled(true);
}

void TevkUploadedPage::headerClicked(int type, int section)
{
    // Column 1 switches between alpha0 and alpha1 and starts with alpha0 from any other order.
    // Column 2 sets data1 only when the order is empty and otherwise empties it, so coming from
    // alpha1 it takes two clicks to reach data1.
    if (section == 1)
        g_sortOrder = g_sortOrder == QLatin1String("alpha0") ? QStringLiteral("alpha1") : QStringLiteral("alpha0");
    else if (section == 2)
        g_sortOrder = g_sortOrder.isEmpty() ? QStringLiteral("data1") : QString();
    else
        return;
    // The new order is already stored at this point, so even when nothing is requested now, the
    // next request uses it.
    if (TevkStore::User::getInstance().customer_id() == -1 || m_uploadItems.isEmpty())
        return;
    if (statusOf(type) < 0)
        return;
    // Guards against a current page below 1, which would give a start below 1.
    const int page = qMax(1, m_library->currentPage());
    request(type, (page - 1) * LibraryUI::kPageSize + 1);
}

void TevkUploadedPage::cleanUploadModel()
{
    qDeleteAll(m_uploadItems);
    m_uploadItems.clear();
    // The selected model was reached through one of the items just deleted, so the pointer must
    // not outlive them.
    m_selected = nullptr;
}

void TevkUploadedPage::userLogout()
{
    // The table is emptied before the items go, because its cells show widgets obtained from them.
    m_table->clearContents();
    cleanUploadModel();
}

void TevkUploadedPage::onUpdateUploadModelTable()
{
    m_table->clearContents();
    // The table has a full page of rows even for a short list; the rows left over stay blank, and
    // selectRow() finds no model for them.
    m_table->setRowCount(LibraryUI::kPageSize);
    int row = 0;
    for (UploadModelItem* item : qAsConst(m_uploadItems)) {
        if (!item)
            continue;
        m_table->setCellWidget(row, 0, item->makeImgCell());
        m_table->setItem(row, 1, centred(item->Name()));
        m_table->setItem(row, 2, centred(item->time()));
        if (item->pWidgetUploadModelState())
            m_table->setCellWidget(row, 3, item->pWidgetUploadModelState());
        ++row;
    }
}

void TevkUploadedPage::httpResult(TevkStore::HttpOper::OperType type, const QByteArray& data)
{
    if (type == TevkStore::HttpOper::UploadModelIndex) {
        // Rows, items and selection are dropped before the reply is parsed, so one that cannot be
        // parsed leaves an empty table and not the former page.
        m_table->clearContents();
        cleanUploadModel();
        int total = 0;
        if (TevkStore::JsonParse::getInstance()->parseUploadModelIndex(data, total))
            for (TevkStore::UploadModel* model : TevkStore::User::getInstance().getPUploadModlesList())
                if (model)
                    m_uploadItems.append(new UploadModelItem(model));
        m_library->paging(m_library->currentPage(), total);
        onUpdateUploadModelTable();
        return;
    }
    if (type != TevkStore::HttpOper::UploadModelDelete)
        return;
    if (!TevkStore::JsonParse::getInstance()->parseUploadModelDelete(data)) {
        TevkMessageBox::error(m_library, QPoint(0, 0), tr("Error"), tr("Failed to delete this item. Please try again."),
                              tr("OK"));
        return;
    }
    // A reply that parses can still be a refusal; the code in msg0 tells which, and a code not
    // listed here gets the general message.
    const QString code = QJsonDocument::fromJson(data).object().value(QStringLiteral("msg0")).toString();
    if (code == QLatin1String("100000")) {
        reloadShownCategory();
        TevkMessageBox::submit(m_library, QPoint(0, 0), tr("Message"), tr("Model is deleted successfully!"), tr("OK"));
        return;
    }
    QString message;
    if (code == QLatin1String("011004"))
        message = tr("Model is failed to delete, please try again!");
    else if (code == QLatin1String("011009"))
        message = tr("Free models cannot be deleted within 90 days.");
    else
        message = tr("Failed to delete this item. Please try again.");
    TevkMessageBox::error(m_library, QPoint(0, 0), tr("Error"), message, tr("OK"));
}

void TevkUploadedPage::reloadShownCategory()
{
    // Replays a click on the current tree item, so the reload takes the same path as the user
    // choosing the category.
    m_library->on_m_pTreeWidget_itemClicked(m_library->tree()->currentItem(), 0);
}

// Clears the old choice first, so a row outside the list, such as the -1 of a table without a
// current row, leaves nothing selected.
void TevkUploadedPage::selectRow(int row)
{
    m_selected = nullptr;
    if (row >= 0 && row < m_uploadItems.size() && m_uploadItems[row])
        m_selected = m_uploadItems[row]->model();
}

// Returns false only for a category without uploads. With no model under the current row it
// returns true and shows no menu.
bool TevkUploadedPage::tableMenu(int type, QMenu& menu)
{
    if (statusOf(type) < 0)
        return false;
    // The row's own model, by position: two models of one name stay apart.
    selectRow(m_table->currentRow());
    if (!m_selected)
        return true;
    QList<QAction*> made;
    for (const QString& text : actionsOf(m_selected->Level())) {
        if (text.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        // The translated text is only displayed; the comparisons below use the untranslated one,
        // so they hold in any language.
        auto* action = new QAction(tr(qPrintable(text)), this);
        if (text == QLatin1String("View"))
            connect(action, &QAction::triggered, this, &TevkUploadedPage::onViewUploadModel);
        else if (text == QLatin1String("Edit"))
            connect(action, &QAction::triggered, this, &TevkUploadedPage::onChangedUploadModel);
        else
            connect(action, &QAction::triggered, this, &TevkUploadedPage::onDeleteUploadModel);
        menu.addAction(action);
        made << action;
    }
    // exec() returns once the menu is closed, so the actions can be deleted right after it. They
    // are children of this page and would otherwise pile up with each menu; the separators belong
    // to the menu.
    menu.exec(menu.geometry().topLeft());
    qDeleteAll(made);
    return true;
}

void TevkUploadedPage::onRowDoubleClicked(int row)
{
    if (statusOf(m_library->currentType()) < 0)
        return;
    // The row's own model, as the menu picks it, not the first of the same name.
    selectRow(row);
    // Only levels 0 to 4 open the details; a double click on a model with another level does
    // nothing.
    if (m_selected && int(m_selected->Level()) >= 0 && int(m_selected->Level()) <= 4)
        onViewUploadModel();
}

void TevkUploadedPage::onViewUploadModel()
{
    if (!m_selected)
        return;
    ReviewDetailUI dialog(tr("Model Details"), m_library);
    dialog.init(m_selected);
    dialog.exec();
}

void TevkUploadedPage::onChangedUploadModel()
{
    if (!m_selected)
        return;
    EditModelUI dialog(tr("Edit"), m_library);
    dialog.init(m_selected);
    dialog.exec();
    // Done however the dialog was closed, so the table also shows changes after a cancelled edit.
    reloadShownCategory();
}

void TevkUploadedPage::onDeleteUploadModel()
{
    if (!m_selected)
        return;
    // The id is copied before the question is asked, so the request does not depend on m_selected
    // still being set after the answer.
    const int id = m_selected->id();
    if (TevkMessageBox::choise(m_library, QPoint(0, 0), tr("Confirm"), tr("Are you sure you want to delete this item?"),
                               tr("Yes"), tr("Cancel")) != 1)
        return;
    // Only sends the request; the row stays until httpResult() receives the success code and
    // reloads the category.
    TevkStore::HttpOper::getInstance()->requireUploadModelDelete(id);
}
