#pragma once

#include "SliceSegment.h"

#include <QCoreApplication>
#include <QString>
#include <QVector>

#include <vector>

// The layers of one slicing task: for each layer the range of the layer slider it belongs to and
// its cutting height, bottom first. This is the one walk over the ranges; the cutter takes its
// heights from here and the post-processing its ranges, so the two agree layer for layer.
//
// From the start height, each range adds layers one thickness apart while they stay below its top
// (up ratio x model height); a height equal to a top belongs to the next range, and a range whose
// top is not above the current height adds none. A plan that could not be printed is refused
// instead of walked: a thickness outside what any printer type is offered, a start or model height
// that is not finite, more layers than kMaxLayers, or no layer at all.
class TevkLayerPlan
{
    Q_DECLARE_TR_FUNCTIONS(TevkLayerPlan)
public:
    // The layer thicknesses the program offers: the resin tables of every printer type list 0.01
    // to 0.3 mm, and a user's own resin may add thicknesses up to 0.5 mm. The bounds are compared
    // with a margin far below the smallest step a thickness is written with (0.005 mm), so that a
    // value that went through single precision still counts as the one offered.
    static constexpr double kMinThicknessMm = 0.01;
    static constexpr double kMaxThicknessMm = 0.5;
    static constexpr double kThicknessMarginMm = 1e-6;
    // The tallest build height of the device table (740 mm) at the thinnest layer (0.01 mm) is
    // 74,000 layers; the limit leaves room above that and keeps a refused plan's walk, its height
    // lists and the slabs of the cutter small (the walk stops at the limit).
    static constexpr int kMaxLayers = 100000;

    enum class Status
    {
        Ok,
        NoLayers,     // the plate is not above the start height, or no range reaches above it
        BadHeight,    // the start or model height is not finite
        BadThickness, // a range's thickness lies outside kMinThicknessMm .. kMaxThicknessMm
        TooManyLayers // the walk would pass kMaxLayers
    };

    struct Layer
    {
        int segment = 0; // index into the ranges
        double z = 0.0;  // cutting height, mm
    };

    static TevkLayerPlan make(const QVector<SliceSegment>& segments, double startHeightMm, double modelHeightMm);

    Status status() const { return m_status; }
    bool isValid() const { return m_status == Status::Ok; }
    // Why the plan was refused, for the user; empty for a valid plan.
    QString errorString() const { return m_error; }

    const std::vector<Layer>& layers() const { return m_layers; }
    std::vector<double> heights() const;
    // Where the cutter's slabs end: the model height, or one millimetre above the last layer when
    // that is lower (slabs above the last layer would hold edges no layer reads).
    double slabTopMm() const;

private:
    Status m_status = Status::NoLayers;
    QString m_error;
    std::vector<Layer> m_layers;
    double m_modelHeightMm = 0.0;
};
