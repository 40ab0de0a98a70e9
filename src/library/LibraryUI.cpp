/*
 * Shows print jobs and models by category and routes pager presses, header clicks and table menus
 * to the page registered for m_currentType. A tree click swaps the visible table, resets the
 * pager, passes the sign-in gate where the category has one and then activates its page. The pager
 * keeps no numbers of its own: its two labels are the state. HTTP results, logouts and printer
 * type changes arrive through delegates registered at the end of construction and reach each
 * distinct page once. Print and licence requests also pass through here, with QPointers covering
 * objects that may vanish meanwhile.
 */
#include "LibraryUI.h"

#include "DownLoadBtnUI.h"
#include "LicenseShowUI.h"
#include "StoreWindowHost.h"
#include "TevkAlertClearDialog.h"
#include "TevkDeviceInformationBar.h"
#include "TevkExamplesPage.h"
#include "TevkLibraryPage.h"
#include "TevkLocalJobsPage.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkPurchasedPage.h"
#include "TevkSlcConvertPage.h"
#include "TevkStoreSignInPrompt.h"
#include "TevkUploadedPage.h"
#include "TevkUtils.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// QT_TRANSLATE_NOOP only marks these texts for translation; the constants stay untranslated and
// each use goes through tr(). They double as keys: a tree item is recognised by comparing its text
// with tr() of a constant, so two categories must not translate to the same text.
const char* const LibraryUI::kPurchased = QT_TRANSLATE_NOOP("LibraryUI", "Purchased Prints");
const char* const LibraryUI::kHistory = QT_TRANSLATE_NOOP("LibraryUI", "History Prints");
const char* const LibraryUI::kLocal = QT_TRANSLATE_NOOP("LibraryUI", "Local Prints");
const char* const LibraryUI::kUploaded = QT_TRANSLATE_NOOP("LibraryUI", "Uploaded Prints");
const char* const LibraryUI::kExamples = QT_TRANSLATE_NOOP("LibraryUI", "Example Projects");
const char* const LibraryUI::kNaturalPeel = QT_TRANSLATE_NOOP("LibraryUI", "Natural Peel Mode");
const char* const LibraryUI::kJvx = QT_TRANSLATE_NOOP("LibraryUI", "JVX Mode");
const char* const LibraryUI::kPassed = QT_TRANSLATE_NOOP("LibraryUI", "Passed");
const char* const LibraryUI::kRejected = QT_TRANSLATE_NOOP("LibraryUI", "Rejected");
const char* const LibraryUI::kWaitingForReview = QT_TRANSLATE_NOOP("LibraryUI", "Waiting For Review");
const char* const LibraryUI::kUnderReview = QT_TRANSLATE_NOOP("LibraryUI", "Under Review");
const char* const LibraryUI::kRevisionNeeded = QT_TRANSLATE_NOOP("LibraryUI", "Revision Needed");
const char* const LibraryUI::kConvertSlc = QT_TRANSLATE_NOOP("LibraryUI", "Convert SLC to Slice");

