/*
 * Supplies the defaults of a drawable leaf: draw() and computeDrawMatrix() do nothing until a
 * subclass overrides them.
 */
#include "TevkDrawable.h"

TevkDrawable::TevkDrawable() = default;

TevkDrawable::TevkDrawable(const TevkDrawable& other)
    : TevkNode(other), m_writesProgramUniforms(other.m_writesProgramUniforms)
{
}

void TevkDrawable::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

void TevkDrawable::draw(TevkRenderInfo&) {}

void TevkDrawable::computeDrawMatrix(QMatrix4x4&) {}
