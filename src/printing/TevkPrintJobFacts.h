#pragma once

#include <QString>

// What the print log records of the job a printer is running: set on the log window by its
// panel when a job is sent, and the printed layer count as the print goes on.
struct TevkPrintJobFacts
{
    QString taskName;     // the job's name
    QString sn;           // the printer's serial number
    QString resinType;    // resin name
    float lengthMm = 0.f; // extent of all models along x
    float widthMm = 0.f;  // along y
    float heightMm = 0.f; // along z
    int printTimeS = 0;   // print time of the whole job
    int layers = 0;       // layers of the job
    int printedLayers = 0;
    double volumeMl = 0.0; // resin the whole job uses
};
