/*
 * Appends one colour three times per call, and counts the call even without an array.
 */
#include "TevkGeneratePickColorFunctor.h"

QVector4D TevkGeneratePickColorFunctor::colorOf(int triangle)
{
    // Red takes the lowest byte: 258 gives bytes 2, 1, 0; colours repeat after 16777216 triangles.
    return QVector4D(float(triangle & 0xFF) / 255.0f, float((triangle >> 8) & 0xFF) / 255.0f,
                     float((triangle >> 16) & 0xFF) / 255.0f, 1.0f);
}

void TevkGeneratePickColorFunctor::operator()(unsigned int, unsigned int, unsigned int)
{
    if (m_colors) {
        const QVector4D color = colorOf(m_counter);
        m_colors->append(color);
        m_colors->append(color);
        m_colors->append(color);
    }
    ++m_counter;
}
