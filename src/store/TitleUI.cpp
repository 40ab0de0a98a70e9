#include "TitleUI.h"

#include "StoreWindowHost.h"
#include "TevkMessageBox.h"
#include "TevkStoreSignInPrompt.h"
#include "WaitWidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
struct Category
{
    const char* text;
    int id;
};
// In the order of the combo; the ids are the service's category ids.
const Category kCategories[] = {{"ALL", 1},    {"ART", 17},       {"FASHION", 18},  {"GADGETS", 19},
                                {"HOBBY", 20}, {"HOUSEHOLD", 22}, {"LEARNING", 23}, {"MODELS", 3},
                                {"TOOLS", 21}, {"TOYS&GAMES", 24}};

QPushButton* smallButton(QWidget* parent, const char* name, const QString& tip, int side)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setFixedSize(side, side);
    return button;
}
} // namespace

TitleUI::TitleUI(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TitleUI"));
    resize(732, 38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont calibri(QStringLiteral("Calibri"));
    setFont(calibri);
    QFont bold = calibri;
    bold.setBold(true);

    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(2);
    column->setContentsMargins(0, 2, 0, 0);
    m_pRow = new QHBoxLayout;
    m_pRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_pRow->setContentsMargins(5, -1, 5, -1);
    column->addLayout(m_pRow);

    m_pBtnReturnLast = smallButton(this, "m_pBtnReturnLast", tr("Back"), 25);
    m_pRow->addWidget(m_pBtnReturnLast);

    m_pWidgetCategory = new QWidget(this);
    m_pWidgetCategory->setObjectName(QStringLiteral("m_pWidgetCategory"));
    auto* categoryRow = new QHBoxLayout(m_pWidgetCategory);
    categoryRow->setSpacing(3);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    auto* printerLabel = new QLabel(tr("Printer Type"), m_pWidgetCategory);
    printerLabel->setObjectName(QStringLiteral("label_2"));
    m_pComboBoxPrinterType = new QComboBox(m_pWidgetCategory);
    m_pComboBoxPrinterType->setObjectName(QStringLiteral("m_pComboBoxPrinterType"));
    m_pComboBoxPrinterType->setFixedHeight(24);
    auto* categoryLabel = new QLabel(tr("Category"), m_pWidgetCategory);
    categoryLabel->setObjectName(QStringLiteral("m_pLabelCategory"));
    categoryLabel->setFont(bold);
    m_pComboBoxCategory = new QComboBox(m_pWidgetCategory);
    m_pComboBoxCategory->setObjectName(QStringLiteral("m_pComboBoxCategory"));
    m_pComboBoxCategory->setFixedHeight(24);
    m_pComboBoxCategory->setFont(bold);
    categoryRow->addWidget(printerLabel);
    categoryRow->addWidget(m_pComboBoxPrinterType);
    categoryRow->addWidget(categoryLabel);
    categoryRow->addWidget(m_pComboBoxCategory);

    m_pWidgetSort = new QWidget(this);
    m_pWidgetSort->setObjectName(QStringLiteral("m_pWidgetSort"));
    auto* sortRow = new QHBoxLayout(m_pWidgetSort);
    sortRow->setSpacing(2);
    sortRow->setContentsMargins(15, 0, 0, 0);
    auto* sortLabel = new QLabel(tr("Sort By"), m_pWidgetSort);
    sortLabel->setObjectName(QStringLiteral("m_pLabelSort"));
    m_pComboBoxSort = new QComboBox(m_pWidgetSort);
    m_pComboBoxSort->setObjectName(QStringLiteral("m_pComboBoxSort"));
    m_pComboBoxSort->setFixedHeight(24);
    m_pComboBoxSort->setToolTip(tr("sort by"));
    m_pSpinboxFrom = new QSpinBox(m_pWidgetSort);
    m_pSpinboxFrom->setObjectName(QStringLiteral("m_pSpinboxFrom"));
    m_pSpinboxFrom->setRange(0, 9999);
    m_pSpinboxFrom->setPrefix(QStringLiteral("$"));
    m_pPriceDash = new QLabel(QStringLiteral("-"), m_pWidgetSort);
    m_pPriceDash->setObjectName(QStringLiteral("label"));
    m_pSpinboxTo = new QSpinBox(m_pWidgetSort);
    m_pSpinboxTo->setObjectName(QStringLiteral("m_pSpinboxTo"));
    m_pSpinboxTo->setRange(0, 9999);
    m_pSpinboxTo->setPrefix(QStringLiteral("$"));
    sortRow->addWidget(sortLabel);
    sortRow->addWidget(m_pComboBoxSort);
    sortRow->addWidget(m_pSpinboxFrom);
    sortRow->addWidget(m_pPriceDash);
    sortRow->addWidget(m_pSpinboxTo);

    m_pWidgetSearch = new QWidget(this);
    m_pWidgetSearch->setObjectName(QStringLiteral("m_pWidgetSearch"));
    m_pWidgetSearch->setMinimumWidth(10);
    m_pWidgetSearch->setMaximumWidth(450);
    auto* searchRow = new QHBoxLayout(m_pWidgetSearch);
    searchRow->setSpacing(4);
    searchRow->setContentsMargins(15, 0, 0, 0);
    m_pLineEditSearch = new QLineEdit(m_pWidgetSearch);
    m_pLineEditSearch->setObjectName(QStringLiteral("m_pLineEditSearch"));
    m_pLineEditSearch->setFixedHeight(24);
    m_pLineEditSearch->setFont(bold);
    m_pLineEditSearch->setAlignment(Qt::AlignCenter);
    m_pLineEditSearch->setPlaceholderText(tr("Search"));
    m_pBtnSearch = smallButton(m_pWidgetSearch, "m_pBtnSearch", QString(), 24);
    m_pBtnSearch->setFlat(true);
    searchRow->addWidget(m_pLineEditSearch);
    searchRow->addWidget(m_pBtnSearch);

    auto* filters = new QHBoxLayout;
    filters->setObjectName(QStringLiteral("horizontalLayout"));
    filters->setSpacing(3);
    filters->addWidget(m_pWidgetCategory);
    filters->addWidget(m_pWidgetSort);
    filters->addWidget(m_pWidgetSearch);
    m_pRow->addLayout(filters);
    m_pRow->addStretch(1);
    m_pBtn_title_Pay = smallButton(this, "m_pBtn_title_Pay", tr("Payment"), 25);
    m_pBtn_title_Favorite = smallButton(this, "m_pBtn_title_Favorite", tr("My Wishlist"), 25);
    m_pBtnMycar = smallButton(this, "m_pBtnMycar", tr("My Cart"), 25);
    m_pRow->addWidget(m_pBtn_title_Pay);
    m_pRow->addWidget(m_pBtn_title_Favorite);
    m_pRow->addWidget(m_pBtnMycar);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line_3"));
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);

    TevkStore::User::getInstance().registerDelegate(this);
    m_pComboBoxPrinterType->addItems({QStringLiteral("TORVU 1"), QStringLiteral("TORVU 2")});
    for (const Category& category : kCategories)
        m_pComboBoxCategory->addItem(QLatin1String(category.text));
    m_pBtnReturnLast->hide();
    m_pRow->setSpacing(12);
    // Filled before its handler is connected, so that filling it asks for nothing.
    m_pComboBoxSort->addItems(
        {QStringLiteral("Newest"), QStringLiteral("Popular"), QStringLiteral("Best Rated"), QStringLiteral("Price")});
    setPrinceVisible(false);
    storeFilters();
    m_pBtn_title_Pay->hide();

    connect(m_pBtnReturnLast, &QPushButton::clicked, this, &TitleUI::on_m_pBtnReturnLast_clicked);
    connect(m_pBtnMycar, &QPushButton::clicked, this, &TitleUI::on_m_pBtnMycar_clicked);
    connect(m_pBtn_title_Pay, &QPushButton::clicked, this, &TitleUI::on_m_pBtn_title_Pay_clicked);
    connect(m_pBtn_title_Favorite, &QPushButton::clicked, this, &TitleUI::on_m_pBtn_title_Favorite_clicked);
    connect(m_pBtnSearch, &QPushButton::clicked, this, &TitleUI::on_m_pBtnSearch_clicked);
    connect(m_pComboBoxPrinterType, &QComboBox::textActivated, this, &TitleUI::on_m_pComboBoxPrinterType_activated);
    connect(m_pComboBoxCategory, &QComboBox::textActivated, this, &TitleUI::on_m_pComboBoxCategory_activated);
    connect(m_pComboBoxSort, &QComboBox::currentTextChanged, this, &TitleUI::on_m_pComboBoxSort_currentTextChanged);
    connect(m_pSpinboxFrom, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &TitleUI::on_m_pSpinboxFrom_valueChanged);
    connect(m_pSpinboxTo, QOverload<int>::of(&QSpinBox::valueChanged), this, &TitleUI::on_m_pSpinboxTo_valueChanged);
    // Return in the search field searches, as the Search button does.
    connect(m_pLineEditSearch, &QLineEdit::returnPressed, this, [this] {
        emit sig_SearchModelText(m_pLineEditSearch->text());
        on_m_pBtnSearch_clicked();
    });
}

