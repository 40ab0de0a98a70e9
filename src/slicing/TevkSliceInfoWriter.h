#pragma once

#include "TevkJobRecords.h"

#include <QString>
#include <QVector>

#include <functional>

class TevkPrinterProperty;

// Writes the job description "task.xml" of an image job: the device, one record per slider
// range, the summary profile and the job's facts.
class TevkSliceInfoWriter
{
public:
    // Scene form. `layers` are the task's per-layer records with automatic values resolved.
    // With a single range, that range is both the first and the last. `progress` gets
    // 0.9 .. 0.92. False when the file cannot be written; then no file is left at `path`.
    static bool saveSliceInfo(const QString& path, const QString& printerType, const TevkPrinterProperty& property,
                              const QVector<TevkJobSegment>& segments, const QVector<TevkSliceLayerInfo>& layers,
                              const TevkJobSummary& summary, float density, float price,
                              const std::function<void(float)>& progress = {});

    // SLC form: no ranges; `layer` (automatic values resolved) stands for every layer, in the
    // plain and the bottom values alike, and the light power is always 300. False when the file
    // cannot be written; then no file is left at `path`.
    static bool saveSliceInfo(const QString& path, const QString& printerType, const TevkPrinterProperty& property,
                              const TevkJobSummary& summary, const TevkSliceLayerInfo& layer, float density,
                              float price);
};
