/*
 * Carries a purchase forward as a state machine: m_step names the one reply being waited for, and
 * a reply that comes in any other step is passed over. slot_Payment() sends either a free purchase
 * or an order; the order leads through the balance to the choice of payment mode, and from there
 * to a balance payment or to the token, creation, approval, execution and confirmation steps.
 * Requests are sent from two places: the user's actions here, and ModelController, which has
 * handled the same reply first and put its data into the grid. A new step must therefore match the
 * request that ModelController sends next.
 */
#include "TevkStoreCheckout.h"

#include "ModelView.h"
#include "PaymentModeSelectWidget.h"
#include "StoreWindowHost.h"
#include "TevkMessageBox.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreModelController.h"
#include "TevkStoreUser.h"
#include "Util.h"
#include "WaitWidget.h"
#include "WebView.h"

#include <QStringList>

#include <cmath>

namespace TevkStore {

// The grid is the QObject parent and deletes this object. It must not be null, since the slots use
// it without a check.
Checkout::Checkout(ModelView* view) : QObject(view), m_pView(view), m_pModeDialog(new PaymentModeSelectWidget(view))
{
    m_pModeDialog->hide();
    // The dispatcher must hear each reply first: it stores what this object then reads.
    ModelController::getInstance();
    // The getInstance() call above constructs the controller if need be, and its constructor
    // registers it, so this registration comes second.
    HttpOper::getInstance()->registerHttpDelegate(this);
    connect(m_pModeDialog, &PaymentModeSelectWidget::sig_paypalPaymentmodeSelect, this, &Checkout::slot_PaypalPayment);
    connect(m_pModeDialog, &PaymentModeSelectWidget::sig_balancePaymentModeSelect, this,
            &Checkout::slot_BalancePayment);
    // Closing the dialog gives the order up; the service is not told.
    connect(m_pModeDialog, &PaymentModeSelectWidget::sig_PaymentmodeSelectWidgetClose, this, [this] {
        // A close that comes after a payment mode was picked finds a later step and must not stop
        // that payment.
        if (m_step == Step::Choosing)
            m_step = Step::Idle;
    });
}

Checkout::~Checkout()
{
    HttpOper::getInstance()->unRegisterHttpDelegate(this);
}

// The QPointer turns null by itself when the dialog is deleted, so a stale pointer is not handed
// out.
WebView* Checkout::approvalDialog() const
{
    return m_pApproval.data();
}

// Gathers the ids and prices of the ticked entries, then picks the path by their sum. Two entries
// at 12.50 and 7.25 give 19.75 and go out as an order for "19.75"; a sum of zero goes out as a
// free purchase.
void Checkout::slot_Payment()
{
    WaitWidget* wait = WaitWidget::getInstance();
    wait->showbysize(m_pView->parentWidget(), QString());
    // Gives up any earlier chain, so that the early returns below leave the object idle.
    m_step = Step::Idle;

    // A tick points into the user's cart; an entry the cart has dropped since (it deletes them
    // when it is emptied or refilled) is no longer there to be paid for, and is not read.
    User& user = User::getInstance();
    const QList<CarModel*> lines = user.pUserCar() ? user.pUserCar()->getV_CarModelList() : QList<CarModel*>();
    QStringList goods;
    QStringList items;
    float sum = 0.0f;
    for (CarModel* entry : qAsConst(ModelView::v_willBuyModel)) {
        if (!lines.contains(entry))
            continue;
        // Both lists grow together, so the nth product id belongs to the nth item id: products 5
        // and 9 with items 31 and 32 are sent as "5 9" and "31 32".
        goods << QString::number(entry->getProduct_id());
        items << QString::number(entry->itemId());
        sum += entry->price();
    }
    if (goods.isEmpty()) {
        wait->setVisible(false);
        TevkMessageBox::warning(m_pView, QPoint(), tr("Warning"), tr("Please select at least one item. "), tr("OK"));
        return;
    }
    // NaN compares false with everything, so the sign test alone would let it through; isfinite()
    // stops it and infinity before the sum is formatted.
    if (!std::isfinite(sum) || sum < 0.0f) {
        failWith(tr("The selected items have no valid price."));
        return;
    }
    if (UTIL::Util::isZero(sum)) {
        m_step = Step::Free;
        HttpOper::getInstance()->requireBuyFreeModel(user.customer_id(), goods.join(QLatin1Char(' ')),
                                                     items.join(QLatin1Char(' ')), user.token());
        return;
    }
    // The grid keeps the rounded figure, not the raw sum, so the order and the later payment steps
    // use one amount: 19.999 is ordered as "20.00" and stored as 20.
    const QString subtotal = QString::number(double(sum), 'f', 2);
    m_pView->setPaypalPrice(subtotal.toFloat());
    m_step = Step::Ordering;
    HttpOper::getInstance()->requirePaymentOrder(user.customer_id(), user.token(), goods.join(QLatin1Char(' ')),
                                                 items.join(QLatin1Char(' ')), subtotal);
}

// Reads the balance from User, where ModelController puts it while handling the balance reply, so
// it must run after that.
void Checkout::displaySelectPayMode()
{
    m_pModeDialog->setUserBalanceAndConsume(User::getInstance().balance(), double(m_pView->getPaypalPrice()));
}

// The outcome is shown by ModelController, which also refreshes the main page; here the reply just
// ends the chain.
void Checkout::slot_BalancePayment()
{
    User& user = User::getInstance();
    m_step = Step::PayingFromBalance;
    WaitWidget::getInstance()->setVisible(true);
    HttpOper::getInstance()->requireBalancePayment(user.email(), user.jwt(), m_pView->getOrderID(),
                                                   QString::number(double(m_pView->getPaypalPrice()), 'f', 2));
}

// Asks for the token only. ModelController sends the creation request when the token arrives, and
// the Payment reply then leads to startPaypalTransaction().
void Checkout::slot_PaypalPayment()
{
    m_step = Step::Token;
    // Kept here: a refused creation clears the grid's pending payment before this object reads
    // the same reply.
    m_paymentAmount = double(m_pView->getPaypalPrice());
    WaitWidget::getInstance()->setVisible(true);
    HttpOper::getInstance()->requireGetPaypalToken();
}

void Checkout::startPaypalTransaction()
{
    WaitWidget::getInstance()->setVisible(false);
    if (m_pApproval)
        return; // one approval at a time; the open one decides
    auto* dialog = new WebView(m_pView);
    // A refused address leaves a dialog that was never shown or connected, so it can be deleted at
    // once.
    if (!dialog->setUrl(m_pView->getPaypalredirectURL())) {
        delete dialog;
        failWith(tr("The payment page is not at the payment service's address. Nothing was paid."));
        return;
    }
    m_pApproval = dialog;
    m_step = Step::Approving;
    // finished() comes for any way of closing; approvalFinished() judges by the payer id, not by
    // the dialog's result code.
    connect(dialog, &QDialog::finished, this, &Checkout::approvalFinished);
    // Shown, not run in a loop of its own: the reply that opened it is over before the user acts.
    dialog->show();
}

void Checkout::approvalFinished()
{
    WebView* dialog = m_pApproval;
    if (!dialog)
        return;
    // Cleared before anything else happens, so that another approval can open from here on.
    m_pApproval = nullptr;
    const QString payer = dialog->getPayerID();
    // This runs inside the dialog's own finished() signal, so the deletion has to wait for the
    // event loop.
    dialog->deleteLater();
    // A new checkout may have started while the dialog was open; its step must not be overwritten
    // by the old approval.
    if (m_step != Step::Approving)
        return;
    if (!payer.isEmpty()) {
        m_step = Step::Executing;
        // Copied because ModelController resets the grid's payment when the execution is refused,
        // before this object checks the same reply.
        m_executedPaymentId = m_pView->getPaymentID();
        m_executedAmount = double(m_pView->getPaypalPrice());
        WaitWidget::getInstance()->setVisible(true);
        HttpOper::getInstance()->requirePaymentExecutePayment(m_pView->getPaypalToken(), m_pView->getPaypayExecuteURL(),
                                                              payer);
        return;
    }
    // Idle before the box opens, since replies can arrive while its event loop runs.
    m_step = Step::Idle;
    TevkMessageBox::warning(StoreWindowHost::boxParent(m_pView), QPoint(), tr("Warning"),
                            tr("Cannot Connect to Paypal. Please check your network connection and try again."),
                            tr("OK"));
    m_pView->refreshMainPage();
}

// The message comes from the parser's last failure, so call this straight after the failed parse.
void Checkout::fail(HttpOper::OperType type)
{
    m_step = Step::Idle;
    ModelController::getInstance()->parseError(type);
}

// For failures found here, with no parser message behind them. Unlike fail(), it does not tell the
// tiles.
void Checkout::failWith(const QString& message)
{
    m_step = Step::Idle;
    WaitWidget::getInstance()->setVisible(false);
    emit ModelController::getInstance()->sig_error(message);
}

void Checkout::httpRequireResult(HttpOper::OperType type, const QByteArray& reply)
{
    // If the controller drives another grid, the reply's data went there and m_pView holds none of
    // it.
    if (m_step == Step::Idle || ModelController::getInstance()->pModelView() != m_pView)
        return;
    // Each reply is read again with the dispatcher's reader: the same reply gives the same
    // verdict and leaves the same message.
    JsonParse* parse = JsonParse::getInstance();
    switch (type) {
    // A refused order or balance was already reported by ModelController, so the step just falls
    // back. After a good order it has already asked for the balance.
    case HttpOper::PaymentOrder:
        if (m_step == Step::Ordering) {
            QString orderId;
            m_step = parse->parsePaymentOrder(reply, orderId) ? Step::Balance : Step::Idle;
        }
        break;
    case HttpOper::Balanceinfo:
        if (m_step == Step::Balance) {
            double balance = 0.0;
            if (parse->paraseBalanceInfo(reply, balance)) {
                m_step = Step::Choosing;
                displaySelectPayMode();
            } else {
                m_step = Step::Idle;
            }
        }
        break;
    case HttpOper::BuyFreeModel:
        if (m_step == Step::Free)
            m_step = Step::Idle;
        break;
    case HttpOper::BalancePayment:
        if (m_step == Step::PayingFromBalance)
            m_step = Step::Idle;
        break;
    // On success the creation request is already on its way; on failure ModelController shows
    // nothing, so fail() reports it.
    case HttpOper::GetPaypalToken:
        if (m_step == Step::Token) {
            QString token;
            if (parse->parseToken(reply, token))
                m_step = Step::Creating;
            else
                fail(type);
        }
        break;
    // Checked against the amount kept at the start of this chain, because the grid's own may be
    // reset by now.
    case HttpOper::Payment:
        if (m_step == Step::Creating) {
            QString id;
            QString approval;
            QString execute;
            if (parse->parsePayment(reply, id, approval, execute, m_paymentAmount))
                startPaypalTransaction();
            else
                fail(type);
        }
        break;
    // A good execution has already made ModelController ask for the payment check, whose reply
    // ends the chain whatever its verdict.
    case HttpOper::PaymentExecutePayment:
        if (m_step == Step::Executing) {
            if (parse->parseExecutePayment(reply, m_executedPaymentId, m_executedAmount))
                m_step = Step::Confirming;
            else
                fail(type);
        }
        break;
    case HttpOper::CheckPayment:
        if (m_step == Step::Confirming)
            m_step = Step::Idle;
        break;
    default:
        break;
    }
}

} // namespace TevkStore
