/*
 * Turns the store's filters, search field and navigation buttons into requests to HttpOper. The
 * printer type and category are kept here and sent with a list request, while the search text,
 * sort key and price bounds are handed to HttpOper by storeFilters(). A handler that changes one
 * of the latter must therefore call storeFilters() before requestFirstPage(). Replies do not come
 * back here: ModelController handles them and calls updateUI() to choose the controls for the page
 * now open.
 */
#include "TitleUI.h"

#include "StoreWindowHost.h"
#include "TevkMessageBox.h"
#include "TevkStoreSignInPrompt.h"
#include "WaitWidget.h"
#include "ui_TitleUI.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <iterator>

namespace {
// The text is both the combo's label and the key by which the handler finds the id again, so it
// must stay untranslated.
struct Category
{
    const char* text;
    int id;
};
// In the order of the combo; the ids are the service's category ids.
const Category kCategories[] = {{"ALL", 1},    {"ART", 17},       {"FASHION", 18},  {"GADGETS", 19},
                                {"HOBBY", 20}, {"HOUSEHOLD", 22}, {"LEARNING", 23}, {"MODELS", 3},
                                {"TOOLS", 21}, {"TOYS&GAMES", 24}};
// The sort box's entries in the form's order. Their labels are translated; the request needs the
// English word, so each entry carries it as its item data.
const char* const kSortKeys[] = {"Newest", "Popular", "Best Rated", "Price"};

// Compares the item data, since the label changes with the language. It works once the constructor
// has set that data.
bool sortsByPrice(const QComboBox* box)
{
    return box->currentData().toString() == QLatin1String("Price");
}
} // namespace

TitleUI::TitleUI(QWidget* parent) : QWidget(parent), ui(new Ui::TitleUI)
{
    // The form connects the on_<object>_<signal> slots by their names.
    ui->setupUi(this);
    // Shortcuts to widgets that the form created inside this bar; they are deleted with it, not
    // one by one.
    m_pBtnReturnLast = ui->m_pBtnReturnLast;
    m_pWidgetCategory = ui->m_pWidgetCategory;
    m_pWidgetSort = ui->m_pWidgetSort;
    m_pWidgetSearch = ui->m_pWidgetSearch;
    m_pComboBoxPrinterType = ui->m_pComboBoxPrinterType;
    m_pComboBoxCategory = ui->m_pComboBoxCategory;
    m_pComboBoxSort = ui->m_pComboBoxSort;
    m_pSpinboxFrom = ui->m_pSpinboxFrom;
    m_pSpinboxTo = ui->m_pSpinboxTo;
    m_pPriceDash = ui->label;
    m_pLineEditSearch = ui->m_pLineEditSearch;
    m_pBtnSearch = ui->m_pBtnSearch;
    m_pBtn_title_Pay = ui->m_pBtn_title_Pay;
    m_pBtn_title_Favorite = ui->m_pBtn_title_Favorite;
    m_pBtnMycar = ui->m_pBtnMycar;
    m_pRow = ui->horizontalLayout_3;

    TevkStore::User::getInstance().registerDelegate(this);
    m_pComboBoxPrinterType->addItems({QStringLiteral("TORVU 1"), QStringLiteral("TORVU 2")});
    // Filling the combos starts no request, because activated signals come from a user's choice
    // and not from code.
    for (const Category& category : kCategories)
        m_pComboBoxCategory->addItem(QLatin1String(category.text));
    Q_ASSERT(m_pComboBoxSort->count() == int(std::size(kSortKeys)));
    // Item data of the current entry changing emits currentTextChanged: no choice was made.
    const QSignalBlocker quiet(m_pComboBoxSort);
    // The assertion is absent from release builds, so the loop stops at the shorter of the two
    // lists.
    for (int i = 0; i < m_pComboBoxSort->count() && i < int(std::size(kSortKeys)); ++i)
        m_pComboBoxSort->setItemData(i, QLatin1String(kSortKeys[i]));
    m_pBtnReturnLast->hide();
    setPrinceVisible(false);
    // Gives HttpOper its starting filters. The sort key is read from the item data, so this has to
    // follow the loop above.
    storeFilters();
    m_pBtn_title_Pay->hide();

    // The form tied the two combos to activated(QString), which Qt keeps only for older code and
    // emits beside textActivated; one handler call per choice, on the current signal.
    disconnect(m_pComboBoxPrinterType, SIGNAL(activated(QString)), this,
               SLOT(on_m_pComboBoxPrinterType_activated(QString)));
    disconnect(m_pComboBoxCategory, SIGNAL(activated(QString)), this, SLOT(on_m_pComboBoxCategory_activated(QString)));
    connect(m_pComboBoxPrinterType, &QComboBox::textActivated, this, &TitleUI::on_m_pComboBoxPrinterType_activated);
    connect(m_pComboBoxCategory, &QComboBox::textActivated, this, &TitleUI::on_m_pComboBoxCategory_activated);
    // Return in the search field searches, as the Search button does.
    connect(m_pLineEditSearch, &QLineEdit::returnPressed, this, [this] {
        emit sig_SearchModelText(m_pLineEditSearch->text());
        on_m_pBtnSearch_clicked();
    });
}

