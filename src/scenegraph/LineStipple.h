/*
 * State attribute that describes how lines are dashed, by a 16-bit pattern and a repeat factor.
 */
#pragma once

#include "TevkStateAttribute.h"

class LineStipple : public TevkStateAttribute
{
public:
    LineStipple() = default;
    LineStipple(int factor, unsigned short pattern) : m_factor(factor), m_pattern(pattern) {}

    void setFactor(int factor) { m_factor = factor; }
    int getFactor() const { return m_factor; }
    void setPattern(unsigned short pattern) { m_pattern = pattern; }
    unsigned short getPattern() const { return m_pattern; }

    TevkStateAttribute* createDefault() const override { return new LineStipple(); }
    Type getType() const override { return LINESTIPPLE; }
    void apply(TevkState& state) const override;

private:
    /* Each pattern bit is repeated this often: a factor of 2 stretches one bit over two pixels. */
    int m_factor = 1;
    /* All bits set draws a solid line; 0x00FF at factor 1 would draw eight pixels and skip eight. */
    unsigned short m_pattern = 0xFFFF;
};
