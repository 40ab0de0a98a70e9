#include "TevkMessageCollection.h"

TevkMessageCollection* TevkMessageCollection::getInstance()
{
    static TevkMessageCollection collection;
    return &collection;
}

void TevkMessageCollection::setUserName(const QString& name)
{
    m_userName = name;
}

QString TevkMessageCollection::userName() const
{
    return m_userName;
}

void TevkMessageCollection::collectApplicationInfo()
{
    emit collectInfo();
}
