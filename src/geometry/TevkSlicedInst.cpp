/*
 * Builds the placement on the matrix stack. OpenGL applies the last call to a vertex first, so a
 * point is scaled, turned about z, x and y, then moved.
 */
#include "TevkSlicedInst.h"

#include <qopengl.h>

const QColor TevkSlicedInst::sColor(71, 140, 187, 255);

TevkSlicedInst::TevkSlicedInst(TevkModelData* model) : m_model(model) {}

void TevkSlicedInst::render() const
{
    glPushMatrix();
    glColor3ub(GLubyte(sColor.red()), GLubyte(sColor.green()), GLubyte(sColor.blue()));
    glTranslatef(m_pos.x(), m_pos.y(), m_pos.z());
    glRotatef(m_rot.y(), 0.0f, 1.0f, 0.0f);
    glRotatef(m_rot.x(), 1.0f, 0.0f, 0.0f);
    glRotatef(m_rot.z(), 0.0f, 0.0f, 1.0f);
    glScalef(m_scale.x(), m_scale.y(), m_scale.z());
    glPopMatrix();
}
