#pragma once

#include "TevkSliceLayerInfo.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>

// The layer index reader of image-job packages, beside the other index readers of TevkUtils by
// subject but here, where the package reader is: the core library links nothing above it.
class TevkUtilsKcodeIndex
{
public:
    // Appends one record per layer to `layers` (the caller's vector, which must not be null);
    // false when the file does not open, is no package or `layers` is null.
    static bool genSliceFileIndexC(const QString& path, QSharedPointer<QVector<TevkSliceLayerInfo>> layers);
};
