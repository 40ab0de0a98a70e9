/*
 * Turns the JSON bodies of cloud replies into model objects, output parameters and a message for
 * the user. The usual path runs through envelope(), which parses the text, stores the reply's msg
 * in m_msg and reports a non-zero code as success; after that a parser reads the data member. The
 * list parsers check code and length before they clear the shared collection they refill, so a
 * refused reply leaves the earlier contents in place. parseToken(), parsePayment() and
 * parseExecutePayment() use readJson() directly and judge the members themselves. Since m_msg and
 * m_problem are shared by all calls on the one instance, read the message before parsing another
 * reply.
 */
#include "TevkStoreJsonParse.h"

#include "TevkCloudAddress.h"
#include "TevkJsonRead.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreBuyedModel.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreComment.h"
#include "TevkStoreCommentModel.h"
#include "TevkStoreDetailModel.h"
#include "TevkStoreFavoriteModel.h"
#include "TevkStoreModelManager.h"
#include "TevkStoreUploadModel.h"
#include "TevkStoreUser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <cmath>
#include <limits>

namespace TevkStore {

namespace {
using R = TevkJsonRead;

// Builds the member names handed to the TevkJsonRead helpers. fromLatin1 turns each byte into one
// character, so a key outside Latin-1 would not match.
QString L(const char* key)
{
    return QString::fromLatin1(key);
}

// printf's "%g": at most six significant digits, no trailing zeros (12.5, 3, 1e+07).
QString general(double value)
{
    return QString::asprintf("%g", value);
}

// Casting a double outside the range of int is undefined behaviour in C++, so the limits are
// tested before the cast. 3e9 gives 2147483647, -3e9 gives -2147483648, and NaN or either infinity
// gives 0.
int clampToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// Halves upward: 12.5 gives 13, -2.5 gives -2.
int roundHalfUp(double value)
{
    // NaN and infinities pass through floor unchanged and end as 0 in clampToInt().
    return clampToInt(std::floor(value + 0.5));
}

// Drops the fraction toward zero before clamping: 12.9 gives 12 and -2.9 gives -2.
int truncate(double value)
{
    return clampToInt(std::trunc(value));
}

// ModelSize is built in the order height, length, width throughout these parsers. All three are
// plain ints, so a swapped pair would compile without a warning.
ModelSize roundedSize(const QJsonObject& size)
{
    return ModelSize(roundHalfUp(R::number(size, L("height"))), roundHalfUp(R::number(size, L("length"))),
                     roundHalfUp(R::number(size, L("width"))));
}

// Counterpart of roundedSize() for the purchased list: a height of 12.5 becomes 12 here but 13 in
// the model detail.
ModelSize truncatedSize(const QJsonObject& size)
{
    return ModelSize(truncate(R::number(size, L("height"))), truncate(R::number(size, L("length"))),
                     truncate(R::number(size, L("width"))));
}

// Translated on each call instead of being kept in a static, so the text follows the translator
// installed at that moment.
QString paypalMessage()
{
    return JsonParse::tr("Cannot connect to Paypal website, please check your network connection and try again.");
}

QString paymentFailedMessage()
{
    return JsonParse::tr("Your payment failed. Please try again.");
}

// Whether the payment service's reply names the first transaction's amount as `amount` (compared
// to the cent) in US dollars.
bool paymentAmountIs(const QJsonObject& root, double amount)
{
    const QJsonObject paid = R::object(R::element(R::array(root, L("transactions")), 0), L("amount"));
    bool isNumber = false;
    const double total = R::text(paid, L("total")).toDouble(&isNumber);
    // Both amounts become whole cents before they are compared, because a product such as 19.99 *
    // 100 can land slightly off 1999 in binary; llround brings it back to 1999. The finite tests
    // must come first, since llround has no defined result for NaN or infinity. The currency must
    // match exactly, including case.
    return isNumber && std::isfinite(total) && std::isfinite(amount) &&
           std::llround(total * 100.0) == std::llround(amount * 100.0) &&
           R::text(paid, L("currency")) == QLatin1String("USD");
}
} // namespace

// The instance is created on the first call and lives until the process ends. It carries the
// message state that the parsers share.
JsonParse* JsonParse::getInstance()
{
    static JsonParse* instance = new JsonParse;
    return instance;
}

// Limit applied by tooLong() to one array at a time: 10000 entries pass, 10001 are refused.
int JsonParse::maxListEntries()
{
    return 10000;
}

// On failure root keeps what the caller put in it and the reason is in m_problem. Clearing
// m_problem first matters, because parseRegisterPrinterMonitor() later tests it to tell an
// unreadable body from a refusal.
bool JsonParse::readJson(const QByteArray& reply, QJsonObject& root)
{
    QJsonDocument doc;
    m_problem.clear();
    if (!R::parse(reply, doc, &m_problem))
        return false;
    // An array at the top counts as an object with no members.
    root = doc.isObject() ? doc.object() : QJsonObject();
    return true;
}

// True needs both readable JSON and a code that reads as non-zero. False therefore has two causes,
// and after a zero code root is still filled and m_msg holds the service's own text.
bool JsonParse::envelope(const QByteArray& reply, QJsonObject& root)
{
    m_msg = QLatin1String("");
    if (!readJson(reply, root)) {
        m_msg = QObject::tr("Unable to parse the response: %1").arg(m_problem);
        return false;
    }
    // Empty, not null, when the reply has none: null means nothing was parsed yet.
    m_msg = R::text(root, L("msg"));
    if (m_msg.isNull())
        m_msg = QLatin1String("");
    return R::wholeNumber(root, L("code")) != 0;
}

// Returns true when the list must be refused, and then overwrites the message envelope() took from
// the reply. Call it before clearing or filling anything, since a caller that returns false
// afterwards does not restore old contents.
bool JsonParse::tooLong(int entries)
{
    if (entries <= maxListEntries())
        return false;
    qWarning() << "Cloud reply refused: a list of" << entries << "entries, more than" << maxListEntries();
    m_msg = tr("The service sent more entries than the program accepts.");
    return true;
}

// ---- account --------------------------------------------------------------------------------

bool JsonParse::parseCreateUser(const QByteArray& reply)
{
    QJsonObject root;
    return envelope(reply, root);
}

// Reads and checks all values before touching User, so a rejected reply leaves the present sign-in
// as it was. Token, jwt, quote id and picture are not required; id, email and both names are.
bool JsonParse::parseUserLogin(const QByteArray& reply)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    const QJsonObject data = R::object(root, L("data"));
    const int customerId = R::wholeNumber(data, L("customer_id"));
    const QString email = R::text(data, L("email"));
    const QString firstname = R::text(data, L("firstname"));
    const QString lastname = R::text(data, L("lastname"));
    const QString token = R::text(data, L("token"));
    const QString jwt = R::text(data, L("jwt"));
    const int quoteId = R::wholeNumber(data, L("quote_id"));
    const QString picture = R::text(data, L("pic_path"));
    // A customer id sent as text (or 0, or negative) would sign in a customer the service never
    // named.
    if (customerId <= 0 || email.isEmpty() || firstname.isEmpty() || lastname.isEmpty())
        return false;
    User& user = User::getInstance();
    // For the customer User already holds, nothing below runs: the stored fields and the cart
    // object stay as they were, and true is still returned.
    if (customerId == user.customer_id())
        return true;
    user.setCustomer_id(customerId);
    user.setEmail(email);
    user.setFirstname(firstname);
    user.setLastname(lastname);
    user.setToken(token);
    user.setjwt(jwt);
    user.setUserPicture(picture);
    // A newly signed-in customer gets a fresh cart object built from the quote id. Its lines come
    // later, through parseShopCarList() or parseOneCartItem().
    user.setPUserCar(new BuyCar(quoteId));
    return true;
}

