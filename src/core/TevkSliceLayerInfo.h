#pragma once

#include <QMetaType>

// The print parameters of one layer. The slicer owns this record (as TevkSliceWoker::LayerInfo);
// it is defined here, in the bottom library, because the job-file index readers of TevkUtils fill
// it too and must not depend on the slicing library.
struct TevkSliceLayerInfo
{
    int fileOffset = 0;          // byte position of the layer's record in a vector job file
    float z = 0.0f;              // cutting height, mm
    float thickness = 0.0f;      // mm
    float cooldown = 0.0f;       // wait before exposure, s
    float exposure = 0.0f;       // s
    int liftSpeed = 0;           // printer's speed unit
    int liftHeight = 0;          // mm
    float pixelShrink = 0.0f;    // pixels; -9999 when the job file does not carry it
    bool flicker = false;        // edge flicker on
    float flickerValue = 0.0f;   // stroke width of the flicker outline, pixels
    float flickerRatio = 0.0f;   // share of the exposure on the flicker image
    int sliceScale = 0;          // multiplier of the pixel grid for outline coordinates
    int ledPower = 0;            // printer's power unit
    bool pause = false;          // pause after this layer
    bool sameAsPrevious = false; // parameters equal those of the layer before
    float offsetX = 0.0f;        // X offset factor of the segment
    float offsetY = 0.0f;        // Y offset factor of the segment
};

Q_DECLARE_METATYPE(TevkSliceLayerInfo)
