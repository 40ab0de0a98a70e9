/*
 * Turns sliced layers into PNG files on worker threads. startGenImages picks layer indices and
 * hands each to saveImage, which draws the polygons, encodes the picture and writes it to the job
 * folder. With a store set, the same bytes are also deflated and kept under the file name until
 * take removes them.
 */
#include "TevkImageSave.h"

#include "TevkCrc32.h"
#include "TevkLayerImage.h"

#include <QFile>

namespace {
// Zip entries keep zlib's default level; the images themselves are already deflated.
const int kEntryLevel = 6;

bool writeFile(const QString& folder, const QString& name, const QByteArray& bytes, TevkDeflatedStore* store)
{
    if (bytes.isEmpty())
        return false;
    // A plain write into the job's private working folder: a file that fails is reported and
    // fails the job, and nothing reads the folder before every image thread is done, so the
    // flush to disk and rename of a save file per layer bought nothing but time.
    QFile file(folder + QLatin1Char('/') + name);
    // Bytes accepted by write may still sit in a buffer, so flush and the error state after close
    // must also succeed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    file.close();
    if (file.error() != QFileDevice::NoError)
        return false;
    if (store) {
        TevkDeflatedEntry entry;
        entry.deflated = TevkLayerImage::deflateRaw(bytes, kEntryLevel);
        entry.crc = TevkCrc32::of(bytes);
        entry.size = bytes.size();
        if (!entry.deflated.isEmpty())
            store->insert(name, std::move(entry));
    }
    return true;
}
} // namespace

void TevkDeflatedStore::insert(const QString& name, TevkDeflatedEntry entry)
{
    QMutexLocker lock(&m_mutex);
    m_entries.insert(name, std::move(entry));
}

// Moves the entry out and erases it, so a second take of the same name returns false; on a miss
// *entry stays untouched.
bool TevkDeflatedStore::take(const QString& name, TevkDeflatedEntry* entry)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return false;
    *entry = std::move(it.value());
    m_entries.erase(it);
    return true;
}

TevkImageSave::TevkImageSave(QObject* parent) : QObject(parent) {}

bool TevkImageSave::saveImage(const QString& folder, int index, const QVector<QPolygonF>& polygons,
                              const TevkSliceLayerInfo& layer, int width, int height, TevkDeflatedStore* store,
                              QImage* canvas)
{
    QImage own;
    QImage& image = canvas ? *canvas : own;
    const QString number = QString::number(index + 1);
    // Index 0 with flicker gives 1_f.png and then 1.png; if the first cannot be written, the
    // second is not tried.
    if (layer.flicker) {
        TevkLayerImage::renderInto(image, polygons, width, height, layer.flickerValue);
        if (!writeFile(folder, number + QStringLiteral("_f.png"), TevkLayerImage::encodePng(image), store))
            return false;
    }
    TevkLayerImage::renderInto(image, polygons, width, height);
    return writeFile(folder, number + QStringLiteral(".png"), TevkLayerImage::encodePng(image), store);
}

void TevkImageSave::startGenImages(int first, int last)
{
    m_finished = false;
    QImage canvas;
    // fetch_add returns the value before the increment, so no index reaches two workers. The last
    // take of each overshoots: with last = 10 and five unstopped workers, the counter ends at 15.
    const auto take = [this](int after) { return m_next ? m_next->fetch_add(1) : after + 1; };
    for (int i = m_next ? take(0) : first; i < last; i = take(i)) {
        if (m_stop && m_stop())
            break;
        if (m_sendProcess)
            emit process(float(double(i) / double(last)));
        const TevkSliceLayerInfo info = (m_info && i < m_info->size()) ? m_info->at(i) : TevkSliceLayerInfo();
        const QVector<QPolygonF> polygons = i < m_layers.size() ? m_layers.at(i) : QVector<QPolygonF>();
        if (!saveImage(m_folder, i, polygons, info, m_width, m_height, m_store, &canvas)) {
            qCritical("Could not write the image of layer %d", i + 1);
            m_failed = true;
        }
        if (m_layerDone)
            m_layerDone();
    }
    // Set before the signal, so a slot that asks isFinished already sees true; a stopped run ends
    // here too.
    m_finished = true;
    emit finishedOneThread();
}