bool JsonParse::parseWelcomImg(const QByteArray& reply, QString& first, QString& second, QString& third)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    const QJsonArray data = R::array(root, L("data"));
    // The outputs are filled by position, and entries after the third are ignored. No size test is
    // made here, so a shorter list relies on how R::element treats an index past the end.
    first = R::text(R::element(data, 0), L("img"));
    second = R::text(R::element(data, 1), L("img"));
    third = R::text(R::element(data, 2), L("img"));
    return true;
}

// ---- catalogue ------------------------------------------------------------------------------

bool JsonParse::parseModelList(const QByteArray& reply, int& total)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    const QJsonArray data = R::array(root, L("data"));
    if (tooLong(data.size()))
        return false;
    // This is the reply's own total member, not the number of entries in data, so the two can
    // differ when a reply carries just part of a list.
    total = R::count(root, L("total"));
    ModelManager* manager = ModelManager::getInstance();
    // The list is replaced, not extended; code holding on to entries from an earlier reply must
    // not count on them after this call.
    manager->clearAllModel();
    for (int i = 0; i < data.size(); ++i) {
        const QJsonObject e = R::element(data, i);
        // The price is narrowed from double to float, which keeps about seven significant digits:
        // 19.99 is held as roughly 19.9899998.
        manager->addModel(new TevkModel(R::wholeNumber(e, L("entity_id")), R::text(e, L("name")), R::text(e, L("sku")),
                                        R::text(e, L("img")), float(R::number(e, L("price")))));
    }
    return true;
}

