/*
 * State attribute for which polygon faces OpenGL discards, sent when apply() runs.
 */
#pragma once

#include "TevkStateAttribute.h"

#include <qopengl.h>

class CullFace : public TevkStateAttribute
{
public:
    explicit CullFace(GLenum mode = GL_BACK) : m_mode(mode) {}

    void setMode(GLenum mode) { m_mode = mode; }
    GLenum getMode() const { return m_mode; }

    /* Yields back-face culling, whatever mode this object holds. */
    TevkStateAttribute* createDefault() const override { return new CullFace(); }
    Type getType() const override { return CULLFACE; }
    void apply(TevkState& state) const override;

private:
    GLenum m_mode;
};
