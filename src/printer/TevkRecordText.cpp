/*
 * Converts between QString and fixed-width byte fields, bounded by the width in both directions.
 */
#include "TevkRecordText.h"

#include <QByteArray>

#include <cstring>

QString TevkRecordText::read(const char* field, int width)
{
    const void* zero = std::memchr(field, 0, size_t(width));
    const int length = zero ? int(static_cast<const char*>(zero) - field) : width;
    return QString::fromLocal8Bit(field, length);
}

void TevkRecordText::write(char* field, int width, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // Clearing first removes what a longer old text would leave behind the new one.
    std::memset(field, 0, size_t(width));
    std::memcpy(field, bytes.constData(), size_t(qMin(width, bytes.size())));
}