// Recommended, complete, by-type and search results all go through parseModelList() and share
// ModelManager's single list, so a reply of one kind replaces what another kind put there.
bool JsonParse::parseRecommendModelList(const QByteArray& reply, int& total)
{
    return parseModelList(reply, total);
}

bool JsonParse::parseAllModelList(const QByteArray& reply, int& total)
{
    return parseModelList(reply, total);
}

bool JsonParse::parseDiffTypeModel(const QByteArray& reply, int& total)
{
    return parseModelList(reply, total);
}

bool JsonParse::parseSearchModel(const QByteArray& reply, int& total)
{
    return parseModelList(reply, total);
}

// Fills the caller's model in place. envelope() runs before the null test, so m_msg is set from
// the reply even when no model is given.
bool JsonParse::parseModelDetail(const QByteArray& reply, DetailModel* model)
{
    QJsonObject root;
    if (!envelope(reply, root) || !model)
        return false;
    const QJsonArray data = R::array(root, L("data"));
    // The last entry of data is the one used: with three entries that is index 2. An empty array
    // asks R::element for index -1.
    const QJsonObject d = R::element(data, data.size() - 1);
    const QJsonArray imgs = R::array(d, L("imgs"));
    if (tooLong(imgs.size()))
        return false;
    // An entry that is not a string is kept as a null string, so the pictures keep the same count
    // and positions as imgs.
    QStringList pictures;
    for (const QJsonValue& img : imgs)
        pictures.append(img.isString() ? img.toString() : QString());
    const QJsonObject s = R::element(R::array(d, L("summary")), 0);
    ModelSummary summary;
    summary.setPrinter_type(R::text(s, L("printer_type")));
    summary.setGlue_information(R::text(s, L("glue_information")));
    // Quantity and print time are numbers in this reply and are formatted as text for the summary,
    // so 12.50 becomes "12.5". The purchased list reads the same two as text.
    summary.setGlue_quantity(general(R::number(s, L("glue_quantity"))));
    summary.setModel_description(R::text(s, L("model_description")));
    summary.setModel_name(R::text(s, L("model_name")));
    summary.setModel_size(roundedSize(R::object(s, L("model_size"))));
    summary.setModel_print_time(general(R::number(s, L("print_time"))));
    summary.setModel_slice_time(QString::number(R::wholeNumber(s, L("slice_time"))));
    summary.setUser_information(R::text(s, L("author_name")));
    summary.setPublish_time(R::text(s, L("publish_time")));

    model->setEntity_id(R::wholeNumber(d, L("entity_id")));
    model->setName(R::text(d, L("name")));
    model->setSku(R::text(d, L("sku")));
    model->setImgList(pictures);
    model->setWishList(R::wholeNumber(d, L("wishlist")));
    model->setDescription(R::text(d, L("description")));
    model->setPrice(float(R::number(d, L("price"))));
    // lic is read from the summary object, while the values around it come from the data entry. In
    // the purchased list and the upload detail it sits at the entry level instead.
    model->setLicenstContents(R::wholeNumber(s, L("lic")));
    model->setSummary(summary);
    model->setDownloadNum(R::wholeNumber(d, L("download_num")));
    model->setWishNum(R::wholeNumber(d, L("wish_num")));
    model->setReviewNum(R::wholeNumber(d, L("review_num")));
    model->setScore(R::wholeNumber(d, L("score")));
    model->setAuthorImg(R::text(d, L("author_img")));
    return true;
}

