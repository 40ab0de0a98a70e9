/*
 * Turns store, account, payment and printer operations into HTTP requests and hands results to
 * registered delegates. Most operations build a form and go through post() to Impl::sendTracked(),
 * marked with their OperType; notifyResult() passes a result on to the delegates under that type.
 * Picture uploads, image fetches and file downloads return the reply to the caller instead.
 * setSortBy() has to run before a category or search request, because both read the filter it
 * stores.
 */
#include "TevkStoreHttpOper.h"

#include "TevkCloudAddress.h"
#include "TevkCloudForm.h"
#include "TevkCredentialStore.h"
#include "TevkStoreImpl.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTimer>

namespace TevkStore {

namespace {
// Null until getInstance() is first called. A delegate's destructor tests it, so destroying a
// delegate does not create the instance.
HttpOper* g_instance = nullptr;

const QByteArray kForm = QByteArrayLiteral("application/x-www-form-urlencoded");
const QByteArray kJson = QByteArrayLiteral("application/json");
// Milliseconds: 7 seconds for the store's own requests.
constexpr int kGuardMs = 7000;
// 40 seconds for the three calls that go to the payment API itself: token, payment and execution.
constexpr int kPaymentGuardMs = 40000;
} // namespace

HttpOper::HttpDelegate::~HttpDelegate()
{
    // removeAll, because a delegate may have been registered more than once and no pointer to it
    // may stay behind.
    if (g_instance)
        g_instance->m_delegates.removeAll(this);
}

HttpOper* HttpOper::getInstance()
{
    if (!g_instance)
        g_instance = new HttpOper;
    return g_instance;
}

HttpOper::HttpOper() : m_pImpl(new Impl) {}

// Impl is owned through a raw pointer, and deleting it needs its full definition, which this
// source includes.
HttpOper::~HttpOper()
{
    delete m_pImpl;
}

// The product is 16777216 bytes. It is computed in int and widened afterwards, so a limit of 2 GiB
// or more would need a qint64 factor.
qint64 HttpOper::maxBodyBytes()
{
    // The largest reply of the service is a page of a few hundred models, well under 1 MiB.
    return 16 * 1024 * 1024;
}

// Nothing filters duplicates: a delegate added twice receives each result twice and needs two
// calls of unRegisterHttpDelegate().
void HttpOper::registerHttpDelegate(HttpDelegate* delegate)
{
    m_delegates.append(delegate);
}

void HttpOper::unRegisterHttpDelegate(HttpDelegate* delegate)
{
    m_delegates.removeOne(delegate);
}

void HttpOper::NotifyDelegate(OperType type, const QByteArray& data)
{
    // The copy keeps the loop valid while delegates change the live list. A delegate registered
    // during the pass is not in the copy and gets its first call with the next result.
    const QList<HttpDelegate*> snapshot = m_delegates;
    for (HttpDelegate* delegate : snapshot) {
        // A delegate destroyed or unregistered inside this pass (a nested event loop in an
        // earlier delegate) is no longer in the live list and must not be called.
        if (m_delegates.contains(delegate))
            delegate->httpRequireResult(type, data);
    }
}

void HttpOper::notifyResult(OperType type, const QByteArray& data, quint64 request)
{
    // A delegate may run a nested event loop that hands over another result; each handover
    // restores the number of the one it interrupted.
    const quint64 outer = m_currentResult;
    // Example: while the result of request 5 is being handed over, a nested loop delivers request
    // 6. The inner call sets 6 and puts 5 back, so the delegates after it still see 5.
    m_currentResult = request;
    NotifyDelegate(type, data);
    m_currentResult = outer;
}

quint64 HttpOper::lastRequest() const
{
    return m_pImpl->lastRequest();
}

// Stores the filter that requireDiffTypeModel() and requireSearchModel() send later; nothing is
// requested here. After setSortBy("vase", "Price", 0, 50) a search carries the name "vase", the
// condition "price", begin 0 and end 50. "Newest" clears the condition, and a label outside the
// four leaves the earlier one in force.
void HttpOper::setSortBy(QString modelName, QString sortBy, int begin, int end)
{
    m_modelName = modelName;
    if (sortBy == QLatin1String("Newest"))
        m_condition = QString();
    else if (sortBy == QLatin1String("Popular"))
        m_condition = QStringLiteral("purchase");
    else if (sortBy == QLatin1String("Price"))
        m_condition = QStringLiteral("price");
    else if (sortBy == QLatin1String("Best Rated"))
        m_condition = QStringLiteral("score");
    m_begin = begin;
    m_end = end;
}

// ---- store and account ----------------------------------------------------------------------

namespace {
// Shared path of the form requests: it resolves the path against the store's endpoint and fixes
// the content type and the 7-second guard. A request that needs another host, another guard or an
// authorization value calls sendTracked() directly. The path has to be Latin-1 text.
void post(Impl* impl, HttpOper::OperType type, const char* path, const TevkCloudForm& form)
{
    impl->sendTracked(type, TevkCloudAddress::endpoint(QString::fromLatin1(path)), kForm, form.body(), kGuardMs);
}
} // namespace

void HttpOper::requireCreateNewUser(const QString& firstName, const QString& lastName, const QString& email,
                                    const QString& password)
{
    post(m_pImpl, CreateNewUser, "/customer/create",
         TevkCloudForm()
             .add("firstname", firstName)
             .add("lastname", lastName)
             .add("email", email)
             .add("password", password));
}

void HttpOper::requireUserLogin(const QString& email, const QString& password)
{
    post(m_pImpl, UserLogin, "/customer/login", TevkCloudForm().add("email", email).add("password", password));
}

void HttpOper::requireWelcomImg() {}

// A num of 0 or less asks for nothing, so the method returns without sending and no delegate is
// called; a caller must not wait for an answer. The other store lists that take a num do the same.
void HttpOper::requireRecommendModelList(const int& start, const int& num)
{
    if (num <= 0)
        return;
    post(m_pImpl, RecommendModelList, "/product/recommended", TevkCloudForm().add("start", start).add("num", num));
}

void HttpOper::requireAllModelList(const int& start, const int& num)
{
    if (num <= 0)
        return;
    post(m_pImpl, AllModelList, "/product/total", TevkCloudForm().add("start", start).add("num", num));
}

void HttpOper::requireModelDetail(const int& customerId, const int& entityId, const QString& sku)
{
    post(m_pImpl, ModelDetail, "/product/detail",
         TevkCloudForm().add("customer_id", customerId).add("entity_id", entityId).add("sku", sku));
}

// Reads one page of a category, narrowed by the filter from setSortBy(). Category 3 is sent as
// "3", while a negative id is sent as an empty value.
void HttpOper::requireDiffTypeModel(const int& start, const int& num, const int& printerType, const int& categoryId)
{
    if (num <= 0)
        return;
    // -1 stands for every category: the value stays empty.
    post(m_pImpl, DiffTypeModel, "/product/category",
         TevkCloudForm()
             .add("start", start)
             .add("num", num)
             .add("category_id", categoryId < 0 ? QString() : QString::number(categoryId))
             .add("model_name", m_modelName)
             .add("condition", m_condition)
             .add("begin", m_begin)
             .add("end", m_end)
             .add("printer_type", printerType));
}

// The unnamed parameters are ignored, so a caller that skips setSortBy() searches with the
// previous filter. The stored name is sent as "name" here but as "model_name" in
// requireDiffTypeModel(), so the two forms cannot simply be shared.
void HttpOper::requireSearchModel(QString, int start, int num, int printerType, QString, int, int)
{
    if (num <= 0)
        return;
    // The filter is the one setSortBy stored; the store page passes the same values here.
    post(m_pImpl, SearchModel, "/product/search",
         TevkCloudForm()
             .add("name", m_modelName)
             .add("start", start)
             .add("num", num)
             .add("condition", m_condition)
             .add("begin", m_begin)
             .add("end", m_end)
             .add("printer_type", printerType));
}

void HttpOper::requireFavoriteList(const int& start, const int& num, const int& customerId)
{
    if (num <= 0)
        return;
    post(m_pImpl, FavoriteList, "/wishlist/index",
         TevkCloudForm().add("start", start).add("num", num).add("customer_id", customerId));
}

void HttpOper::requireAddFavoriteList(const int& customerId, const int& entityId, const QString& sku)
{
    post(m_pImpl, AddFavoriteList, "/wishlist/add",
         TevkCloudForm().add("customer_id", customerId).add("entity_id", entityId).add("sku", sku));
}

void HttpOper::requireDeleFavoriteList(const int& customerId, const int& entityId)
{
    post(m_pImpl, DeleFavoriteList, "/wishlist/delete",
         TevkCloudForm().add("customer_id", customerId).add("entity_id", entityId));
}

void HttpOper::requireCommentList(const int& entityId, const int& start, const int& num, QString sku)
{
    if (num <= 0)
        return;
    post(m_pImpl, CommentList, "/review/index",
         TevkCloudForm().add("entity_id", entityId).add("start", start).add("num", num).add("sku", sku));
}

void HttpOper::requireAddComment(const int& entityId, const int& customerId, const QString& title,
                                 const QString& detail, const int& score)
{
    post(m_pImpl, AddComment, "/review/add",
         TevkCloudForm()
             .add("entity_id", entityId)
             .add("customer_id", customerId)
             .add("title", title)
             .add("detail", detail)
             .add("score", score));
}

void HttpOper::requireUpdateComment(const int& reviewId, const int& customerId, const QString& title,
                                    const QString& detail)
{
    post(m_pImpl, UpdateComment, "/review/update",
         TevkCloudForm()
             .add("review_id", reviewId)
             .add("customer_id", customerId)
             .add("title", title)
             .add("detail", detail));
}

void HttpOper::requireBuyedModelList(const int& start, const int& num, const int& customerId)
{
    if (num <= 0)
        return;
    post(m_pImpl, BuyedModelList, "/product/purchased",
         TevkCloudForm().add("start", start).add("num", num).add("customer_id", customerId));
}

void HttpOper::requireShopCarList(const QString& token)
{
    post(m_pImpl, ShopCarList, "/cart/index", TevkCloudForm().add("token", token));
}

// The quote id is text here while BuyCar keeps it as an int, so the caller converts it.
void HttpOper::requireAddModelToShopCar(const QString& token, const QString& quoteId, const QString& sku,
                                        const int& qty)
{
    post(m_pImpl, AddModelToShopCar, "/cart/add",
         TevkCloudForm().add("token", token).add("quote_id", quoteId).add("qty", qty).add("sku", sku));
}

// Sends both the sku and the item id; requireDeleModelFromShopCar() names the line by its item id
// alone.
void HttpOper::requireUpdateModelToShopCar(const QString& token, const QString& quoteId, const QString& sku,
                                           const int& qty, const int& itemId)
{
    post(m_pImpl, UpdateModelToShopCar, "/cart/update",
         TevkCloudForm()
             .add("token", token)
             .add("quote_id", quoteId)
             .add("sku", sku)
             .add("qty", qty)
             .add("item_id", itemId));
}

void HttpOper::requireDeleModelFromShopCar(const QString& token, const int& itemId)
{
    post(m_pImpl, DeleModelFromShopCar, "/cart/delete", TevkCloudForm().add("token", token).add("item_id", itemId));
}

void HttpOper::requireAllShopCarModelPrice(const QString& token)
{
    post(m_pImpl, AllShopCarModelPrice, "/cart/total", TevkCloudForm().add("token", token));
}

void HttpOper::requireClearShopCar(const QString& token)
{
    post(m_pImpl, ClearShopCar, "/cart/clear", TevkCloudForm().add("token", token));
}

void HttpOper::requireCommitOrder(const QString& customerId, const QString& value)
{
    post(m_pImpl, CommitOrder, "/order/place", TevkCloudForm().add("customer_id", customerId).add("***", value));
}

void HttpOper::requireBuyFreeModel(int customerId, QString goodsList, QString itemsList, QString token)
{
    post(m_pImpl, BuyFreeModel, "/product/free",
         TevkCloudForm()
             .add("customer_id", customerId)
             .add("goods_list", goodsList)
             .add("items_list", itemsList)
             .add("token", token));
}

// ---- payment and balance --------------------------------------------------------------------

void HttpOper::requirePaymentOrder(int customerId, const QString& token, QString goodsList, QString itemsList,
                                   QString subtotal)
{
    post(m_pImpl, PaymentOrder, "/product/ordered",
         TevkCloudForm()
             .add("customer_id", customerId)
             .add("goods_list", goodsList)
             .add("items_list", itemsList)
             .add("token", token)
             .add("subtotal", subtotal));
}

void HttpOper::requireCheckPayment(QString paymentId, QString orderId)
{
    post(m_pImpl, CheckPayment, "/product/paypal",
         TevkCloudForm().add("payment_id", paymentId).add("order_id", orderId));
}

// The e-mail goes through addBase64() here and in the balance requests below, whereas
// requireUserLogin() sends it through add(). The encoding belongs to each path's format and has to
// stay with it.
void HttpOper::requireBalancePayment(const QString& email, const QString& jwt, QString orderId, QString total)
{
    post(m_pImpl, BalancePayment, "/product/balance",
         TevkCloudForm().addBase64("email", email).add("jwt", jwt).add("order_id", orderId).add("total", total));
}

void HttpOper::requireBalanceinfo(const QString& email, const QString& jwt)
{
    post(m_pImpl, Balanceinfo, "/balance/index", TevkCloudForm().add("jwt", jwt).addBase64("email", email));
}

void HttpOper::requireBalanceWithdraw(const QString& jwt, const QString& email, QString total, QString paypal,
                                      QString captcha)
{
    post(m_pImpl, BalanceWithdraw, "/balance/withdrawRequest",
         TevkCloudForm()
             .add("jwt", jwt)
             .addBase64("email", email)
             .add("total", total)
             .add("paypal", paypal)
             .add("captcha", captcha));
}

// This path names the account field "paypalId", while requireBalanceWithdraw() sends it as
// "paypal".
void HttpOper::requireBalanceWithdrawAuthcode(const QString& jwt, const QString& email, QString total, QString paypalId)
{
    post(m_pImpl, BalanceWithdrawAuthcode, "/balance/captcha",
         TevkCloudForm().add("jwt", jwt).addBase64("email", email).add("paypalId", paypalId).add("total", total));
}

void HttpOper::requireATransactionDetail(const QString& email, const QString& jwt, QString orderId)
{
    post(m_pImpl, ATransactionDetail, "/balance/detail",
         TevkCloudForm().add("jwt", jwt).add("order_id", orderId).addBase64("email", email));
}

void HttpOper::requireALLTransactionDetailOrBalanceDetail(const QString& jwt, const QString& email, int start, int num,
                                                          QString startLine, int type, int method, int balance)
{
    TevkCloudForm form;
    form.add("jwt", jwt).addBase64("email", email).add("start", start).add("num", num).add("startLine", startLine);
    // A balance other than 0 replaces the type and method filters. With type 2 and method 3,
    // balance 1 sends just balance 1, while balance 0 sends type 2, method 3 and balance 0.
    if (balance != 0)
        form.add("balance", balance);
    else
        form.add("type", type).add("method", method).add("balance", 0);
    post(m_pImpl, ALLTransactionDetailOrBalanceDetail, "/balance/listTransaction", form);
}

// desc selects which limits are sent. "time" adds startline and deadline and leaves transacteType
// out; "transaction" adds transacte_type and leaves the two dates out. The comparison is
// case-sensitive.
void HttpOper::requireSerchDetail(const QString& email, const QString& jwt, QString desc, int start, int num,
                                  QString startline, QString deadline, int transacteType)
{
    TevkCloudForm form;
    if (desc == QLatin1String("time")) {
        form.add("jwt", jwt).addBase64("email", email).add("desc", desc).add("start", start).add("num", num);
        form.add("startline", startline).add("deadline", deadline);
    } else if (desc == QLatin1String("transaction")) {
        form.add("jwt", jwt).addBase64("email", email).add("desc", desc).add("start", start).add("num", num);
        form.add("transacte_type", transacteType);
    }
    // Any other kind of search goes out with an empty body; the service answers it with an error.
    post(m_pImpl, SerchDetail, "/balance/search", form);
}

void HttpOper::requireServiceTotalQuestion(const QString& jwt, int start, int num)
{
    post(m_pImpl, ServiceTotalQuestion, "/balance/listService",
         TevkCloudForm().add("jwt", jwt).add("start", start).add("num", num));
}

void HttpOper::requireServiceCommitAddvice(const QString& jwt, QString title, QString body, const QString& email)
{
    post(m_pImpl, ServiceCommitAddvice, "/balance/addAdvice",
         TevkCloudForm().add("jwt", jwt).add("title", title).add("body", body).addBase64("user_email", email));
}

// First payment step: asks for the token that requirePayment() and requirePaymentExecutePayment()
// send as their bearer value. When the configuration is incomplete, refuse() is called under the
// same OperType and nothing is sent.
void HttpOper::requireGetPaypalToken()
{
    const QUrl url = TevkCloudAddress::paymentEndpoint(QStringLiteral("/v1/oauth2/token"));
    const QString clientId = TevkCloudAddress::paymentClientId();
    // The secret is read from the credential store only when the address and client id are both
    // present.
    const QString secret = url.isEmpty() || clientId.isEmpty() ? QString() : TevkCredentialStore::readPaymentSecret();
    if (url.isEmpty() || clientId.isEmpty() || secret.isEmpty()) {
        qWarning() << "Payment token not requested: the payment service is not configured";
        m_pImpl->refuse(GetPaypalToken, tr("The payment service is not configured."));
        return;
    }
    // HTTP Basic authentication joins id and secret with a colon and encodes the pair in Base64.
    // The first colon ends the id, so the client id itself must not contain one.
    const QByteArray basic = "Basic " + (clientId + QLatin1Char(':') + secret).toUtf8().toBase64();
    m_pImpl->sendTracked(GetPaypalToken, url, kForm, QByteArrayLiteral("grant_type=client_credentials"),
                         kPaymentGuardMs, basic);
}

// Second payment step: creates the payment. The body is joined from raw pieces because
// QJsonDocument would write the keys in sorted order. The return host and the amount go in
// unescaped, so neither may contain a quote or a backslash.
void HttpOper::requirePayment(float total, QString accessToken)
{
    const QUrl url = TevkCloudAddress::paymentEndpoint(QStringLiteral("/v1/payments/payment"));
    if (url.isEmpty()) {
        qWarning() << "Payment not created: the payment service is not configured";
        m_pImpl->refuse(Payment, tr("The payment service is not configured."));
        return;
    }
    // Always exactly two decimals: a shorter form would drop cents from large totals (12345.67
    // would go out as 12345.7) and the executed amount would no longer match the price.
    // The store's approval dialog recognises the buyer's return by this host.
    const QByteArray returnBase = "https://" + TevkCloudAddress::paymentReturnHost().toUtf8();
    // Widening to double keeps the float's value: 12345.67 is held as 12345.669921875 and is
    // written as "12345.67"; 5 becomes "5.00".
    const QString amount = QString::number(double(total), 'f', 2);
    // Written by hand: the payment service expects the members in this order.
    const QByteArray body = QByteArrayLiteral(R"({"intent":"sale","redirect_urls":{"return_url":")") + returnBase +
                            QByteArrayLiteral(R"(/your_redirect_url.html","cancel_url":")") + returnBase +
                            QByteArrayLiteral(R"(/your_cancel_url.html"},"payer":{"payment_method":"paypal"},)"
                                              R"("transactions":[{"amount":{"total":")") +
                            amount.toUtf8() + QByteArrayLiteral(R"(","currency":"USD"}}]})");
    m_pImpl->sendTracked(Payment, url, kJson, body, kPaymentGuardMs, "Bearer " + accessToken.toUtf8());
}

