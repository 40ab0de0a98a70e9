/*
 * Turns the slider's ranges into one bottom-up list of layers, or into a status with a message for
 * the user. The checks in make() run from the inputs to the walk and the first to fail returns, so
 * a refused plan holds no layers. heights() and slabTopMm() only read what make() stored.
 */
#include "TevkLayerPlan.h"

#include <algorithm>
#include <cmath>

TevkLayerPlan TevkLayerPlan::make(const QVector<SliceSegment>& segments, double startHeightMm, double modelHeightMm)
{
    TevkLayerPlan plan;
    // Stored ahead of the checks because slabTopMm() falls back on it when there are no layers, so
    // after BadHeight it may not be finite.
    plan.m_modelHeightMm = modelHeightMm;
    if (!std::isfinite(startHeightMm) || !std::isfinite(modelHeightMm)) {
        plan.m_status = Status::BadHeight;
        plan.m_error = tr("The plate has no height that can be sliced: a model's size or position is not a number.");
        return plan;
    }
    // Every range is checked, also one that would get no layer: the slider as a whole is refused.
    for (const SliceSegment& segment : segments) {
        // Negating the in-range test also refuses NaN, for which both comparisons are false. A
        // zero or negative step, which would keep the walk below from advancing, is refused too.
        if (!(segment.thickness >= kMinThicknessMm - kThicknessMarginMm &&
              segment.thickness <= kMaxThicknessMm + kThicknessMarginMm)) {
            plan.m_status = Status::BadThickness;
            plan.m_error = tr("The layer thickness %1 mm lies outside the thicknesses the printers take "
                              "(%2 to %3 mm).")
                               .arg(segment.thickness, 0, 'g', 6)
                               .arg(kMinThicknessMm)
                               .arg(kMaxThicknessMm);
            return plan;
        }
    }
    if (!(modelHeightMm > startHeightMm)) {
        plan.m_status = Status::NoLayers;
        plan.m_error = tr("Nothing to slice: the models on the plate are not higher than the first layer "
                          "(%1 mm).")
                           .arg(startHeightMm, 0, 'g', 6);
        return plan;
    }
    double z = startHeightMm;
    for (int k = 0; k < segments.size(); ++k) {
        const SliceSegment& segment = segments.at(k);
        const double top = segment.upRatio * modelHeightMm;
        // z carries over between ranges: with start 0.25, thickness 0.25, model height 2 and up
        // ratio 0.5, this range gets 0.25, 0.5 and 0.75, and the next starts at 1.0.
        for (; z < top; z += segment.thickness) {
            // Tested before adding, so a plan of exactly kMaxLayers layers still passes.
            if (plan.m_layers.size() >= std::size_t(kMaxLayers)) {
                plan.m_layers.clear();
                plan.m_layers.shrink_to_fit();
                plan.m_status = Status::TooManyLayers;
                plan.m_error = tr("The models are too tall for this layer thickness: the slice would need more "
                                  "than %1 layers.")
                                   .arg(kMaxLayers);
                return plan;
            }
            plan.m_layers.push_back(Layer{k, z});
        }
    }
    // Also reached when there are no ranges at all.
    if (plan.m_layers.empty()) {
        plan.m_status = Status::NoLayers;
        plan.m_error = tr("Nothing to slice: no layer range reaches above the first layer.");
        return plan;
    }
    plan.m_status = Status::Ok;
    return plan;
}

std::vector<double> TevkLayerPlan::heights() const
{
    std::vector<double> heights;
    heights.reserve(m_layers.size());
    for (const Layer& layer : m_layers)
        heights.push_back(layer.z);
    return heights;
}

double TevkLayerPlan::slabTopMm() const
{
    if (m_layers.empty())
        return m_modelHeightMm;
    // With a model height of 50 and the last layer at 20 this gives 21; with the last layer at
    // 49.5 it gives 50.
    return std::min(m_modelHeightMm, m_layers.back().z + 1.0);
}