TitleUI::~TitleUI()
{
    // Leaves the user's list first, so that a logout cannot reach a bar that is gone.
    TevkStore::User::getInstance().unRegisterDelegate(this);
    delete ui;
}

// The price bounds are passed whatever the sort order is, even while their boxes are hidden.
void TitleUI::storeFilters()
{
    TevkStore::HttpOper::getInstance()->setSortBy(m_pLineEditSearch->text(), m_pComboBoxSort->currentData().toString(),
                                                  m_pSpinboxFrom->value(), m_pSpinboxTo->value());
}

void TitleUI::showOverlay()
{
    WaitWidget::getInstance()->showbysize(parentWidget(), QString());
}

// Asks for page 0 with the current filters. Category 1, "ALL", is sent as -1; others go as they
// are, so 17 stays 17.
void TitleUI::requestFirstPage()
{
    TevkStore::HttpOper::getInstance()->requireDiffTypeModel(0, pageSize(), m_printerType,
                                                             m_modelType == 1 ? -1 : m_modelType);
}

void TitleUI::updateUI(TevkStore::HttpOper::OperType type)
{
    const bool list = type == TevkStore::HttpOper::RecommendModelList || type == TevkStore::HttpOper::AllModelList ||
                      type == TevkStore::HttpOper::DiffTypeModel || type == TevkStore::HttpOper::SearchModel;
    const bool back = type == TevkStore::HttpOper::ModelDetail || type == TevkStore::HttpOper::FavoriteList;
    const bool cart = type == TevkStore::HttpOper::ShopCarList;
    // Replies that open no page, such as a payment step, leave the bar as it is.
    if (!list && !back && !cart)
        return;
    m_history.append(type);
    m_pWidgetCategory->setVisible(list);
    m_pWidgetSort->setVisible(list);
    m_pWidgetSearch->setVisible(list);
    m_pBtnMycar->setVisible(list);
    m_pBtn_title_Favorite->setVisible(list);
    m_pBtnReturnLast->setVisible(!list);
    m_pBtn_title_Pay->setVisible(cart);
    // A list page merely allows the price boxes; the sort order decides whether they appear.
    setPrinceVisible(list);
}

// In Qt this is true only while the bar and its parents are visible too, not just when the button
// itself is unhidden.
bool TitleUI::returnIsVisible() const
{
    return m_pBtnReturnLast->isVisible();
}

// Passing true is a permission, not an order: with "Newest" chosen the boxes stay hidden, with
// "Price" they appear.
void TitleUI::setPrinceVisible(bool visible)
{
    const bool shown = visible && sortsByPrice(m_pComboBoxSort);
    m_pSpinboxFrom->setVisible(shown);
    m_pPriceDash->setVisible(shown);
    m_pSpinboxTo->setVisible(shown);
}

void TitleUI::on_m_pComboBoxPrinterType_activated(const QString& text)
{
    // Cleared before storeFilters(), so that the old search text does not narrow the new list.
    m_pLineEditSearch->clear();
    showOverlay();
    storeFilters();
    // Any text but the second entry's counts as printer type 1. Set before the request, which
    // reads it.
    m_printerType = text == QLatin1String("TORVU 2") ? 2 : 1;
    emit sig_PrinterTypeChanged(m_printerType);
    requestFirstPage();
}

void TitleUI::on_m_pComboBoxCategory_activated(const QString& text)
{
    m_pLineEditSearch->clear();
    showOverlay();
    storeFilters();
    // A text not found in the table falls back to "ALL"; "TOOLS" gives 21.
    int id = 1;
    for (const Category& category : kCategories) {
        if (text == QLatin1String(category.text))
            id = category.id;
    }
    // Must be set before the sort order is reset below, since the sort handler reads it for its
    // own request.
    m_modelType = id;
    emit sig_ModelChanged(m_modelType);
    if (id == 1) {
        m_pComboBoxSort->setCurrentIndex(0); // runs the sort handler when the order changes
        m_pSpinboxFrom->hide();
        m_pSpinboxTo->hide();
    }
    requestFirstPage();
}