// Last payment step: needs the access token, the execute link and the payer id, and completes the
// payment.
void HttpOper::requirePaymentExecutePayment(QString accessToken, QString executeAddress, QString payerId)
{
    const QUrl url(executeAddress, QUrl::TolerantMode);
    // The bearer token goes only to the configured payment API: an execute link that names any
    // other place fails the step and nothing is sent.
    if (!TevkCloudAddress::isOnHost(url, TevkCloudAddress::paymentApiBase())) {
        qWarning() << "Payment not executed: the execute link is not on the payment service's host";
        m_pImpl->refuse(PaymentExecutePayment, tr("The payment could not be completed. Please try again."));
        return;
    }
    // QJsonDocument escapes the payer id, and with a single member the key order does not matter.
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("payer_id"), payerId}}).toJson(QJsonDocument::Compact);
    m_pImpl->sendTracked(PaymentExecutePayment, url, kJson, body, kPaymentGuardMs, "Bearer " + accessToken.toUtf8());
}

// ---- uploaded models, printers, downloads, statistics ---------------------------------------

void HttpOper::requireUploadModelIndex(int status, QString email, int start, int num, QString order)
{
    post(m_pImpl, UploadModelIndex, "/operate/index",
         TevkCloudForm()
             .add("status", status)
             .add("email", email)
             .add("start", start)
             .add("num", num)
             .add("order", order));
}

