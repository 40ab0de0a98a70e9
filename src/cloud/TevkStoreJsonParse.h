#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace TevkStore {

class DetailModel;
class UploadModel;

// Turns the cloud service's replies into a yes or no, a kept message and the records of the
// signed-in user and the store. Every service reply is an envelope {"code","msg","data"}: it
// succeeds exactly when it is JSON and "code" is a whole non-zero number. Every field goes through
// the typed readings of TevkJsonRead, so a wrong type reads as missing. No parser logs a body.
// GUI thread only; read getMsg() right after the parse.
class JsonParse : public QObject
{
    Q_OBJECT
public:
    static JsonParse* getInstance();

    QString getMsg() const { return m_msg; }
    void setMsg(const QString& message) { m_msg = message; }

    // Lists longer than this fail their reply: no page or account holds that many entries, and
    // building them would let one reply take the memory of the program.
    static int maxListEntries();

    // Account.
    bool parseCreateUser(const QByteArray& reply);
    // Signs the customer in: needs a positive whole customer id and non-empty e-mail and names.
    // The same customer again changes nothing and tells nobody.
    bool parseUserLogin(const QByteArray& reply);
    bool parseWelcomImg(const QByteArray& reply, QString& first, QString& second, QString& third);

    // Catalogue.
    bool parseRecommendModelList(const QByteArray& reply, int& total);
    bool parseAllModelList(const QByteArray& reply, int& total);
    bool parseDiffTypeModel(const QByteArray& reply, int& total);
    bool parseSearchModel(const QByteArray& reply, int& total);
    bool parseModelDetail(const QByteArray& reply, DetailModel* model);
    bool parseFreeModel(const QByteArray& reply);
    bool parseBuyedModelList(const QByteArray& reply, int& total);

    // Wish list and reviews.
    bool parseFavoriteList(const QByteArray& reply, int& total);
    bool parseAddFavoriteList(const QByteArray& reply);
    bool parseDeleFavoriteList(const QByteArray& reply);
    bool parseCommentList(const QByteArray& reply, int& total);
    bool parseAddComment(const QByteArray& reply);
    bool parseUpdateComment(const QByteArray& reply);

    // Cart, order, payment and balance.
    bool parseShopCarList(const QByteArray& reply, int& total);
    bool parseAddModelToShopCar(const QByteArray& reply);
    bool parseUpdateModelToShopCar(const QByteArray& reply);
    bool parseDeleModelFromShopCar(const QByteArray& reply);
    bool parseAllShopCarModelPrice(const QByteArray& reply, float& subtotal);
    bool parseClearShopCar(const QByteArray& reply);
    bool parsePaymentOrder(const QByteArray& reply, QString& orderId);
    bool parseCommitOrder(const QByteArray& reply);
    // Payment service replies. The token needs "access_token"; the payment needs "id" and both
    // links, picked by "rel" (by position only when no link has one), the approval link https on
    // the configured payment web host and the execute link on the payment API host. The payment
    // must also be created for `amount` (to the cent) in USD: a payment for another sum must not
    // reach the buyer's approval, whatever the execution would report later.
    bool parseToken(const QByteArray& reply, QString& token);
    bool parsePayment(const QByteArray& reply, QString& paymentId, QString& approvalUrl, QString& executeUrl,
                      double amount);
    // Succeeds only for the payment that was created: state exactly "approved", the same id and an
    // amount of the same total (to the cent) in USD.
    bool parseExecutePayment(const QByteArray& reply, const QString& paymentId, double amount);
    bool parseCheckPayment(const QByteArray& reply);
    bool paraseBalancePayment(const QByteArray& reply);
    bool paraseBalanceInfo(const QByteArray& reply, double& balance);
    bool paraseBalanceWithdraw(const QByteArray& reply);
    bool paraseBalanceWithdrawCode(const QByteArray& reply, QString& unused);
    bool paraseATransactionDetail(const QByteArray& reply);
    bool paraseALLTransactionDetailOrBalanceDetail(const QByteArray& reply);
    bool paraseSerchDetail(const QByteArray& reply);
    bool paraseServiceTotalQuestion(const QByteArray& reply);
    bool paraseServiceCommitAddvice(const QByteArray& reply);

    // Printer service.
    bool parseUpdateVersion(const QByteArray& reply, QString& address, QString& version);
    bool parseCompareUserPrinter(const QByteArray& reply);
    bool parseRegisterPrinterMonitor(const QByteArray& reply, QString& deviceSecret, QString& deviceName);
    bool hasSuccess(const QByteArray& reply);
    bool parsePaypalToken(const QByteArray& reply);
    bool parsePaymentID(const QByteArray& reply);

    // Uploaded models.
    bool parseUploadModelIndex(const QByteArray& reply, int& total);
    bool parseUploadModelDetail(const QByteArray& reply, UploadModel* model);
    bool parseUploadModelUpdate(const QByteArray& reply);
    bool parseUploadModelDelete(const QByteArray& reply);
    bool parseUploadModelDeletePic(const QByteArray& reply);
    bool parseUploadModelUpdatePic(const QByteArray& reply, QString& path);
    bool parseUploadModelSetMainPic(const QByteArray& reply);

private:
    JsonParse() = default;
    // Reads the body, keeps the message; true when the envelope reports success.
    bool envelope(const QByteArray& reply, QJsonObject& root);
    // Reads the body as JSON without the envelope; false (message untouched) when it is none.
    bool readJson(const QByteArray& reply, QJsonObject& root);
    bool parseModelList(const QByteArray& reply, int& total);
    bool parseOneCartItem(const QByteArray& reply);
    bool tooLong(int entries);

    QString m_msg;
    QString m_problem; // the reader's description of the last body, empty when it was JSON
};

} // namespace TevkStore