bool JsonParse::parseFreeModel(const QByteArray& reply)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    // On success a fixed text replaces the service's msg; after a failure the service's msg stays.
    m_msg = tr("Your purchase was successful.");
    return true;
}

bool JsonParse::parseBuyedModelList(const QByteArray& reply, int& total)
{
    QJsonObject root;
    // readJson() does not touch m_msg, so without this line an unreadable body would leave the
    // message of an earlier reply standing.
    m_msg = QLatin1String("");
    // Unlike the other parsers, an unreadable body leaves the message empty: the library shows
    // its own text.
    if (!readJson(reply, root))
        return false;
    m_msg = R::text(root, L("msg"));
    // The code test of envelope() is repeated here because envelope() itself would put the parse
    // error into m_msg.
    if (R::wholeNumber(root, L("code")) == 0)
        return false;
    const QJsonArray data = R::array(root, L("data"));
    if (tooLong(data.size()))
        return false;
    total = R::count(root, L("total"));
    User& user = User::getInstance();
    user.clearBuyedModel();
    for (int i = 0; i < data.size(); ++i) {
        const QJsonObject e = R::element(data, i);
        // The summary is filled from this nested object, whereas id, name, picture, price, file
        // paths and purchase time come from the entry itself.
        const QJsonObject a = R::object(e, L("author_infos"));
        ModelSummary summary;
        summary.setPrinter_type(R::text(a, L("printer_type")));
        summary.setGlue_information(R::text(a, L("glue_information")));
        summary.setGlue_quantity(R::text(a, L("glue_quantity")));
        summary.setModel_description(R::text(a, L("model_description")));
        summary.setModel_name(R::text(a, L("model_name")));
        summary.setModel_price(R::text(a, L("model_price")));
        summary.setModel_size(truncatedSize(R::object(a, L("model_size"))));
        summary.setModel_print_time(R::text(a, L("print_time")));
        summary.setModel_slice_time(R::text(a, L("slice_time")));
        summary.setUser_information(R::text(a, L("author_info")));
        // No sku is read from this reply; a null string is passed between name and picture.
        auto* model = new BuyedModel(R::wholeNumber(e, L("entity_id")), R::text(e, L("name")), QString(),
                                     R::text(e, L("img")), float(R::number(e, L("price"))), R::text(e, L("stl")),
                                     R::text(e, L("kstl")), R::text(e, L("purchased_time")), summary);
        model->setLicenstContents(R::wholeNumber(e, L("lic")));
        user.addBuyedModel(model);
    }
    return true;
}

// ---- wish list and reviews ------------------------------------------------------------------

bool JsonParse::parseFavoriteList(const QByteArray& reply, int& total)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    const QJsonArray data = R::array(root, L("data"));
    if (tooLong(data.size()))
        return false;
    total = R::count(root, L("total"));
    User& user = User::getInstance();
    // Reached only after the code and length checks, so a failed refresh keeps the wish list held
    // so far.
    user.clearWishlist();
    for (int i = 0; i < data.size(); ++i) {
        const QJsonObject e = R::element(data, i);
        user.addModelToFavorite(new FavoriteModel(R::wholeNumber(e, L("entity_id")), R::text(e, L("name")),
                                                  R::text(e, L("sku")), R::text(e, L("img")),
                                                  float(R::number(e, L("price")))));
    }
    return true;
}

