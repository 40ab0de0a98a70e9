#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QVector>

// What the slicer hands each layer's outlines to. The fields are plain data that the slicer
// writes between calls: the job-wide ones once per job, the others before every layer.
class ITevkLayerFilter
{
public:
    virtual ~ITevkLayerFilter() = default;

    // The filtered outlines of one layer; sets layerArea. The two numbers are not used.
    virtual QVector<QPolygonF> filterLayer(const QVector<QPolygonF>& polygons, double, double) = 0;

    int pixelSize = 0;          // LCD pixel pitch, whole micrometres
    int resolutionX = 0;        // LCD width, pixels
    int resolutionY = 0;        // LCD height, pixels
    int fillStyle = 0;          // lattice: 0 triangular, 1 grid, 2 hexagon
    int wallThickness = 0;      // wall of hollowed models, whole mm
    int infill = 0;             // level of the layer's range; 10 and above solid
    QPainterPath infillPattern; // lattice of the layer's range, plate mm
    float pixelShrink = 0.0f;   // erosion of the layer, mm
    double layerZ = 0.0;        // cutting height, mm
    double layerArea = 0.0;     // result: net area of the last filterLayer, mm²
};
