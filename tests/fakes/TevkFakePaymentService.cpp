/*
 * Answers HTTP requests on loopback the way a checkout service would, with all its state in
 * memory. Bytes are gathered per socket until a request is whole; it is then recorded, announced
 * by signal, routed by handle and, unless silence is asked for, answered before the connection
 * closes. A checkout runs in a fixed order, each step checking what an earlier one stored: a token
 * lands in m_tokens, creating a payment needs that token and fills m_payments, the approval page
 * writes the payer into the payment, and execution needs both. The object's event loop must keep
 * turning while a test waits.
 */
#include "TevkFakePaymentService.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace {
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Turns text into a quoted, escaped string literal for the page's script. QJsonDocument takes an
// array or object at the top, not a bare string, so the text is wrapped in an array and the two
// brackets are cut off: a"b becomes ["a\"b"] and then "a\"b".
QByteArray jsString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    // Every other status gets this phrase, so a handler that answers with a new code needs its own
    // case above.
    default:
        return "Not Found";
    }
}
} // namespace

TevkFakePaymentService::TevkFakePaymentService(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TevkFakePaymentService::onNewConnection);
}

TevkFakePaymentService::~TevkFakePaymentService() = default;

bool TevkFakePaymentService::start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TevkFakePaymentService::port() const
{
    return m_server->serverPort();
}

QString TevkFakePaymentService::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void TevkFakePaymentService::setCredentials(const QString& clientId, const QString& secret)
{
    m_clientId = clientId;
    m_secret = secret;
}

// Recorded requests and the count of served approval pages also survive. The defaults set here
// repeat the member initialisers in the header, so a change has to be made in both places.
void TevkFakePaymentService::reset()
{
    m_payerId = QStringLiteral("ABC");
    m_approvalDelayMs = 200;
    m_tokenSilent = false;
    m_approvalLink.clear();
    m_executionState.clear();
    m_executionTotal.clear();
    m_creationTotal.clear();
    m_creationCurrency.clear();
    m_tokens.clear();
    m_payments.clear();
    m_serial = 0;
}

QList<TevkFakePaymentService::Request> TevkFakePaymentService::requestsTo(const QByteArray& path) const
{
    QList<Request> found;
    for (const Request& r : m_requests)
        if (r.path == path)
            found << r;
    return found;
}

void TevkFakePaymentService::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffer is keyed by the socket's address, which a later socket may get again; a
            // leftover entry would put old bytes in front of its first request.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TevkFakePaymentService::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // The split leaves carriage returns at the line ends, which trimmed() takes off. value() gives
    // an empty array for a missing part, so a broken request line ends in the 404 of handle, not
    // in an index out of range.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const int question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing or unreadable length counts as 0, so the request then ends at the blank line. The
    // 4 below is that \r\n\r\n: with headerEnd at 100 and a length of 29, parsing waits for 133
    // bytes.
    const int length = request.headers.value("content-length").toInt();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);

    // Recorded before it is judged, so refused and unanswered requests are in the log too. A slot
    // connected directly to the signal runs before handle, so what it sets on this object already
    // shapes this answer.
    m_requests.append(request);
    emit requestReceived(m_requests.size() - 1);
    const Answer answer = handle(request);
    if (!answer.silent)
        send(socket, answer);
}

void TevkFakePaymentService::send(QTcpSocket* socket, const Answer& answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& header : answer.headers)
        head += header.first + ": " + header.second + "\r\n";
    socket->write(head + "\r\n" + answer.body);
    socket->disconnectFromHost();
}

TevkFakePaymentService::Answer TevkFakePaymentService::handle(const Request& request)
{
    if (request.method == "POST" && request.path == "/v1/oauth2/token")
        return token(request);
    if (request.method == "POST" && request.path == "/v1/payments/payment")
        return createPayment(request);
    if (request.method == "GET" && request.path == "/checkoutnow")
        return approvalPage(request);
    // The id lies between the prefix and the ending: /v1/payments/payment/PAY-2/execute has 34
    // characters, and without the 21 in front and the 8 behind, 5 remain, PAY-2.
    const QByteArray prefix = "/v1/payments/payment/";
    if (request.method == "POST" && request.path.startsWith(prefix) && request.path.endsWith("/execute"))
        return execute(request, QString::fromUtf8(request.path.mid(prefix.size(), request.path.size() - prefix.size() -
                                                                                      int(qstrlen("/execute")))));
    return {404, json({{"name", "RESOURCE_NOT_FOUND"}})};
}

