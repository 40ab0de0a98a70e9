/*
 * Builds an outline in two passes that work together through the stencil buffer: the first marks
 * covered pixels, the second draws wide lines where the mark is missing. The effect keeps width
 * and colour itself and copies them to its technique once that exists. The technique reads its
 * copies when it defines the passes.
 */
#include "TevkOutline.h"

#include "LineWidth.h"
#include "PolygonMode.h"
#include "TevkStateSet.h"
#include "TevkStencil.h"
#include "Uniform.h"

void TevkOutline::setWidth(float width)
{
    m_width = width;
    if (m_technique)
        m_technique->setWidth(width);
}

void TevkOutline::setColor(const QVector4D& color)
{
    m_color = color;
    if (m_technique)
        m_technique->setColor(color);
}

bool TevkOutline::defineTechniques()
{
    m_technique = QSharedPointer<OutlineTechnique>::create();
    addTechnique(m_technique);
    // Values set before the technique existed reach it here; otherwise it would start from its own
    // default width of 2 instead of the effect's 1.
    m_technique->setWidth(m_width);
    m_technique->setColor(m_color);
    return true;
}

void TevkOutline::OutlineTechnique::definePasses()
{
    const unsigned int value = TevkStateSet::ON | TevkStateSet::OVERRIDE;

    // Pass 1: draw the children and mark their pixels with 1 in the stencil buffer.
    auto mark = QSharedPointer<TevkStateSet>::create();
    auto markStencil = QSharedPointer<TevkStencil>::create();
    markStencil->setFunction(GL_ALWAYS, 1, 0xFFFFFFFFu);
    markStencil->setOperation(GL_KEEP, GL_KEEP, GL_REPLACE);
    mark->setAttribute(markStencil, value);
    mark->setMode(GL_STENCIL_TEST, value);
    addPass(mark);

    // Pass 2: wide lines of the same children, only where they did not cover a pixel.
    auto lines = QSharedPointer<TevkStateSet>::create();
    auto lineStencil = QSharedPointer<TevkStencil>::create();
    // A pixel marked 1 fails this test. One still at 0 passes, and GL_REPLACE then sets it to 1,
    // so a second line crossing it is rejected.
    lineStencil->setFunction(GL_NOTEQUAL, 1, 0xFFFFFFFFu);
    lineStencil->setOperation(GL_KEEP, GL_KEEP, GL_REPLACE);
    lines->setAttribute(lineStencil, value);
    lines->setMode(GL_STENCIL_TEST, value);
    auto polygonMode = QSharedPointer<PolygonMode>::create();
    polygonMode->setMode(PolygonMode::FRONT_AND_BACK, PolygonMode::LINE);
    lines->setAttribute(polygonMode, value);
    auto lineWidth = QSharedPointer<LineWidth>::create(1.0f);
    lineWidth->setWidth(m_width);
    lines->setAttribute(lineWidth, value);
    lines->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("color"), m_color), value);
    addPass(lines);
}