TitleUI::~TitleUI()
{
    TevkStore::User::getInstance().unRegisterDelegate(this);
}

void TitleUI::storeFilters()
{
    TevkStore::HttpOper::getInstance()->setSortBy(m_pLineEditSearch->text(), m_pComboBoxSort->currentText(),
                                                  m_pSpinboxFrom->value(), m_pSpinboxTo->value());
}

void TitleUI::showOverlay()
{
    WaitWidget::getInstance()->showbysize(parentWidget(), QString());
}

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
    setPrinceVisible(list);
}

bool TitleUI::returnIsVisible() const
{
    return m_pBtnReturnLast->isVisible();
}

void TitleUI::setPrinceVisible(bool visible)
{
    const bool shown = visible && m_pComboBoxSort->currentText() == QLatin1String("Price");
    m_pSpinboxFrom->setVisible(shown);
    m_pPriceDash->setVisible(shown);
    m_pSpinboxTo->setVisible(shown);
}

void TitleUI::on_m_pComboBoxPrinterType_activated(const QString& text)
{
    m_pLineEditSearch->clear();
    showOverlay();
    storeFilters();
    m_printerType = text == QLatin1String("TORVU 2") ? 2 : 1;
    emit sig_PrinterTypeChanged(m_printerType);
    requestFirstPage();
}