// Judges the reply and leaves the wish list in User alone, as parseDeleFavoriteList() does;
// parseFavoriteList() is what refills it.
bool JsonParse::parseAddFavoriteList(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::parseDeleFavoriteList(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::parseCommentList(const QByteArray& reply, int& total)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    const QJsonArray data = R::array(root, L("data"));
    if (tooLong(data.size()))
        return false;
    CommentModel* comments = CommentModel::getInstance();
    // One shared CommentModel holds the reviews of one reply at a time, so reviews parsed earlier,
    // even for another model, are dropped here.
    comments->clear();
    total = R::count(root, L("total"));
    for (int i = 0; i < data.size(); ++i) {
        const QJsonObject e = R::element(data, i);
        auto* comment = new Comment;
        comment->setReview_id(R::text(e, L("review_id")));
        comment->setTitle(R::text(e, L("title")));
        comment->setDetail(R::text(e, L("detail")));
        comment->setNickname(R::text(e, L("nickname")));
        comment->setCreatedAt(R::text(e, L("created_at")));
        comment->setUserPicturePath(R::text(e, L("pic_path")));
        comment->setScore(R::wholeNumber(e, L("score")));
        comments->addComment(comment);
    }
    return true;
}

bool JsonParse::parseAddComment(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::parseUpdateComment(const QByteArray& reply)
{
    return hasSuccess(reply);
}

// ---- cart, order, payment, balance ----------------------------------------------------------

bool JsonParse::parseShopCarList(const QByteArray& reply, int& total)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    const QJsonArray data = R::array(root, L("data"));
    if (tooLong(data.size()))
        return false;
    total = R::count(root, L("total"));
    User& user = User::getInstance();
    user.clearBuycar();
    for (int i = 0; i < data.size(); ++i) {
        const QJsonObject e = R::element(data, i);
        auto* line =
            new CarModel(R::wholeNumber(e, L("entity_id")), R::text(e, L("name")), R::text(e, L("sku")),
                         R::text(e, L("img")), float(R::number(e, L("price"))), R::wholeNumber(e, L("item_id")),
                         R::wholeNumber(e, L("product_id")), R::wholeNumber(e, L("qty")), false);
        // A true result hands the line over to the cart. On false it still belongs to this
        // function and has to be freed here.
        if (!user.addModelToCar(line))
            delete line; // no cart before a sign-in
    }
    // Also reached when the lines were refused for want of a cart, so true together with a
    // positive total does not prove that the cart has lines.
    return true;
}

// Here data is a single object, not an array, and the cart is not cleared first: the line joins
// those already there.
bool JsonParse::parseOneCartItem(const QByteArray& reply)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    const QJsonObject e = R::object(root, L("data"));
    // entity_id and product_id are not read from this reply, so -1 takes both places. Code that
    // looks up a cart line by either must expect -1 on lines that came this way; item_id is the
    // one read from the reply.
    auto* line = new CarModel(-1, R::text(e, L("name")), R::text(e, L("sku")), R::text(e, L("img")),
                              float(R::number(e, L("price"))), R::wholeNumber(e, L("item_id")), -1,
                              R::wholeNumber(e, L("qty")), false);
    if (!User::getInstance().addModelToCar(line))
        delete line;
    return true;
}

bool JsonParse::parseAddModelToShopCar(const QByteArray& reply)
{
    return parseOneCartItem(reply);
}

// An update also passes a new CarModel to addModelToCar(), so matching it with an existing line
// for the same item is left to User and its cart.
bool JsonParse::parseUpdateModelToShopCar(const QByteArray& reply)
{
    return parseOneCartItem(reply);
}

// Neither this nor parseClearShopCar() changes the cart held by User; both report just the result
// and the message.
bool JsonParse::parseDeleModelFromShopCar(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::parseAllShopCarModelPrice(const QByteArray& reply, float& subtotal)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    subtotal = float(R::number(R::object(root, L("data")), L("subtotal")));
    return true;
}

bool JsonParse::parseClearShopCar(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::parsePaymentOrder(const QByteArray& reply, QString& orderId)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    // A missing order_id does not make the call fail. True says only that the code was non-zero,
    // so test orderId for emptiness before using it.
    orderId = R::text(R::object(root, L("data")), L("order_id"));
    return true;
}

