#include "TevkCrc32.h"

#include <QByteArray>

#include <libdeflate.h>

quint32 TevkCrc32::of(const QByteArray& data)
{
    return extend(0, data.constData(), size_t(data.size()));
}

quint32 TevkCrc32::extend(quint32 crc, const void* data, size_t length)
{
    if (length == 0)
        return crc; // also for a null pointer, which an empty buffer may hand over
    return quint32(libdeflate_crc32(crc, data, length));
}
