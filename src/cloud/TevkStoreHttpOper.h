#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkReply;

namespace TevkStore {

class Impl;

// The one channel to the cloud service. Every tagged request ends in exactly one result (the
// reply body, the error reply or the time-out reply), handed to every registered delegate with
// the request's type; the frame never interprets a reply, each delegate filters by type and
// parses. GUI thread only.
//
// Transport rules every operation follows: https only (plain http only to this machine),
// redirects are not followed, a body over maxBodyBytes() is cut off as an error, no
// authentication challenge is answered, and form values are percent-encoded so that typed text
// can never add a field.
class HttpOper : public QObject
{
    Q_OBJECT
public:
    // The tag of every tracked request and its result. Values are fixed: delegates compare
    // against the numbers.
    enum OperType
    {
        CreateNewUser = 1,
        UserLogin = 2,
        RecommendModelList = 4,
        AllModelList = 5,
        ModelDetail = 6,
        FavoriteList = 7,
        AddFavoriteList = 8,
        DeleFavoriteList = 9,
        CommentList = 10,
        AddComment = 11,
        UpdateComment = 12,
        BuyedModelList = 13,
        ShopCarList = 14,
        AddModelToShopCar = 15,
        UpdateModelToShopCar = 16,
        DeleModelFromShopCar = 17,
        AllShopCarModelPrice = 18,
        ClearShopCar = 19,
        DiffTypeModel = 20,
        CommitOrder = 21,
        PaymentOrder = 22,
        GetPaypalToken = 23,
        Payment = 24,
        PaymentExecutePayment = 25,
        CheckPayment = 26,
        BalancePayment = 27,
        Balanceinfo = 28,
        BalanceWithdraw = 29,
        BalanceWithdrawAuthcode = 30,
        ATransactionDetail = 31,
        ALLTransactionDetailOrBalanceDetail = 32,
        SerchDetail = 33,
        ServiceTotalQuestion = 34,
        ServiceCommitAddvice = 35,
        BuyFreeModel = 36,
        ModelImage = 37,
        SearchModel = 38,
        UpdateVersion = 44,
        CompareUserPrinter = 45,
        RegisterPrinterMonitor = 46,
        UploadModelIndex = 47,
        UploadModelUpdate = 48,
        UploadModelDelete = 49,
        UploadModelDetail = 50,
        UploadModelDeletePic = 51,
        UploadModelSetMainPic = 53,
    };

    // The kind of a usage event, sent as the number "ope".
    enum OperStatisticsType
    {
        PrintStart = 2001,
        PrintPause = 2002,
        PrintCancel = 2003,
        PrintResume = 2004,
        ResinFill = 2005,
        ResinRedraw = 2006,
        FullScreenClean = 2007,
        ScreenTest = 2008,
        AutoPumpOn = 3001,
        AutoPumpOff = 3002,
        PrinterFirmwareUpdate = 3004,
        RemoteMonitorOn = 3005,
        RemoteMonitorOff = 3008,
        ResetLedPanelHours = 4001,
        ResetResinPumpHours = 4002,
        ResetWaterPumpHours = 4003,
        ResetAirPumpHours = 4004,
        ResetLcdScreenHours = 4005,
        ResetZeroPosition = 5001,
        FineAdjustZ = 5002,
        EthernetAutoAddress = 7001,
        EthernetFixedAddress = 7002,
        WifiAutoAddress = 7003,
        WifiFixedAddress = 7004,
    };

    // Receives every result of every tagged request. Not a QObject: participants derive from it
    // beside their own base, register when built and unregister when destroyed. The destructor
    // also takes out every remaining registration, so a forgotten unregister cannot leave a
    // dangling pointer behind.
    class HttpDelegate
    {
    public:
        // data is valid only during the call; copy it to keep it.
        virtual void httpRequireResult(OperType type, const QByteArray& data) = 0;
        virtual ~HttpDelegate();
    };

    static HttpOper* getInstance();

    // Appends without a check: a delegate registered twice hears every result twice.
    void registerHttpDelegate(HttpDelegate* delegate);
    // Takes out the first occurrence only.
    void unRegisterHttpDelegate(HttpDelegate* delegate);
    // Hands one result to every registered delegate in registration order. A delegate taken out
    // during the pass (by a nested event loop in another delegate) is skipped; one added during
    // the pass first hears the next result.
    void NotifyDelegate(OperType type, const QByteArray& data);

    // The number of the tagged request sent (or refused) last; read it right after a require call
    // to know that request's result again. Numbers start at 1 and are never reused.
    quint64 lastRequest() const;
    // The number of the request whose result the delegates are being handed now: 0 outside a
    // handover and for a result given to NotifyDelegate directly. Replies of one type carry
    // nothing that tells them apart, and they may come back in any order.
    quint64 currentResultRequest() const { return m_currentResult; }

    // The listing filter sent with every category listing and search.
    void setSortBy(QString modelName, QString sortBy, int begin, int end);
    QString condition() const { return m_condition; }
    QString modelName() const { return m_modelName; }
    int begin() const { return m_begin; }
    int end() const { return m_end; }

