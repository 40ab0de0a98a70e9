#pragma once

#include <QWebEnginePage>

class QWebEngineProfile;

// The page inside the approval dialog. The payment service sends the browser on to the return or
// cancel page of the payment, on a host that serves nothing: this page stops every navigation
// there before it starts, so no request for it ever leaves the machine, and hands the address
// over instead. A top-level navigation that is neither https nor this computer is stopped too.
class PaymentApprovalPage : public QWebEnginePage
{
    Q_OBJECT
public:
    PaymentApprovalPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // True when url is on the return host of payments (compared without regard to case).
    static bool isReturnAddress(const QUrl& url);
    // The first "PayerID" of url's query; empty when there is none.
    static QString payerIdOf(const QUrl& url);
    // Scheme, host and path only: query and fragment carry tokens and payer ids, and stay out of
    // the log.
    static QString loggable(const QUrl& url);

signals:
    // The top-level frame was sent to the return host; the navigation itself was refused.
    void returnReached(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};