namespace {

struct Category
{
    // Holds the address of the constant, not a copy of its value, so the text is read and
    // translated only when a comparison is made.
    const char* const* text;
    LibraryUI::TreeType type;
};

// Which category a tree text stands for, in the order the texts are compared.
const Category kCategories[] = {
    {&LibraryUI::kPurchased, LibraryUI::TreePurchased},
    {&LibraryUI::kHistory, LibraryUI::TreeHistory},
    {&LibraryUI::kLocal, LibraryUI::TreeLocal},
    {&LibraryUI::kExamples, LibraryUI::TreeExample},
    {&LibraryUI::kNaturalPeel, LibraryUI::TreeExample},
    {&LibraryUI::kJvx, LibraryUI::TreeExample},
    {&LibraryUI::kUploaded, LibraryUI::TreeUploaded},
    {&LibraryUI::kPassed, LibraryUI::TreePassed},
    {&LibraryUI::kRejected, LibraryUI::TreeRejected},
    {&LibraryUI::kWaitingForReview, LibraryUI::TreeWaitingForReview},
    {&LibraryUI::kUnderReview, LibraryUI::TreeUnderReview},
    {&LibraryUI::kRevisionNeeded, LibraryUI::TreeRevisionNeeded},
    {&LibraryUI::kConvertSlc, LibraryUI::TreeConvertSLC},
};

// Relies on the order of TreeType: the upload categories run without a gap from TreeUploaded (6)
// to TreeRevisionNeeded (11), while TreeConvertSLC (5) falls just outside. A new value placed
// inside that range becomes gated too.
bool needsSignIn(LibraryUI::TreeType type)
{
    return type == LibraryUI::TreePurchased ||
           (type >= LibraryUI::TreeUploaded && type <= LibraryUI::TreeRevisionNeeded);
}

QTableWidget* makeTable(const QString& name, QWidget* parent)
{
    // The ten rows of a full page exist from the start, and the stretched vertical header spreads
    // them over the table's height.
    auto* table = new QTableWidget(LibraryUI::kPageSize, 0, parent);
    table->setObjectName(name);
    QFont font = table->font();
    font.setPointSize(12);
    table->setFont(font);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setShowGrid(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionsClickable(false);
    table->horizontalHeader()->setStyleSheet("QHeaderView::section{font:12pt;};");
    table->horizontalHeader()->setFixedHeight(40);
    return table;
}

// Sets the column count first, because labels and resize modes apply only to columns that exist.
// The stretched range includes both ends and is cut at the last header: with seven headers and the
// range 1 to 4, columns 0, 5 and 6 keep the default mode.
void setColumns(QTableWidget* table, const QStringList& headers, int firstStretched, int lastStretched)
{
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    for (int c = firstStretched; c <= lastStretched && c < headers.size(); ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
}

} // namespace

LibraryUI::LibraryUI(QWidget* parent) : QWidget(parent)
{
    setObjectName("libraryUI");
    setStyleSheet(TevkUtils::loadStyleSheet(":/qss/qss/library.qss"));
    setWindowTitle(tr("LibraryUI"));
    // Stored before initPages(), so a page that asks for printerType() while it is being built
    // gets the current type.
    m_printerType = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    m_pLicenseShowUI = new LicenseShowUI(tr("License"), this);
    m_pLicenseShowUI->hide();
    // The window hides itself after the agreement has been handed on, so a hide that finds a
    // request left is a closing without agreement.
    m_pLicenseShowUI->installEventFilter(this);
    connect(this, &LibraryUI::licenceRequested, m_pLicenseShowUI, &LicenseShowUI::setLicenseContents);
    connect(m_pLicenseShowUI, &LicenseShowUI::agreeBtnClicked, this, &LibraryUI::onLicenceAgreed);
    initWidget();
    initPages();
    // Connects the on_..._itemClicked and on_..._clicked slots by the object names of child
    // widgets. It must therefore run after initWidget(), and renaming a widget without its slot
    // silently breaks the connection.
    QMetaObject::connectSlotsByName(this);
    // Registration comes last, so a callback finds the widgets and the page map complete.
    TevkStore::HttpOper::getInstance()->registerHttpDelegate(this);
    TevkStore::User::getInstance().registerDelegate(this);
    TevkPrinterTypeMgr::getInstance()->registerUpdater(this);
}

LibraryUI::~LibraryUI()
{
    // Withdraws the constructor's three registrations in reverse order while this object is still
    // whole, so that none of these singletons calls a destroyed widget.
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
    TevkStore::User::getInstance().unRegisterDelegate(this);
    TevkStore::HttpOper::getInstance()->unRegisterHttpDelegate(this);
    // The pages are children and go with the page; nothing may reach them from here on.
    m_pages.clear();
}

void LibraryUI::initWidget()
{
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName("horizontalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pTreeWidget = new QTreeWidget(this);
    m_pTreeWidget->setObjectName("m_pTreeWidget");
    m_pTreeWidget->setMaximumWidth(240);
    QFont treeFont = m_pTreeWidget->font();
    treeFont.setPointSize(13);
    m_pTreeWidget->setFont(treeFont);
    m_pTreeWidget->setFocusPolicy(Qt::NoFocus);
    m_pTreeWidget->setStyleSheet("selection-color: rgb(60, 173, 241);");
    m_pTreeWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTreeWidget->setDragEnabled(false);
    m_pTreeWidget->setAnimated(false);
    m_pTreeWidget->setHeaderHidden(true);
    layout->addWidget(m_pTreeWidget);

    auto* right = new QWidget(this);
    right->setObjectName("widget");
    auto* column = new QVBoxLayout(right);
    column->setObjectName("verticalLayout");
    column->setSpacing(2);
    column->setContentsMargins(0, 0, 0, 0);
    m_exampleTableWidget = makeTable("m_exampleTableWidget", right);
    m_pTableWidget = makeTable("m_pTableWidget", right);
    m_pTableWidgetUploadModel = makeTable("m_pTableWidgetUploadModel", right);
    m_pPurchasedTableWidget = makeTable("m_pPurchasedTableWidget", right);
    m_pSLCFileConvertWidget = makeTable("m_pSLCFileConvertWidget", right);
    for (QTableWidget* table : {m_exampleTableWidget, m_pTableWidget, m_pTableWidgetUploadModel,
                                m_pPurchasedTableWidget, m_pSLCFileConvertWidget})
        column->addWidget(table);

    auto* pager = new QHBoxLayout;
    pager->setObjectName("horizontalLayout_2");
    pager->setSpacing(12);
    pager->setContentsMargins(0, 0, 0, 9);
    m_pBtnLast = new QPushButton(right);
    m_pBtnLast->setObjectName("m_pBtnLast");
    m_pLabelCurrentpage = new QLabel(tr("0"), right);
    m_pLabelCurrentpage->setObjectName("m_pLabelCurrentpage");
    auto* slash = new QLabel(tr("/"), right);
    slash->setObjectName("label_3");
    m_pLabelTotalPage = new QLabel(tr("0"), right);
    m_pLabelTotalPage->setObjectName("m_pLabelTotalPage");
    m_pBtnNext = new QPushButton(right);
    m_pBtnNext->setObjectName("m_pBtnNext");
    pager->addStretch();
    pager->addWidget(m_pBtnLast);
    pager->addWidget(m_pLabelCurrentpage);
    pager->addWidget(slash);
    pager->addWidget(m_pLabelTotalPage);
    pager->addWidget(m_pBtnNext);
    pager->addStretch();
    column->addLayout(pager);
    layout->addWidget(right, 1);

    // An item view gets its context menu events on the viewport, and eventFilter() compares the
    // watched object with viewports, so the filters have to be installed there.
    m_pTreeWidget->installEventFilter(this);
    m_pTreeWidget->viewport()->installEventFilter(this);
    for (QTableWidget* table : {m_pTableWidget, m_pTableWidgetUploadModel, m_pPurchasedTableWidget,
                                m_exampleTableWidget, m_pSLCFileConvertWidget})
        table->viewport()->installEventFilter(this);
    initTreeWidget();
    initTables();
    // The five tables are stacked in one column. A hidden table takes no space in the layout, so
    // the one left visible fills the area above the pager.
    for (QTableWidget* table :
         {m_pTableWidgetUploadModel, m_pTableWidget, m_pPurchasedTableWidget, m_pSLCFileConvertWidget})
        table->hide();
    m_exampleTableWidget->show();
    // Connected by hand because onClickHeaderview() does not follow the naming that
    // connectSlotsByName() looks for. One slot serves both headers and tells them apart by
    // m_currentType.
    connect(m_pTableWidget->horizontalHeader(), &QHeaderView::sectionClicked, this, &LibraryUI::onClickHeaderview);
    connect(m_pSLCFileConvertWidget->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &LibraryUI::onClickHeaderview);
}

void LibraryUI::initTreeWidget()
{
    // With a null parent the item becomes a top-level one. Its text must come from the same tr()
    // call that the lookups use, or clicks on it will match no category.
    const auto item = [this](QTreeWidgetItem* parent, const char* text) {
        auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_pTreeWidget);
        it->setText(0, tr(text));
        it->setToolTip(0, tr(text));
        return it;
    };
    QTreeWidgetItem* examples = item(nullptr, kExamples);
    // Both example children map to TreeExample, so the category type alone cannot tell them apart.
    // The untranslated text stored under WhatsThisRole can, in whatever language the tree is
    // shown.
    item(examples, kNaturalPeel)->setData(0, Qt::WhatsThisRole, QString::fromLatin1(kNaturalPeel));
    item(examples, kJvx)->setData(0, Qt::WhatsThisRole, QString::fromLatin1(kJvx));
    QTreeWidgetItem* uploaded = item(nullptr, kUploaded);
    for (const char* state : {kPassed, kRejected, kWaitingForReview, kUnderReview, kRevisionNeeded})
        item(uploaded, state);
    item(nullptr, kPurchased);
    item(nullptr, kHistory);
    item(nullptr, kLocal);
    item(nullptr, kConvertSlc);
    m_pTreeWidget->expandAll();
}

void LibraryUI::initTables()
{
    // Local and history jobs share this table. Columns 1 to 4 divide the spare width; the
    // unlabelled column 0 stays out of the stretching, as in the other tables.
    setColumns(m_pTableWidget, {"", tr("Name"), tr("Print"), tr("Time"), tr("Size")}, 1, 4);
    m_pTableWidget->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_pTableWidget->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_pTableWidget->setFrameShadow(QFrame::Sunken);
    // The seventh column carries the rating button of each purchase.
    setColumns(m_pPurchasedTableWidget,
               {"", tr("Name"), tr("Download/Print"), tr("Time"), tr("Printer"), tr("Author"), tr("Operate")}, 1, 4);
    m_pPurchasedTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pPurchasedTableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumns(m_pTableWidgetUploadModel, {"", tr("Name"), tr("Time"), tr("Status")}, 1, 3);
    m_pTableWidgetUploadModel->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableWidgetUploadModel->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_pTableWidgetUploadModel->horizontalHeader()->setSectionsClickable(true);
    setColumns(m_exampleTableWidget, {"", tr("Name"), ""}, 1, 2);
    m_exampleTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_exampleTableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumns(m_pSLCFileConvertWidget, {"", tr("Name"), tr("Convert"), tr("Time"), tr("Size")}, 1, 4);
    m_pSLCFileConvertWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pSLCFileConvertWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pSLCFileConvertWidget->setTextElideMode(Qt::ElideRight);
}

// The place where each category gets its page. A category without a page shows its empty table.
void LibraryUI::initPages()
{
    // A page may serve several categories: this one takes two and the uploaded page six, so
    // m_pages ends up with 11 entries for 5 pages. Code that addresses every page must skip
    // repeats.
    m_jobsPage = new TevkLocalJobsPage(this);
    setPage(TreeHistory, m_jobsPage);
    setPage(TreeLocal, m_jobsPage);
    m_purchasedPage = new TevkPurchasedPage(this);
    setPage(TreePurchased, m_purchasedPage);
    m_uploadedPage = new TevkUploadedPage(this);
    for (TreeType type :
         {TreeUploaded, TreePassed, TreeRejected, TreeWaitingForReview, TreeUnderReview, TreeRevisionNeeded})
        setPage(type, m_uploadedPage);
    setPage(TreeConvertSLC, new TevkSlcConvertPage(this));
    setPage(TreeExample, new TevkExamplesPage(this));
}

// Registering a second page for a category replaces the first, and null leaves the category
// without one. The page that drops out is not deleted here.
void LibraryUI::setPage(TreeType type, TevkLibraryPage* page)
{
    if (page)
        m_pages.insert(type, page);
    else
        m_pages.remove(type);
}

// Walks the whole tree, children included, and returns the first match in tree order. Names added
// through addTreeItem() are compared as well.
QTreeWidgetItem* LibraryUI::treeItem(const char* text) const
{
    const QString wanted = tr(text);
    for (QTreeWidgetItemIterator it(m_pTreeWidget); *it; ++it)
        if ((*it)->text(0) == wanted)
            return *it;
    return nullptr;
}

QTableWidget* LibraryUI::tableOf(TreeType type) const
{
    switch (type) {
    case TreeExample:
        return m_exampleTableWidget;
    case TreePurchased:
        return m_pPurchasedTableWidget;
    case TreeHistory:
    case TreeLocal:
        return m_pTableWidget;
    case TreeConvertSLC:
        return m_pSLCFileConvertWidget;
    case TreeNone:
        return nullptr;
    // Covers the six upload categories, which share one table. A new TreeType without its own case
    // would land here too.
    default:
        return m_pTableWidgetUploadModel;
    }
}

bool LibraryUI::anyPageBusy() const
{
    // Asks the page of every category, not just the shown one, and stops at the first that is
    // busy.
    for (TevkLibraryPage* page : m_pages)
        if (page->isBusy())
            return true;
    return false;
}

void LibraryUI::showBusyWarning()
{
    TevkMessageBox::warning(boxParent(), QPoint(), tr("Warning"),
                            tr("Slice file is downloading. Please try again later."), tr("OK"));
}

void LibraryUI::on_m_pTreeWidget_itemClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    const QString text = item->text(0);
    // Choosing the shown category again rebuilds its list, which would drop a running download.
    if (text == m_lastClickedText && anyPageBusy()) {
        showBusyWarning();
        return;
    }
    // An item whose text is no category, such as a job name added under Local Prints, leaves the
    // type at TreeNone. The slot then returns before anything is hidden, and the shown table stays
    // as it was.
    TreeType type = TreeNone;
    for (const Category& category : kCategories)
        if (text == tr(*category.text)) {
            type = category.type;
            break;
        }
    if (type == TreeNone)
        return;
    for (QTableWidget* table : {m_exampleTableWidget, m_pTableWidget, m_pTableWidgetUploadModel,
                                m_pPurchasedTableWidget, m_pSLCFileConvertWidget})
        table->hide();
    // After a real click the item is normally current already; a call from code may pass another
    // one. updateType() later replays the current item, so it has to match the category shown.
    if (m_pTreeWidget->currentItem() != item)
        m_pTreeWidget->setCurrentItem(item);
    // The pager goes back to 0 of 0 before the page is activated, so numbers of the previous
    // category cannot linger if the new one never calls paging().
    StartPaging();
    m_currentType = type;
    tableOf(type)->show();
    // When sign-in is refused, the category stays selected with its table visible and the pager at
    // 0 of 0, but its page is not activated and m_lastClickedText keeps its old value.
    if (needsSignIn(type) && !showPurchasedModel())
        return;
    if (TevkLibraryPage* page = m_pages.value(type))
        page->activate(type);
    // Recorded only after activation, so lastClickedText() still gives the previous text while
    // activate() runs.
    m_lastClickedText = text;
}

// Only local, history and purchased accept children; another type, or a parent item that is not
// found, gives false. Names are not compared with existing ones, so a repeated name adds a second
// child. The parent item owns the new one.
bool LibraryUI::addTreeItem(TreeType type, QString itemName)
{
    const char* parent = type == TreeLocal       ? kLocal
                         : type == TreeHistory   ? kHistory
                         : type == TreePurchased ? kPurchased
                                                 : nullptr;
    QTreeWidgetItem* item = parent ? treeItem(parent) : nullptr;
    if (!item)
        return false;
    new QTreeWidgetItem(item, QStringList(itemName));
    return true;
}

void LibraryUI::paging(int page, int count)
{
    // Rounds up: 20 entries make 2 pages, 23 make 3 and 0 make none.
    const int pages = count / kPageSize + (count % kPageSize ? 1 : 0);
    // Page 0 means nothing was shown yet, so with entries present it becomes page 1. Without
    // entries the label shows 0 whatever page was passed.
    if (page == 0 && count != 0)
        m_pLabelCurrentpage->setText(tr("%1").arg(1));
    else
        m_pLabelCurrentpage->setText(tr("%1").arg(pages != 0 ? page : 0));
    // Read back from the label just set, so the buttons follow the number displayed and not the
    // argument. paging(0, 23) shows 1 of 3 with only the next button on; paging(3, 23) shows 3 of
    // 3 with only the previous one on.
    const int current = currentPage();
    m_pBtnNext->setEnabled(current < pages);
    m_pBtnLast->setEnabled(current > 1);
    m_pLabelTotalPage->setText(tr("%1").arg(pages));
}

void LibraryUI::StartPaging()
{
    m_pLabelCurrentpage->setText(tr("0"));
    m_pLabelTotalPage->setText(tr("0"));
    m_pBtnLast->setEnabled(false);
    m_pBtnNext->setEnabled(false);
}

int LibraryUI::currentPage() const
{
    // Parses the label, so the label must hold nothing but the number; any other text reads as 0.
    return m_pLabelCurrentpage->text().toInt();
}

int LibraryUI::pageCount() const
{
    return m_pLabelTotalPage->text().toInt();
}

// Changes the label alone. The total and both buttons keep their state until paging() is called.
void LibraryUI::setCurrentPage(int page)
{
    m_pLabelCurrentpage->setText(tr("%1").arg(page));
}

void LibraryUI::on_m_pBtnNext_clicked()
{
    // The label is not advanced here: the page receives the number now shown and decides what
    // follows. A category without a page gives null from value(), and the press does nothing.
    if (TevkLibraryPage* page = m_pages.value(m_currentType))
        page->nextPage(m_currentType, currentPage());
}

void LibraryUI::on_m_pBtnLast_clicked()
{
    if (TevkLibraryPage* page = m_pages.value(m_currentType))
        page->previousPage(m_currentType, currentPage());
}

void LibraryUI::onClickHeaderview(int logicalIndex)
{
    // The type goes along with the column because one page and one table can stand for two
    // categories, as with local and history jobs.
    if (TevkLibraryPage* page = m_pages.value(m_currentType))
        page->headerClicked(m_currentType, logicalIndex);
}

bool LibraryUI::showPurchasedModel()
{
    return TevkStore::SignInPrompt::ensureSignedIn();
}

QWidget* LibraryUI::boxParent()
{
    // With no host installed the result is null and the message boxes open without a parent.
    StoreWindowHost* host = StoreWindowHost::installed();
    return host ? host->mainWindow() : nullptr;
}

bool LibraryUI::isPageVisible() const
{
    // isVisible() is also false when an ancestor is hidden, so a shown widget inside a hidden
    // window does not count as visible.
    return isVisible();
}

// The new type is stored first, so pages that ask for printerType() from printerTypeChanged() get
// the new value.
void LibraryUI::updateType(const QString& type)
{
    m_printerType = type;
    QSet<TevkLibraryPage*> told;
    for (TevkLibraryPage* page : qAsConst(m_pages))
        if (!told.contains(page)) {
            told.insert(page);
            page->printerTypeChanged(type);
        }
    // Replays the click on the current item to rebuild its list for the new type. The slot's own
    // checks still apply: if that category was the last one activated and a page is busy, the
    // warning appears and the list stays.
    if (QTreeWidgetItem* current = m_pTreeWidget->currentItem())
        emit m_pTreeWidget->itemClicked(current, 0);
}

void LibraryUI::httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& data)
{
    QSet<TevkLibraryPage*> told;
    // Loops over a copy of the page list, so a page that calls setPage() while handling the result
    // does not disturb the iteration. Results are not filtered by type here; each page has to pick
    // out its own.
    const QList<TevkLibraryPage*> pages = m_pages.values();
    for (TevkLibraryPage* page : pages)
        if (!told.contains(page)) {
            told.insert(page);
            page->httpResult(type, data);
        }
}

