#pragma once

#include <QMetaType>
#include <QString>

// The parameters of one height range without its position, as the slicing panels and the layer
// editor exchange them. Same fields, types and defaults as the matching ones of SliceSegment.
struct SliceInfo
{
    QString preferenceName = "Default";
    int resinType = 0;
    double thickness = 0.1;   // mm
    float exposure = 2.0f;    // s
    int cooldown = -1;        // whole s; -1 automatic
    float pixelShrink = 0.0f; // mm
    bool flicker = false;
    float flickerValue = 1.0f; // pixels
    float flickerRatio = 0.0f;
    int ledPower = 250;
    int speed = 0;    // lift speed code; -1 automatic
    int height = -10; // lift height, whole mm; -1 automatic
    int infill = 0;   // tenths, 10 = solid
    bool pause = false;
    bool jvx = false;
    float offsetX = 1.0f;
    float offsetY = 1.0f;
};

Q_DECLARE_METATYPE(SliceInfo)