void TitleUI::on_m_pComboBoxCategory_activated(const QString& text)
{
    m_pLineEditSearch->clear();
    showOverlay();
    storeFilters();
    int id = 1;
    for (const Category& category : kCategories) {
        if (text == QLatin1String(category.text))
            id = category.id;
    }
    m_modelType = id;
    emit sig_ModelChanged(m_modelType);
    if (id == 1) {
        m_pComboBoxSort->setCurrentIndex(0); // runs the sort handler when the order changes
        m_pSpinboxFrom->hide();
        m_pSpinboxTo->hide();
    }
    requestFirstPage();
}

void TitleUI::on_m_pComboBoxSort_currentTextChanged(const QString& text)
{
    showOverlay();
    emit sig_ModelChanged(m_modelType);
    storeFilters();
    setPrinceVisible(text == QLatin1String("Price"));
    requestFirstPage();
}

void TitleUI::priceChanged(QSpinBox* changed, QSpinBox* other, bool otherIsUpper)
{
    const bool crossed = m_pSpinboxFrom->value() > m_pSpinboxTo->value();
    if (crossed) {
        // Moving the other bound is part of this change and asks for nothing of its own.
        const QSignalBlocker blocker(other);
        other->setValue(otherIsUpper ? m_pSpinboxFrom->value() : m_pSpinboxTo->value());
    }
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
    requestFirstPage();
}

void TitleUI::keyPressEvent(QKeyEvent* event)
{
    // Every key that reaches the bar stops here.
    event->accept();
}

void TitleUI::on_m_pBtnReturnLast_clicked()
{
    showOverlay();
    emit sig_ModelChanged(m_modelType);
    if (m_modelType == 1)
        storeFilters();
    requestFirstPage();
}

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
    m_pLineEditSearch->clear();
    storeFilters();
    WaitWidget::getInstance()->setVisible(true);
    TevkStore::HttpOper::getInstance()->requireFavoriteList(0, pageSize(),
                                                            TevkStore::User::getInstance().customer_id());
}

void TitleUI::on_m_pBtn_title_Pay_clicked()
{
    if (TevkStore::SignInPrompt::ensureSignedIn())
        emit sig_payment();
}

void TitleUI::userLogout()
{
    TevkStore::HttpOper::getInstance()->requireSearchModel(QString(), 0, pageSize(), m_printerType, QString(), 0, 0);
}
