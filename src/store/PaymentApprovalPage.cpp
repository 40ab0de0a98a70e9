/*
 * Puts every navigation through two tests, the return host first and then the scheme rule for the
 * top-level frame; what passes both goes on to the base class.
 */
#include "PaymentApprovalPage.h"

#include "TevkCloudAddress.h"

#include <QDebug>
#include <QUrlQuery>

PaymentApprovalPage::PaymentApprovalPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
}

bool PaymentApprovalPage::isReturnAddress(const QUrl& url)
{
    // Two empty strings compare equal, so an address without a host, such as about:blank, is ruled
    // out first.
    return !url.host().isEmpty() && url.host().compare(TevkCloudAddress::paymentReturnHost(), Qt::CaseInsensitive) == 0;
}

QString PaymentApprovalPage::payerIdOf(const QUrl& url)
{
    const QStringList values = QUrlQuery(url).allQueryItemValues(QStringLiteral("PayerID"), QUrl::FullyDecoded);
    return values.isEmpty() ? QString() : values.first();
}

QString PaymentApprovalPage::loggable(const QUrl& url)
{
    return url.scheme() + QStringLiteral("://") + url.host() + url.path();
}

bool PaymentApprovalPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isReturnAddress(url)) {
        qDebug().noquote() << "Payment page returned to" << loggable(url) << (isMainFrame ? "" : "(in a frame)");
        // A frame sent to the return host is refused too but not announced, so returnReached
        // speaks for the top-level frame alone.
        if (isMainFrame)
            emit returnReached(url);
        return false;
    }
    if (isMainFrame && !TevkCloudAddress::isAcceptable(url)) {
        qWarning().noquote() << "Payment page navigation stopped: not https:" << loggable(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
