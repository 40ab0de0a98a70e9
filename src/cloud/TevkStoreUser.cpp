/*
 * Keeps the one signed-in user: identity, cart, wish list, purchases and uploads. Sign-in replies
 * go to JsonParse, while a user message from elsewhere is checked and stored here; that path ends
 * in setPUserCar(), which installs the cart and tells the delegates. Customer id -1 means nobody
 * is signed in. The cart and the list entries are owned here, so their pointers become invalid
 * when they are replaced or cleared. Delegates may leave or be destroyed while they are being
 * notified.
 */
#include "TevkStoreUser.h"

#include "TevkCloudAddress.h"
#include "TevkCloudForm.h"
#include "TevkJsonRead.h"
#include "TevkSeverCommunication.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreBuyedModel.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreFavoriteModel.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreUploadModel.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace TevkStore {

namespace {
// Kept outside getInstance() so that a delegate's destructor can test for a user without creating
// one.
User* g_user = nullptr;
} // namespace

User::UserDelegate::~UserDelegate()
{
    // Removes every registration of this delegate, so a later notification cannot call a destroyed
    // object.
    if (g_user)
        g_user->m_delegates.removeAll(this);
}

User& User::getInstance()
{
    // Created on first use without a lock, so first calls from two threads must not overlap.
    if (!g_user)
        g_user = new User;
    return *g_user;
}

User::User()
{
    HttpOper::getInstance()->registerHttpDelegate(this);
}

User::~User()
{
    HttpOper::getInstance()->unRegisterHttpDelegate(this);
    delete m_pUserCar;
    qDeleteAll(m_favorites);
    qDeleteAll(m_buyed);
    qDeleteAll(m_uploads);
}

int User::autoLoginTimeoutMs()
{
    return 7000;
}

void User::setPUserCar(BuyCar* car)
{
    // The old cart goes before anyone hears of the new one, so no delegate can reach it.
    delete m_pUserCar;
    // Takes ownership of the cart and counts as the sign-in notice, so set the customer's fields
    // before the call. The current cart must not be passed again, as it has just been deleted.
    m_pUserCar = car;
    notifyLogin();
}

void User::notifyLogin()
{
    // The loop runs over a copy because a callback may change the list. The check against the live
    // list skips delegates that have left: if A's callback destroys B, B is not called. One added
    // meanwhile waits for the next notice.
    const QList<UserDelegate*> snapshot = m_delegates;
    for (UserDelegate* delegate : snapshot) {
        if (m_delegates.contains(delegate))
            delegate->userLogin();
    }
}

void User::registerDelegate(UserDelegate* delegate)
{
    // Not owned, and duplicates are kept: a delegate registered twice is called twice and needs
    // two unregistrations.
    m_delegates.append(delegate);
}

void User::unRegisterDelegate(UserDelegate* delegate)
{
    m_delegates.removeOne(delegate);
}

bool User::isLogSuccessful(const QByteArray& reply, QString& message)
{
    const bool ok = JsonParse::getInstance()->parseUserLogin(reply);
    // Read at once, because the parser is shared and keeps only one message.
    message = JsonParse::getInstance()->getMsg();
    emit sig_logIsSuccess(ok);
    return ok;
}

void User::Logout()
{
    emit sendUserMsg(QStringLiteral(R"({"state":"0","user_msg":{}})"));
    // Reset before the delegates are told, so they already find nobody signed in. The other fields
    // and the cart stay until clear().
    m_customerId = -1;
    const QList<UserDelegate*> snapshot = m_delegates;
    for (UserDelegate* delegate : snapshot) {
        if (m_delegates.contains(delegate))
            delegate->userLogout();
    }
}

void User::clear()
{
    // Runs first, so delegates hear of the sign-out while the cart and lists still exist; with
    // nobody signed in they are not told.
    if (m_customerId != -1)
        Logout();
    m_email.clear();
    m_password.clear();
    m_firstname.clear();
    m_lastname.clear();
    m_token.clear();
    m_picture.clear();
    m_jwt.clear();
    m_balance = 0.0;
    delete m_pUserCar;
    m_pUserCar = nullptr;
    clearWishlist();
    clearBuyedModel();
    clearUploadModel();
}

