/*
 * Covers a box with a repeating pattern of closed triangles, diamonds or hexagons. spacing turns
 * level and style into a cell size and the column and row steps; generate builds one pair of cells
 * and stamps translated copies of it. The shapes and shifts in generate rely on the formulas in
 * spacing, so change them together.
 */
#include "TevkInfillLattice.h"

#include <QPolygonF>

#include <cmath>

namespace {

const double kSqrt3 = std::sqrt(3.0);
const double kSqrt2 = std::sqrt(2.0);

// Closes the outline by repeating the first point, so the list must not be empty.
QPolygonF polygon(std::initializer_list<QPointF> points)
{
    QPolygonF result;
    for (const QPointF& p : points)
        result.append(QPointF(float(p.x()), float(p.y())));
    result.append(result.first());
    return result;
}

} // namespace

TevkInfillLattice::Spacing TevkInfillLattice::spacing(float barWidth, int level, int style)
{
    Spacing s;
    if (level <= 0 || level >= 10)
        return s;
    const double w = barWidth;
    // A higher level means smaller cells: level 1 gives 25, level 5 gives 5.
    const float c = float(25.0 / level);
    s.cellSize = c;
    switch (style) {
    case Triangular:
        s.shapeSize = c;
        // One column holds an up and a down cell whose slanted edges stay w apart. With c = 5 and
        // w = 1 the steps are about 6.73 and 5.83.
        s.columnStep = float(c + kSqrt3 * w);
        s.rowStep = float(kSqrt3 / 2.0 * c + 1.5 * w);
        break;
    case Grid: {
        const float d = float(0.67 * c);
        s.shapeSize = d;
        // Diamonds are squares of side d standing on a corner: d = 3.35 and w = 1 give steps of
        // about 3.08 and 6.15.
        s.columnStep = float((d + w) / kSqrt2);
        s.rowStep = float((d + w) * kSqrt2);
        break;
    }
    case Hexagon: {
        const float a = float(0.45 * c);
        s.shapeSize = a;
        s.columnStep = float(1.5 * a + 2.0 * w / kSqrt3);
        s.rowStep = float(kSqrt3 * a + w);
        break;
    }
    default:
        return Spacing();
    }
    return s;
}

QPainterPath TevkInfillLattice::generate(float barWidth, int level, int style, const QRectF& box)
{
    QPainterPath path;
    const Spacing s = spacing(barWidth, level, style);
    if (s.columnStep <= 0.0f || s.rowStep <= 0.0f)
        return path;
    const double w = barWidth;
    const float sx = s.columnStep;
    const float sy = s.rowStep;
    const int columns = int(std::ceil(float(box.right() - box.left()) / sx));
    const int rows = int(std::ceil(float(box.bottom() - box.top()) / sy));
    // Starting two steps early and looping to columns + 3 overshoots both sides: a width of 20
    // with sx = 6.73 gives 3 columns, indices 0 to 6, and origins from 13.46 before the left edge
    // to 26.92 after it.
    const double ox = box.left() - 2.0 * sx;
    const double oy = box.top() - 2.0 * sy;

    QPolygonF first, second;
    QPointF shift; // of the second cell against the first, at the same (i, j)
    switch (style) {
    case Triangular: {
        const double c = s.shapeSize;
        const double h = kSqrt3 * c / 2.0;
        first = polygon({{ox, oy}, {ox + c, oy}, {ox + c / 2.0, oy + h}});                                    // up
        second = polygon({{ox + c / 2.0, oy + w / 2.0}, {ox + c, oy + w / 2.0 + h}, {ox, oy + w / 2.0 + h}}); // down
        shift = QPointF(c / 2.0 + kSqrt3 / 2.0 * w, 0.0);
        break;
    }
    case Grid: {
        const double h = s.shapeSize / kSqrt2;
        first = polygon({{ox, oy}, {ox + h, oy - h}, {ox + 2.0 * h, oy}, {ox + h, oy + h}});
        second = first;
        shift = QPointF(h + w / kSqrt2, h + w / kSqrt2);
        break;
    }
    default: {
        const double a = s.shapeSize;
        first = polygon({{ox + a / 2.0, oy},
                         {ox + 1.5 * a, oy},
                         {ox + 2.0 * a, oy + kSqrt3 * a / 2.0},
                         {ox + 1.5 * a, oy + kSqrt3 * a},
                         {ox + a / 2.0, oy + kSqrt3 * a},
                         {ox, oy + kSqrt3 * a / 2.0}});
        second = first;
        shift = QPointF(1.5 * a + 2.0 * w / kSqrt3, kSqrt3 / 2.0 * a + w);
        break;
    }
    }

    for (int i = 0; i <= columns + 3; ++i) {
        // Diamonds and hexagons: the even columns place both cells, the second filling the odd
        // column beside them.
        if (style != Triangular && i % 2 != 0)
            continue;
        const float x = float(i) * sx;
        for (int j = 0; j <= rows + 3; ++j) {
            const float y = float(j) * sy;
            const QPointF at(x, y);
            // Swapping the pair on odd rows sets the flat edge of a down cell, at h + w / 2,
            // against the flat edge of the next row's up cell, at h + 1.5 * w, leaving w between
            // them.
            if (style == Triangular && j % 2 != 0) {
                // Odd rows start with a down cell.
                path.addPolygon(second.translated(at));
                path.addPolygon(first.translated(at + shift));
            } else {
                path.addPolygon(first.translated(at));
                path.addPolygon(second.translated(at + shift));
            }
        }
    }
    return path;
}
