/*
 * Lays the glyphs side by side in a first pass, then shifts each to its pen position and merges
 * them into one mesh.
 */
#include "TevkText3D.h"

#include "TevkFreeTypeFont.h"
#include "TevkGlyph3D.h"

void TevkText3D::computeGlyghRepresentation()
{
    // Without a font the lines and geometry of earlier calls stay as they are.
    if (!m_font)
        return;
    m_lines.clear();
    m_lines.emplace_back();
    float penX = 0.0f;
    for (const QChar c : m_text) {
        const TevkGlyph3D glyph = m_font->getGlyph3D(c.unicode());
        const float advance = glyph.getHorizontalAdvance();
        auto geometry = QSharedPointer<Geometry>::create(glyph.getGlyghGeometry());
        m_lines.back().push_back(PlacedGlyph{geometry, QVector3D(penX, 0.0f, 0.0f)});
        penX += advance;
    }
    for (auto& line : m_lines) {
        for (PlacedGlyph& placed : line) {
            // Taken before this glyph's vertices go in, so it is the index its first one gets:
            // with 4 gathered, triangle 0, 1, 2 becomes 4, 5, 6.
            const quint32 base = quint32(m_geometry.vertices.size());
            for (const QVector3D& v : placed.geometry->vertices)
                m_geometry.vertices.append(v + placed.position);
            for (auto& triangle : placed.geometry->triangles) {
                for (quint32& index : triangle)
                    index += base;
                m_geometry.triangles.append(triangle);
            }
        }
    }
}

QChar* TevkText3D::computeLastCharacterOnLine(QVector2D&, QChar* first, QChar* last)
{
    if (!first || !last)
        return last;
    // The character at last is not read, and an empty range gives last.
    for (QChar* c = first; c < last; ++c)
        if (c->unicode() == 0x000A)
            return c;
    return last;
}