void LibraryUI::userLogout()
{
    QSet<TevkLibraryPage*> told;
    const QList<TevkLibraryPage*> pages = m_pages.values();
    for (TevkLibraryPage* page : pages)
        if (!told.contains(page)) {
            told.insert(page);
            page->userLogout();
        }
    // Runs after the pages have reacted, so the pager of a gated category ends at 0 of 0 whatever
    // they set. Categories such as local jobs keep their numbers.
    if (needsSignIn(m_currentType))
        StartPaging();
}

bool LibraryUI::eventFilter(QObject* watched, QEvent* event)
{
    // Does not return here: the hide event goes on to the base filter below and is not swallowed.
    if (watched == m_pLicenseShowUI && event->type() == QEvent::Hide)
        onLicenceClosed();
    if (event->type() != QEvent::ContextMenu)
        return QWidget::eventFilter(watched, event);
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    if (watched == m_pTreeWidget->viewport())
        return treeMenu(m_pTreeWidget->itemAt(menuEvent->pos()), menuEvent->globalPos());
    QTableWidget* shown = tableOf(m_currentType);
    // A table menu needs a current cell and must come from the viewport of the table that belongs
    // to m_currentType; otherwise the event is passed on.
    if (!shown || watched != shown->viewport() || !shown->currentIndex().isValid())
        return QWidget::eventFilter(watched, event);
    TevkLibraryPage* page = m_pages.value(m_currentType);
    if (!page)
        return QWidget::eventFilter(watched, event);
    // The menu lives on the stack, so the page has to fill and run it inside tableMenu() and must
    // not keep a pointer to it. A false result passes the event on.
    QMenu menu;
    menu.setGeometry(QRect(menuEvent->globalPos(), QSize(49, 19)));
    return page->tableMenu(m_currentType, menu) || QWidget::eventFilter(watched, event);
}

