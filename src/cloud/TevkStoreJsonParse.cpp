#include "TevkStoreJsonParse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace TevkStore {

namespace {
// Ids arrive as numbers or as decimal strings, depending on the service's version.
QString text(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(static_cast<qint64>(v.toDouble()));
    return QString();
}
} // namespace

JsonParse::LoginResult JsonParse::parseUserLogin(const QByteArray& reply)
{
    LoginResult result;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return result;
    const QJsonObject envelope = doc.object();
    result.message = envelope.value(QStringLiteral("msg")).toString();
    const QJsonValue code = envelope.value(QStringLiteral("code"));
    if (!code.isDouble() || code.toInt() != 1)
        return result;
    const QJsonObject data = envelope.value(QStringLiteral("data")).toObject();
    bool idOk = false;
    const int id = text(data.value(QStringLiteral("customer_id"))).toInt(&idOk);
    if (!idOk || id < 0)
        return result;
    User& user = result.user;
    user.customerId = id;
    user.email = data.value(QStringLiteral("email")).toString();
    user.firstName = data.value(QStringLiteral("firstname")).toString();
    user.lastName = data.value(QStringLiteral("lastname")).toString();
    user.token = data.value(QStringLiteral("token")).toString();
    user.jwt = data.value(QStringLiteral("jwt")).toString();
    user.quoteId = text(data.value(QStringLiteral("quote_id")));
    user.picPath = data.value(QStringLiteral("pic_path")).toString();
    result.ok = true;
    return result;
}

} // namespace TevkStore
