#include "WifiItem.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

WifiItem::WifiItem(const WIFIModel* model, QWidget* parent) : QWidget(parent)
{
    if (model)
        m_model = *model;
    setWindowTitle(QStringLiteral("Form"));
    resize(155, 30);
    // The list sizes itself to its rows: without a width of their own the names wrap to nothing.
    setMinimumSize(180, 25);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(2);
    column->setContentsMargins(6, 3, 6, 3);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->setContentsMargins(3, 2, 3, 2);
    m_pLabelWifiName = new QLabel(this);
    m_pLabelWifiName->setObjectName(QStringLiteral("m_pLabelWifiName"));
    m_pLabelWifiName->setWordWrap(true);
    m_pLabelWifiName->setFocusPolicy(Qt::ClickFocus);
    m_pLabelLockImg = new QLabel(this);
    m_pLabelLockImg->setObjectName(QStringLiteral("m_pLabelLockImg"));
    m_pLabelLockImg->setFixedSize(10, 14);
    m_pLabelLockImg->setScaledContents(true);
    m_pLabelWifiStrong = new QLabel(this);
    m_pLabelWifiStrong->setObjectName(QStringLiteral("m_pLabelWifiStrong"));
    m_pLabelWifiStrong->setFixedSize(18, 14);
    m_pLabelWifiStrong->setScaledContents(true);
    row->addWidget(m_pLabelWifiName);
    row->addWidget(m_pLabelLockImg);
    row->addWidget(m_pLabelWifiStrong);
    column->addLayout(row);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    QFile style(QStringLiteral(":/qss/qss/printersetting.qss"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));
    m_pLabelWifiName->setText(shownName(m_model.ssid()));
}

QString WifiItem::shownName(const QString& ssid)
{
    return ssid.size() >= 20 ? ssid.left(20) : ssid;
}

void WifiItem::on_m_pBtnWifiName_clicked()
{
    // The receiver copies what it needs before the list (and this row) can go.
    emit sig_setPwd(&m_model, QString());
}

void WifiItem::mousePressEvent(QMouseEvent* event)
{
    // Anywhere on the row: the name alone is a small target in a list that has no buttons.
    if (event->button() == Qt::LeftButton) {
        on_m_pBtnWifiName_clicked();
        return;
    }
    QWidget::mousePressEvent(event);
}
