#pragma once

#include "TevkStoreHttpOper.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

// Carried by TevkStore::User::sig_UserState.
enum UserState
{
    SignInFailed = 1,
    CreateAccountFailed = 3
};
Q_DECLARE_METATYPE(UserState)

namespace TevkStore {

class BuyCar;
class CarModel;
class FavoriteModel;
class BuyedModel;
class UploadModel;

// The customer signed in to the cloud service, one per process, on the GUI thread. Signed in
// exactly while customer_id() is not -1. Token and jwt live in memory only.
class User : public QObject, public HttpOper::HttpDelegate
{
    Q_OBJECT
public:
    // Told of sign-in and sign-out. Registered when a participant is built, unregistered in its
    // destructor; the destructor here also takes out any registration left behind.
    class UserDelegate
    {
    public:
        virtual void updateFavoriteModel() {}
        virtual void userLogin() {}
        virtual void userLogout() {}
        virtual ~UserDelegate();
    };

    static User& getInstance();

    int customer_id() const { return m_customerId; }
    void setCustomer_id(int id) { m_customerId = id; }
    QString email() const { return m_email; }
    void setEmail(const QString& email) { m_email = email; }
    QString password() const { return m_password; }
    void setPassword(const QString& password) { m_password = password; }
    QString firstname() const { return m_firstname; }
    void setFirstname(const QString& name) { m_firstname = name; }
    QString lastname() const { return m_lastname; }
    void setLastname(const QString& name) { m_lastname = name; }
    QString token() const { return m_token; }
    void setToken(const QString& token) { m_token = token; }
    QString getUserPicture() const { return m_picture; }
    void setUserPicture(const QString& address) { m_picture = address; }
    QString jwt() const { return m_jwt; }
    void setjwt(const QString& jwt) { m_jwt = jwt; }
    double balance() const { return m_balance; }
    void setBalanceNum(double balance) { m_balance = balance; }

    // The cart; null until the first sign-in installs one.
    BuyCar* pUserCar() const { return m_pUserCar; }
    // Deletes the installed cart, installs car (owned from then on), then tells every delegate
    // userLogin().
    void setPUserCar(BuyCar* car);

    void registerDelegate(UserDelegate* delegate);
    void unRegisterDelegate(UserDelegate* delegate);

    // Hands a sign-in reply to the parser; message receives the parser's kept message.
    bool isLogSuccessful(const QByteArray& reply, QString& message);
    // Signs out: only the customer id changes; delegates hear userLogout() in registration order.
    void Logout();
    // Blocking sign-in with stored credentials, at most 7000 ms, through the configured base.
    void autoLogin(QString email, QString password);
    // Signs out and forgets everything (customer, cart, lists, balance); tests and the title
    // bar's sign-out use it to start from nothing.
    void clear();

    // Cart forwarding; without a cart nothing happens (false).
    void clearBuycar();
    bool addModelToCar(CarModel* model);
    bool delModeFromCar(const int& itemId);

    QList<FavoriteModel*> vFavoriteModelList() const { return m_favorites; }
    bool addModelToFavorite(FavoriteModel* model);
    bool delModeFromFavorite(const int& entityId);
    void clearWishlist();

    QList<BuyedModel*> vBuyedModel() const { return m_buyed; }
    void setVBuyedModel(const QList<BuyedModel*>& list) { m_buyed = list; }
    bool addBuyedModel(BuyedModel* model);
    void clearBuyedModel();

    QList<UploadModel*> getPUploadModlesList() const { return m_uploads; }
    bool addUploadModel(UploadModel* model);
    void clearUploadModel();

    void httpRequireResult(HttpOper::OperType type, const QByteArray& data) override;

    // The delay autoLogin waits for the service at most.
    static int autoLoginTimeoutMs();

signals:
    void sig_UserState(UserState state);
    void sig_logIsSuccess(bool ok);
    void sendUserMsg(const QString& message);

public slots:
    void receiveUserMsg(const QString& message);

private:
    User();
    ~User() override;
    void notifyLogin();

    int m_customerId = -1;
    QString m_email;
    QString m_password;
    QString m_firstname;
    QString m_lastname;
    QString m_token;
    QString m_picture;
    BuyCar* m_pUserCar = nullptr;
    QList<FavoriteModel*> m_favorites;
    QList<BuyedModel*> m_buyed;
    QList<UserDelegate*> m_delegates;
    QList<UploadModel*> m_uploads;
    double m_balance = 0.0;
    QString m_jwt;
};

} // namespace TevkStore
