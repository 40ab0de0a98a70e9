#include "TitleUI.h"

#include "TevkStoreSignInPrompt.h"
#include "TevkStoreUser.h"
#include "WaitWidget.h"

#include <QHBoxLayout>
#include <QPushButton>

TitleUI::TitleUI(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TitleUI"));
    auto* layout = new QHBoxLayout(this);
    m_pBrowsing = new QWidget(this);
    m_pBrowsing->setObjectName(QStringLiteral("m_pWidgetBrowsing"));
    auto* returnButton = new QPushButton(tr("Return"), this);
    returnButton->setObjectName(QStringLiteral("m_pBtnReturnLast"));
    m_pBtnReturnLast = returnButton;
    m_pCartControls = new QWidget(this);
    m_pCartControls->setObjectName(QStringLiteral("m_pWidgetCart"));
    auto* cartButton = new QPushButton(tr("My Cart"), this);
    cartButton->setObjectName(QStringLiteral("m_pBtnMycar"));
    layout->addWidget(m_pBtnReturnLast);
    layout->addWidget(m_pBrowsing, 1);
    layout->addWidget(m_pCartControls);
    layout->addWidget(cartButton);
    m_pBtnReturnLast->setVisible(false);
    m_pCartControls->setVisible(false);
    connect(returnButton, &QPushButton::clicked, this, &TitleUI::on_m_pBtnReturnLast_clicked);
    connect(cartButton, &QPushButton::clicked, this, &TitleUI::on_m_pBtnMycar_clicked);
}

TitleUI::~TitleUI() = default;

void TitleUI::updateUI(TevkStore::HttpOper::OperType type)
{
    switch (type) {
    case TevkStore::HttpOper::RecommendModelList:
    case TevkStore::HttpOper::AllModelList:
    case TevkStore::HttpOper::DiffTypeModel:
    case TevkStore::HttpOper::SearchModel:
        m_history.append(type);
        m_pBrowsing->setVisible(true);
        m_pBtnReturnLast->setVisible(false);
        m_pCartControls->setVisible(false);
        break;
    case TevkStore::HttpOper::ModelDetail:
    case TevkStore::HttpOper::FavoriteList:
    case TevkStore::HttpOper::BuyedModelList:
    case TevkStore::HttpOper::ShopCarList:
        m_history.append(type);
        m_pBrowsing->setVisible(false);
        m_pBtnReturnLast->setVisible(true);
        m_pCartControls->setVisible(type == TevkStore::HttpOper::ShopCarList);
        break;
    default:
        break;
    }
}

bool TitleUI::returnIsVisible() const
{
    return m_pBtnReturnLast->isVisibleTo(this);
}

void TitleUI::setPageSize(int size)
{
    m_pageSize = size;
}

void TitleUI::on_m_pBtnMycar_clicked()
{
    if (!TevkStore::SignInPrompt::ensureSignedIn())
        return;
    TevkStore::HttpOper* op = TevkStore::HttpOper::getInstance();
    op->setSortBy(QString(), m_sortText, m_priceBegin, m_priceEnd);
    WaitWidget::getInstance()->showbysize(parentWidget(), QString());
    op->requireShopCarList(TevkStore::User::getInstance().token());
}

void TitleUI::on_m_pBtnReturnLast_clicked()
{
    WaitWidget::getInstance()->showbysize(parentWidget(), QString());
    TevkStore::HttpOper::getInstance()->requireDiffTypeModel(0, m_pageSize, m_printerType,
                                                             m_category == 1 ? -1 : m_category);
}
