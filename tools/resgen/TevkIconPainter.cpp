/*
 * Draws small vector symbols into a box of whatever size the caller gives. The work is done in a
 * fixed 24 by 24 coordinate space: the public draw method fits that space into the box and then
 * hands over to one large switch, which strokes or fills the chosen shape in a single ink colour.
 * Small helpers build the paths and arrow heads the cases share. Cases may leave the pen or the
 * font changed, so they rely on the save and restore made around the switch by the caller. The
 * brand mark uses the same space and fitting but takes two colours.
 */
#include "TevkIconPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

using G = TevkIconPainter::Glyph;

// Joins the points in the order given and leaves the path open, so a stroke ends in caps. An empty
// list gives an empty path.
QPainterPath polyline(std::initializer_list<QPointF> pts)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : pts) {
        // A new QPainterPath stands at (0, 0), so starting with lineTo would add a stray line from
        // the origin to the first point.
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

// Closing matters for stroked shapes: the last edge is drawn and the first corner gets a proper
// join instead of two loose caps.
QPainterPath polygon(std::initializer_list<QPointF> pts)
{
    QPainterPath path = polyline(pts);
    path.closeSubpath();
    return path;
}

// Walks ten corners 36 degrees apart, taking the outer radius on even steps and the inner one on
// odd steps. With centre (12, 12.8) and radii 10 and 4.2, step 0 is the top point (12, 2.8) and
// step 1 lies near (14.5, 9.4).
QPainterPath starPath(double cx, double cy, double outer, double inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // The quarter turn back puts the first point straight up, because y grows downwards on the
        // screen.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = (i % 2) ? inner : outer;
        const QPointF pt(cx + r * std::cos(a), cy + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Four curves run from the bottom tip up the left side, through the notch at (12, 7.5) and down
// the right side. The halves mirror each other about x = 12, so a change to a left point x needs
// the same change at 24 - x, as with 4 and 20 or 9.5 and 14.5.
QPainterPath heartPath()
{
    QPainterPath path;
    path.moveTo(12, 20.5);
    path.cubicTo(4, 15, 2, 11, 3, 8);
    path.cubicTo(4, 4.5, 9.5, 3.5, 12, 7.5);
    path.cubicTo(14.5, 3.5, 20, 4.5, 21, 8);
    path.cubicTo(22, 11, 20, 15, 12, 20.5);
    path.closeSubpath();
    return path;
}

// The curves run from the bottom left over the top to (17.5, 18). The flat underside is not drawn
// by a curve; it is the closing line back to (6.5, 18).
QPainterPath cloudPath()
{
    QPainterPath path;
    path.moveTo(6.5, 18);
    path.cubicTo(3, 18, 2, 15.5, 2.5, 13.5);
    path.cubicTo(3, 11.5, 5, 10.5, 6.5, 11);
    path.cubicTo(7, 7, 10, 5, 13, 5.5);
    path.cubicTo(16, 6, 18, 8.5, 18, 11);
    path.cubicTo(20.5, 11, 22, 13, 21.5, 15);
    path.cubicTo(21, 17, 19.5, 18, 17.5, 18);
    path.closeSubpath();
    return path;
}

// Draws an open V whose point is at tip. The angle is measured on the screen with y down: 0 points
// right, 90 down, 180 left and -90 up, unlike Qt's arc angles, where 90 is up. The current pen and
// brush are used, so the brush must be empty or the V fills to a triangle.
void arrowHead(QPainter& p, QPointF tip, double angleDeg, double size)
{
    const double a = qDegreesToRadians(angleDeg);
    // The barbs start one size behind the tip and 0.6 of a size to either side. For tip (12, 4),
    // angle -90 and size 5 the back offset is (0, 5) and the side offset (3, 0), giving barb ends
    // at (15, 9) and (9, 9).
    const QPointF back(-std::cos(a) * size, -std::sin(a) * size);
    const QPointF side(-std::sin(a) * size * 0.6, std::cos(a) * size * 0.6);
    p.drawPath(polyline({tip + back + side, tip, tip + back - side}));
}

// Circular arrow used by rotate, reset, undo and redo.
void circularArrow(QPainter& p, double startDeg, double spanDeg, bool headAtEnd)
{
    // This box has its centre at (12, 12) and a radius of 7; the tip calculation below repeats
    // those numbers, so they must change together.
    const QRectF arc(5, 5, 14, 14);
    QPainterPath path;
    // The path has to be moved to the start of the arc first, otherwise arcTo would join the
    // origin to the arc with a line.
    path.arcMoveTo(arc, startDeg);
    path.arcTo(arc, startDeg, spanDeg);
    p.drawPath(path);
    const double endDeg = headAtEnd ? startDeg + spanDeg : startDeg;
    const double a = qDegreesToRadians(endDeg);
    // The sine is subtracted because Qt counts arc angles anticlockwise while y grows downwards.
    const QPointF tip(12 + 7 * std::cos(a), 12 - 7 * std::sin(a));
    // Tangent of the arc in screen coordinates (y down), pointing along the travel.
    const double dir = headAtEnd ? (spanDeg > 0 ? 1 : -1) : (spanDeg > 0 ? -1 : 1);
    // The derivative of the tip position gives the direction (-sin a, -cos a) for growing angles,
    // and dir turns it round for the other way. Start 100 with span 280 ends at 380, the same as
    // 20 degrees, and yields about -110, so the head points up and slightly left. Start 60 with
    // the head at the start yields 30, so it points right and down.
    const double tangentDeg = qRadiansToDegrees(std::atan2(-std::cos(a) * dir, -std::sin(a) * dir));
    arrowHead(p, tip, tangentDeg, 4);
}

// Draws one symbol in the 24 by 24 space. Each case begins with the pen and empty brush set here.
// There is no default case, so a new glyph value draws nothing until it gets a case of its own.
void drawGlyph(QPainter& p, G g, const QColor& ink)
{
    // The pen width scales with the painter, so a 16 pixel icon gets lines of about 1.3 pixels.
    // Round caps reach one unit past the end points, which is why the shapes keep some distance
    // from the edges of the space.
    QPen pen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Fills a path without an outline. The save and restore pair brings back the outline pen and
    // the empty brush, so a case can go on stroking after a filled part, as the list symbol does
    // in its loop.
    auto fill = [&](const QPainterPath& path) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPath(path);
        p.restore();
    };
    // The letter takes the colour of the current pen. The size is in units of the 24 space and
    // grows with the painter; it is rounded and held at 1 or more because a font accepts only
    // positive whole pixel sizes. The font stays set afterwards.
    auto text = [&](const QString& s, const QRectF& r, double px, bool bold) {
        QFont f("DejaVu Sans");
        f.setPixelSize(qMax(1, qRound(px)));
        f.setBold(bold);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, s);
    };
    switch (g) {
    case G::None:
        break;
    case G::Close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case G::Plus:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case G::Minus:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case G::Check:
        p.drawPath(polyline({{5, 12.5}, {10, 17.5}, {19, 7}}));
        break;
    case G::ChevronUp:
        p.drawPath(polyline({{6, 15}, {12, 9}, {18, 15}}));
        break;
    case G::ChevronDown:
        p.drawPath(polyline({{6, 9}, {12, 15}, {18, 9}}));
        break;
    case G::ChevronLeft:
        p.drawPath(polyline({{15, 6}, {9, 12}, {15, 18}}));
        break;
    case G::ChevronRight:
        p.drawPath(polyline({{9, 6}, {15, 12}, {9, 18}}));
        break;
    case G::TriangleUp:
        fill(polygon({{4, 17}, {12, 7}, {20, 17}}));
        break;
    case G::TriangleDown:
        fill(polygon({{4, 7}, {20, 7}, {12, 17}}));
        break;
    case G::TriangleLeft:
        fill(polygon({{17, 4}, {17, 20}, {7, 12}}));
        break;
    case G::TriangleRight:
        fill(polygon({{7, 4}, {17, 12}, {7, 20}}));
        break;
    case G::Back:
        // The shaft stops one unit short of the arrow tip at x = 4, so its round cap does not
        // stick out past the point.
        p.drawPath(polyline({{20, 12}, {5, 12}}));
        arrowHead(p, QPointF(4, 12), 180, 6);
        break;
    case G::Star:
        // The centre sits 0.8 below the middle because a five-pointed star reaches further up than
        // down: this one spans about 2.8 to 20.9, which looks centred around 12.
        fill(starPath(12, 12.8, 10, 4.2));
        break;
    case G::StarOutline:
        // The thinner pen replaces the standard one for the rest of this case and is undone by the
        // caller's restore.
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(starPath(12, 12.8, 9.5, 4));
        break;
    case G::Heart:
        fill(heartPath());
        break;
    case G::HeartOutline:
        p.drawPath(heartPath());
        break;
    // The three cart symbols share basket and wheels. The horizontal bar is common to plus and
    // minus, and the upright bar is added for plus alone.
    case G::Cart:
    case G::CartPlus:
    case G::CartMinus:
        p.drawPath(polyline({{2, 4}, {5, 4}, {8, 15}, {19, 15}, {21, 7}, {6.2, 7}}));
        p.drawEllipse(QPointF(9, 19), 1.4, 1.4);
        p.drawEllipse(QPointF(18, 19), 1.4, 1.4);
        if (g != G::Cart) {
            p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(11, 11), QPointF(17, 11));
            if (g == G::CartPlus)
                p.drawLine(QPointF(14, 8.5), QPointF(14, 13.5));
        }
        break;
    case G::Search:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        // The lens edge on this diagonal lies at 10 + 6 * 0.707, about 14.2, so the handle starts
        // just outside the circle and leaves its inside clear.
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case G::Envelope:
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 1.5, 1.5);
        p.drawPath(polyline({{3.5, 7}, {12, 13}, {20.5, 7}}));
        break;
    case G::Person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        // The lambda is called on the spot, which lets a path with curves be built inside the
        // drawing call. The same pattern is used in many cases below.
        p.drawPath([] {
            QPainterPath path;
            path.moveTo(4, 21);
            path.cubicTo(4, 15, 8, 13.5, 12, 13.5);
            path.cubicTo(16, 13.5, 20, 15, 20, 21);
            return path;
        }());
        break;
    case G::Key:
        p.drawEllipse(QPointF(7.5, 12), 4, 4);
        p.drawPath(polyline({{11.5, 12}, {21, 12}, {21, 15.5}}));
        p.drawLine(QPointF(17.5, 12), QPointF(17.5, 15));
        break;
    case G::Lock:
    case G::Unlock:
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 1.5, 1.5);
        {
            // The open lock's shackle swings to the right, one leg out of the body.
            const double x = g == G::Lock ? 8 : 13;
            QPainterPath shackle;
            shackle.moveTo(x, 11);
            shackle.lineTo(x, 7.5);
            // The arc starts at 180 degrees, which is the point (x, 7.5) where the left leg ended,
            // so there is no step. A negative span runs clockwise over the top to x + 8. The
            // closed lock has legs at 8 and 16; the open one has them at 13 and 21, the second
            // beyond the body's right edge at 19 and ending above it at 8.5.
            shackle.arcTo(QRectF(x, 3.5, 8, 8), 180, -180);
            shackle.lineTo(x + 8, g == G::Lock ? 11 : 8.5);
            p.drawPath(shackle);
        }
        fill([] {
            QPainterPath hole;
            hole.addEllipse(QPointF(12, 15.5), 1.5, 1.5);
            return hole;
        }());
        break;
    case G::Gear: {
        QPainterPath teeth;
        // Eight round teeth sit 45 degrees apart. Their centres at radius 8.2 put them partly
        // inside the body of radius 7.5, so the two join without a gap, and the outermost point
        // lies at 10.4.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            const QPointF c(12 + 8.2 * std::cos(a), 12 + 8.2 * std::sin(a));
            QPainterPath tooth;
            tooth.addEllipse(c, 2.2, 2.2);
            teeth += tooth;
        }
        QPainterPath body;
        body.addEllipse(QPointF(12, 12), 7.5, 7.5);
        QPainterPath hole;
        hole.addEllipse(QPointF(12, 12), 3, 3);
        // On paths, plus is a union and minus cuts away. The union has to come first; adding
        // overlapping circles to one path would leave holes where they overlap under the default
        // odd-even fill.
        fill((body + teeth) - hole);
        break;
    }
    case G::Info:
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        fill([] {
            QPainterPath dot;
            dot.addEllipse(QPointF(12, 7.5), 1.4, 1.4);
            return dot;
        }());
        break;
    case G::Exclamation:
        p.drawLine(QPointF(12, 5), QPointF(12, 14));
        fill([] {
            QPainterPath dot;
            dot.addEllipse(QPointF(12, 18.5), 1.6, 1.6);
            return dot;
        }());
        break;
    case G::Question: {
        QPainterPath path;
        path.moveTo(8, 9);
        path.cubicTo(8, 5, 16, 5, 16, 9);
        path.cubicTo(16, 12, 12, 12, 12, 15);
        p.drawPath(path);
        fill([] {
            QPainterPath dot;
            dot.addEllipse(QPointF(12, 19), 1.5, 1.5);
            return dot;
        }());
        break;
    }
    case G::Folder:
        p.drawPath(polygon({{3, 6}, {9, 6}, {11, 8}, {21, 8}, {21, 19}, {3, 19}}));
        p.drawLine(QPointF(3, 11), QPointF(21, 11));
        break;
    case G::Printer:
        p.drawRect(QRectF(7, 3, 10, 6));
        p.drawRoundedRect(QRectF(3, 9, 18, 8), 1.5, 1.5);
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case G::Move:
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        // The four heads use the screen angles of the arrow helper: up is -90, down 90, left 180
        // and right 0.
        arrowHead(p, QPointF(12, 3), -90, 3.5);
        arrowHead(p, QPointF(12, 21), 90, 3.5);
        arrowHead(p, QPointF(3, 12), 180, 3.5);
        arrowHead(p, QPointF(21, 12), 0, 3.5);
        break;
    case G::Rotate:
        circularArrow(p, 100, 280, true);
        break;
    case G::Scale:
        p.drawRect(QRectF(3, 11, 10, 10));
        p.drawLine(QPointF(12, 12), QPointF(20, 4));
        arrowHead(p, QPointF(20, 4), -45, 4);
        break;
    case G::Support:
        p.drawPath(polygon({{4, 4}, {20, 4}, {17, 9}, {7, 9}}));
        p.drawLine(QPointF(8, 9), QPointF(8, 18));
        p.drawLine(QPointF(16, 9), QPointF(16, 18));
        p.drawLine(QPointF(12, 9), QPointF(12, 18));
        p.drawLine(QPointF(4, 20), QPointF(20, 20));
        break;
    case G::Slice:
        p.drawPath(polygon({{12, 3}, {21, 7.5}, {12, 12}, {3, 7.5}}));
        p.drawPath(polyline({{3, 12}, {12, 16.5}, {21, 12}}));
        p.drawPath(polyline({{3, 16.5}, {12, 21}, {21, 16.5}}));
        break;
    case G::Upload:
        p.drawPath(polyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}}));
        p.drawLine(QPointF(12, 4), QPointF(12, 16));
        arrowHead(p, QPointF(12, 4), -90, 5);
        break;
    case G::Download:
        p.drawPath(polyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}}));
        p.drawLine(QPointF(12, 3), QPointF(12, 15));
        arrowHead(p, QPointF(12, 15), 90, 5);
        break;
    case G::CloudDownload:
        p.drawPath(cloudPath());
        p.drawLine(QPointF(12, 10), QPointF(12, 21));
        arrowHead(p, QPointF(12, 21), 90, 3.5);
        break;
    case G::List:
        // The rows lie at y = 6, 12 and 18. Because the dot is filled between save and restore,
        // the next row's line is stroked with the normal pen again.
        for (int i = 0; i < 3; ++i) {
            const double y = 6 + i * 6;
            p.drawLine(QPointF(9, y), QPointF(20, y));
            fill([y] {
                QPainterPath dot;
                dot.addEllipse(QPointF(5, y), 1.5, 1.5);
                return dot;
            }());
        }
        break;
    case G::Text:
        p.drawPath(polyline({{5, 7}, {5, 4}, {19, 4}, {19, 7}}));
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawLine(QPointF(9, 20), QPointF(15, 20));
        break;
    case G::Save:
    case G::SaveAs:
        p.drawPath(polygon({{4, 3}, {17, 3}, {21, 7}, {21, 21}, {4, 21}}));
        p.drawRect(QRectF(8, 3, 8, 6));
        p.drawRect(QRectF(7, 13, 11, 8));
        if (g == G::SaveAs) {
            p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(10, 17), QPointF(15, 17));
        }
        break;
    case G::NewDocument:
        p.drawPath(polygon({{5, 3}, {14, 3}, {19, 8}, {19, 21}, {5, 21}}));
        p.drawPath(polyline({{14, 3}, {14, 8}, {19, 8}}));
        p.drawLine(QPointF(12, 11), QPointF(12, 18));
        p.drawLine(QPointF(8.5, 14.5), QPointF(15.5, 14.5));
        break;
    case G::ExportStl:
        p.drawPath(polygon({{9, 4}, {16, 7.5}, {16, 15}, {9, 18.5}, {2, 15}, {2, 7.5}}));
        p.drawPath(polyline({{2, 7.5}, {9, 11}, {16, 7.5}}));
        p.drawLine(QPointF(9, 11), QPointF(9, 18.5));
        p.drawLine(QPointF(15, 20), QPointF(22, 20));
        arrowHead(p, QPointF(22, 20), 0, 3);
        break;
    case G::Undo:
        p.drawPath([] {
            QPainterPath path;
            path.moveTo(6, 10);
            path.lineTo(15, 10);
            path.cubicTo(22, 10, 22, 20, 15, 20);
            path.lineTo(9, 20);
            return path;
        }());
        arrowHead(p, QPointF(5, 10), 180, 4.5);
        break;
    case G::Redo:
        // This is the undo shape mirrored with 24 - x: 6 becomes 18, 15 becomes 9, 22 becomes 2
        // and the arrow tip moves from 5 to 19. Keep both in step when one is edited.
        p.drawPath([] {
            QPainterPath path;
            path.moveTo(18, 10);
            path.lineTo(9, 10);
            path.cubicTo(2, 10, 2, 20, 9, 20);
            path.lineTo(15, 20);
            return path;
        }());
        arrowHead(p, QPointF(19, 10), 0, 4.5);
        break;
    case G::Sliders:
        for (int i = 0; i < 3; ++i) {
            const double y = 6 + i * 6;
            const double knob = i == 1 ? 15 : 8;
            p.drawLine(QPointF(3, y), QPointF(21, y));
            p.save();
            // The knob is filled white whatever the ink is, to hide the line behind it. The line
            // must therefore be drawn first, and the restore empties the brush for the next row.
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(knob, y), 2.3, 2.3);
            p.restore();
        }
        break;
    case G::Eye:
    case G::EyeOff:
        p.drawPath([] {
            QPainterPath path;
            path.moveTo(2, 12);
            path.cubicTo(7, 4, 17, 4, 22, 12);
            path.cubicTo(17, 20, 7, 20, 2, 12);
            return path;
        }());
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (g == G::EyeOff)
            p.drawLine(QPointF(4, 20), QPointF(20, 4));
        break;
    case G::Wifi:
    case G::WifiOff:
        // Three arcs of radius 4.5, 9 and 13.5 share the centre (12, 19). Starting at 45 degrees
        // with a span of 90 keeps just the quarter that faces up.
        for (int i = 1; i <= 3; ++i) {
            const double r = 4.5 * i;
            QPainterPath arc;
            arc.arcMoveTo(QRectF(12 - r, 19 - r, 2 * r, 2 * r), 45);
            arc.arcTo(QRectF(12 - r, 19 - r, 2 * r, 2 * r), 45, 90);
            p.drawPath(arc);
        }
        fill([] {
            QPainterPath dot;
            dot.addEllipse(QPointF(12, 19), 1.7, 1.7);
            return dot;
        }());
        if (g == G::WifiOff)
            p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    case G::Usb:
        p.drawLine(QPointF(12, 3), QPointF(12, 19));
        arrowHead(p, QPointF(12, 3), -90, 3);
        p.drawPath(polyline({{12, 15}, {7, 11}, {7, 8}}));
        p.drawPath(polyline({{12, 13}, {17, 10}, {17, 7}}));
        p.drawRect(QRectF(15.5, 5, 3, 3));
        p.drawEllipse(QPointF(7, 7), 1.5, 1.5);
        fill([] {
            QPainterPath base;
            base.addEllipse(QPointF(12, 20), 2.2, 2.2);
            return base;
        }());
        break;
    case G::Ethernet:
    case G::EthernetOff:
        p.drawPath(polygon({{4, 6}, {20, 6}, {20, 16}, {16, 16}, {16, 19}, {8, 19}, {8, 16}, {4, 16}}));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(8 + i * 2.7, 9), QPointF(8 + i * 2.7, 12));
        if (g == G::EthernetOff)
            p.drawLine(QPointF(3, 21), QPointF(21, 3));
        break;
    case G::Play:
        fill(polygon({{7, 4}, {19, 12}, {7, 20}}));
        break;
    case G::Pause:
        // Both bars go into one path so that a single fill call draws them.
        fill([] {
            QPainterPath bars;
            bars.addRect(QRectF(6, 4, 4, 16));
            bars.addRect(QRectF(14, 4, 4, 16));
            return bars;
        }());
        break;
    case G::Stop:
        fill([] {
            QPainterPath sq;
            sq.addRect(QRectF(6, 6, 12, 12));
            return sq;
        }());
        break;
    case G::Reset:
        circularArrow(p, 60, 300, false);
        break;
    case G::Home:
        p.drawPath(polyline({{3, 12}, {12, 4}, {21, 12}}));
        p.drawPath(polyline({{6, 10}, {6, 20}, {18, 20}, {18, 10}}));
        p.drawRect(QRectF(10, 14, 4, 6));
        break;
    case G::Trash:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawPath(polyline({{9, 6}, {9, 3.5}, {15, 3.5}, {15, 6}}));
        p.drawPath(polyline({{6, 6}, {7, 21}, {17, 21}, {18, 6}}));
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case G::Picture:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 1.5, 1.5);
        p.drawPath(polyline({{4, 17}, {9, 11}, {13, 15}, {16, 12}, {20, 17}}));
        p.drawEllipse(QPointF(16, 9), 1.5, 1.5);
        break;
    case G::Dollar:
        text(QStringLiteral("$"), QRectF(0, 0, 24, 24), 18, true);
        break;
    case G::Link:
        p.drawRoundedRect(QRectF(2, 9, 11, 6), 3, 3);
        p.drawRoundedRect(QRectF(11, 9, 11, 6), 3, 3);
        break;
    case G::Compare:
        p.drawLine(QPointF(4, 8), QPointF(19, 8));
        arrowHead(p, QPointF(20, 8), 0, 4);
        p.drawLine(QPointF(20, 16), QPointF(5, 16));
        arrowHead(p, QPointF(4, 16), 180, 4);
        break;
    case G::Wallet:
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
        p.drawPath(polyline({{5, 6}, {15, 3}, {17, 6}}));
        p.drawRoundedRect(QRectF(14, 11, 7, 5), 1.5, 1.5);
        break;
    case G::PayPal:
        // The letter helper paints with the current pen, so the pen goes from none for the disc to
        // white for the letter. The disc takes the ink colour.
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(12, 12), 11, 11);
        p.setPen(Qt::white);
        text(QStringLiteral("P"), QRectF(0, 0, 24, 24), 15, true);
        p.restore();
        break;
    case G::Comment:
        p.drawPath(polygon({{3, 4}, {21, 4}, {21, 16}, {11, 16}, {6, 20}, {6, 16}, {3, 16}}));
        p.drawLine(QPointF(7, 8.5), QPointF(17, 8.5));
        p.drawLine(QPointF(7, 12), QPointF(14, 12));
        break;
    case G::Document:
        p.drawPath(polygon({{5, 3}, {14, 3}, {19, 8}, {19, 21}, {5, 21}}));
        p.drawLine(QPointF(8, 11), QPointF(16, 11));
        p.drawLine(QPointF(8, 14.5), QPointF(16, 14.5));
        p.drawLine(QPointF(8, 18), QPointF(13, 18));
        break;
    case G::Clock:
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.drawPath(polyline({{12, 6.5}, {12, 12}, {16, 14}}));
        break;
    case G::Factory:
        p.drawPath(
            polygon({{3, 21}, {3, 10}, {8, 13}, {8, 10}, {13, 13}, {13, 10}, {18, 13}, {18, 4}, {21, 4}, {21, 21}}));
        break;
    case G::Arrange:
        // The remainder gives the column and the whole division the row, so i = 3 lands at (13,
        // 13).
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(4 + (i % 2) * 9, 4 + (i / 2) * 9, 7, 7), 1, 1);
        break;
    case G::Droplet:
        fill([] {
            QPainterPath path;
            path.moveTo(12, 3);
            path.cubicTo(16, 9, 19, 12, 19, 15);
            path.cubicTo(19, 19, 15.5, 21, 12, 21);
            path.cubicTo(8.5, 21, 5, 19, 5, 15);
            path.cubicTo(5, 12, 8, 9, 12, 3);
            return path;
        }());
        break;
    case G::Clean:
        p.drawRect(QRectF(3, 5, 18, 12));
        p.drawLine(QPointF(8, 21), QPointF(16, 21));
        fill(starPath(12, 11, 4, 1.6));
        break;
    case G::Logo:
        p.drawRect(QRectF(3, 5, 18, 12));
        p.drawLine(QPointF(8, 21), QPointF(16, 21));
        p.drawPath(polygon({{12, 7.5}, {15.5, 9.5}, {15.5, 13}, {12, 15}, {8.5, 13}, {8.5, 9.5}}));
        break;
    case G::Mix:
        p.drawPath([] {
            QPainterPath path;
            path.moveTo(4, 12);
            path.cubicTo(4, 4, 16, 4, 16, 11);
            path.cubicTo(16, 15, 10, 15, 10, 12);
            return path;
        }());
        p.drawPath([] {
            QPainterPath path;
            path.moveTo(20, 12);
            path.cubicTo(20, 20, 8, 20, 8, 13);
            return path;
        }());
        break;
    case G::Pencil:
        p.drawPath(polygon({{4, 20}, {5, 15}, {16, 4}, {20, 8}, {9, 19}}));
        p.drawLine(QPointF(14, 6), QPointF(18, 10));
        break;
    case G::Level:
        p.drawPath(polyline({{5, 4}, {5, 20}, {19, 20}, {19, 4}}));
        p.drawPath([] {
            QPainterPath wave;
            wave.moveTo(5, 12);
            wave.cubicTo(8, 10, 10, 14, 12, 12);
            wave.cubicTo(14, 10, 16, 14, 19, 12);
            return wave;
        }());
        p.drawLine(QPointF(9, 16), QPointF(15, 16));
        break;
    case G::ZReset:
        p.drawLine(QPointF(4, 21), QPointF(20, 21));
        p.drawLine(QPointF(12, 3), QPointF(12, 17));
        arrowHead(p, QPointF(12, 18), 90, 4.5);
        // The letter has a ten unit box in the upper right corner, clear of the arrow on the
        // centre line at x = 12.
        text(QStringLiteral("Z"), QRectF(14, 2, 10, 10), 9, true);
        break;
    case G::ZAdjust:
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(12, 2.5), QPointF(12, 21.5));
        arrowHead(p, QPointF(12, 2.5), -90, 3.5);
        arrowHead(p, QPointF(12, 21.5), 90, 3.5);
        text(QStringLiteral("Z"), QRectF(14, 2, 10, 10), 9, true);
        break;
    case G::Pump:
        p.drawEllipse(QPointF(12, 13), 7, 7);
        p.drawLine(QPointF(12, 6), QPointF(12, 2));
        p.drawLine(QPointF(19, 13), QPointF(22, 13));
        p.drawPath(polyline({{9, 10}, {15, 13}, {9, 16}}));
        break;
    case G::Menu:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 18), QPointF(20, 18));
        break;
    case G::Swap:
        p.drawLine(QPointF(4, 8), QPointF(19, 8));
        arrowHead(p, QPointF(20, 8), 0, 4);
        p.drawLine(QPointF(20, 16), QPointF(5, 16));
        arrowHead(p, QPointF(4, 16), 180, 4);
        // With the two unit pen around it, this tiny circle appears as a dot about three units
        // wide.
        p.drawEllipse(QPointF(12, 12), 0.5, 0.5);
        break;
    case G::Cube:
        p.drawPath(polygon({{12, 3}, {20, 7.5}, {20, 16.5}, {12, 21}, {4, 16.5}, {4, 7.5}}));
        p.drawPath(polyline({{4, 7.5}, {12, 12}, {20, 7.5}}));
        p.drawLine(QPointF(12, 12), QPointF(12, 21));
        break;
    case G::Bag:
        p.drawPath(polygon({{4, 8}, {20, 8}, {19, 21}, {5, 21}}));
        {
            QPainterPath handle;
            handle.moveTo(8.5, 10);
            handle.lineTo(8.5, 7);
            handle.cubicTo(8.5, 2, 15.5, 2, 15.5, 7);
            handle.lineTo(15.5, 10);
            p.drawPath(handle);
        }
        break;
    case G::Books:
        p.drawRect(QRectF(3, 5, 4, 16));
        p.drawRect(QRectF(8, 3, 4, 18));
        p.drawPath(polygon({{13, 6.5}, {16.8, 5.5}, {21, 20}, {17.2, 21}}));
        break;
    case G::Gauge:
        p.drawPath([] {
            // The arc is the upper half of a circle centred on (12, 14), and the needle below
            // starts at that same centre.
            QPainterPath arc;
            arc.arcMoveTo(QRectF(3, 5, 18, 18), 180);
            arc.arcTo(QRectF(3, 5, 18, 18), 180, -180);
            return arc;
        }());
        p.drawLine(QPointF(12, 14), QPointF(16.5, 8.5));
        p.drawLine(QPointF(3, 18), QPointF(21, 18));
        break;
    case G::Minimize:
        p.drawLine(QPointF(6, 16), QPointF(18, 16));
        break;
    case G::Maximize:
        p.drawRect(QRectF(6, 6, 12, 12));
        break;
    case G::Restore:
        p.drawRect(QRectF(5, 9, 10, 10));
        // The rear window is drawn without its covered edges. The front window has no fill, so a
        // complete rectangle behind it would show through.
        p.drawPath(polyline({{9, 9}, {9, 5}, {19, 5}, {19, 15}, {15, 15}}));
        break;
    case G::CreditCard:
        p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
        p.drawLine(QPointF(2, 9.5), QPointF(22, 9.5));
        p.drawLine(QPointF(5, 15), QPointF(10, 15));
        break;
    case G::Hourglass:
        p.drawPath(polygon({{6, 3}, {18, 3}, {12, 12}}));
        p.drawPath(polygon({{12, 12}, {18, 21}, {6, 21}}));
        break;
    case G::CircleDot:
        fill([] {
            QPainterPath dot;
            dot.addEllipse(QPointF(12, 12), 6, 6);
            return dot;
        }());
        break;
    }
}

} // namespace

