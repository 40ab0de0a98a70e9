/*
 * Builds small print-job inputs for tests: pictures, zip packages, layer records and vector job
 * files. The picture side works in memory until writePackage puts encoded entries on disk. The
 * vector side writes a whole file and then indexes it from disk, so the records returned are what
 * the reader found, not what was passed in.
 */
#include "helper_slice_jobs.h"

#include "TevkUtils.h"
#include "TevkVectorJobWriter.h"
#include "TevkZipWriter.h"

#include <QBuffer>
#include <QFile>

namespace SliceJobs {

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage greyPicture(int width, int height, int value)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(value);
    return image;
}

// Stops at the first entry that cannot be begun, written in full or ended; the result of close()
// decides the rest.
bool writePackage(const QString& path, const QVector<Entry>& entries)
{
    TevkZipWriter zip(path);
    if (!zip.open())
        return false;
    for (const Entry& entry : entries) {
        QIODevice* device = zip.beginEntry(entry.first, TevkZipWriter::Deflate());
        if (!device || device->write(entry.second) != entry.second.size() || !zip.endEntry())
            return false;
    }
    return zip.close();
}

// A negative count gives an empty list, not a null one. Heights start one layer up: three layers
// lie at 0.05, 0.10 and 0.15.
LayerList pictureLayers(int count)
{
    auto layers = LayerList::create(qMax(0, count));
    for (int i = 0; i < layers->size(); ++i) {
        TevkSliceLayerInfo& info = (*layers)[i];
        info.z = 0.05f * float(i + 1);
        info.thickness = 0.05f;
        info.exposure = 8.0f;
        info.cooldown = 2.0f;
        info.liftSpeed = 5;
        info.liftHeight = 6;
    }
    return layers;
}

// The first corner is repeated as a fifth point, which closes the outline.
QPolygonF square(double x0, double y0, double side)
{
    return QPolygonF({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}});
}

// Returns a null pointer when the file cannot be opened or its index cannot be read.
LayerList writeVectorJob(const QString& path, int series, int resolutionX, int resolutionY, float pixelSizeUm,
                         const QVector<QVector<QPolygonF>>& layers, int scale)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return LayerList();
    const auto kind = series == 1 ? TevkVectorJobWriter::Series::One : TevkVectorJobWriter::Series::Two;
    TevkVectorJobWriter writer(file, kind, resolutionX, resolutionY, pixelSizeUm,
                               [](double t) { return int(t * 6400.0); });
    if (series == 2)
        writer.writeVersion(2.0f);
    TevkSliceLayerInfo info;
    info.ledPower = 250;
    info.exposure = 8.0f;
    info.cooldown = 2.0f;
    info.thickness = 0.05f;
    info.liftSpeed = 3;
    info.liftHeight = 5;
    info.sliceScale = scale;
    for (int i = 0; i < layers.size(); ++i) {
        info.z = 0.05f * float(i + 1);
        info.sameAsPrevious = i > 0;
        writer.writeLayer(layers[i], info);
    }
    writer.writeSummary(100.0, 1000.0, layers.size());
    // Closing flushes the buffered data before the reader opens the same path.
    file.close();
    auto list = LayerList::create();
    const bool read =
        series == 1 ? TevkUtils::genSliceFileIndex(path, list) : TevkUtils::genSliceFileIndex2(path, list);
    return read ? list : LayerList();
}
} // namespace SliceJobs