// The price is sent as the text the caller passes, so no rounding or number formatting happens
// here.
void HttpOper::requireUploadModelUpdate(int modelId, QString newName, const QString& newPrice, QString newDesc,
                                        int newLic)
{
    post(m_pImpl, UploadModelUpdate, "/operate/update",
         TevkCloudForm()
             .add("modelId", modelId)
             .add("newName", newName)
             .add("newPrice", newPrice)
             .add("newDesc", newDesc)
             .add("newLic", newLic));
}

void HttpOper::requireUploadModelDelete(int modelId)
{
    post(m_pImpl, UploadModelDelete, "/operate/delete", TevkCloudForm().add("modelId", modelId));
}

void HttpOper::requireUploadModelDetail(int modelId)
{
    post(m_pImpl, UploadModelDetail, "/operate/detail", TevkCloudForm().add("modelId", modelId));
}

void HttpOper::requireUploadModelDeletePic(int modelId, QString imgPath)
{
    post(m_pImpl, UploadModelDeletePic, "/operate/deleteImg",
         TevkCloudForm().add("modelId", modelId).add("imgPath", imgPath));
}

void HttpOper::requireUploadModelSetMainPic(int modelId, QString imgPath)
{
    post(m_pImpl, UploadModelSetMainPic, "/operate/setCover",
         TevkCloudForm().add("modelId", modelId).add("imgPath", imgPath));
}

