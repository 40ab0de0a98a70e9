#pragma once

#include <QColor>
#include <QMetaType>
#include <QVector>

// One height range of the layer editor as the 3D view colours it.
struct SliderShowSegment
{
    double top = 0.0;    // mm: upper ratio x model height
    double bottom = 0.0; // mm: lower ratio x model height
    QColor color;        // the colour of the range's layer thickness
};

// The layer editor's ranges, bottom range first, for colouring the models by height.
struct SliderShowInfo
{
    QVector<SliderShowSegment> segments;
};

Q_DECLARE_METATYPE(SliderShowInfo)
