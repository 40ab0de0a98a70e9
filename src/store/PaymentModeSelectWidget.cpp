/*
 * Shows one payment's amounts and turns the chosen radio button into one of two signals. The radio
 * slots keep m_paypalChosen and the Pay button's text in step, and both read m_consume, so the
 * amount has to be stored before either runs.
 */
#include "PaymentModeSelectWidget.h"

#include "ui_PaymentModeSelectWidget.h"

namespace {
QString dollars(double amount)
{
    // Fixed notation with two decimals: 12.5 becomes "12.50".
    return QString::number(amount, 'f', 2);
}
} // namespace

PaymentModeSelectWidget::PaymentModeSelectWidget(QWidget* parent) : QDialog(parent), ui(new Ui_PaymentModeSelect)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // clicked, unlike toggled, stays silent for the button that loses the choice, so one slot runs
    // per choice.
    connect(ui->radioButton_Balance, &QRadioButton::clicked, this, &PaymentModeSelectWidget::procButtonBalancePushdown);
    connect(ui->radioButton_Paypal, &QRadioButton::clicked, this, &PaymentModeSelectWidget::procButtonPaypelPushdown);
    connect(ui->pushButton_Close, &QPushButton::clicked, this, &PaymentModeSelectWidget::procButtonClosePushdown);
    connect(ui->pushButton_Payment, &QPushButton::clicked, this, &PaymentModeSelectWidget::procButtonPaymentPushdown);
}

PaymentModeSelectWidget::~PaymentModeSelectWidget()
{
    delete ui;
}

void PaymentModeSelectWidget::setUserBalanceAndConsume(double balance, double consume)
{
    // Stored before the click below, whose slot writes m_consume into the Pay button.
    m_balance = balance;
    m_consume = consume;
    ui->label_consume->setText(tr("Need Pay for: $ ") + dollars(m_consume));
    ui->label_Balance->setText(tr("balance ($ ") + dollars(m_balance) + tr(" )"));
    ui->pushButton_Payment->setText(tr("Payment"));
    // A click, not setChecked: the choice's own slot writes the Pay button's text.
    ui->radioButton_Paypal->click();
    // click() does nothing on a disabled button, so the flag is set here as well.
    m_paypalChosen = true;
    show();
}

void PaymentModeSelectWidget::procButtonClosePushdown()
{
    hide();
    emit sig_PaymentmodeSelectWidgetClose();
}

void PaymentModeSelectWidget::procButtonBalancePushdown()
{
    ui->pushButton_Payment->setText(tr("Balance ") + tr("pay $ ") + dollars(m_consume));
    m_paypalChosen = false;
}

void PaymentModeSelectWidget::procButtonPaypelPushdown()
{
    ui->pushButton_Payment->setText(tr("Paypal ") + tr("pay $ ") + dollars(m_consume));
    m_paypalChosen = true;
}

void PaymentModeSelectWidget::procButtonPaymentPushdown()
{
    // Hidden first: the payment that follows may open a modal page of its own.
    const bool paypal = m_paypalChosen;
    hide();
    if (paypal)
        emit sig_paypalPaymentmodeSelect();
    else
        emit sig_balancePaymentModeSelect();
}
