// TevkUtils::genSliceFileIndexC lives here rather than beside the other TevkUtils members: it
// needs the package reader of the slicing library, and the core library must not link the
// libraries above it.
#include "TevkParseKcode.h"
#include "TevkUtils.h"

#include <QFile>

bool TevkUtils::genSliceFileIndexC(const QString& path, QSharedPointer<QVector<TevkSliceLayerInfo>> layers)
{
    if (!layers)
        return false; // the records would reach no caller
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    TevkParseKcode reader(path);
    return reader.executeParse(layers);
}
