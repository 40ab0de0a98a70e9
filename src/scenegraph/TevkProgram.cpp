/*
 * Binds the shader program and then hands it to the render visitor, if there is one; without a
 * program it does neither.
 */
#include "TevkProgram.h"

#include "TevkRenderSceneVistor.h"
#include "TevkState.h"

void TevkProgram::apply(TevkState& state) const
{
    if (!m_program)
        return;
    m_program->bind();
    if (TevkRenderSceneVistor* visitor = state.getRenderVistor())
        visitor->setShaderProgram(m_program.data());
}