    // Store and account.
    void requireCreateNewUser(const QString& firstName, const QString& lastName, const QString& email,
                              const QString& password);
    void requireUserLogin(const QString& email, const QString& password);
    void requireWelcomImg(); // the service has no such call any more: sends nothing
    void requireRecommendModelList(const int& start, const int& num);
    void requireAllModelList(const int& start, const int& num);
    void requireModelDetail(const int& customerId, const int& entityId, const QString& sku);
    void requireDiffTypeModel(const int& start, const int& num, const int& printerType, const int& categoryId);
    void requireSearchModel(QString name, int start, int num, int printerType, QString condition, int begin, int end);
    void requireFavoriteList(const int& start, const int& num, const int& customerId);
    void requireAddFavoriteList(const int& customerId, const int& entityId, const QString& sku);
    void requireDeleFavoriteList(const int& customerId, const int& entityId);
    void requireCommentList(const int& entityId, const int& start, const int& num, QString sku);
    void requireAddComment(const int& entityId, const int& customerId, const QString& title, const QString& detail,
                           const int& score);
    void requireUpdateComment(const int& reviewId, const int& customerId, const QString& title, const QString& detail);
    void requireBuyedModelList(const int& start, const int& num, const int& customerId);
    void requireShopCarList(const QString& token);
    void requireAddModelToShopCar(const QString& token, const QString& quoteId, const QString& sku, const int& qty);
    void requireUpdateModelToShopCar(const QString& token, const QString& quoteId, const QString& sku, const int& qty,
                                     const int& itemId);
    void requireDeleModelFromShopCar(const QString& token, const int& itemId);
    void requireAllShopCarModelPrice(const QString& token);
    void requireClearShopCar(const QString& token);
    void requireCommitOrder(const QString& customerId, const QString& value);
    void requireBuyFreeModel(int customerId, QString goodsList, QString itemsList, QString token);

    // Payment and balance.
    void requirePaymentOrder(int customerId, const QString& token, QString goodsList, QString itemsList,
                             QString subtotal);
    void requireCheckPayment(QString paymentId, QString orderId);
    void requireBalancePayment(const QString& email, const QString& jwt, QString orderId, QString total);
    void requireBalanceinfo(const QString& email, const QString& jwt);
    void requireBalanceWithdraw(const QString& jwt, const QString& email, QString total, QString paypal,
                                QString captcha);
    void requireBalanceWithdrawAuthcode(const QString& jwt, const QString& email, QString total, QString paypalId);
    void requireATransactionDetail(const QString& email, const QString& jwt, QString orderId);
    void requireALLTransactionDetailOrBalanceDetail(const QString& jwt, const QString& email, int start, int num,
                                                    QString startLine, int type, int method, int balance);
    void requireSerchDetail(const QString& email, const QString& jwt, QString desc, int start, int num,
                            QString startline, QString deadline, int transacteType);
    void requireServiceTotalQuestion(const QString& jwt, int start, int num);
    void requireServiceCommitAddvice(const QString& jwt, QString title, QString body, const QString& email);
    void requireGetPaypalToken();
    void requirePayment(float total, QString accessToken);
    void requirePaymentExecutePayment(QString accessToken, QString executeAddress, QString payerId);

    // Uploaded models, printers, downloads and statistics.
    void requireUploadModelIndex(int status, QString email, int start, int num, QString order);
    // The fee as the user typed and the form checked it, sent unchanged: a number would lose cents.
    void requireUploadModelUpdate(int modelId, QString newName, const QString& newPrice, QString newDesc, int newLic);
    void requireUploadModelDelete(int modelId);
    void requireUploadModelDetail(int modelId);
    void requireUploadModelDeletePic(int modelId, QString imgPath);
    void requireUploadModelSetMainPic(int modelId, QString imgPath);
    // The reply belongs to the caller, which connects to it; neither tagged nor guarded. An
    // address that breaks the transport rules gives a reply that fails without sending.
    QNetworkReply* requireUploadModelUpdatePic(int modelId, QString filePath);
    // The same upload from bytes the caller has already read (and checked): what is sent is
    // exactly what was checked, however the file changes afterwards. fileName gives only the
    // part's file name; its folder, if any, is dropped.
    QNetworkReply* requireUploadModelUpdatePic(int modelId, const QString& fileName, const QByteArray& bytes);
    void requireUpdateVersion(QString sn, QString printerCode, QString version, QString series,
                              QString hardwareVersion);
    void requireCompareUserPrinter(QString sn, QString email);
    void requireRegisterPrinterMonitor(QString sn);
    void requireModelImage(const QString& address);
    QNetworkReply* requireImageFromServer(const QString& address);
    QNetworkReply* requireDownloadFile(QString address);
    // Fire and forget: nothing reaches a delegate.
    void updateStatistics(QString user, QString printerSn, OperStatisticsType ope, int cli);

    // The largest reply body the frame accepts; a longer one is cut off as an error.
    static qint64 maxBodyBytes();

    // The implementation, for tests and the benchmark.
    Impl* impl() const { return m_pImpl; }

private:
    friend class Impl;

    HttpOper();
    ~HttpOper() override;

    // NotifyDelegate for the result of request number `request`.
    void notifyResult(OperType type, const QByteArray& data, quint64 request);

    QString m_condition;
    QString m_modelName;
    int m_begin = 0;
    int m_end = 0;
    Impl* m_pImpl = nullptr;
    QList<HttpDelegate*> m_delegates;
    quint64 m_currentResult = 0;
};

} // namespace TevkStore