bool LibraryUI::treeMenu(QTreeWidgetItem* item, const QPoint& at)
{
    if (!item)
        return false;
    // Uses the item under the pointer, not m_currentType, so a category can offer its action
    // without being the one shown.
    TreeType type = TreeNone;
    for (const Category& category : kCategories)
        if (item->text(0) == tr(*category.text))
            type = category.type;
    TevkLibraryPage* page = m_pages.value(type);
    const QString text = page ? page->treeActionText(type) : QString();
    if (text.isEmpty())
        return false;
    QMenu menu;
    menu.setGeometry(QRect(at, QSize(49, 19)));
    QAction* action = menu.addAction(text);
    // exec() returns null when the menu is dismissed, so nothing runs then. The event still counts
    // as handled, because a menu was shown.
    if (menu.exec(at) == action)
        page->treeAction(type);
    return true;
}

bool LibraryUI::isSameSeries(const QString& a, const QString& b)
{
    static const QStringList groups[] = {
        {"TORVU", "TORVU OL", "TORVU ZOZ", "TORVU+", "TORVU PLUS JVX", "TORVU PLUS", "TORVU PRO", "TORVU PRO JVX",
         "TORVU PRO OL"},
        {"TORVU 2", "TORVU 2 OL", "TORVU 2 BETA"},
        {"QX 8"},
    };
    // Two empty names are not a match. An empty name is in no group either, so a purchased job
    // without a recorded type is refused by printJob().
    if (!a.isEmpty() && a == b)
        return true;
    // Names must match an entry exactly, including case and spaces. A name found in no group is
    // compatible only with itself.
    for (const QStringList& group : groups)
        if (group.contains(a) && group.contains(b))
            return true;
    return false;
}

