#pragma once

#include "TevkDrawable.h"

#include <QMetaType>
#include <QOpenGLBuffer>
#include <QVector3D>
#include <QVector4D>
#include <QVector>

// The closed outlines of one vector layer in plate millimetres, as one list of points with the
// first point and the length of each outline: a layer of many parts is one allocation, and it
// crosses from the worker that reads it to the window as one value.
struct TevkSliceOutlines
{
    QVector<QVector3D> points; // mm, z the layer height
    QVector<int> starts;       // index of each outline's first point
    QVector<int> counts;       // points of each outline
    float heightMm = 0.0f;

    void append(const QVector<QVector3D>& outline);
    int size() const { return starts.size(); }
};
Q_DECLARE_METATYPE(TevkSliceOutlines)

// A vector layer of the 3D page filled by the non-zero rule with the stencil buffer, without
// turning the outlines into triangles first: each outline is drawn as a fan from its first point
// into the stencil, front faces counting up and back faces down, so a pixel ends with the winding
// number of the outlines around it; the outlines' silhouette is then drawn as lines where the
// count is 0, and one rectangle over the layer fills where it is not and clears the count. The
// cost grows with the corners and the covered pixels, however the outlines nest or cross.
//
// Draws with the program of its place (the slice layer's: `a_position`, `color`, `isImage`) and
// needs a stencil buffer that holds 0 beforehand; it leaves 0 behind where it drew.
class TevkSliceLayerFill : public TevkDrawable
{
public:
    TevkSliceLayerFill();
    ~TevkSliceLayerFill() override;

    void draw(TevkRenderInfo& renderInfo) override;

    void setOutlines(const TevkSliceOutlines& outlines);
    const TevkSliceOutlines& outlines() const { return m_outlines; }
    void setFillColor(const QVector4D& color) { m_fillColor = color; }
    void setLineColor(const QVector4D& color) { m_lineColor = color; }
    void setLineWidth(float width) { m_lineWidth = width; }

private:
    TevkSliceOutlines m_outlines;
    QVector<int> m_fanStarts; // outlines of three points or more: a line or a point fills nothing
    QVector<int> m_fanCounts;
    QVector3D m_low, m_high; // the box of the drawn outlines
    QOpenGLBuffer m_buffer;
    bool m_dirty = true;
    QVector4D m_fillColor{0.0f, 163.0f / 255.0f, 164.0f / 255.0f, 1.0f};
    QVector4D m_lineColor{0.4f, 0.4f, 0.4f, 1.0f};
    float m_lineWidth = 2.0f; // pixels
};