bool JsonParse::parseCommitOrder(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::parseToken(const QByteArray& reply, QString& token)
{
    QJsonObject root;
    // The frame's own time-out and error bodies are JSON too: without the token the step fails.
    if (!readJson(reply, root) || R::text(root, L("access_token")).isEmpty()) {
        m_msg = paypalMessage();
        return false;
    }
    token = R::text(root, L("access_token"));
    // Success does not reset m_msg, which still holds the text of an earlier parse. The same goes
    // for parsePayment() and parseExecutePayment(): read the message only after false.
    return true;
}

bool JsonParse::parsePayment(const QByteArray& reply, QString& paymentId, QString& approvalUrl, QString& executeUrl,
                             double amount)
{
    // Id and links are collected in locals and copied to the three outputs at the very end, so a
    // failed check leaves the caller's variables unchanged.
    QJsonObject root;
    if (!readJson(reply, root)) {
        m_msg = paypalMessage();
        return false;
    }
    const QString id = R::text(root, L("id"));
    const QJsonArray links = R::array(root, L("links"));
    QString approval;
    QString execute;
    // Records whether at least one link names its rel. A single named link, whatever its name,
    // switches off the choice by position below, so a reply that names its links but lacks
    // "execute" fails instead of using a guessed one.
    bool anyRel = false;
    for (int i = 0; i < links.size(); ++i) {
        const QJsonObject link = R::element(links, i);
        const QString rel = R::text(link, L("rel"));
        if (rel.isEmpty())
            continue;
        anyRel = true;
        // The isEmpty tests make the first non-empty href win when a rel appears twice. The order
        // of the links does not matter on this path.
        if (rel == QLatin1String("approval_url") && approval.isEmpty())
            approval = R::text(link, L("href"));
        else if (rel == QLatin1String("execute") && execute.isEmpty())
            execute = R::text(link, L("href"));
    }
    // With no rel at all, the links are taken by position, counted from 0: the second as approval
    // page and the third as execute link. They still have to pass the host checks below.
    if (!anyRel) {
        approval = R::text(R::element(links, 1), L("href"));
        execute = R::text(R::element(links, 2), L("href"));
    }
    // The approval page is shown to the buyer and the execute link gets the bearer token: both
    // must be where the configured payment service is.
    const bool approvalOk = TevkCloudAddress::isOnHost(QUrl(approval), TevkCloudAddress::paymentWebBase());
    // The execute link is held to the API base and the approval page to the web base, so swapped
    // links are refused whenever those hosts differ.
    const bool executeOk = TevkCloudAddress::isOnHost(QUrl(execute), TevkCloudAddress::paymentApiBase());
    if (id.isEmpty() || !approvalOk || !executeOk) {
        m_msg = paypalMessage();
        return false;
    }
    // Checked after id and links, so a wrong amount or currency gives the "payment failed" text
    // instead of the connection text.
    if (!paymentAmountIs(root, amount)) {
        m_msg = paymentFailedMessage();
        return false;
    }
    paymentId = id;
    approvalUrl = approval;
    executeUrl = execute;
    return true;
}

bool JsonParse::parseExecutePayment(const QByteArray& reply, const QString& paymentId, double amount)
{
    QJsonObject root;
    // The state must be "approved" and the id must be the caller's paymentId, so approval of a
    // different payment does not count. Without the isEmpty test, a reply lacking an id could
    // match an empty paymentId.
    bool ok = readJson(reply, root) && R::text(root, L("state")) == QLatin1String("approved") && !paymentId.isEmpty() &&
              R::text(root, L("id")) == paymentId;
    // The && skips the amount comparison once an earlier test has failed; the caller passes the
    // amount it expects to have been paid.
    ok = ok && paymentAmountIs(root, amount);
    if (!ok)
        m_msg = paymentFailedMessage();
    return ok;
}

bool JsonParse::parseCheckPayment(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::paraseBalancePayment(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::paraseBalanceInfo(const QByteArray& reply, double& balance)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    // The balance stays a double, unlike the model prices and the cart subtotal, which are
    // narrowed to float. It is written only on success.
    balance = R::number(R::object(root, L("data")), L("sum"));
    return true;
}

bool JsonParse::paraseBalanceWithdraw(const QByteArray& reply)
{
    return hasSuccess(reply);
}

// The string parameter is unnamed and never written, so a caller gets nothing through it beyond
// what it passed in.
bool JsonParse::paraseBalanceWithdrawCode(const QByteArray& reply, QString&)
{
    return hasSuccess(reply);
}

bool JsonParse::paraseATransactionDetail(const QByteArray& reply)
{
    return hasSuccess(reply);
}

// The data member is not read, here or in the neighbouring calls that return hasSuccess(); the
// caller learns just the result and the message.
bool JsonParse::paraseALLTransactionDetailOrBalanceDetail(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::paraseSerchDetail(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::paraseServiceTotalQuestion(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::paraseServiceCommitAddvice(const QByteArray& reply)
{
    return hasSuccess(reply);
}

// ---- printer service ------------------------------------------------------------------------

bool JsonParse::parseUpdateVersion(const QByteArray& reply, QString& address, QString& version)
{
    // Cleared before parsing so that a failed reply cannot leave an earlier address in the
    // caller's variable. version is not cleared and keeps its old value on failure.
    address.clear();
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    const QJsonObject data = R::object(root, L("data"));
    address = R::text(data, L("path"));
    version = R::text(data, L("fv"));
    return true;
}

bool JsonParse::parseCompareUserPrinter(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::parseRegisterPrinterMonitor(const QByteArray& reply, QString& deviceSecret, QString& deviceName)
{
    QJsonObject root;
    const bool ok = envelope(reply, root);
    // envelope() returns false both for an unreadable body and for a zero code, so m_problem is
    // used to tell them apart. With a zero code the function goes on, fills both outputs and then
    // returns false.
    if (!m_problem.isEmpty())
        return false;
    // The printer gets both values whatever the code says.
    const QJsonObject data = R::object(root, L("data"));
    deviceSecret = R::text(data, L("DeviceSecret"));
    deviceName = R::text(data, L("DeviceName"));
    return ok;
}

// Shared by the calls whose reply matters only for its code and msg; the message is left in m_msg
// as envelope() set it.
bool JsonParse::hasSuccess(const QByteArray& reply)
{
    QJsonObject root;
    return envelope(reply, root);
}

bool JsonParse::parsePaypalToken(const QByteArray&)
{
    return true;
}

bool JsonParse::parsePaymentID(const QByteArray&)
{
    return true;
}

// ---- uploaded models ------------------------------------------------------------------------

bool JsonParse::parseUploadModelIndex(const QByteArray& reply, int& total)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    const QJsonArray data = R::array(root, L("data"));
    if (tooLong(data.size()))
        return false;
    User& user = User::getInstance();
    user.clearUploadModel();
    total = R::count(root, L("total"));
    for (int i = 0; i < data.size(); ++i) {
        const QJsonObject e = R::element(data, i);
        auto* model = new UploadModel;
        model->setId(R::wholeNumber(e, L("id")));
        model->setPrinterID(R::text(e, L("printer_id")));
        model->setInitiatived(R::wholeNumber(e, L("initiatived")));
        model->setPrinterType(R::text(e, L("printer_type")));
        model->setResinType(R::text(e, L("resin_type")));
        // Consumption, sizes and times are read as numbers in this list, while
        // parseUploadModelDetail() reads the same members as text. The two field lists look alike,
        // but their conversions cannot be exchanged.
        model->setResionConsumption(general(R::number(e, L("resin_consumption"))));
        model->setModelCategory(R::text(e, L("model_category")));
        model->setModelName(R::text(e, L("model_name")));
        model->setModelSku(R::text(e, L("model_sku")));
        model->setModelImgNum(R::wholeNumber(e, L("model_img_num")));
        model->setModelPrice(float(R::number(e, L("model_price"))));
        // The sizes are three flat members of the entry, not a nested model_size object, so
        // truncatedSize() cannot be used.
        model->setModelSize(ModelSize(truncate(R::number(e, L("model_height"))),
                                      truncate(R::number(e, L("model_length"))),
                                      truncate(R::number(e, L("model_width")))));
        model->setModelDesc(R::text(e, L("model_description")));
        model->setPrinterTime(QString::number(R::wholeNumber(e, L("print_time"))));
        model->setSliceTime(QString::number(R::wholeNumber(e, L("slice_time"))));
        model->setAutorName(R::text(e, L("author_name")));
        model->setDownloadPath(R::text(e, L("download_path")));
        model->setTevkPath(R::text(e, L("tevk_path")));
        model->setImgs(R::text(e, L("imgs_path")));
        model->setCreateTime(R::text(e, L("created_at")));
        model->setUpdateTime(R::text(e, L("updated_at")));
        model->setQuestion(R::text(e, L("question")));
        model->setRejectReson(R::text(e, L("reject_reson")));
        model->setStatus(R::wholeNumber(e, L("status")));
        model->setRlId(R::wholeNumber(e, L("rl_id")));
        model->setLevel(R::text(e, L("level")));
        user.addUploadModel(model);
    }
    return true;
}

namespace {
int textToTruncated(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? truncate(value) : 0;
}

// Normalises text to a whole number: "007" becomes "7", while "12.5", empty text and values beyond
// int become "0".
QString wholeText(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return QString::number(ok ? value : 0);
}
} // namespace

bool JsonParse::parseUploadModelDetail(const QByteArray& reply, UploadModel* model)
{
    QJsonObject root;
    if (!envelope(reply, root) || !model)
        return false;
    const QJsonObject d = R::object(root, L("data"));
    const QJsonArray imgs = R::array(d, L("imgs_path"));
    const QJsonArray suggestions = R::array(d, L("suggestion"));
    // Both lists are checked before the first setter runs, so a refusal leaves the caller's model
    // unchanged.
    if (tooLong(imgs.size()) || tooLong(suggestions.size()))
        return false;
    model->setId(R::wholeNumber(d, L("id")));
    model->setPrinterID(R::text(d, L("printer_id")));
    model->setInitiatived(R::wholeNumber(d, L("initiatived")));
    model->setResinType(R::text(d, L("resin_type")));
    model->setResionConsumption(R::text(d, L("resin_consumption")));
    model->setModelCategory(R::text(d, L("model_category")));
    model->setModelName(R::text(d, L("model_name")));
    model->setModelSku(R::text(d, L("model_sku")));
    model->setModelImgNum(R::wholeNumber(d, L("model_img_num")));
    model->setModelPrice(float(R::number(d, L("model_price"))));
    model->setLicenstContents(R::wholeNumber(d, L("lic")));
    model->setModelSize(ModelSize(textToTruncated(R::text(d, L("model_height"))),
                                  textToTruncated(R::text(d, L("model_length"))),
                                  textToTruncated(R::text(d, L("model_width")))));
    model->setModelDesc(R::text(d, L("model_description")));
    model->setPrinterTime(wholeText(R::text(d, L("print_time"))));
    model->setSliceTime(wholeText(R::text(d, L("slice_time"))));
    model->setAutorName(R::text(d, L("author_name")));
    model->setDownloadPath(R::text(d, L("download_path")));
    model->setTevkPath(R::text(d, L("tevk_path")));
    model->setImgs(R::text(d, L("imgs_path")));
    model->setCreateTime(R::text(d, L("created_at")));
    model->setUpdateTime(R::text(d, L("updated_at")));
    model->setQuestion(R::text(d, L("question")));
    model->setRejectReson(R::text(d, L("reject_reson")));
    model->setStatus(R::wholeNumber(d, L("status")));
    model->setRlId(R::wholeNumber(d, L("rl_id")));
    model->setLevel(R::text(d, L("level")));
    // Must be set before the picture loop, which compares each entry with model->coverImg().
    model->setCoverImg(R::text(d, L("cover_img")));
    QStringList pictures;
    for (const QJsonValue& img : imgs) {
        const QString text = img.isString() ? img.toString() : QString();
        // Moves the cover to the front and keeps the others in order: a, b, c with cover b gives
        // b, a, c. If no entry matches the cover, the service's order stays.
        if (text == model->coverImg())
            pictures.prepend(text);
        else
            pictures.append(text);
    }
    // The model may have been filled before; without this, parsing its detail again would add the
    // suggestions a second time.
    model->cleanSuggestions();
    for (int i = 0; i < suggestions.size(); ++i) {
        const QJsonObject s = R::element(suggestions, i);
        auto* suggestion = new UploadModel::Suggestion;
        suggestion->setContent(R::text(s, L("comment")));
        suggestion->setTime(R::text(s, L("date")));
        model->addSuggestion(suggestion);
    }
    model->setImglist(pictures);
    return true;
}

bool JsonParse::parseUploadModelUpdate(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::parseUploadModelDelete(const QByteArray& reply)
{
    return hasSuccess(reply);
}

bool JsonParse::parseUploadModelDeletePic(const QByteArray& reply)
{
    return hasSuccess(reply);
}

// On success path receives the path the service gives for the picture; on failure it keeps the
// caller's value. The picture list of an UploadModel is not updated here.
bool JsonParse::parseUploadModelUpdatePic(const QByteArray& reply, QString& path)
{
    QJsonObject root;
    if (!envelope(reply, root))
        return false;
    path = R::text(R::object(root, L("data")), L("path"));
    return true;
}

bool JsonParse::parseUploadModelSetMainPic(const QByteArray& reply)
{
    return hasSuccess(reply);
}

} // namespace TevkStore
