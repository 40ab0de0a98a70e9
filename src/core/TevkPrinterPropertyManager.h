#pragma once

#include "Singleton.h"
#include "TevkPrinterProperty.h"

#include <QMap>
#include <QReadWriteLock>
#include <QString>

class QDomElement;
class QIODevice;

// The printer properties of the embedded device table, by printer type name.
class TevkPrinterPropertyManager : public Singleton<TevkPrinterPropertyManager>
{
    friend class Singleton<TevkPrinterPropertyManager>;

public:
    // The type's property; a type the table lacks gets the default property, which is then kept
    // for it. Safe to call from any thread.
    TevkPrinterProperty getPrinterProperty(const QString& type);

    // Reads the embedded device table into the property table; run once by the constructor.
    void init();
    // One Device element: a missing or unparsable number gives 0, a missing type the empty name.
    static void parseDevice(const QDomElement& device, QString& type, TevkPrinterProperty& property);
    // The rows of a device table document; empty when it cannot be read or parsed. Later rows of
    // the same type replace earlier ones.
    static QMap<QString, TevkPrinterProperty> readDeviceTable(QIODevice& device);

    // Number of types in the property table (the device table's rows plus those looked up since).
    int propertyCount() const;

private:
    TevkPrinterPropertyManager();

    QMap<QString, TevkPrinterProperty> m_properties;
    // Lookups come from the GUI and the workspace worker thread; a miss inserts a row.
    mutable QReadWriteLock m_lock;
};
