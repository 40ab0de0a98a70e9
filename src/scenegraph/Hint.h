/*
 * State attribute for one OpenGL hint; the target doubles as the member number, which tells hints
 * of the same type apart.
 */
#pragma once

#include "TevkStateAttribute.h"

#include <qopengl.h>

class Hint : public TevkStateAttribute
{
public:
    Hint() = default;
    Hint(unsigned int target, unsigned int mode) : m_target(target), m_mode(mode) {}

    void setTarget(unsigned int target) { m_target = target; }
    unsigned int getTarget() const { return m_target; }
    void setMode(unsigned int mode) { m_mode = mode; }
    unsigned int getMode() const { return m_mode; }

    /* Keeps the target, so the default has the same type and member as this object and only the
       mode falls back. */
    TevkStateAttribute* createDefault() const override { return new Hint(m_target, GL_DONT_CARE); }
    Type getType() const override { return HINT; }
    unsigned int getMember() const override { return m_target; }
    void apply(TevkState& state) const override;

private:
    /* Zero means no target has been chosen, and apply() then makes no call. */
    unsigned int m_target = 0;
    unsigned int m_mode = GL_DONT_CARE;
};
