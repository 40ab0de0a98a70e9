/*
 * Keeps one drawing mode for front faces and one for back faces and sends both to OpenGL on apply.
 */
#include "PolygonMode.h"

PolygonMode::PolygonMode(Face face, Mode mode)
{
    setMode(face, mode);
}

void PolygonMode::setMode(Face face, Mode mode)
{
    // A number that matches none of the cases leaves both modes unchanged.
    switch (face) {
    case FRONT_AND_BACK:
        m_modeFront = mode;
        m_modeBack = mode;
        break;
    case FRONT:
        m_modeFront = mode;
        break;
    case BACK:
        m_modeBack = mode;
        break;
    }
}

PolygonMode::Mode PolygonMode::getMode(Face face) const
{
    // FRONT_AND_BACK answers with the front mode, even when the back one differs.
    return face == BACK ? m_modeBack : m_modeFront;
}

void PolygonMode::apply(TevkState&) const
{
    glPolygonMode(GL_FRONT, m_modeFront);
    glPolygonMode(GL_BACK, m_modeBack);
}
