#pragma once

#include "SliceSegment.h"

#include <QMetaType>
#include <QVector>

// What the slicer needs to place its layers; sent to it after every change of the ranges.
struct SliderInfo
{
    QVector<SliceSegment> segments; // bottom range first
    double firstLayerHeight = 0.0;  // mm: half the thickness of range 0
    double modelHeight = 0.0;       // mm: top of the bounding box of all models on the plate
};

Q_DECLARE_METATYPE(SliderInfo)
