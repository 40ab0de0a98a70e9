#pragma once

#include "TevkText3D.h"

#include <QVector2D>
#include <QVector3D>
#include <QVector>

// One character's flattened outline and metrics, in glyph units (one pixel of a 16-pixel em).
// A default glyph, all zero and empty, is what every failure returns.
class TevkGlyph3D
{
public:
    void setWidth(float width) { m_width = width; }
    float getWidth() const { return m_width; }
    void setHeight(float height) { m_height = height; }
    float getHeight() const { return m_height; }
    // The lower-left corner of the glyph box relative to the pen on the baseline.
    void setHorizontalBearing(const QVector2D& bearing) { m_horizontalBearing = bearing; }
    QVector2D getHorizontalBearing() const { return m_horizontalBearing; }
    void setHorizontalAdvance(float advance) { m_horizontalAdvance = advance; }
    float getHorizontalAdvance() const { return m_horizontalAdvance; }
    void setVerticalBearing(const QVector2D& bearing) { m_verticalBearing = bearing; }
    QVector2D getVerticalBearing() const { return m_verticalBearing; }
    void setVerticalAdvance(float advance) { m_verticalAdvance = advance; }
    float getVerticalAdvance() const { return m_verticalAdvance; }
    void setRawVertexArray(const QVector<QVector3D>& vertices) { m_rawVertices = vertices; }
    QVector<QVector3D> getRawVertexArray() const { return m_rawVertices; }
    // One index list per contour, into the raw vertex array.
    void setRawPrimitiveSet(const QVector<QVector<unsigned int>>& contours) { m_rawContours = contours; }
    QVector<QVector<unsigned int>> getRawPrimitiveSet() const { return m_rawContours; }

    // Always empty: a glyph's outline reaches a mesh only through the font's extrusion.
    TevkText3D::Geometry getGlyghGeometry() const { return {}; }

private:
    float m_width = 0.0f;
    float m_height = 0.0f;
    QVector2D m_horizontalBearing;
    float m_horizontalAdvance = 0.0f;
    QVector2D m_verticalBearing;
    float m_verticalAdvance = 0.0f;
    QVector<QVector3D> m_rawVertices;
    QVector<QVector<unsigned int>> m_rawContours;
};
