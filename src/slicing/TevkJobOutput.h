#pragma once

#include "TevkJobRecords.h"
#include "TevkPrinterProperty.h"

#include <QPolygonF>
#include <QString>
#include <QVector>

#include <functional>

// The job of one slice written from plain data, for the slicer's last stage: per layer its
// resolved record (`TevkSliceLayerInfo`, automatic values replaced) and its outlines in plate
// millimetres (model then support outlines). True only when every part of the job was written;
// on false no job file exists at `jobPath` and `error` says why.
class TevkJobOutput
{
public:
    struct Job
    {
        QString jobPath;
        QString printerType;
        TevkPrinterProperty property;
        QVector<TevkJobSegment> segments;   // slider ranges as set (for the description)
        QVector<TevkSliceLayerInfo> layers; // one per layer, bottom first
        // One entry per layer: the layer as the filter made it, simple polygons that never overlap.
        QVector<QVector<QPolygonF>> outlinesMm;
        double startHeightMm = 0.0; // half the first range's thickness
        TevkJobSummary summary;
        double volumeMm3 = 0.0;  // vector summary
        double printTimeS = 0.0; // vector summary
    };

    // Wall time of each part of the output, for reports and benchmarks.
    struct StageTimes
    {
        double commandsMs = 0.0;    // the command file, written while the image threads run
        double imagesMs = 0.0;      // screen mapping to the last layer image (the commands within)
        double descriptionMs = 0.0; // task.xml
        double packageMs = 0.0;     // the zip, its rename into place and the clean-up
        double vectorMs = 0.0;      // the whole vector file
    };

    // The steps of an image job's export, in the order they run.
    enum class Step
    {
        Images,      // the layer pictures, with the command file written meanwhile
        Description, // task.xml
        Packing,     // the zip, after waiting a bounded time for the preview picture
        Finishing    // the zip put in place, the working files and folder removed
    };
    // The step under way and the fraction of the whole export done, 0..1. The fraction never
    // goes down; the step starts with a report of its own and reports after each layer, entry
    // or file, so that a bar that shows it never stands still for long. Called from one thread
    // at a time (the image threads' reports are serialised), not always the caller's.
    using Progress = std::function<void(Step step, float fraction)>;
    // Asked at every layer, entry and file, on the caller's thread and on the image threads
    // (so it must be safe to call from any thread); true stops the export.
    using Canceled = std::function<bool()>;

    // The kcode package. `requestPreview` is called once with the path the 3D view should write
    // through TevkExportSlice::writePreview. A cancelled export fails like any other, leaving
    // no job and no working folder; the caller tells the two apart by its own flag.
    static bool writeImageJob(const Job& job, QString* error, const std::function<void(QString)>& requestPreview = {},
                              const Progress& progress = {}, StageTimes* times = nullptr,
                              const Canceled& canceled = {});

    // The vector job of the first or second series. `thicknessUnits` is the first series'
    // thickness lookup. `layers` get their file offsets. Warnings of clamped values go to `warnings`.
    // The layers' polygons are made on several threads and written in order on the caller's;
    // `canceled` is asked at every layer, from any of them, and true stops the job as a failure.
    static bool writeVectorJob(const Job& job, bool seriesOne, const std::function<int(double)>& thicknessUnits,
                               QVector<TevkSliceLayerInfo>* layersWithOffsets, QStringList* warnings, QString* error,
                               StageTimes* times = nullptr, const Canceled& canceled = {});
};
