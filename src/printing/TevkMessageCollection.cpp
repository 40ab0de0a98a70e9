/*
 * Keeps job and printer facts in one shared object, supplying a default resin on reading and
 * shortening the serial on writing; collecting only emits a signal, and the answers come back
 * through the setters.
 */
#include "TevkMessageCollection.h"

TevkMessageCollection* TevkMessageCollection::getInstance()
{
    // Built at the first call; callers share it and must not delete it.
    static TevkMessageCollection collection;
    return &collection;
}

QString TevkMessageCollection::getResinType() const
{
    return m_resinType.isNull() ? QStringLiteral("kABS") : m_resinType;
}

void TevkMessageCollection::setUserName(const QString& name)
{
    m_userName = name;
}

QString TevkMessageCollection::userName() const
{
    return m_userName;
}

void TevkMessageCollection::setSN(const QString& serial)
{
    m_serial = serial.left(MaxSerialLength);
}

void TevkMessageCollection::collectApplicationInfo()
{
    emit collectInfo();
}

void TevkMessageCollection::collectOverviewInfo()
{
    emit collectOverview();
}
