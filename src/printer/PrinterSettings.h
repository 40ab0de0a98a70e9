#pragma once

#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>

// A printer that answered the discovery broadcast.
struct PrinterSettings
{
    QHostAddress address; // the answer's sender: where the TCP link connects
    QString sn;           // empty when the answer had no text "sn"
    QString printerType;
};

Q_DECLARE_METATYPE(PrinterSettings)
Q_DECLARE_METATYPE(QList<PrinterSettings>)
