#pragma once

#include "TevkStoreHttpOper.h"

#include <QObject>
#include <QPointer>
#include <QString>

class ModelView;
class PaymentModeSelectWidget;
class WebView;

namespace TevkStore {

// Checkout of the cart entries ticked in one grid, and the ways of paying for them: a free
// purchase, the balance, or the payment service with its approval page. The grid keeps the
// pending payment (order, amount, token, payment id, links); the reply dispatcher reads every
// reply and sends the next step of a chain. This object listens to the same replies after the
// dispatcher and adds what the grid's own page cannot: the payment-mode dialog after the
// balance, the approval dialog after the payment is created, and a shown message whenever a
// payment-service step fails (the dispatcher only forgets the payment there). It acts only on
// the replies of a chain it started, and only while the dispatcher drives its grid.
// GUI thread only; a child of the grid.
class Checkout : public QObject, public HttpOper::HttpDelegate
{
    Q_OBJECT
public:
    explicit Checkout(ModelView* view);
    ~Checkout() override;

    PaymentModeSelectWidget* paymentModeDialog() const { return m_pModeDialog; }
    // The open approval dialog, or null.
    WebView* approvalDialog() const;

    void httpRequireResult(HttpOper::OperType type, const QByteArray& reply) override;

public slots:
    // Checkout of the ticked entries: a free purchase when they cost nothing together, otherwise
    // an order, after which the dispatcher asks for the balance.
    void slot_Payment();
    // The payment-mode dialog with the user's balance and the pending amount.
    void displaySelectPayMode();
    void slot_BalancePayment();
    void slot_PaypalPayment();
    // Opens the approval dialog on the pending approval address.
    void startPaypalTransaction();

private:
    enum class Step
    {
        Idle,
        Free,     // free purchase sent
        Ordering, // order sent
        Balance,  // balance asked after the order
        Choosing, // payment-mode dialog open
        PayingFromBalance,
        Token,
        Creating,  // payment being created
        Approving, // approval dialog open
        Executing,
        Confirming,
    };

    void approvalFinished();
    // Ends the chain and shows the step's failure the way the dispatcher shows others.
    void fail(HttpOper::OperType type);
    void failWith(const QString& message);

    ModelView* m_pView = nullptr;
    PaymentModeSelectWidget* m_pModeDialog = nullptr;
    QPointer<WebView> m_pApproval;
    Step m_step = Step::Idle;
    // The sum the payment must be created for.
    double m_paymentAmount = 0.0; // US dollars
    // What the execution must report back: the payment it was sent for and its amount.
    QString m_executedPaymentId;
    double m_executedAmount = 0.0; // US dollars
};

} // namespace TevkStore
