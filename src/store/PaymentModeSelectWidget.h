#pragma once

#include <QDialog>

class Ui_PaymentModeSelect;

// The small frameless dialog between an order and its payment: shows the amount and the account
// balance and lets the user pay with the payment service or with the balance. It opens with the
// payment service chosen and does not compare the balance with the amount: the cloud service
// decides whether the balance covers it. Shown and hidden, never modal; it lives with the grid.
class PaymentModeSelectWidget : public QDialog
{
    Q_OBJECT
public:
    explicit PaymentModeSelectWidget(QWidget* parent = nullptr);
    ~PaymentModeSelectWidget() override;

    // Fills the dialog for one payment and shows it with the payment service chosen.
    void setUserBalanceAndConsume(double balance, double consume);

    bool paypalChosen() const { return m_paypalChosen; }

signals:
    void sig_balancePaymentModeSelect();
    void sig_paypalPaymentmodeSelect();
    void sig_PaymentmodeSelectWidgetClose();

public slots:
    void procButtonClosePushdown();
    void procButtonBalancePushdown();
    void procButtonPaypelPushdown();
    void procButtonPaymentPushdown();

private:
    Ui_PaymentModeSelect* ui = nullptr;
    double m_balance = 0.0;
    double m_consume = 0.0; // US dollars
    bool m_paypalChosen = true;
};
