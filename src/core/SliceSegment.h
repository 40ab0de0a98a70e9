#pragma once

#include <QMetaType>
#include <QString>

// One height range of the layer slider with its print parameters. Positions are fractions of the
// model height so that the ranges follow the models when that height changes. The defaults are
// the record's own; the layer editor fills every range it makes from resin data or another range.
struct SliceSegment
{
    double upRatio = 1.0;               // top of the range, fraction of the model height
    double downRatio = 0.0;             // bottom of the range, fraction of the model height
    QString preferenceName = "Default"; // preference set the values came from
    int resinType = 0;                  // resin id of the slice configuration
    double thickness = 0.1;             // layer thickness, mm
    float exposure = 2.0f;              // s
    int cooldown = -1;                  // whole s; -1 automatic
    float pixelShrink = 0.0f;           // erosion of the outlines, mm
    bool flicker = false;               // edge flicker on
    float flickerValue = 1.0f;          // edge flicker width, pixels
    float flickerRatio = 0.0f;          // edge flicker ratio code
    int ledPower = 250;                 // printer's power unit
    int speed = 0;                      // lift speed code; -1 automatic
    int height = -10;                   // lift height, whole mm; -1 automatic
    int infill = 0;                     // tenths: 0 hollow, 1..9 lattice, 10 solid
    bool pause = false;                 // pause flag of the range
    bool jvx = false;                   // fast-mode flag
    float offsetX = 1.0f;               // X scale factor; 1 is neutral
    float offsetY = 1.0f;               // Y scale factor; 1 is neutral
};

Q_DECLARE_METATYPE(SliceSegment)
