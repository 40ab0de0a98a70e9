#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A stand-in for the payment service on 127.0.0.1, port 0, plain HTTP (the loopback exception):
// its REST API (token with client credentials, payment, execution) and its approval web page.
// The token request must authenticate with Basic of the account given to setCredentials (the
// test reads them from its own settings or keyring; nothing is built in); the payment and the
// execution need a bearer token it issued. The approval page is a small HTML page that, after a
// moment, sends the browser on to the payment's own return page with the payer id (or to its
// cancel page): addresses the payment request named, on the placeholder host. Every request is
// recorded.
class TevkFakePaymentService : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray path; // without the query
        QByteArray query;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    explicit TevkFakePaymentService(QObject* parent = nullptr);
    ~TevkFakePaymentService() override;

    bool start();
    quint16 port() const;
    QString baseAddress() const; // "http://127.0.0.1:<port>"

    // The account whose Basic credentials the token request must carry.
    void setCredentials(const QString& clientId, const QString& secret);
    // The payer the approval page returns with; empty: the page cancels instead.
    void setPayerId(const QString& payerId) { m_payerId = payerId; }
    // How long the approval page shows before it sends the browser on.
    void setApprovalDelayMs(int ms) { m_approvalDelayMs = ms; }
    // The token request is read and never answered.
    void setTokenSilent(bool silent) { m_tokenSilent = silent; }
    // In place of the own approval page, the payment names this approval link.
    void setApprovalLink(const QString& link) { m_approvalLink = link; }
    // What the execution reply reports; empty: "approved" and the payment's own total.
    void setExecutionState(const QString& state) { m_executionState = state; }
    void setExecutionTotal(const QString& total) { m_executionTotal = total; }
    // What the creation reply reports as the payment's amount; empty: what the request asked for.
    void setCreationTotal(const QString& total) { m_creationTotal = total; }
    void setCreationCurrency(const QString& currency) { m_creationCurrency = currency; }
    // Back to the defaults above (credentials stay), forgetting issued tokens and payments; the
    // numbering of tokens and payments starts again.
    void reset();

    const QList<Request>& requests() const { return m_requests; }
    QList<Request> requestsTo(const QByteArray& path) const;
    void clearRequests() { m_requests.clear(); }
    // The approval pages served so far.
    int approvalPagesServed() const { return m_approvalPages; }

signals:
    void requestReceived(int index);

private:
    struct Payment
    {
        QString id;
        QString approvalToken;
        QString total;
        QString returnUrl;
        QString cancelUrl;
        QString payerId; // given by the approval page
    };
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers{};
        bool silent = false;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    Answer handle(const Request& request);
    Answer token(const Request& request);
    Answer createPayment(const Request& request);
    Answer approvalPage(const Request& request);
    Answer execute(const Request& request, const QString& paymentId);
    bool bearerKnown(const Request& request) const;
    static void send(QTcpSocket* socket, const Answer& answer);

    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
    QString m_clientId;
    QString m_secret;
    QString m_payerId = QStringLiteral("ABC");
    int m_approvalDelayMs = 200;
    bool m_tokenSilent = false;
    QString m_approvalLink;
    QString m_executionState;
    QString m_executionTotal;
    QString m_creationTotal;
    QString m_creationCurrency;
    QSet<QString> m_tokens;
    QMap<QString, Payment> m_payments; // by id
    int m_serial = 0;
    int m_approvalPages = 0;
};