// Reads the whole file into memory and passes it to the overload below. The reply is returned
// instead of being tracked, so the caller follows its finished signal and disposes of it.
QNetworkReply* HttpOper::requireUploadModelUpdatePic(int modelId, QString filePath)
{
    // A picture that cannot be read is not sent as an empty one.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Picture upload refused: the file cannot be read";
        return m_pImpl->refusedReply();
    }
    return requireUploadModelUpdatePic(modelId, filePath, file.readAll());
}

// Sends two parts, the model id and the picture bytes, as one multipart form. fileName serves just
// as the name shown to the server; nothing is read from disk here.
QNetworkReply* HttpOper::requireUploadModelUpdatePic(int modelId, const QString& fileName, const QByteArray& bytes)
{
    const QUrl url = TevkCloudAddress::endpoint(QStringLiteral("/operate/uploadImg"));
    if (url.isEmpty())
        return m_pImpl->refusedReply();
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart idPart;
    idPart.setHeader(QNetworkRequest::ContentDispositionHeader,
                     QVariant(QStringLiteral("form-data; name=\"modelId\"")));
    idPart.setBody(QByteArray::number(modelId));
    // Only the last component, and nothing that could end the quoted value or the header line.
    QString name = QFileInfo(fileName).fileName();
    // Example: dir/a"b.jpg is sent as ab.jpg.
    name.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char('\\'));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QVariant(QStringLiteral("image/jpeg")));
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QVariant(QStringLiteral("form-data; name=\"newImg\";filename=\"%1\"").arg(name)));
    filePart.setBody(bytes);
    multi->append(idPart);
    multi->append(filePart);
    // No content type is passed, so Qt can set the multipart type together with its boundary. A
    // fixed type would lack the boundary, and the server could not separate the parts.
    QNetworkReply* reply = m_pImpl->manager()->post(Impl::makeRequest(url, QByteArray()), multi);
    // Qt reads the parts while sending, so they must outlive this method. As a child of the reply,
    // the multipart object is deleted together with it.
    multi->setParent(reply);
    return reply;
}