// currentTextChanged also comes when code changes the entry, as the category handler does, and not
// just from the user.
void TitleUI::on_m_pComboBoxSort_currentTextChanged(const QString&)
{
    showOverlay();
    emit sig_ModelChanged(m_modelType);
    storeFilters();
    setPrinceVisible(true);
    requestFirstPage();
}

// Keeps the lower bound from passing the upper one by moving the box the user did not touch. With
// 10 to 20 set, raising the lower to 30 makes the range 30 to 30; lowering the upper to 5 makes it
// 5 to 5.
void TitleUI::priceChanged(QSpinBox* changed, QSpinBox* other, bool otherIsUpper)
{
    const bool crossed = m_pSpinboxFrom->value() > m_pSpinboxTo->value();
    if (crossed) {
        // Moving the other bound is part of this change and asks for nothing of its own.
        const QSignalBlocker blocker(other);
        other->setValue(otherIsUpper ? m_pSpinboxFrom->value() : m_pSpinboxTo->value());
    }
    // Follows the adjustment, so HttpOper never gets crossed bounds from here.
    storeFilters();
    showOverlay();
    emit sig_ModelChanged(m_modelType);
    requestFirstPage();
    changed->clearFocus();
}

void TitleUI::on_m_pSpinboxFrom_valueChanged(int)
{
    priceChanged(m_pSpinboxFrom, m_pSpinboxTo, true);
}

void TitleUI::on_m_pSpinboxTo_valueChanged(int)
{
    priceChanged(m_pSpinboxTo, m_pSpinboxFrom, false);
}

void TitleUI::on_m_pBtnSearch_clicked()
{
    // The copy without spaces serves the emptiness test alone: "   " is refused, while "a b" is
    // searched as typed.
    QString compact = m_pLineEditSearch->text();
    compact.remove(QLatin1Char(' '));
    if (compact.isEmpty()) {
        StoreWindowHost* host = StoreWindowHost::installed();
        TevkMessageBox::warning(host ? host->mainWindow() : this, QPoint(0, 0), tr("Warning"),
                                tr("Please input a valid value ."), tr("OK"));
        return;
    }
    showOverlay();
    storeFilters();
    // The search is a list request with the stored text, so the chosen printer type and category
    // still apply.
    requestFirstPage();
}

void TitleUI::keyPressEvent(QKeyEvent* event)
{
    // Every key that reaches the bar stops here.
    event->accept();
}

// Besides the button, ModelController calls this when the favourites or an open cart cannot be
// loaded.
void TitleUI::on_m_pBtnReturnLast_clicked()
{
    showOverlay();
    emit sig_ModelChanged(m_modelType);
    // With another category chosen, HttpOper keeps the filters it was last given.
    if (m_modelType == 1)
        storeFilters();
    requestFirstPage();
}

// ModelController calls this as well, to load the cart again after a deletion or a free purchase.
// Without a sign-in nothing is changed or requested.
void TitleUI::on_m_pBtnMycar_clicked()
{
    if (!TevkStore::SignInPrompt::ensureSignedIn())
        return;
    m_pLineEditSearch->clear();
    storeFilters();
    showOverlay();
    emit sig_ModelChanged(m_modelType);
    TevkStore::HttpOper::getInstance()->requireShopCarList(TevkStore::User::getInstance().token());
}

void TitleUI::on_m_pBtn_title_Favorite_clicked()
{
    if (!TevkStore::SignInPrompt::ensureSignedIn())
        return;
    // The stored text is emptied too, so returning to the list later does not repeat an old
    // search.
    m_pLineEditSearch->clear();
    storeFilters();
    WaitWidget::getInstance()->setVisible(true);
    TevkStore::HttpOper::getInstance()->requireFavoriteList(0, pageSize(),
                                                            TevkStore::User::getInstance().customer_id());
}

// The bar sends no order itself; the receiver of sig_payment carries on.
void TitleUI::on_m_pBtn_title_Pay_clicked()
{
    if (TevkStore::SignInPrompt::ensureSignedIn())
        emit sig_payment();
}

// Asks for the first page with no text, no sort key and price bounds of 0, so of the bar's
// settings the printer type alone still counts.
void TitleUI::userLogout()
{
    TevkStore::HttpOper::getInstance()->requireSearchModel(QString(), 0, pageSize(), m_printerType, QString(), 0, 0);
}