// Fits the 24 by 24 space into the largest square centred in the box, so the symbol keeps its
// shape in a box that is not square. For a box of 36 by 18 at the origin the square side is 18,
// the offset (9, 0) and the scale 0.75.
void TevkIconPainter::draw(QPainter& p, Glyph glyph, const QRectF& box, const QColor& ink)
{
    // An empty box would give a scale of zero or less, so it is skipped before the painter is
    // touched.
    if (glyph == Glyph::None || box.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double side = qMin(box.width(), box.height());
    // The move has to come before the scaling, because it is given in the caller's units; after
    // scaling, the offset would be scaled as well.
    p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    p.scale(side / 24.0, side / 24.0);
    drawGlyph(p, glyph, ink);
    // This also undoes the pen, brush and font that the glyph cases leave behind.
    p.restore();
}

// Draws a filled hexagon with the letter on top, fitted into the box in the same way as the
// symbols. There is no check for an empty box here, so the caller has to pass one with a real
// size.
void TevkIconPainter::drawMark(QPainter& p, const QRectF& box, const QColor& fill, const QColor& letter)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double side = qMin(box.width(), box.height());
    p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    p.scale(side / 24.0, side / 24.0);
    QPainterPath hex;
    for (int i = 0; i < 6; ++i) {
        // Starting at 30 degrees puts corners straight below and above the centre, at (12, 23.5)
        // and (12, 0.5), so the hexagon stands on a point.
        const double a = M_PI / 6 + i * M_PI / 3;
        const QPointF pt(12 + 11.5 * std::cos(a), 12 + 11.5 * std::sin(a));
        if (i == 0)
            hex.moveTo(pt);
        else
            hex.lineTo(pt);
    }
    hex.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(hex);
    // A "T" built from two bars, so the mark does not depend on the fonts of the machine.
    p.setBrush(letter);
    p.drawRect(QRectF(6.5, 6.5, 11, 3));
    // The stem starts at the top of the crossbar and overlaps it, so no seam can show between the
    // two bars.
    p.drawRect(QRectF(10.5, 6.5, 3, 11.5));
    p.restore();
}
