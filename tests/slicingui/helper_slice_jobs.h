#pragma once

#include "TevkSliceLayerInfo.h"

#include <QByteArray>
#include <QImage>
#include <QPair>
#include <QPolygonF>
#include <QSharedPointer>
#include <QString>
#include <QVector>

// Small jobs for the slice viewer and panel tests, made with the program's own writers.
namespace SliceJobs {
using LayerList = QSharedPointer<QVector<TevkSliceLayerInfo>>;
using Entry = QPair<QString, QByteArray>;

QByteArray png(const QImage& image);
// A grey square picture of one value.
QImage greyPicture(int width, int height, int value);
// A picture-job package holding the entries in this order.
bool writePackage(const QString& path, const QVector<Entry>& entries);
// Layer records as a picture job's index gives them: heights 0.05 apart, 0.05 mm thick.
LayerList pictureLayers(int count);

// A vector job of the given series (1 or 2) with one layer per outline set, all of slice scale
// `scale` and the given parameters; its index read back with the program's index reader.
LayerList writeVectorJob(const QString& path, int series, int resolutionX, int resolutionY, float pixelSizeUm,
                         const QVector<QVector<QPolygonF>>& layers, int scale);
QPolygonF square(double x0, double y0, double side);
} // namespace SliceJobs