// A token stays good until reset; the lifetime told to the client is not checked here. The 7
// skipped characters are the word Bearer and its space.
bool TevkFakePaymentService::bearerKnown(const Request& request) const
{
    const QByteArray authorization = request.headers.value("authorization");
    return authorization.startsWith("Bearer ") && m_tokens.contains(QString::fromUtf8(authorization.mid(7)));
}

TevkFakePaymentService::Answer TevkFakePaymentService::token(const Request& request)
{
    // Checked before the credentials, so a wrong account gets silence as well, not a 401.
    if (m_tokenSilent)
        return {200, {}, {}, {}, true};
    const QByteArray expected = "Basic " + (m_clientId + QLatin1Char(':') + m_secret).toUtf8().toBase64();
    // Without the test for an empty id, a service that was never given an account would accept the
    // Basic value of a lone colon.
    if (m_clientId.isEmpty() || request.headers.value("authorization") != expected)
        return {401, json({{"error", "invalid_client"}, {"error_description", "Client Authentication failed"}})};
    if (request.body.trimmed() != "grant_type=client_credentials")
        return {400, json({{"error", "unsupported_grant_type"}})};
    // Tokens and payments share one counter: after a first token ending in 1, the first payment is
    // PAY-2 with approval token EC-2.
    const QString token = QStringLiteral("A21AA-fake-%1").arg(++m_serial);
    m_tokens.insert(token);
    return {200, json({{"scope", "https://uri.paypal.com/services/payments/payment"},
                       {"access_token", token},
                       {"token_type", "Bearer"},
                       {"expires_in", 32400}})};
}

TevkFakePaymentService::Answer TevkFakePaymentService::createPayment(const Request& request)
{
    if (!bearerKnown(request))
        return {401, json({{"name", "AUTHENTICATION_FAILURE"}})};
    // Qt's JSON lookups give empty values for a bad document, a missing key or an empty array, so
    // broken input falls through to the 400 below. Only the first transaction is read.
    const QJsonObject sale = QJsonDocument::fromJson(request.body).object();
    const QJsonObject redirects = sale.value("redirect_urls").toObject();
    const QJsonObject amount = sale.value("transactions").toArray().at(0).toObject().value("amount").toObject();
    const bool wellFormed = sale.value("intent").toString() == "sale" &&
                            sale.value("payer").toObject().value("payment_method").toString() == "paypal" &&
                            amount.value("total").isString() && amount.value("currency").toString() == "USD" &&
                            !redirects.value("return_url").toString().isEmpty() &&
                            !redirects.value("cancel_url").toString().isEmpty();
    if (!wellFormed)
        return {400, json({{"name", "MALFORMED_REQUEST"}})};
    Payment payment;
    ++m_serial;
    payment.id = QStringLiteral("PAY-%1").arg(m_serial);
    payment.approvalToken = QStringLiteral("EC-%1").arg(m_serial);
    payment.total = amount.value("total").toString();
    payment.returnUrl = redirects.value("return_url").toString();
    payment.cancelUrl = redirects.value("cancel_url").toString();
    m_payments.insert(payment.id, payment);
    const QString approval =
        m_approvalLink.isEmpty() ? baseAddress() + "/checkoutnow?token=" + payment.approvalToken : m_approvalLink;
    const QString self = baseAddress() + "/v1/payments/payment/" + payment.id;
    const QJsonArray links{QJsonObject{{"href", self}, {"rel", "self"}, {"method", "GET"}},
                           QJsonObject{{"href", approval}, {"rel", "approval_url"}, {"method", "REDIRECT"}},
                           QJsonObject{{"href", self + "/execute"}, {"rel", "execute"}, {"method", "POST"}}};
    // The overrides change only what this reply reports. The stored payment keeps the requested
    // total, which the approval page shows and execution reports unless it has an override of its
    // own.
    QJsonObject reported = amount;
    if (!m_creationTotal.isEmpty())
        reported.insert("total", m_creationTotal);
    if (!m_creationCurrency.isEmpty())
        reported.insert("currency", m_creationCurrency);
    return {201, json({{"id", payment.id},
                       {"intent", "sale"},
                       {"state", "created"},
                       {"transactions", QJsonArray{QJsonObject{{"amount", reported}}}},
                       {"links", links}})};
}

