/*
 * State attribute for the width of drawn lines; it has no default constructor, so the creator must
 * name a width.
 */
#pragma once

#include "TevkStateAttribute.h"

class LineWidth : public TevkStateAttribute
{
public:
    explicit LineWidth(float width) : m_width(width) {}

    void setWidth(float width) { m_width = width; }
    float getWidth() const { return m_width; }

    // One is OpenGL's own initial line width.
    TevkStateAttribute* createDefault() const override { return new LineWidth(1.0f); }
    Type getType() const override { return LINEWIDTH; }
    void apply(TevkState& state) const override;

private:
    float m_width; // pixels
};
