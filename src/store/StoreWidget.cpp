#include "StoreWidget.h"

#include "TevkStoreUser.h"
#include "TevkUtils.h"

#include <QLabel>
#include <QVBoxLayout>

StoreWidget::StoreWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("storeWidget");
    setStyleSheet(TevkUtils::loadStyleSheet(":/qss/qss/store.qss"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Store"), this);
    title->setObjectName("storeTitle");
    title->setAlignment(Qt::AlignCenter);
    m_greeting = new QLabel(this);
    m_greeting->setObjectName("storeGreeting");
    m_greeting->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addWidget(m_greeting);
    layout->addStretch(1);
    refreshUser();
}

StoreWidget::~StoreWidget() = default;

void StoreWidget::refreshUser()
{
    const TevkStore::User& user = TevkStore::User::getInstance();
    if (user.customer_id() == -1)
        m_greeting->setText(tr("Log in to see your models and orders."));
    else
        m_greeting->setText(tr("Welcome, %1").arg(user.firstname().isEmpty() ? user.email() : user.firstname()));
}

void StoreWidget::showEvent(QShowEvent* event)
{
    refreshUser();
    QWidget::showEvent(event);
}