TevkFakePaymentService::Answer TevkFakePaymentService::approvalPage(const Request& request)
{
    const QString token = QUrlQuery(QString::fromUtf8(request.query)).queryItemValue("token");
    Payment* payment = nullptr;
    for (Payment& p : m_payments)
        if (p.approvalToken == token)
            payment = &p;
    if (!payment)
        return {404, "<html><body>No such payment.</body></html>", "text/html"};
    ++m_approvalPages;
    QString target;
    // Both addresses get their query appended with a question mark, so they must come without one
    // of their own. For PAY-2 and the default payer the return address ends in
    // ?paymentId=PAY-2&token=EC-2&PayerID=ABC.
    if (m_payerId.isEmpty()) {
        target = payment->cancelUrl + "?token=" + payment->approvalToken;
    } else {
        // Serving the page is the approval: from here on execute accepts this payer, whether or
        // not the browser ever reaches the return address.
        payment->payerId = m_payerId;
        target = payment->returnUrl + "?paymentId=" + payment->id + "&token=" + payment->approvalToken +
                 "&PayerID=" + m_payerId;
    }
    // The address is put together by the script, not written as a link: the browser has no
    // address on the placeholder host to look up before the page sends it there.
    const QByteArray page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Approve your payment</title></head>"
        "<body style=\"font-family: sans-serif; margin: 24px\">"
        "<h2 style=\"color:#003087\">Fake payment service</h2>"
        "<p>Pay <b>$ " +
        payment->total.toHtmlEscaped().toUtf8() +
        " USD</b> to the store?</p><p id=\"state\">Approving&hellip;</p>"
        "<script>localStorage.setItem('visited', '1');"
        "setTimeout(function () { window.location.replace(" +
        jsString(target) + "); }, " + QByteArray::number(m_approvalDelayMs) + ");</script></body></html>";
    // A lasting cookie: a browser that keeps anything on disk would write it there.
    return {200, page, "text/html; charset=utf-8", {{"Set-Cookie", "approval=" + token.toUtf8() + "; Max-Age=86400"}}};
}

TevkFakePaymentService::Answer TevkFakePaymentService::execute(const Request& request, const QString& paymentId)
{
    if (!bearerKnown(request))
        return {401, json({{"name", "AUTHENTICATION_FAILURE"}})};
    const auto found = m_payments.constFind(paymentId);
    if (found == m_payments.constEnd())
        return {404, json({{"name", "INVALID_RESOURCE_ID"}})};
    const QString payer = QJsonDocument::fromJson(request.body).object().value("payer_id").toString();
    // The first test matters when the request names no payer: two empty ids would be equal, and a
    // payment nobody approved would go through.
    if (found->payerId.isEmpty() || payer != found->payerId)
        return {400, json({{"name", "PAYMENT_NOT_APPROVED_FOR_EXECUTION"}})};
    const QString state = m_executionState.isEmpty() ? QStringLiteral("approved") : m_executionState;
    const QString total = m_executionTotal.isEmpty() ? found->total : m_executionTotal;
    return {200, json({{"id", found->id},
                       {"intent", "sale"},
                       {"state", state},
                       {"payer", QJsonObject{{"payer_info", QJsonObject{{"payer_id", payer}}}}},
                       {"transactions",
                        QJsonArray{QJsonObject{{"amount", QJsonObject{{"total", total}, {"currency", "USD"}}}}}}})};
}
