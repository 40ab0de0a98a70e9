#pragma once

#include "PrinterSettings.h"

#include <QByteArray>
#include <QString>

// One answer datagram of the discovery broadcast, as plain code: a JSON object with the text
// members "sn" and "printer_type" ("name" is not used).
namespace TevkDiscoveryAnswer {

enum class Result
{
    Printer,   // `settings` filled
    NoPrinter, // a JSON document without "printer_type"
    Invalid,   // not JSON: `error` holds the parser's text
};

Result parse(const QByteArray& datagram, const QHostAddress& sender, PrinterSettings* settings, QString* error);

} // namespace TevkDiscoveryAnswer
