/*
 * State attribute for the depth offset of polygons, passed on to the state's render visitor when
 * applied. With both values at their default of zero no offset is added.
 */
#pragma once

#include "TevkStateAttribute.h"

class PolygonOffset : public TevkStateAttribute
{
public:
    PolygonOffset() = default;
    PolygonOffset(float factor, float units) : m_factor(factor), m_units(units) {}

    void setFactor(float factor) { m_factor = factor; }
    float getFactor() const { return m_factor; }
    void setUnits(float units) { m_units = units; }
    float getUnits() const { return m_units; }

    TevkStateAttribute* createDefault() const override { return new PolygonOffset(); }
    Type getType() const override { return POLYGONOFFSET; }
    void apply(TevkState& state) const override;

private:
    /* In OpenGL's offset formula this scales with the depth slope of the polygon. */
    float m_factor = 0.0f;
    /* In the same formula this is a constant part, independent of the slope. */
    float m_units = 0.0f;
};