void User::autoLogin(QString email, QString password)
{
    const QUrl url = TevkCloudAddress::endpoint(QStringLiteral("/customer/login"));
    if (url.isEmpty()) {
        qWarning() << "Automatic sign-in skipped: the service address is refused";
        return;
    }
    const QByteArray body = TevkCloudForm().addBase64("email", email).addBase64("password", password).body();
    // The reply is parsed before this method returns, so the caller may be held up for about the
    // 7000 ms limit.
    const QByteArray reply = TevkSeverCommunication::PostForm(url, body, autoLoginTimeoutMs());
    JsonParse::getInstance()->parseUserLogin(reply);
}

void User::receiveUserMsg(const QString& message)
{
    QJsonDocument doc;
    if (!TevkJsonRead::parse(message.toUtf8(), doc) || !doc.isObject())
        return;
    const QJsonObject root = doc.object();
    // The state must be the string "1": toString() gives an empty text for a JSON number, which
    // converts to 0 and is ignored. The customer id below must be a string too.
    if (root.value(QStringLiteral("state")).toString().toInt() != 1)
        return;
    const QJsonObject info = root.value(QStringLiteral("user_msg")).toObject();
    bool idOk = false;
    const int id = info.value(QStringLiteral("customer_Id")).toString().toInt(&idOk, 10);
    // The same rule as a sign-in reply: a customer must be named by a positive id.
    if (!idOk || id <= 0)
        return;
    // Nothing is stored before the checks have passed, so a rejected message leaves the present
    // user untouched.
    m_customerId = id;
    m_email = info.value(QStringLiteral("email")).toString();
    m_firstname = info.value(QStringLiteral("firstName")).toString();
    m_lastname = info.value(QStringLiteral("lastName")).toString();
    m_token = info.value(QStringLiteral("token")).toString();
    m_picture = info.value(QStringLiteral("userIcon")).toString();
    m_jwt = info.value(QStringLiteral("jwt")).toString();
    // Comes after the fields because it notifies the delegates, which may read them. A cart id
    // that is missing or not a number becomes 0.
    setPUserCar(new BuyCar(info.value(QStringLiteral("buyCar_Id")).toString().toInt()));
    emit sig_logIsSuccess(true);
}

void User::httpRequireResult(HttpOper::OperType type, const QByteArray& data)
{
    // Only failures of these two requests are signalled from here; results of other types are
    // ignored.
    if (type == HttpOper::CreateNewUser) {
        if (!JsonParse::getInstance()->parseCreateUser(data))
            emit sig_UserState(CreateAccountFailed);
    } else if (type == HttpOper::UserLogin) {
        if (!JsonParse::getInstance()->parseUserLogin(data))
            emit sig_UserState(SignInFailed);
    }
}

void User::clearBuycar()
{
    if (m_pUserCar)
        m_pUserCar->clearModel();
}

bool User::addModelToCar(CarModel* model)
{
    // Without a cart this gives false and the model is not passed on.
    return m_pUserCar && m_pUserCar->addModel(model);
}

bool User::delModeFromCar(const int& itemId)
{
    return m_pUserCar && m_pUserCar->delModel(itemId);
}

bool User::addModelToFavorite(FavoriteModel* model)
{
    // The list takes ownership and does not look for duplicates; clearWishlist() and the
    // destructor delete what it holds.
    m_favorites.append(model);
    return true;
}

bool User::delModeFromFavorite(const int& entityId)
{
    for (int i = 0; i < m_favorites.size(); ++i) {
        if (m_favorites[i] && m_favorites[i]->entity_id() == entityId) {
            m_favorites.removeAt(i);
            return true;
        }
    }
    return false;
}

void User::clearWishlist()
{
    const QList<FavoriteModel*> old = m_favorites;
    m_favorites.clear();
    qDeleteAll(old);
}

bool User::addBuyedModel(BuyedModel* model)
{
    m_buyed.append(model);
    return true;
}

void User::clearBuyedModel()
{
    const QList<BuyedModel*> old = m_buyed;
    m_buyed.clear();
    qDeleteAll(old);
}

bool User::addUploadModel(UploadModel* model)
{
    // Owned from here on and deleted by clearUploadModel(); a holder that needs the model longer
    // should keep a clone().
    m_uploads.append(model);
    return true;
}

void User::clearUploadModel()
{
    const QList<UploadModel*> old = m_uploads;
    m_uploads.clear();
    qDeleteAll(old);
}

} // namespace TevkStore