void HttpOper::requireUpdateVersion(QString sn, QString printerCode, QString version, QString series,
                                    QString hardwareVersion)
{
    post(m_pImpl, UpdateVersion, "/printer/upgrade",
         TevkCloudForm()
             .add("sn", sn)
             .add("version", version)
             .add("printer_code", printerCode)
             .add("hardware_version", hardwareVersion)
             .add("series", series));
}

// Here the serial number is the Base64 value and the e-mail is plain, the reverse of the balance
// requests.
void HttpOper::requireCompareUserPrinter(QString sn, QString email)
{
    post(m_pImpl, CompareUserPrinter, "/printer/beforeIot", TevkCloudForm().addBase64("sn", sn).add("email", email));
}

// Calls sendTracked() directly because post() fixes both the store's endpoint and the guard.
void HttpOper::requireRegisterPrinterMonitor(QString sn)
{
    // Its own service, and no guard: the registration may take as long as it takes.
    m_pImpl->sendTracked(RegisterPrinterMonitor,
                         TevkCloudAddress::deviceRegistrationEndpoint(QStringLiteral("/mqtt/printerRegister.php")),
                         kForm, TevkCloudForm().addBase64("sn", sn).body(), 0);
}

// The address is a complete URL and is not joined to the store's endpoint. The request is tracked
// as ModelImage, unlike requireImageFromServer(), which returns its reply.
void HttpOper::requireModelImage(const QString& address)
{
    m_pImpl->sendTracked(ModelImage, QUrl(address, QUrl::TolerantMode), kForm, QByteArray(), kGuardMs, QByteArray(),
                         true);
}

