#pragma once

#include "TevkSliceLayerFill.h"

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTransform>

#include <atomic>
#include <memory>

class TevkKcodeLayerReader;

// What the slice viewer asks for one layer: everything the maker needs to read and draw it,
// copied, so that nothing of the viewer is read off its thread.
struct TevkSliceLayerRequest
{
    enum Kind
    {
        Picture, // a layer picture of an image-job package
        Vector,  // an outline block of a vector job
    };
    Kind kind = Picture;
    const void* viewer = nullptr;            // who asked; results go back to every viewer, each takes its own
    int generation = 0;                      // the viewer's count of requests: an older one is no longer wanted
    std::shared_ptr<std::atomic_int> latest; // the viewer's newest generation, -1 once it is gone
    int layer = 0;                           // from 1
    bool threeD = false;                     // for the 3D page: a texture or outlines, no picture
    int zoomMode = 0;                        // handed back to the 2D page
    QString path;
    float heightMm = 0.0f;
    // Picture jobs: the viewer's reader, used by the maker's thread only.
    std::shared_ptr<TevkKcodeLayerReader> reader;
    int maxTextureSide = 2048;
    // Vector jobs: the block [start, end) of the file, end -1 for "up to the summary".
    qint64 start = 0;
    qint64 end = -1;
    qint64 maxBlockBytes = 0;
    int sliceScale = 1;
    bool detail = false;
    qint64 maxImagePixels = 0;
    int resolutionX = 0, resolutionY = 0;
    QTransform pixelToPlate;
};
Q_DECLARE_METATYPE(TevkSliceLayerRequest)

struct TevkSliceLayerResult
{
    enum Status
    {
        Made,
        Cancelled,
        CannotOpenPackage, // the package is no readable archive
        PictureDamaged,    // detail: "damaged" or "too large"
        CannotOpenFile,    // detail: the system's reason
        BlockOutsideFile,
    };
    const void* viewer = nullptr;
    int generation = 0;
    int layer = 0;
    bool threeD = false;
    bool vector = false;
    int zoomMode = 0;
    float heightMm = 0.0f;
    Status status = Made;
    QString detail;
    QImage image;               // the 2D page's picture, or the 3D page's texture turned upside down
    TevkSliceOutlines outlines; // the 3D page's vector layer
};
Q_DECLARE_METATYPE(TevkSliceLayerResult)

// Reads and draws slice viewer layers on a thread of its own, so that a layer of very many parts
// never holds the window: one maker for the program, its requests done in order. A request that
// a newer one of the same viewer has replaced, or whose viewer has gone, is dropped before it
// starts and abandoned at the maker's next step; the viewer then hears nothing of it.
class TevkSliceLayerMaker : public QObject
{
    Q_OBJECT
public:
    // The program's maker and its thread, made on first use; the thread ends with the application.
    static TevkSliceLayerMaker* instance();

    // Posts the request to the maker's thread; the answer comes as made().
    static void post(const TevkSliceLayerRequest& request);

    // The work itself, on the calling thread: the maker's slot and the tests call it.
    static TevkSliceLayerResult make(const TevkSliceLayerRequest& request);

signals:
    void made(const TevkSliceLayerResult& result);

private:
    explicit TevkSliceLayerMaker(QObject* parent = nullptr);
    void run(const TevkSliceLayerRequest& request);
};
