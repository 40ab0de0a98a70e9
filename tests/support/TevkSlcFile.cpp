/*
 * Saves the collected bytes, counting a short write as a failure.
 */
#include "TevkSlcFile.h"

#include <QFile>

bool TevkSlcFile::save(const QString& path) const
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(m_bytes) == m_bytes.size();
}
