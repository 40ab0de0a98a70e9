#pragma once

#include <QPainterPath>
#include <QRectF>

// The lattice left inside hollowed models: closed cells (triangles, diamonds or hexagons) in rows
// and columns over the models' box, one bar width apart. The hollowing cuts the cells out of the
// cavity, so the gaps between them print as bars.
class TevkInfillLattice
{
public:
    enum Style
    {
        Triangular = 0,
        Grid = 1,
        Hexagon = 2
    };

    struct Spacing
    {
        float columnStep = 0.0f; // sx, mm
        float rowStep = 0.0f;    // sy, mm
        float cellSize = 0.0f;   // c = 25 / level, mm
        float shapeSize = 0.0f;  // triangle side c, diamond side d or hexagon side a, mm
    };

    // The steps of a style and level; all zero for a level outside 1..9 or an unknown style.
    static Spacing spacing(float barWidth, int level, int style);

    // The cells covering box (plate mm; only X and Y count) from two steps before it to at least
    // one step beyond. Empty for level 0 or 10 and above, and for a style other than 0, 1 and 2.
    static QPainterPath generate(float barWidth, int level, int style, const QRectF& box);
};