bool LibraryUI::printerSupportJVX()
{
    static const QStringList fast{"TORVU OL", "TORVU PRO OL", "TORVU PLUS JVX", "TORVU PRO JVX", "TORVU J JVX"};
    return fast.contains(TevkUtils::getPrinterTypeValue());
}

QString LibraryUI::jobNameOf(const QString& path, bool purchased)
{
    // Only the last extension goes: "part.v2.abc" gives "part.v2". For a purchased job
    // "gear_small_17.abc" then gives "gear_small", and a name without an underscore gives an empty
    // string.
    QString name = QFileInfo(path).completeBaseName();
    if (purchased) {
        const int cut = name.lastIndexOf('_');
        name = cut < 0 ? QString() : name.left(cut);
    }
    return name;
}

void LibraryUI::printJob(const QString& path, int kind, const QString& jobName, bool purchased,
                         const QString& purchasedType)
{
    // Compares with the type held by the manager at this moment. Local and history jobs skip this
    // test and ignore purchasedType.
    if (purchased) {
        const QString current = TevkPrinterTypeMgr::getInstance()->getPrinterType();
        if (!isSameSeries(purchasedType, current)) {
            TevkMessageBox::error(boxParent(), QPoint(), tr("Reminder"),
                                  tr("The online model could not be printed by ") + current, tr("OK"));
            return;
        }
    }
    TevkPrintProcessWid* panel = nullptr;
    // Takes the first visible panel in the bar's order. A bar that was never set or has been
    // destroyed ends in the same "select a printer" message as a bar with no visible panel.
    if (m_printerBar)
        for (TevkPrintProcessWid* candidate : m_printerBar->printerPanels())
            if (candidate && candidate->isVisible()) {
                panel = candidate;
                break;
            }
    if (!panel) {
        TevkMessageBox::warning(boxParent(), QPoint(), tr("Message"), tr("Please select a printer first."), tr("OK"));
        return;
    }
    // This test is stricter than the series check above: the panel's type must equal m_printerType
    // exactly, so another type of the same series is refused.
    if (panel->getPrinterType() != m_printerType) {
        TevkMessageBox::error(
            boxParent(), QPoint(), tr("Error"),
            tr("The selected printer is %1,but the selected type is %2").arg(panel->getPrinterType(), m_printerType),
            tr("OK"));
        return;
    }
    // The question keeps events running while it is open, so the panel may be destroyed before the
    // answer. The guard then turns null and the job is dropped.
    QPointer<TevkPrintProcessWid> guarded(panel);
    // Only "Continue" sends the job: Escape and closing the question cancel it like "Cancel Job".
    if (!TevkAlertClearDialog::askContinue(boxParent()) || !guarded)
        return;
    // Made absolute once, so both calls receive the same path and neither depends on a later
    // change of the working directory.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    panel->setSliceFilePath(absolute);
    panel->startPrinterTask(absolute, kind, jobName);
}

