/*
 * Stacks the network rows in a frameless column and keeps a small pointer window beside it. A
 * row's choice is passed on as the list's own signal. Show, move and paint events put the pointer
 * back in place, while hiding the list hides the pointer and drops the rows, so the list must be
 * filled again before its next showing.
 */
#include "WifiItemWidget.h"

#include "WIFIModel.h"
#include "WifiItem.h"

#include <QLabel>
#include <QVBoxLayout>

WifiItemWidget::WifiItemWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(tr("WifiItemWidget"));
    setMaximumWidth(250);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    setAttribute(Qt::WA_StyledBackground);
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(2, 2, 2, 2);
    m_pLayout->setSpacing(9);
    m_pPointer = new QLabel(this);
    // As a window of its own the pointer can stand outside the list's rectangle, but it neither
    // moves nor hides with the list.
    m_pPointer->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_pPointer->setAttribute(Qt::WA_TranslucentBackground);
    m_pPointer->setFixedSize(5, 15);
    m_pPointer->setScaledContents(true);
    m_pPointer->setPixmap(QPixmap(QStringLiteral(":/image/images/observe_right_normal.png")));
    m_pPointer->hide();
}

WifiItemWidget::~WifiItemWidget()
{
    delete m_pPointer;
    qDeleteAll(m_items);
}

void WifiItemWidget::addWifiItem(WifiItem* item)
{
    connect(item, &WifiItem::sig_setPwd, this, &WifiItemWidget::sig_setPwd);
    connect(item, &WifiItem::sig_close, this, &QWidget::close);
    m_items.append(item);
    m_pLayout->addWidget(item);
    adjustSize();
}

void WifiItemWidget::cleanWifiItems()
{
    // A row whose own click closed the list goes only after its click handling has returned.
    for (WifiItem* item : m_items) {
        // Leaves the layout at once, so that rows added before the deferred deletion do not share
        // the column with it.
        m_pLayout->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    m_items.clear();
}

void WifiItemWidget::placePointer()
{
    if (m_items.isEmpty())
        return;
    // A list 180 wide at global (400, 300) gets its pointer at (579, 308).
    m_pPointer->move(mapToGlobal(QPoint(width() - 1, 0)) + QPoint(0, 8));
    m_pPointer->raise();
    m_pPointer->show();
}

void WifiItemWidget::showEvent(QShowEvent* event)
{
    placePointer();
    QWidget::showEvent(event);
}

void WifiItemWidget::hideEvent(QHideEvent* event)
{
    m_pPointer->hide();
    cleanWifiItems();
    QWidget::hideEvent(event);
}

void WifiItemWidget::paintEvent(QPaintEvent* event)
{
    placePointer();
    QWidget::paintEvent(event);
}

void WifiItemWidget::moveEvent(QMoveEvent* event)
{
    placePointer();
    QWidget::moveEvent(event);
}
