#pragma once

#include <QtGlobal>

#include <atomic>
#include <cmath>
#include <functional>

// How a byte-level reader is steered: a cancel flag set from another thread, a progress sink, and
// the size above which the output is refused (nested placements can multiply a small file's
// geometry without bound, and the arrays have a hard size limit of their own).
struct TevkReadControl
{
    enum class Status
    {
        Ok,
        Canceled,
        Failed
    };

    const std::atomic_bool* cancelFlag = nullptr; // polled while reading; null: never cancelled
    std::function<void(float)> progress;          // fraction of the read done, 0..1; may be empty
    qint64 maxVertices = 100000000;               // output vertices above this fail the file
    qint64 maxIndices = 300000000;                // output indices above this fail the file
    // Placements of objects (3MF components, AMF constellation instances) followed for one file,
    // at most: nested placements multiply work even when the copies hold no geometry.
    qint64 maxPlacements = 1000000;

    bool isCanceled() const { return cancelFlag && cancelFlag->load(std::memory_order_relaxed); }
    void report(float fraction) const
    {
        if (!progress)
            return;
        if (!std::isfinite(fraction))
            fraction = 0.0f;
        progress(qBound(0.0f, fraction, 1.0f));
    }
};
