#include "TevkDiscoveryAnswer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

TevkDiscoveryAnswer::Result TevkDiscoveryAnswer::parse(const QByteArray& datagram, const QHostAddress& sender,
                                                       PrinterSettings* settings, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(datagram, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return Result::Invalid;
    }
    const QJsonObject object = document.object(); // empty unless the document is an object
    if (!object.contains(QLatin1String("printer_type")))
        return Result::NoPrinter;
    // A member that is not a text reads as an empty text.
    settings->address = sender;
    settings->sn = object.value(QLatin1String("sn")).toString();
    settings->printerType = object.value(QLatin1String("printer_type")).toString();
    return Result::Printer;
}
