/*
 * Parses printer replies as JSON and gives null or empty texts for whatever it cannot use.
 */
#include "TevkPanelReplyText.h"

#include <QJsonDocument>
#include <QJsonObject>

QString TevkPanelReplyText::taskId(const QByteArray& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject() || doc.object().isEmpty())
        return QString();
    // QJsonObject sorts its members by key, so begin() is the smallest key, which is the intended
    // member only while there is just one.
    const QJsonValue value = doc.object().begin().value();
    return value.isString() ? value.toString() : QString();
}

TevkPanelReplyText::UpdateIdentity TevkPanelReplyText::updateIdentity(const QByteArray& text)
{
    UpdateIdentity identity;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromLocal8Bit(text).toLocal8Bit(), &error);
    if (error.error != QJsonParseError::NoError)
        identity.parseError = error.errorString();
    else if (!doc.isObject())
        identity.parseError = QStringLiteral("not an object");
    // After a parse error this object is empty, so the three texts below stay empty.
    const QJsonObject info = doc.object();
    identity.sn = info.value("sn").toString();
    identity.printerCode = info.value("printer_code").toString();
    identity.version = info.value("version").toString();
    return identity;
}
