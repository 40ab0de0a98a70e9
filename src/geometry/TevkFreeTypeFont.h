#pragma once

#include "TevkTessellator.h"

#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector>

#include <ft2build.h>
#include FT_FREETYPE_H

class TevkGlyph3D;

// One FreeType face turned into flat glyph outlines, and an extrusion of every contour it has
// produced so far into a back cap and side walls. Failures are logged and leave empty results.
class TevkFreeTypeFont
{
public:
    TevkFreeTypeFont();
    ~TevkFreeTypeFont();
    TevkFreeTypeFont(const TevkFreeTypeFont&) = delete;
    TevkFreeTypeFont& operator=(const TevkFreeTypeFont&) = delete;

    void getFont(const QString& path, unsigned int faceIndex);
    bool getFace(const QString& path, unsigned int faceIndex, FT_Face& face);
    // The outline of one character code; each of its contours is also kept for tessellatePolygon.
    TevkGlyph3D getGlyph3D(unsigned int charCode);
    // Appends the kept contours to vertices (expected empty) and, to indices, the back cap 2.0
    // below them followed by the side walls, three indices per triangle. Each call takes the
    // last point (the repeated closing point) off every kept contour.
    void tessellatePolygon(const QSharedPointer<QVector<QVector3D>>& vertices,
                           const QSharedPointer<QVector<unsigned int>>& indices);

    const QVector<QVector<QVector3D>>& keptContours() const { return m_contours; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr; // released with the library
    QVector<QVector<QVector3D>> m_contours;
    TevkTessellator m_tessellator;
};