void LibraryUI::setPrinterBar(TevkDeviceInformationBar* bar)
{
    // Held in a QPointer and not owned: the pointer turns null by itself when the bar is
    // destroyed.
    m_printerBar = bar;
}

TevkDeviceInformationBar* LibraryUI::printerBar() const
{
    return m_printerBar;
}

DownLoadBtnUI* LibraryUI::licenceRequester() const
{
    return m_licenceRequester;
}

void LibraryUI::requestLicence(DownLoadBtnUI* cell, int licence)
{
    // Only one cell can wait at a time, so a different cell that was waiting is released first. A
    // repeated request from the same cell does not clear it.
    if (m_licenceRequester && m_licenceRequester != cell)
        m_licenceRequester->clearRequest();
    // Stored before the signal, because the connected slot runs inside the emit and an agreement
    // needs to find the cell.
    m_licenceRequester = cell;
    emit licenceRequested(licence);
}

void LibraryUI::onLicenceAgreed()
{
    // The request is taken out of the member before the download starts. The hide that follows
    // then finds nothing to cancel, and a new request made during the start is not wiped. A cell
    // destroyed in the meantime starts nothing.
    QPointer<DownLoadBtnUI> cell = m_licenceRequester;
    m_licenceRequester = nullptr;
    if (cell)
        cell->on_stareDownload();
}

void LibraryUI::onLicenceClosed()
{
    // After an agreement the requester is already null, so this has no effect; otherwise the
    // waiting cell is released to ask again.
    if (m_licenceRequester)
        m_licenceRequester->clearRequest();
    m_licenceRequester = nullptr;
}
