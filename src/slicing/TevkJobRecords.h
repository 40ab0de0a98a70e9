#pragma once

#include "TevkSliceLayerInfo.h"

#include <QString>

// Plain records the job writers take, so that the slicer and the SLC conversion can hand over
// their results without the writers knowing either.

// One height range of the layer slider as the user set it (automatic values still -1).
struct TevkJobSegment
{
    double thicknessMm = 0.05;
    double downRatio = 0.0; // lower bound, fraction of the model height
    double upRatio = 1.0;   // upper bound, fraction of the model height
    float exposureS = 0.0f;
    int cooldownS = 0;    // -1 automatic
    int liftHeightMm = 0; // -1 automatic
    int liftSpeed = 0;    // -1 automatic
    int ledPower = 0;
    bool flicker = false;
    float pixelShrink = 0.0f;
    float offsetX = 1.0f; // scale factor
    float offsetY = 1.0f; // scale factor
};

// The facts of a finished slice that the job description reports.
struct TevkJobSummary
{
    QString fileName; // job file path
    int layerCount = 0;
    int printTimeS = 0;
    float volumeMl = 0.0f;
    float modelHeightMm = 0.0f;
};
