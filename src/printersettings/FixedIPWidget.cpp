/*
 * Builds the address dialog and turns its input into five texts the caller reads back. The manual
 * radio button switches the address rows on and off, Ethernet status replies relayed by the panel
 * fill them, and OK or Enter runs one shared handler that decides whether the dialog may close. A
 * caller goes through runModal() and takes the getters' values when the result is Accepted. Row
 * indices have a fixed order: address, mask, gateway, first and second DNS server.
 */
#include "FixedIPWidget.h"

#include "EthnetModel.h"
#include "TevkMessageBox.h"
#include "TevkNetworkRecords.h"
#include "TevkPrintProcessWid.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

namespace {
// Shared by all instances; while it is empty, runModal() enters the real modal loop.
FixedIPWidget::ExecHook s_hook;
}

void FixedIPWidget::setExecHook(ExecHook hook)
{
    s_hook = std::move(hook);
}

FixedIPWidget::FixedIPWidget(TevkPrintProcessWid* panel, QString title, QWidget*, QWidget* parent)
    : TevkDialog(title, parent), m_pPanel(panel)
{
    QWidget* content = contentWidget();
    content->setObjectName(QStringLiteral("FixedIPWidget"));
    content->setWindowTitle(QStringLiteral("Form"));
    content->resize(342, 308);
    content->setMinimumWidth(290);
    auto* grid = new QGridLayout(content);
    int row = 0;
    m_pRBAutoIP = new QRadioButton(tr("Obtain an IP address automatically"), content);
    m_pRBAutoIP->setObjectName(QStringLiteral("m_pRBAutoIP"));
    grid->addWidget(m_pRBAutoIP, row++, 0, 1, 3);
    m_pRBManualIP = new QRadioButton(tr("Use the following IP address"), content);
    m_pRBManualIP->setObjectName(QStringLiteral("m_pRBManualIP"));
    grid->addWidget(m_pRBManualIP, row++, 0, 1, 3);
    row = m_rows.addTo(grid, row, content);
    for (int i = 0; i < TevkIpAddressRows::kTipCount; ++i) {
        m_rows.tip(i)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_rows.tip(i)->setStyleSheet(QStringLiteral("color: red; font-size: 10px;"));
    }
    m_pBtnSetIP = new QPushButton(tr("OK"), content);
    m_pBtnSetIP->setObjectName(QStringLiteral("m_pBtnSetIP"));
    m_pBtnSetIP->setMinimumSize(80, 20);
    // QDialog would otherwise click an auto-default button on Enter by itself; keyPressEvent()
    // calls the OK handler instead.
    m_pBtnSetIP->setAutoDefault(false);
    grid->addWidget(m_pBtnSetIP, row, 1);
    content->adjustSize();
    adjustSize();

    m_pRBAutoIP->setChecked(true);
    // Checking the automatic button emits nothing from the manual one, and initConn() has not run
    // yet, so the rows are disabled by a direct call.
    on_m_pRBManualIP_toggled(false);
    setFocus();
    initConn();
}

FixedIPWidget::~FixedIPWidget() = default;

void FixedIPWidget::initConn()
{
    connect(m_pBtnSetIP, &QPushButton::clicked, this, &FixedIPWidget::on_m_pBtnSetIP_clicked);
    connect(m_pRBManualIP, &QRadioButton::toggled, this, &FixedIPWidget::on_m_pRBManualIP_toggled);
    using P = TevkPrintProcessWid;
    // The panel overloads this signal by command type; qOverload picks the Ethernet one.
    connect(m_pPanel, qOverload<ETHNET_COMMAND, void*, int>(&P::sig_recevicedCommand), this,
            &FixedIPWidget::onReceviedCommand);
    connect(m_pPanel, &P::sig_settingclose, this, &QDialog::close);
}

int FixedIPWidget::runModal()
{
    if (s_hook)
        return s_hook(*this);
    return exec();
}

QString FixedIPWidget::getIpAdress() const
{
    return m_rows.text(0);
}
QString FixedIPWidget::getMask() const
{
    return m_rows.text(1);
}
QString FixedIPWidget::getGate() const
{
    return m_rows.text(2);
}
QString FixedIPWidget::getDNS0() const
{
    return m_rows.text(3);
}
QString FixedIPWidget::getDNS1() const
{
    return m_rows.text(4);
}
bool FixedIPWidget::isAutoIP() const
{
    return m_pRBAutoIP->isChecked();
}

void FixedIPWidget::on_m_pRBManualIP_toggled(bool on)
{
    m_rows.setFieldsEnabled(on);
}

void FixedIPWidget::onReceviedCommand(ETHNET_COMMAND command, void* data, int datasize)
{
    if (command != ETHNET_STATUS || !data)
        return;
    eth_data record;
    std::memset(&record, 0, sizeof(record));
    // The copy is limited to the record's size and to what arrived: a negative datasize copies
    // nothing, a longer reply is cut, and after a shorter one the rest of the record stays zero
    // from the memset.
    std::memcpy(&record, data, size_t(qBound(0, datasize, int(sizeof(record)))));
    EthnetModel model;
    EthnetModel::EthnetStructToEthnetModel(&record, &model);
    if (model.getEthState() != QLatin1String("connect"))
        return;
    m_rows.field(0)->setText(model.getIpAddress());
    m_rows.field(1)->setText(model.getNetMask());
    m_rows.field(2)->setText(model.getNetGate());
    m_rows.field(3)->setText(model.getDnsServer0());
    m_rows.field(4)->setText(model.getDnsServer1());
}

void FixedIPWidget::on_m_pBtnSetIP_clicked()
{
    // An automatic choice skips validation, and the rows are cleared first so that no leftover
    // address accompanies it.
    if (isAutoIP()) {
        m_rows.clearFields();
        done(Accepted);
        return;
    }
    // False keeps the dialog open. The address and mask are checked as a pair only after this
    // check has passed.
    if (!m_rows.showInvalid())
        return;
    if (m_rows.addressInSubnet()) {
        done(Accepted);
        return;
    }
    TevkMessageBox::warning(parentWidget(), QPoint(0, 0), tr("Warning"),
                            tr("The combination of IP address and subnet mask is invalid. Please enter a valid "
                               "combination of IP address and subnet mask."),
                            tr("OK"), m_pPanel);
    setFocus();
}

void FixedIPWidget::keyPressEvent(QKeyEvent* event)
{
    // Both Enter keys end here and are not passed on, so one key press runs the handler once.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        on_m_pBtnSetIP_clicked();
        return;
    }
    TevkDialog::keyPressEvent(event);
}

void FixedIPWidget::showEvent(QShowEvent* event)
{
    TevkDialog::showEvent(event);
}
