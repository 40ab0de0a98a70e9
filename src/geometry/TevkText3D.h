#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector>
#include <QtGlobal>

#include <array>
#include <vector>

class QVector2D;
class TevkFreeTypeFont;

// Lays a text out as one glyph geometry per UTF-16 code unit along one line, at the pen positions
// the glyph advances give, and gathers the placed geometries into one vertex array and one
// triangle list.
class TevkText3D
{
public:
    struct Geometry
    {
        QVector<QVector3D> vertices;
        QVector<std::array<quint32, 3>> triangles; // indices into vertices
    };

    struct PlacedGlyph
    {
        QSharedPointer<Geometry> geometry;
        QVector3D position; // where the geometry's origin goes
    };

    TevkText3D() = default;

    float getCharacterDepth() const { return m_characterDepth; }
    void setCharacterDepth(float depth) { m_characterDepth = depth; }
    float getMaximumWidth() const { return m_maximumWidth; }
    void setMaximumWidth(float width) { m_maximumWidth = width; }
    float getMaximumHeight() const { return m_maximumHeight; }
    void setMaximumHeight(float height) { m_maximumHeight = height; }
    TevkFreeTypeFont* getFont() const { return m_font; }
    void setFont(TevkFreeTypeFont* font) { m_font = font; }
    QString getText() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    Geometry getGeometry() const { return m_geometry; }
    const std::vector<std::vector<PlacedGlyph>>& getLines() const { return m_lines; }

    // Rebuilds the lines and appends their geometry to what earlier calls gathered. A line feed
    // is placed like any other character: the text stays on one line.
    void computeGlyghRepresentation();
    // The first line feed in [first, last); last when there is none.
    QChar* computeLastCharacterOnLine(QVector2D& size, QChar* first, QChar* last);

private:
    std::vector<std::vector<PlacedGlyph>> m_lines;
    float m_characterDepth = 1.0f;
    float m_maximumWidth = 0.0f;        // stored only; the layout does not limit the line
    float m_maximumHeight = 0.0f;       // stored only
    TevkFreeTypeFont* m_font = nullptr; // not owned
    QString m_text;
    Geometry m_geometry;
};
