/*
 * Stores the stencil settings without touching OpenGL until apply, which sends all of them at once
 * and so needs a current context.
 */
#include "TevkStencil.h"

void TevkStencil::setFunction(GLenum function, int reference, unsigned int mask)
{
    m_function = function;
    m_reference = reference;
    m_functionMask = mask;
}

void TevkStencil::setOperation(GLenum stencilFail, GLenum depthFail, GLenum depthPass)
{
    m_stencilFail = stencilFail;
    m_depthFail = depthFail;
    m_depthPass = depthPass;
}

void TevkStencil::apply(TevkState&) const
{
    glStencilFunc(m_function, m_reference, m_functionMask);
    glStencilOp(m_stencilFail, m_depthFail, m_depthPass);
    // The write mask also limits what a later glClear of the stencil buffer can change.
    glStencilMask(m_writeMask);
}
