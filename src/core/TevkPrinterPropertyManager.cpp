/*
 * Loads the embedded XML device table at construction and answers lookups by type name from a map
 * behind a read-write lock. Parsing fills a local map first, so the write lock is held only while
 * the result is moved in. A lookup that misses inserts a default row, so the map can grow after
 * loading.
 */
#include "TevkPrinterPropertyManager.h"

#include <QDomDocument>
#include <QFile>

namespace {
const QString kDeviceTable = QStringLiteral(":/configure/DeviceConfig.xml");
}

TevkPrinterPropertyManager::TevkPrinterPropertyManager()
{
    init();
}

void TevkPrinterPropertyManager::init()
{
    QFile file(kDeviceTable);
    if (!file.open(QIODevice::ReadOnly))
        return; // every type keeps the default property
    QMap<QString, TevkPrinterProperty> table = readDeviceTable(file);
    QWriteLocker locker(&m_lock);
    // Replaces the whole map, including default rows that earlier lookups added.
    m_properties = std::move(table);
}

QMap<QString, TevkPrinterProperty> TevkPrinterPropertyManager::readDeviceTable(QIODevice& device)
{
    QMap<QString, TevkPrinterProperty> table;
    QDomDocument doc;
    if (!doc.setContent(&device))
        return table;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() != QLatin1String("Device"))
            continue;
        QString type;
        TevkPrinterProperty property;
        parseDevice(e, type, property);
        table.insert(type, property);
    }
    return table;
}

void TevkPrinterPropertyManager::parseDevice(const QDomElement& device, QString& type, TevkPrinterProperty& property)
{
    type = device.attribute("type");
    // Overwrites the constructor's default even when the attribute is absent: an empty string
    // converts to 0, not 2560.
    property.setResolutionX(device.attribute("resolution_x").toInt(nullptr, 10));
    property.setResolutionY(device.attribute("resolution_y").toInt(nullptr, 10));
    property.setResolutionZ(device.attribute("resolution_z").toInt(nullptr, 10));
    property.setPixelSize(device.attribute("pixel_size").toFloat());
}

TevkPrinterProperty TevkPrinterPropertyManager::getPrinterProperty(const QString& type)
{
    {
        QReadLocker locker(&m_lock);
        const auto it = m_properties.constFind(type);
        if (it != m_properties.constEnd())
            return *it;
    }
    // The read lock must be released by now: QReadWriteLock cannot upgrade, and asking for the
    // write lock while holding it would deadlock.
    QWriteLocker locker(&m_lock);
    // Another thread may have added the same name between the two locks.
    auto it = m_properties.find(type);
    if (it == m_properties.end())
        it = m_properties.insert(type, TevkPrinterProperty());
    return *it;
}

int TevkPrinterPropertyManager::propertyCount() const
{
    QReadLocker locker(&m_lock);
    return m_properties.size();
}
