#pragma once

#include <QByteArray>
#include <QString>

// An application/x-www-form-urlencoded body. Every value is percent-encoded once, as UTF-8,
// keeping only the unreserved characters, so a typed "&", "=" or "+" (and the "+/=" of Base64)
// reaches the service as that character and can never start a field of its own.
class TevkCloudForm
{
public:
    TevkCloudForm& add(const char* key, const QString& value);
    TevkCloudForm& add(const char* key, qint64 value);
    // The value as standard Base64 of its UTF-8 bytes, then percent-encoded like any other.
    TevkCloudForm& addBase64(const char* key, const QString& value);
    QByteArray body() const { return m_body; }

    static QString base64(const QString& text);

private:
    QByteArray m_body;
};
