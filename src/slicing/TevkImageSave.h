#pragma once

#include "TevkSliceLayerInfo.h"

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPolygonF>
#include <QSharedPointer>
#include <QVector>

#include <atomic>
#include <functional>
#include <utility>

// A packaged file deflated ahead of the packaging, on an image thread.
struct TevkDeflatedEntry
{
    QByteArray deflated; // raw deflate stream
    quint32 crc = 0;
    qint64 size = 0; // uncompressed bytes
};

// Store of deflated entries shared by the image workers and the packaging.
class TevkDeflatedStore
{
public:
    void insert(const QString& name, TevkDeflatedEntry entry);
    bool take(const QString& name, TevkDeflatedEntry* entry);

private:
    QMutex m_mutex;
    QMap<QString, TevkDeflatedEntry> m_entries;
};

// Renders a range of layers into "n.png" (and "n_f.png" for edge-flicker layers) on its own
// thread. Each file is written whole or the worker reports failure.
class TevkImageSave : public QObject
{
    Q_OBJECT
public:
    // Called on the worker's thread after each layer it wrote, so that the exporter can count
    // the layers of all its workers; the callee serialises.
    using LayerDone = std::function<void()>;

    explicit TevkImageSave(QObject* parent = nullptr);

    void setPath(const QString& folder) { m_folder = folder; }
    void setLayersPolygon(const QVector<QVector<QPolygonF>>& layers) { m_layers = layers; }
    void setLayersInfo(const QSharedPointer<const QVector<TevkSliceLayerInfo>>& info) { m_info = info; }
    void setSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    void setSendProcess(bool send) { m_sendProcess = send; }
    void setDeflatedStore(TevkDeflatedStore* store) { m_store = store; }
    void setLayerDone(LayerDone done) { m_layerDone = std::move(done); }
    // Asked before each layer, on the worker's thread: once true, the worker leaves the rest of
    // its range unrendered (a cancelled job) and finishes at once.
    using Stop = std::function<bool()>;
    void setStop(Stop stop) { m_stop = std::move(stop); }
    // Layers taken one at a time from `next`, shared by the workers of one job, up to the range's
    // end (the range's start is then not used): no worker idles while another still has a run of
    // large layers, as with fixed ranges, where a tall model's widest layers fell to one thread.
    void setSharedQueue(std::atomic_int* next) { m_next = next; }

    bool isFinished() const { return m_finished.load(); }
    bool hasFailed() const { return m_failed.load(); }

    // Renders and writes one layer; false when a file could not be written whole. `canvas`, when
    // given, is the picture reused from layer to layer.
    static bool saveImage(const QString& folder, int index, const QVector<QPolygonF>& polygons,
                          const TevkSliceLayerInfo& layer, int width, int height, TevkDeflatedStore* store = nullptr,
                          QImage* canvas = nullptr);

signals:
    void startgen(int first, int last);
    void process(float fraction);
    void finishedOneThread();

public slots:
    void startGenImages(int first, int last);

private:
    QString m_folder;
    QVector<QVector<QPolygonF>> m_layers;
    QSharedPointer<const QVector<TevkSliceLayerInfo>> m_info;
    int m_width = 0;
    int m_height = 0;
    bool m_sendProcess = false;
    TevkDeflatedStore* m_store = nullptr;
    LayerDone m_layerDone;
    Stop m_stop;
    std::atomic_int* m_next = nullptr; // not owned
    std::atomic_bool m_finished{false};
    std::atomic_bool m_failed{false};
};
