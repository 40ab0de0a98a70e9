/*
 * Appends fields in call order, separated by "&", and returns the form so that calls can be
 * chained.
 */
#include "TevkCloudForm.h"

#include <QUrl>

TevkCloudForm& TevkCloudForm::add(const char* key, const QString& value)
{
    if (!m_body.isEmpty())
        m_body += '&';
    // The key is written unencoded, so it must contain no reserved characters.
    m_body += key;
    m_body += '=';
    m_body += QUrl::toPercentEncoding(value);
    return *this;
}

TevkCloudForm& TevkCloudForm::add(const char* key, qint64 value)
{
    return add(key, QString::number(value));
}

TevkCloudForm& TevkCloudForm::addBase64(const char* key, const QString& value)
{
    return add(key, base64(value));
}

QString TevkCloudForm::base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}