// The caller receives the reply, connects to it and disposes of it; no guard timer is started
// here. An address that is not acceptable gives the reply of refusedReply() without a request.
QNetworkReply* HttpOper::requireImageFromServer(const QString& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (!TevkCloudAddress::isAcceptable(url))
        return m_pImpl->refusedReply();
    return m_pImpl->manager()->get(Impl::makeRequest(url, kForm));
}

// Works like requireImageFromServer(), but with the zip content type on the request.
QNetworkReply* HttpOper::requireDownloadFile(QString address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (!TevkCloudAddress::isAcceptable(url))
        return m_pImpl->refusedReply();
    return m_pImpl->manager()->get(Impl::makeRequest(url, QByteArrayLiteral("application/zip")));
}

// Reports one printer operation without informing any delegate. ope is sent as its enum number, so
// reordering the enumerators would change what the service receives.
void HttpOper::updateStatistics(QString user, QString printerSn, OperStatisticsType ope, int cli)
{
    const QUrl url = TevkCloudAddress::endpoint(QStringLiteral("/statistics/data"));
    if (url.isEmpty())
        return;
    // The writer orders the keys: the text reads {"cli":..,"ope":..,"printerSn":..,"user":..}.
    const QJsonObject event{{QStringLiteral("ope"), int(ope)},
                            {QStringLiteral("user"), user},
                            {QStringLiteral("cli"), cli},
                            {QStringLiteral("printerSn"), printerSn}};
    QNetworkReply* reply =
        m_pImpl->manager()->post(Impl::makeRequest(url, kJson), QJsonDocument(event).toJson(QJsonDocument::Compact));
    // Nobody reads the answer, but every Start, Pause, Cancel and Resume sends one: a service
    // that never answers must not collect them. The reply goes as soon as it ends, and the
    // frame's guard ends it (abort finishes it) when the service keeps silent.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // The timer is a child of the reply, so it is deleted with it and cannot fire for a reply that
    // is gone.
    auto* guard = new QTimer(reply);
    guard->setSingleShot(true);
    connect(guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    guard->start(Impl::scaledDelay(kGuardMs));
}

} // namespace TevkStore
