/*
 * Holds the values for one complete stencil setup, which the render traversal sends through apply.
 * The setters only record values, so they can run without an OpenGL context.
 */
#pragma once

#include "TevkStateAttribute.h"

#include <qopengl.h>

// Stencil function, operations and write mask. The stencil test itself is a mode of the state set.
class TevkStencil : public TevkStateAttribute
{
public:
    TevkStencil() = default;

    void setFunction(GLenum function, int reference, unsigned int mask);
    void setOperation(GLenum stencilFail, GLenum depthFail, GLenum depthPass);
    void setWriteMask(unsigned int mask) { m_writeMask = mask; }

    GLenum getFunction() const { return m_function; }
    int getFunctionRef() const { return m_reference; }
    unsigned int getFunctionMask() const { return m_functionMask; }

    TevkStateAttribute* createDefault() const override { return new TevkStencil(); }
    Type getType() const override { return STENCIL; }
    void apply(TevkState& state) const override;

private:
    // The defaults equal OpenGL's own initial stencil state, so applying a fresh object, such as
    // one from createDefault, puts function, operations and write mask back to neutral.
    GLenum m_function = GL_ALWAYS;
    int m_reference = 0;
    unsigned int m_functionMask = 0xFFFFFFFFu;
    GLenum m_stencilFail = GL_KEEP;
    GLenum m_depthFail = GL_KEEP;
    GLenum m_depthPass = GL_KEEP;
    unsigned int m_writeMask = 0xFFFFFFFFu;
};
