#pragma once

#include <QObject>
#include <QString>

// Static helpers shared by several subsystems; never instantiated.
class TevkUtils : public QObject
{
    Q_OBJECT
public:
    // The printer type kept in the user settings ("Device"/"Model", default "TORVU").
    static QString getPrinterTypeName();
    // As getPrinterTypeName, with the values of a partner edition mapped to our types.
    static QString getPrinterTypeValue();
    static void setPrinterTypeName(const QString& type);
};
