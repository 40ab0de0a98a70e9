/*
 * Rejects a null vector or a file that does not open, then leaves reading and result to
 * TevkParseKcode.
 */
#include "TevkUtilsKcodeIndex.h"

#include "TevkParseKcode.h"

#include <QFile>

bool TevkUtilsKcodeIndex::genSliceFileIndexC(const QString& path, QSharedPointer<QVector<TevkSliceLayerInfo>> layers)
{
    if (!layers)
        return false; // the records would reach no caller
    // Opened only as a probe: the reader below gets the path, not this handle.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    TevkParseKcode reader(path);
    return reader.executeParse(layers);
}
