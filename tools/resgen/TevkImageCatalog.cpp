/*
 * Holds a table of the pictures the program needs and writes them to disk. An entry joins a list
 * of relative paths, a size, a frame count, a frame delay and a paint function. The constructor
 * fills the table through five methods, one for each group of pictures, and nothing is painted at
 * that time. Writing then runs the paint function once per frame on a clear image and stores the
 * result under each path, with the format taken from the file suffix. The helpers at the top
 * return paint functions that capture their arguments by value, since they run long after the
 * helper has returned.
 */
#include "TevkImageCatalog.h"

#include "TevkGifWriter.h"
#include "TevkIconPainter.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

using G = TevkIconPainter::Glyph;

// The house colours.
const QColor kAccent(0, 161, 223);
// Hover, pressed and disabled colours are picked by frame number in the strip painter, so changing
// one here recolours the button strips and the single icons that use it together.
const QColor kHover(0, 179, 248);
const QColor kPressed(55, 200, 255);
const QColor kText(0x55, 0x55, 0x55);
const QColor kDisabled(0xBD, 0xBD, 0xBD);
const QColor kBorder(218, 218, 218);
const QColor kLight(234, 245, 252);
const QColor kWhite(255, 255, 255);
const QColor kBarText(204, 204, 204); // printer bar, on its dark background
const QColor kBarBlue(51, 181, 229);
// Green, yellow and red mark the resin levels; green and red also serve as the good and bad
// badges.
const QColor kGreen(76, 175, 80);
const QColor kYellow(255, 193, 7);
const QColor kRed(229, 57, 53);
const QColor kGold(255, 180, 0);

using Painter = TevkImageCatalog::Painter;

// The fraction is taken off at each of the four sides, so 0.15 on a width of 100 leaves 70. A
// negative fraction makes the rectangle larger, which the painters use to enlarge a symbol beyond
// its image.
QRectF inset(const QRectF& r, double fraction)
{
    const double dx = r.width() * fraction, dy = r.height() * fraction;
    return r.adjusted(dx, dy, -dx, -dy);
}

// Saves and restores the painter, so font and pen of the caller survive. The pixel size must be
// above zero, which matters for callers that derive it from the image height.
void drawText(QPainter& p, const QRectF& r, const QString& s, int pixelSize, bool bold, const QColor& c,
              int flags = Qt::AlignCenter)
{
    QFont f("DejaVu Sans");
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, s);
    p.restore();
}

// One glyph in the middle, taking `fill` of the smaller side.
Painter glyph(G g, QColor ink, double fill = 1.0)
{
    return [=](QPainter& p, const QSize& s, int) {
        const QRectF r(0, 0, s.width(), s.height());
        // A fill above 1 gives a box larger than the image to make up for the empty margin around
        // a glyph. For a 12 x 8 image and 1.4 the box is 16.8 x 11.2, the glyph square has side
        // 11.2, and a triangle that covers 16 by 10 of the 24 units comes out about 7.5 by 4.7
        // pixels, which still fits.
        TevkIconPainter::draw(p, g, inset(r, (1.0 - fill) / 2), ink);
    };
}

// Paints a disc over the image, then the symbol in the middle. On a 20 x 20 image the disc is 19
// wide and the default of 0.6 gives the symbol a box of 11.4. The disc follows the image shape, so
// it is round just for square images, which is what the catalog passes.
Painter glyphOnDisc(G g, QColor disc, QColor ink, double glyphFill = 0.6)
{
    return [=](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF r(0.5, 0.5, s.width() - 1.0, s.height() - 1.0);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(r);
        TevkIconPainter::draw(p, g, inset(r, (1.0 - glyphFill) / 2), ink);
    };
}

// Frames of an image strip, from left to right.
enum class StripStyle
{
    Plain,  // grey, hover blue, pressed light blue, disabled light grey; no background
    Tile,   // tool bars: hover on a pale tile, pressed and checked white on the accent tile
    Disc,   // round maintenance buttons: pressed and checked white on an accent disc
    OnBlue, // on the blue title bands: white, pale, light blue, faded
    OnDark, // on the dark printer bar
    Solid,  // big round buttons: white glyph on a disc of the state colour
};

// Draws the same glyph side by side, once per button state: normal, hover, pressed, disabled. The
// style picks the ink and perhaps a background. Image widths should be a multiple of the frame
// count, so that a button can cut out whole pixels; 48 with 4 frames gives cells of 12.
Painter strip(int frames, G g, StripStyle style, double glyphFill = 0.7)
{
    return [=](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // The cast avoids whole-number division, which would shift the later cells if the width
        // were not a multiple of the count.
        const double cw = double(s.width()) / frames;
        for (int f = 0; f < frames; ++f) {
            const QRectF cell(f * cw, 0, cw, s.height());
            QColor ink = kText;
            // Styles that set no background leave this transparent, and the alpha test further
            // down then skips the background drawing.
            QColor bg = Qt::transparent;
            bool disc = false;
            switch (style) {
            case StripStyle::Plain: {
                const QColor inks[4] = {kText, kHover, kAccent, kDisabled};
                // The remainder keeps the index inside the four colours. A strip of three frames
                // uses the first three and so has no disabled state.
                ink = inks[f % 4];
                break;
            }
            case StripStyle::Tile: {
                const QColor inks[4] = {kText, kHover, kWhite, kDisabled};
                // Normal and disabled frames stay clear, so the tool bar shows through; the
                // pressed frame pairs the accent tile with white ink, since accent ink would
                // vanish on it.
                const QColor bgs[4] = {Qt::transparent, kLight, kAccent, Qt::transparent};
                ink = inks[f % 4];
                bg = bgs[f % 4];
                break;
            }
            case StripStyle::Disc: {
                const QColor inks[4] = {kAccent, kWhite, kWhite, kDisabled};
                // Here the normal and disabled frames have a background too, so the button is a
                // visible disc in all four states.
                const QColor bgs[4] = {kLight, kHover, kAccent, QColor(242, 242, 242)};
                ink = inks[f % 4];
                bg = bgs[f % 4];
                disc = true;
                break;
            }
            case StripStyle::OnBlue: {
                // The disabled ink is white with an alpha of 110, so it mixes with the title band
                // it is shown on instead of having a fixed colour.
                const QColor inks[4] = {kWhite, QColor(220, 242, 252), kPressed, QColor(255, 255, 255, 110)};
                ink = inks[f % 4];
                break;
            }
            case StripStyle::OnDark: {
                const QColor inks[4] = {kBarText, kBarBlue, kAccent, QColor(110, 110, 110)};
                ink = inks[f % 4];
                break;
            }
            case StripStyle::Solid: {
                const QColor bgs[4] = {kAccent, kHover, kPressed, kDisabled};
                // The ink stays white and the state is shown by the disc colour alone.
                ink = kWhite;
                bg = bgs[f % 4];
                disc = true;
                break;
            }
            }
            if (bg.alpha() > 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(bg);
                // One pixel is left free around the background, which keeps two pixels between
                // neighbouring frames and stops the smooth edge of one from running into the next.
                const QRectF body = cell.adjusted(1, 1, -1, -1);
                if (disc) {
                    // The disc takes the smaller side of the cell and is centred, so it is round
                    // even in a cell that is not square. A 31 x 31 cell gives a diameter of 29.
                    const double d = qMin(body.width(), body.height());
                    p.drawEllipse(QRectF(body.center().x() - d / 2, body.center().y() - d / 2, d, d));
                } else {
                    p.drawRoundedRect(body, 6, 6);
                }
            }
            // The symbol box is derived from the full cell and not from the background. A tool bar
            // cell of 150 x 116 with 0.55 gives 82.5 x 63.8, so the symbol is 63.8 across.
            TevkIconPainter::draw(p, g, inset(cell, (1.0 - glyphFill) / 2), ink);
        }
    };
}

// The twelve-pixel border pieces of the panels: white with a one-pixel grey (189) line on the
// outer sides; the outermost pixel of a corner piece is slightly transparent.
enum Side
{
    // The values are single bits, so a corner piece is written as two sides joined with |, and the
    // painters test each side on its own.
    Left = 1,
    Top = 2,
    Right = 4,
    Bottom = 8
};

// Builds one piece of the frame pixel by pixel. The sides say which edges carry the grey line; a
// corner alpha of 255 means there is no special corner pixel, as for the straight pieces.
Painter borderPiece(int sides, int cornerAlpha)
{
    return [=](QPainter& p, const QSize& s, int) {
        const int w = s.width(), h = s.height();
        const QColor grey(189, 189, 189);
        // Source mode replaces a pixel with its alpha instead of blending. The translucent corner
        // pixel below depends on it: blended over the grey already there, it would stay opaque.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool line = ((sides & Left) && x == 0) || ((sides & Right) && x == w - 1) ||
                                  ((sides & Top) && y == 0) || ((sides & Bottom) && y == h - 1);
                p.fillRect(QRect(x, y, 1, 1), line ? grey : kWhite);
            }
        if (cornerAlpha < 255) {
            // Picks the outer corner from the sides: left and top give (0, 0), right and bottom
            // give (11, 11) in a 12 x 12 piece.
            const int cx = (sides & Right) ? w - 1 : 0;
            const int cy = (sides & Bottom) ? h - 1 : 0;
            p.fillRect(QRect(cx, cy, 1, 1), QColor(189, 189, 189, cornerAlpha));
        }
    };
}

// The soft drop-shadow pieces (the "1" set): black fading outwards over the band.
Painter softShadow(int sides)
{
    // The alpha is worked out for each pixel from its place in the band, so that straight and
    // corner pieces fade alike and meet without a visible step.
    return [=](QPainter& p, const QSize& s, int) {
        const int w = s.width(), h = s.height();
        const double maxAlpha = 46;
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Distance into the band from the outer edge(s), 0 at the edge, 1 at the inside.
                double tx = 1, ty = 1;
                // The half pixel measures from the middle of a pixel. In a 20 wide piece the
                // outermost column gets 0.025 and the innermost 0.975.
                if (sides & Left)
                    tx = (x + 0.5) / w;
                if (sides & Right)
                    tx = (w - x - 0.5) / w;
                if (sides & Top)
                    ty = (y + 0.5) / h;
                if (sides & Bottom)
                    ty = (h - y - 0.5) / h;
                double t;
                // Corners fade by the distance from their inner corner, which rounds the shadow.
                // The far outer pixel would give a negative value, as 1 - 1.38, so it is held at
                // 0.
                if ((sides & (Left | Right)) && (sides & (Top | Bottom)))
                    t = qMax(0.0, 1.0 - std::hypot(1.0 - tx, 1.0 - ty));
                else
                    t = qMin(tx, ty);
                // Squaring makes the shadow fall off faster towards the outside. In a straight
                // piece of 20 pixels the alpha is 44 in the innermost column, 13 in column 10 and
                // 0 at the edge.
                const int a = qRound(maxAlpha * t * t);
                p.fillRect(QRect(x, y, 1, 1), QColor(0, 0, 0, a));
            }
    };
}

// A white text field with a rounded grey border and an optional icon in its left 25 pixels.
Painter fieldBackground(G icon, QColor border = kBorder)
{
    return [=](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(border, 1));
        p.setBrush(kWhite);
        // The half pixel offset puts the one pixel pen exactly on the outermost pixels; on whole
        // coordinates the smooth line would spread over two rows.
        p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1.0, s.height() - 1.0), 3, 3);
        if (icon != G::None) {
            // The icon is at most 16 high and keeps four pixels free above and below. A field 27
            // high gets the full 16, a field 18 high would get 10. It starts at x = 5 and so ends
            // by x = 21.
            const double side = qMin(16.0, s.height() - 8.0);
            TevkIconPainter::draw(p, icon, QRectF(5, (s.height() - side) / 2, side, side), QColor(150, 150, 150));
        }
    };
}

// Covers the four states with one painter. A checked box is filled with the accent colour, or with
// grey when disabled, and an unchecked one is white or pale grey.
Painter checkBox(bool checked, bool enabled)
{
    return [=](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF r(1.5, 1.5, s.width() - 3.0, s.height() - 3.0);
        // The outline of an enabled checked box has the fill colour, so just the unchecked box
        // shows a separate grey frame.
        const QColor edge = enabled ? (checked ? kAccent : QColor(160, 160, 160)) : kDisabled;
        p.setPen(QPen(edge, 1));
        p.setBrush(checked ? (enabled ? kAccent : kDisabled) : (enabled ? kWhite : QColor(245, 245, 245)));
        p.drawRoundedRect(r, 2, 2);
        if (checked)
            TevkIconPainter::draw(p, G::Check, inset(r, 0.05), kWhite);
    };
}

// Draws the name, with the mark in front and a smaller second line below when they are asked for.
// An empty tail lets the word use the whole height.
Painter logoWordmark(const QString& word, const QString& tail, bool withMark)
{
    return [=](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const double h = s.height();
        double x = 0;
        if (withMark) {
            TevkIconPainter::drawMark(p, QRectF(0, h * 0.1, h * 0.8, h * 0.8), kAccent, kWhite);
            // The mark takes 0.8 of the height, so starting the text at 0.9 leaves a gap of a
            // tenth of the height.
            x = h * 0.9;
        }
        QFont f("DejaVu Sans");
        f.setBold(true);
        // Cutting to a whole number rounds down: a height of 103 with a tail gives 53 pixels and a
        // height of 24 without one gives 16. The lower limit of 6 keeps very small images
        // readable.
        f.setPixelSize(qMax(6, int(h * (tail.isEmpty() ? 0.7 : 0.52))));
        p.setFont(f);
        p.setPen(kAccent);
        const QRectF wordBox(x, 0, s.width() - x, tail.isEmpty() ? h : h * 0.66);
        p.drawText(wordBox, Qt::AlignLeft | Qt::AlignVCenter, word);
        // The tail starts at 0.62 of the height, slightly inside the word's box, which ends at
        // 0.66; the word is centred in its box, so the two lines stay close together.
        if (!tail.isEmpty())
            drawText(p, QRectF(x + 2, h * 0.62, s.width() - x, h * 0.34), tail, qMax(6, int(h * 0.22)), false, kText,
                     Qt::AlignLeft | Qt::AlignVCenter);
    };
}

Painter markOnly()
{
    return [](QPainter& p, const QSize& s, int) {
        TevkIconPainter::drawMark(p, QRectF(0, 0, s.width(), s.height()), kAccent, kWhite);
    };
}

// Shows a bottle filled to a fraction between 0 and 1. The liquid is painted first and the outline
// goes over it, so the line stays sharp where they meet.
Painter bottle(QColor level, double fraction)
{
    return [=](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const double w = s.width(), h = s.height();
        QPainterPath body;
        body.addRoundedRect(QRectF(1, h * 0.25, w - 2, h * 0.75 - 1), 2, 2);
        QPainterPath neck;
        // The neck starts one pixel down and is a quarter of the height long, so it reaches one
        // pixel into the body. That overlap is what lets the two be joined into one outline.
        neck.addRect(QRectF(w * 0.33, 1, w * 0.34, h * 0.25));
        p.setPen(Qt::NoPen);
        p.setBrush(level);
        // The fill is measured from the bottom. For a height of 28 the body runs from 7 to 27, and
        // a fraction of 0.8 puts the surface at 7 + 20 * 0.2 = 11.
        const double top = h * 0.25 + (h * 0.75 - 1) * (1.0 - fraction);
        // Cutting the level rectangle with the body gives the liquid the rounded bottom corners.
        // The rectangle may reach below the image because the cut removes the excess.
        p.drawPath(body.intersected(QPainterPath([&] {
            QPainterPath r;
            r.addRect(QRectF(0, top, w, h));
            return r;
        }())));
        p.setPen(QPen(kText, 1));
        p.setBrush(Qt::NoBrush);
        // The union removes the line between neck and body that two separate outlines would show.
        p.drawPath(body.united(neck));
    };
}

Painter tank(QColor level, double fraction)
{
    return [=](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const double w = s.width(), h = s.height();
        const QRectF vat(1, 2, w - 2, h - 3);
        p.setPen(Qt::NoPen);
        p.setBrush(level);
        // Same reckoning as for the bottle: at a height of 16 the vat runs from 2 to 15, and 0.45
        // puts the surface at 2 + 13 * 0.55 = 9.15.
        const double top = vat.top() + vat.height() * (1.0 - fraction);
        p.drawRect(QRectF(vat.left(), top, vat.width(), vat.bottom() - top));
        p.setPen(QPen(kText, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath([&] {
            QPainterPath path;
            // The path goes down the left side, along the bottom and up the right side, and is not
            // closed, so the tank stays open at the top.
            path.moveTo(0.5, 0.5);
            path.lineTo(0.5, h - 0.5);
            path.lineTo(w - 0.5, h - 0.5);
            path.lineTo(w - 0.5, 0.5);
            return path;
        }());
    };
}

// The Creative Commons badges, white discs with a dark ring and the element symbol.
Painter licenceBadge(int which)
{
    // The number picks the symbol. A number outside 1 to 6 would leave the bare disc, as the
    // switch has no default. The measures are fractions of the smaller side, so the badge can be
    // drawn at other sizes.
    return [=](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const QColor ink(0x33, 0x33, 0x33);
        const double d = qMin(s.width(), s.height());
        const QRectF disc(d * 0.05, d * 0.05, d * 0.9, d * 0.9);
        // The ring is centred on the disc edge, half of it outside. With the disc inset by 0.05
        // and half a pen of 0.035 it stays within the image.
        p.setPen(QPen(ink, d * 0.07));
        p.setBrush(kWhite);
        p.drawEllipse(disc);
        const QRectF inner = inset(disc, 0.2);
        switch (which) {
        case 1:
            drawText(p, disc, QStringLiteral("cc"), int(d * 0.42), true, ink);
            break;
        case 2:
            // The figure is put together from a round head, a rounded body and two legs. They
            // overlap slightly and are filled without an outline, so no seams appear.
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(QPointF(d / 2, d * 0.3), d * 0.07, d * 0.07);
            p.drawRoundedRect(QRectF(d * 0.4, d * 0.4, d * 0.2, d * 0.22), d * 0.03, d * 0.03);
            p.drawRect(QRectF(d * 0.43, d * 0.58, d * 0.05, d * 0.16));
            p.drawRect(QRectF(d * 0.52, d * 0.58, d * 0.05, d * 0.16));
            break;
        case 3:
            drawText(p, disc, QStringLiteral("$"), int(d * 0.45), true, ink);
            // The stroke is drawn after the sign so that it lies across it.
            p.setPen(QPen(ink, d * 0.06));
            p.drawLine(QPointF(d * 0.22, d * 0.22), QPointF(d * 0.78, d * 0.78));
            break;
        case 4:
            TevkIconPainter::draw(p, G::Rotate, inner, ink);
            break;
        case 5:
            drawText(p, disc, QStringLiteral("0"), int(d * 0.45), true, ink);
            break;
        case 6:
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawRect(QRectF(d * 0.28, d * 0.38, d * 0.44, d * 0.08));
            p.drawRect(QRectF(d * 0.28, d * 0.54, d * 0.44, d * 0.08));
            break;
        }
    };
}

// A large picture: a pale page with an accent band, a title and an illustration.
Painter page(const QString& title, const QString& caption, std::function<void(QPainter&, const QRectF&)> art)
{
    // The art function is copied into the closure and gets the area that is left between title
    // band and caption. An empty title or caption takes up no space.
    return [=](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF all(0, 0, s.width(), s.height());
        p.fillRect(all, kWhite);
        const double band = title.isEmpty() ? 0 : s.height() * 0.16;
        if (band > 0) {
            p.fillRect(QRectF(0, 0, s.width(), band), kAccent);
            drawText(p, QRectF(s.width() * 0.04, 0, s.width() * 0.92, band), title, int(band * 0.42), true, kWhite,
                     Qt::AlignLeft | Qt::AlignVCenter);
        }
        const double captionH = caption.isEmpty() ? 0 : s.height() * 0.14;
        // For 800 x 450 with both texts the band is 72 high and the caption 63, so the art box
        // starts at (48, 94.5) and measures 704 x 270. It ends at 364.5, and the caption begins at
        // 373.5.
        const QRectF artBox(s.width() * 0.06, band + s.height() * 0.05, s.width() * 0.88,
                            s.height() - band - captionH - s.height() * 0.1);
        // The caption is painted after this call with the same painter, so an art function that
        // moves or turns the painter has to restore it.
        art(p, artBox);
        if (captionH > 0)
            drawText(p, QRectF(0, s.height() - captionH - s.height() * 0.03, s.width(), captionH), caption,
                     int(captionH * 0.4), false, kText);
    };
}

// The build platform seen from the side, used in the help pictures.
void drawPlatform(QPainter& p, const QRectF& r)
{
    // The plate is the top 6 percent of the rectangle. The post rises a quarter of the height
    // above the rectangle, so the drawing is taller than the area passed in.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 190, 190));
    p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.06));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(
        QRectF(r.center().x() - r.width() * 0.04, r.top() - r.height() * 0.25, r.width() * 0.08, r.height() * 0.25));
}

// Draws a red measuring line with a head at both ends and a label to the right of its middle. The
// two points must differ, since the heads take their direction from the line between them. The
// label is plain text and is not worked out from the length.
void dimensionArrow(QPainter& p, QPointF a, QPointF b, const QString& label, int px)
{
    p.save();
    p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
    const QLineF line(a, b);
    for (const QPointF& tip : {a, b}) {
        // The short line starts at the tip and runs towards the other end. Turning it by 25
        // degrees either way about its start gives the two barbs, each 10 long.
        QLineF head(tip, tip == a ? b : a);
        head.setLength(10);
        QLineF h1 = head, h2 = head;
        h1.setAngle(head.angle() + 25);
        h2.setAngle(head.angle() - 25);
        p.drawLine(h1);
        p.drawLine(h2);
    }
    const QPointF mid = line.center();
    // The label box starts 8 pixels right of the middle and is centred on it in height. At 22
    // pixels it measures 132 x 44.
    drawText(p, QRectF(mid.x() + 8, mid.y() - px, px * 6, px * 2), label, px, true, kRed,
             Qt::AlignLeft | Qt::AlignVCenter);
    p.restore();
}

// Spinner of twelve dots, the brightest one turning with the frame.
Painter spinner(QColor colour, int dots = 12)
{
    // Animations using this need 24 frames: the head moves dots / 24 steps per frame, so frame 24
    // would equal frame 0 and the loop closes without a jump.
    return [=](QPainter& p, const QSize& s, int frame) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const double side = qMin(s.width(), s.height());
        const QPointF c(s.width() / 2.0, s.height() / 2.0);
        const double ring = side * 0.36, dot = side * 0.085;
        p.setPen(Qt::NoPen);
        for (int i = 0; i < dots; ++i) {
            // How far dot i trails the head, which moves half a dot per frame.
            const double age = std::fmod(frame * dots / 24.0 - i + 2 * dots, double(dots));
            // The dots start at the top and run clockwise, because y grows downwards.
            const double a = 2 * M_PI * i / dots - M_PI / 2;
            QColor col = colour;
            // The alpha falls evenly from 255 at the head. With 12 dots, an age of 1 gives 236 and
            // an age of 11 gives 50. Between two dots the age can reach 11.5, which would give 41,
            // so the lower limit keeps the tail from getting darker and lighter from frame to
            // frame.
            col.setAlpha(qMax(50, qRound(255 - age * 205 / (dots - 1))));
            p.setBrush(col);
            p.drawEllipse(QPointF(c.x() + ring * std::cos(a), c.y() + ring * std::sin(a)), dot, dot);
        }
    };
}

} // namespace

// Just fills the table. Entries are written in the order they were added, so if two of them named
// the same path, the later one would replace the file of the earlier one.
TevkImageCatalog::TevkImageCatalog()
{
    addShared();
    addStore();
    addLibrary();
    addPrinterSetting();
    addResources();
}

// A still picture is an entry with one frame and no delay. The paths share a single drawing, so
// they must want the same size.
void TevkImageCatalog::add(const QStringList& paths, int width, int height, Painter paint)
{
    m_entries.append({paths, QSize(width, height), 1, 0, std::move(paint)});
}

// The paint function gets the frame number, starting at 0. Use this with .gif paths; for the other
// formats the writer stores the first frame alone.
void TevkImageCatalog::addAnimation(const QStringList& paths, int width, int height, int frames, int delayMs,
                                    Painter paint)
{
    m_entries.append({paths, QSize(width, height), frames, delayMs, std::move(paint)});
}

// The 27 "/img/image/" pictures that the store and library bundles both hold: one drawing, two
// identical files. Sizes follow the store and library forms.
void TevkImageCatalog::addShared()
{
    // Gives the store and library paths for one name, which makes both files copies of the same
    // painted image.
    auto both = [](const QString& name) { return QStringList{"store/img/image/" + name, "library/img/image/" + name}; };
    add(both("add_model_to_car.png"), 24, 24, glyph(G::CartPlus, kAccent));
    add(both("Arrow_down.png"), 12, 8, glyph(G::TriangleDown, kText, 1.4));
    add(both("Arrow_up.png"), 12, 8, glyph(G::TriangleUp, kText, 1.4));
    add(both("btn_close.png"), 16, 16, glyph(G::Close, kText));
    add(both("btn_close_no_color.png"), 16, 16, glyph(G::Close, kDisabled));
    add(both("color_five_star.png"), 16, 16, glyph(G::Star, kGold));
    add(both("compare.png"), 16, 16, glyph(G::Compare, kText));
    add(both("delete_from_shopping_cart.png"), 24, 24, glyph(G::CartMinus, kText));
    add(both("down_arrow.png"), 12, 8, glyph(G::ChevronDown, kText, 1.5));
    add(both("down_arrow_spinbox.png"), 10, 6, glyph(G::TriangleDown, kText, 1.6));
    add(both("down_arrow_spinbox_disable.png"), 10, 6, glyph(G::TriangleDown, kDisabled, 1.6));
    add(both("down_arrow_spinbox_hover.png"), 10, 6, glyph(G::TriangleDown, kHover, 1.6));
    add(both("email.png"), 16, 16, glyph(G::Envelope, kText));
    add(both("favorite.png"), 16, 16, glyph(G::HeartOutline, kText));
    // A rounded white button with the arrow in a strip 16 pixels high. The painter centres the
    // symbol in that wide strip, so no x position is needed.
    add(both("last.png"), 65, 24, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(kBorder, 1));
        p.setBrush(kWhite);
        p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1.0, s.height() - 1.0), 10, 10);
        TevkIconPainter::draw(p, G::ChevronLeft, QRectF(0, 4, s.width(), s.height() - 8), kText);
    });
    add(both("loading_img.png"), 200, 150, [](QPainter& p, const QSize& s, int) {
        p.fillRect(QRect(QPoint(0, 0), s), QColor(242, 242, 242));
        // The margins leave 200 - 120 by 150 - 70, a square of 80 x 80 in the middle.
        TevkIconPainter::draw(p, G::Picture, QRectF(0, 0, s.width(), s.height()).adjusted(60, 35, -60, -35), kDisabled);
    });
    add(both("logo.png"), 80, 60, [](QPainter& p, const QSize& s, int) {
        // The mark takes 20 to 60 of the 80 pixel width, and the name uses the last 16 rows, from
        // y = 44.
        TevkIconPainter::drawMark(p, QRectF(20, 4, 40, 40), kAccent, kWhite);
        drawText(p, QRectF(0, 44, s.width(), 16), QStringLiteral("TEVK"), 12, true, kAccent);
    });
    add(both("next.png"), 65, 24, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(kBorder, 1));
        p.setBrush(kWhite);
        p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1.0, s.height() - 1.0), 10, 10);
        TevkIconPainter::draw(p, G::ChevronRight, QRectF(0, 4, s.width(), s.height() - 8), kText);
    });
    add(both("no_color_five_star.png"), 16, 16, glyph(G::StarOutline, kDisabled));
    add(both("no_favorite.png"), 16, 16, glyph(G::HeartOutline, kDisabled));
    add(both("shopping_car.png"), 24, 24, glyph(G::Cart, kText));
    add(both("sign_in_head.png"), 20, 20, glyph(G::Person, QColor(150, 150, 150)));
    add(both("sign_in_key.png"), 20, 20, glyph(G::Key, QColor(150, 150, 150)));
    // The spin box arrows come as normal, disabled and hover pictures of the same size and fill,
    // so the arrow does not move when the state changes.
    add(both("up_arrow_spinbox.png"), 10, 6, glyph(G::TriangleUp, kText, 1.6));
    add(both("up_arrow_spinbox_disable.png"), 10, 6, glyph(G::TriangleUp, kDisabled, 1.6));
    add(both("up_arrow_spinbox_hover.png"), 10, 6, glyph(G::TriangleUp, kHover, 1.6));
    // The store's waiting overlay: 64 x 64, 24 frames of 40 ms.
    addAnimation(both("wait.gif") << "printersetting/image/images/wait.gif", 64, 64, 24, 40, spinner(kAccent));
}

// Pictures of the store pages that only the store bundle holds.
void TevkImageCatalog::addStore()
{
    const QString d = "store/img/image/";
    // The payment dialog's 12 x 10 close button: three slices, normal, hover, pressed.
    add({d + "close.png"}, 36, 10, strip(3, G::Close, StripStyle::OnBlue, 1.2));
    add({d + "commitImg.png"}, 20, 20, glyph(G::Comment, kAccent));
    add({d + "defaultHeadImg.png"}, 60, 60, glyphOnDisc(G::Person, QColor(225, 225, 225), kWhite, 0.75));
    add({d + "favorite_hover.png"}, 16, 16, glyph(G::Heart, kAccent));
    // Size, corner radius and arrow box match the normal button, so it does not jump under the
    // mouse. With no outline pen the fill can go right up to the image edge.
    add({d + "last_hover.png"}, 65, 24, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 10, 10);
        TevkIconPainter::draw(p, G::ChevronLeft, QRectF(0, 4, s.width(), s.height() - 8), kWhite);
    });
    add({d + "licenseImg.png"}, 20, 20, glyph(G::Document, kAccent));
    // The same drawing goes into the store and the resources folder. At a height of 103 the mark
    // is 82.4 across and the text starts at x = 92.7.
    add({d + "logo_old.png", "resources/image/logo_old.png"}, 360, 103,
        logoWordmark(QStringLiteral("TEVK"), QStringLiteral("Desktop"), true));
    add({d + "logwin_logo.png", "resources/image/logwin_logo.png"}, 78, 62, [](QPainter& p, const QSize& s, int) {
        // The 62 pixel mark is centred across the 78 pixel width, with 8 pixels free on either
        // side.
        TevkIconPainter::drawMark(p, QRectF((s.width() - 62) / 2.0, 0, 62, 62), kAccent, kWhite);
    });
    // Both login fields are 27 high, which gives the grey icon its full 16 pixels; the style
    // sheets or forms using them must keep the text clear of that left part.
    add({d + "logwin_nameedit.png", "resources/image/logwin_nameedit.png"}, 196, 27, fieldBackground(G::Envelope));
    add({d + "logwin_password.png", "resources/image/logwin_password.png"}, 196, 27, fieldBackground(G::Lock));
    add({d + "modelDetailImg.png"}, 20, 20, glyph(G::Cube, kAccent));
    add({d + "next_hover.png"}, 65, 24, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 10, 10);
        TevkIconPainter::draw(p, G::ChevronRight, QRectF(0, 4, s.width(), s.height() - 8), kWhite);
    });
    add({d + "payinfo.png"}, 24, 24, glyph(G::CreditCard, kAccent));
    // The ring drawn behind a round author picture.
    add({d + "register_img.png", "resources/image/register_img.png"}, 60, 60, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // The pen is 3 wide and the ring is inset by half of that, so its outer edge just touches
        // the image border without being cut. The middle stays transparent.
        p.setPen(QPen(kBorder, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 1.5, s.width() - 3.0, s.height() - 3.0));
    });
    add({d + "return.png"}, 24, 24, glyph(G::Back, kText));
    add({d + "search.png"}, 20, 20, glyph(G::Search, kText, 0.85));
    add({d + "Searching.png"}, 160, 120, [](QPainter& p, const QSize& s, int) {
        // The margins turn the 160 x 120 image into a centred box of 80 x 80. The second picture
        // differs in colour alone.
        TevkIconPainter::draw(p, G::Search, QRectF(0, 0, s.width(), s.height()).adjusted(40, 20, -40, -20), kDisabled);
    });
    add({d + "Searching2.png"}, 160, 120, [](QPainter& p, const QSize& s, int) {
        TevkIconPainter::draw(p, G::Search, QRectF(0, 0, s.width(), s.height()).adjusted(40, 20, -40, -20), kAccent);
    });
    add({d + "shopping.png"}, 24, 24, glyph(G::Cart, kAccent));
    add({d + "shopping_add.png"}, 24, 24, glyph(G::CartPlus, kText));
    add({d + "shopping_del.png"}, 16, 16, glyph(G::Trash, kText));
    add({d + "shopping_del_hover.png"}, 16, 16, glyph(G::Trash, kRed));
    // The same six arrows are made for both folders. These are separate entries, so unlike the
    // shared pictures they are painted once per folder.
    for (const QString prefix : {"store/img/image/", "resources/image/"}) {
        // Step buttons of the spin boxes, 10 pixels wide.
        add({prefix + "spinbtn_down.png"}, 10, 8, glyph(G::TriangleDown, kText, 1.3));
        add({prefix + "spinbtn_down_hover.png"}, 10, 8, glyph(G::TriangleDown, kHover, 1.3));
        add({prefix + "spinbtn_down_press.png"}, 10, 8, glyph(G::TriangleDown, kAccent, 1.3));
        add({prefix + "spinbtn_up.png"}, 10, 8, glyph(G::TriangleUp, kText, 1.3));
        add({prefix + "spinbtn_up_hover.png"}, 10, 8, glyph(G::TriangleUp, kHover, 1.3));
        add({prefix + "spinbtn_up_press.png"}, 10, 8, glyph(G::TriangleUp, kAccent, 1.3));
    }
    add({d + "summaryImg.png"}, 20, 20, glyph(G::List, kAccent));
    add({d + "t_favorite.png"}, 32, 32, glyph(G::HeartOutline, kText, 0.75));
    add({d + "t_favorite_hover.png"}, 32, 32, glyph(G::Heart, kAccent, 0.75));
    add({d + "t_shopping.png"}, 32, 32, glyph(G::Cart, kText, 0.75));
    add({d + "whiteshopcar.png"}, 20, 20, glyph(G::Cart, kWhite));
    // This path has a folder of its own; the writer creates missing folders, so nothing has to be
    // prepared.
    add({d + "balance/balanceIcon.png"}, 50, 50, glyph(G::Wallet, kAccent));
    add({d + "balance/paypalIcon.png"}, 50, 50, glyph(G::PayPal, QColor(0, 48, 135)));
}

void TevkImageCatalog::addLibrary()
{
    const QString d = "library/img/image/";
    // Both states come from one painter with a flag, so the dashed frame and the plus sign stay in
    // the same place. The return type is spelled out so that the lambda becomes a Painter, as the
    // entries need.
    auto addPic = [](bool hover) -> Painter {
        return [hover](QPainter& p, const QSize& s, int) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(hover ? kAccent : QColor(180, 180, 180), 1.5, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(1, 1, s.width() - 2.0, s.height() - 2.0), 3, 3);
            // The margin of 10 leaves 27 x 27 of the 47 x 47 image for the plus sign.
            TevkIconPainter::draw(p, G::Plus, QRectF(0, 0, s.width(), s.height()).adjusted(10, 10, -10, -10),
                                  hover ? kAccent : QColor(160, 160, 160));
        };
    };
    add({d + "add_pic.png"}, 47, 47, addPic(false));
    add({d + "add_pic_hover.png"}, 47, 47, addPic(true));
    // The symbol is square, so the height of 23 sets its size and the rest of the width stays
    // clear on both sides.
    add({d + "cloud_download.png"}, 38, 23, glyph(G::CloudDownload, kText, 1.0));
    add({d + "cloud_download_hover.png"}, 38, 23, glyph(G::CloudDownload, kAccent, 1.0));
    // The enabled and disabled buttons differ in their background colour; the white arrow is the
    // same and gets a box 20 high on the 32 high button.
    auto convert = [](bool enabled) -> Painter {
        return [enabled](QPainter& p, const QSize& s, int) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(enabled ? kAccent : kDisabled);
            p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 4, 4);
            TevkIconPainter::draw(p, G::Play, QRectF(0, 6, s.width(), s.height() - 12), kWhite);
        };
    };
    add({d + "convertprogress_startDisenable.png"}, 63, 32, convert(false));
    add({d + "convertprogress_startEnable.png"}, 63, 32, convert(true));
    // Review states of an uploaded model.
    add({d + "in_reviewing.png"}, 20, 20, glyph(G::Clock, kAccent));
    // Badges like this one are a white symbol on a coloured disc, with red for refused, grey for
    // open and green for passed.
    add({d + "not_passed.png"}, 20, 20, glyphOnDisc(G::Close, kRed, kWhite));
    add({d + "not_review.png"}, 20, 20, glyphOnDisc(G::Minus, kDisabled, kWhite));
    add({d + "passed_review.png"}, 20, 20, glyphOnDisc(G::Check, kGreen, kWhite));
    add({d + "pic_delete.png"}, 26, 26, glyphOnDisc(G::Close, kRed, kWhite));
    // In an image of 28 x 31 the printer is 28 across and centred, with 1.5 pixels free above and
    // below.
    add({d + "print_disable.png"}, 28, 31, glyph(G::Printer, kDisabled));
    add({d + "print_enable.png"}, 28, 31, glyph(G::Printer, kText));
    add({d + "print_enable_hover.png"}, 28, 31, glyph(G::Printer, kAccent));
    add({d + "return_last.png"}, 24, 24, glyph(G::Back, kText));
    add({d + "scrollbarbg.png"}, 8, 40, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 235, 235));
        // A radius of 4 on a width of 8 makes the ends half circles.
        p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 4, 4);
    });
    add({d + "title_close.png", "printersetting/image/images/title_close.png"}, 20, 20, glyph(G::Close, kWhite, 0.8));
    add({d + "title_close_hover.png"}, 20, 20, glyph(G::Close, QColor(220, 242, 252), 0.8));
    add({d + "title_close_press.png"}, 20, 20, glyph(G::Close, kPressed, 0.8));
    add({d + "wait_change.png"}, 24, 24, glyph(G::Hourglass, kAccent));
    // The loop number is used twice, in the file name and to choose the badge, so the numbering of
    // the files must match the cases of the badge painter.
    for (int i = 1; i <= 6; ++i)
        add({d + QString("licenseicons/license%1.png").arg(i)}, 120, 120, licenceBadge(i));
}

void TevkImageCatalog::addPrinterSetting()
{
    const QString d = "printersetting/image/images/";
    // The status pictures of this page are 16 x 16, either a bare symbol or one on a disc.
    add({d + "alreadyactivate.png"}, 16, 16, glyphOnDisc(G::Check, kGreen, kWhite));
    add({d + "enthnet.png"}, 16, 16, glyph(G::Ethernet, kAccent));
    add({d + "enthnet_not_conn.png"}, 16, 16, glyph(G::EthernetOff, kDisabled));
    add({d + "hideDialog.png"}, 16, 16, glyph(G::ChevronUp, kText));
    add({d + "hidepwd.png"}, 16, 16, glyph(G::EyeOff, kText));
    add({d + "need_update.png"}, 16, 16, glyphOnDisc(G::Exclamation, QColor(255, 152, 0), kWhite));
    add({d + "noactivate.png"}, 16, 16, glyphOnDisc(G::Close, kDisabled, kWhite));
    add({d + "nowifi.png"}, 16, 16, glyph(G::WifiOff, kDisabled));
    // The pointer beside the Wi-Fi list, shown in a 5 x 15 label.
    add({d + "observe_right_normal.png"}, 5, 15, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(238, 238, 238));
        // The triangle has its upright side on the left edge and its point in the middle of the
        // right edge.
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(s.width(), s.height() / 2.0), QPointF(0, s.height())}));
    });
    add({d + "selected.png"}, 16, 16, glyph(G::Check, kAccent));
    // The .jpg and .png files have the same drawing, but JPEG cannot hold transparency, so the
    // writer puts this one on white first.
    add({d + "setwifi.jpg"}, 16, 16, glyph(G::Wifi, kAccent));
    add({d + "setwifi.png"}, 16, 16, glyph(G::Wifi, kAccent));
    add({d + "showpwd.png"}, 16, 16, glyph(G::Eye, kText));
    // One painter draws the switch in both positions; the flag selects the track colour and the
    // side on which the knob rests.
    auto toggle = [](bool on) -> Painter {
        return [on](QPainter& p, const QSize& s, int) {
            p.setRenderHint(QPainter::Antialiasing, true);
            const QRectF track(0.5, 0.5, s.width() - 1.0, s.height() - 1.0);
            p.setPen(Qt::NoPen);
            p.setBrush(on ? kAccent : QColor(200, 200, 200));
            p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
            // Inside the painter d is the knob's diameter and not the folder path. At 31 x 16 the
            // track is 15 high, so the knob is 12 across and has a margin of 1.5.
            const double d = track.height() - 3;
            // With a width of 31 the knob's left edge is at 17 when on and at 2 when off.
            const double x = on ? track.right() - d - 1.5 : track.left() + 1.5;
            p.setBrush(kWhite);
            p.drawEllipse(QRectF(x, track.top() + 1.5, d, d));
        };
    };
    add({d + "switchclose.png"}, 31, 16, toggle(false));
    add({d + "switchopen.png"}, 31, 16, toggle(true));
    // Signal strength: 1 to 4 arcs lit.
    for (int bars = 1; bars <= 4; ++bars) {
        // The loop variable is captured by value, because the painter runs after the loop has
        // ended.
        add({d + QString("wifi_%1.png").arg(bars)}, 16, 16, [bars](QPainter& p, const QSize& s, int) {
            p.setRenderHint(QPainter::Antialiasing, true);
            const double k = s.width() / 24.0;
            // From here on the drawing uses 24 units, as the glyphs do. The scale is not undone,
            // which is fine because the writer makes a new painter for each frame.
            p.scale(k, k);
            for (int i = 0; i < 4; ++i) {
                // The radii are 2.5, 7.5, 12.5 and 17.5 around (12, 20), and entries below the bar
                // count are drawn in the accent colour.
                const double r = 2.5 + 5.0 * i;
                p.setPen(QPen(i < bars ? kAccent : kDisabled, 2.2, Qt::SolidLine, Qt::RoundCap));
                QPainterPath arc;
                const QRectF box(12 - r, 20 - r, 2 * r, 2 * r);
                // The first step is a filled dot instead of an arc, so one bar means the dot alone
                // and four bars the dot with three arcs.
                if (i == 0) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(i < bars ? kAccent : kDisabled);
                    p.drawEllipse(QPointF(12, 20), 1.8, 1.8);
                    // The brush has to be emptied again, or the arcs that follow would be filled
                    // as segments.
                    p.setBrush(Qt::NoBrush);
                    continue;
                }
                arc.arcMoveTo(box, 45);
                arc.arcTo(box, 45, 90);
                p.drawPath(arc);
            }
        });
    }
    add({d + "wifi__1.png"}, 16, 16, glyph(G::Wifi, kAccent));
    add({d + "wpa_image.png"}, 10, 14, glyph(G::Lock, kText, 1.0)); // the row's 10 x 14 lock label
}

void TevkImageCatalog::addResources()
{
    const QString d = "resources/image/";
    // --- Nine-piece panel border: 12 x 12 pieces, and the soft 20 x 20 set whose width sets the band.
    add({d + "shadow_left_top.png"}, 12, 12, borderPiece(Left | Top, 209));
    // Straight pieces pass 255 and have no softened pixel; the corners pass the alpha of their one
    // outermost pixel.
    add({d + "shadow_top.png"}, 12, 12, borderPiece(Top, 255));
    add({d + "shadow_right_top.png"}, 12, 12, borderPiece(Right | Top, 203));
    add({d + "shadow_right.png"}, 12, 12, borderPiece(Right, 255));
    add({d + "shadow_right_bottom.png"}, 12, 12, borderPiece(Right | Bottom, 209));
    add({d + "shadow_bottom.png"}, 12, 12, borderPiece(Bottom, 255));
    add({d + "shadow_left_bottom.png"}, 12, 12, borderPiece(Left | Bottom, 209));
    add({d + "shadow_left.png"}, 12, 12, borderPiece(Left, 255));
    // The library folder repeats the eight pieces with the same arguments. They are separate
    // entries, so a change to the frame must be made in both lists.
    add({"library/img/image/shadow_left_top.png"}, 12, 12, borderPiece(Left | Top, 209));
    add({"library/img/image/shadow_top.png"}, 12, 12, borderPiece(Top, 255));
    add({"library/img/image/shadow_right_top.png"}, 12, 12, borderPiece(Right | Top, 203));
    add({"library/img/image/shadow_right.png"}, 12, 12, borderPiece(Right, 255));
    add({"library/img/image/shadow_right_bottom.png"}, 12, 12, borderPiece(Right | Bottom, 209));
    add({"library/img/image/shadow_bottom.png"}, 12, 12, borderPiece(Bottom, 255));
    add({"library/img/image/shadow_left_bottom.png"}, 12, 12, borderPiece(Left | Bottom, 209));
    add({"library/img/image/shadow_left.png"}, 12, 12, borderPiece(Left, 255));
    // The soft set covers the same eight positions. Left, right, top and bottom pieces have to
    // share the size of the corners for the fade to line up.
    add({d + "shadow_left_top1.png"}, 20, 20, softShadow(Left | Top));
    add({d + "shadow_top1.png"}, 20, 20, softShadow(Top));
    add({d + "shadow_right_top1.png"}, 20, 20, softShadow(Right | Top));
    add({d + "shadow_right1.png"}, 20, 20, softShadow(Right));
    add({d + "shadow_right_bottom1.png"}, 20, 20, softShadow(Right | Bottom));
    add({d + "shadow_bottom1.png"}, 20, 20, softShadow(Bottom));
    add({d + "shadow_left_bottom1.png"}, 20, 20, softShadow(Left | Bottom));
    add({d + "shadow_left1.png"}, 20, 20, softShadow(Left));

    // --- Message box icons, 64 x 64, shown at most 35 x 35.
    add({d + "msg_choise.png"}, 64, 64, glyphOnDisc(G::Question, kAccent, kWhite));
    add({d + "msg_error.png"}, 64, 64, glyphOnDisc(G::Close, kRed, kWhite, 0.55));
    add({d + "msg_info.png"}, 64, 64, glyphOnDisc(G::Exclamation, kAccent, kWhite));
    add({d + "msg_right.png"}, 64, 64, glyphOnDisc(G::Check, kGreen, kWhite));
    add({d + "msg_warn.png"}, 64, 64, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // The pen has the fill colour and is 6 wide with round joins, which is what rounds the
        // corners of the triangle.
        p.setPen(QPen(QColor(255, 152, 0), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 152, 0));
        p.drawPolygon(QPolygonF(
            {QPointF(s.width() / 2.0, 6), QPointF(s.width() - 4.0, s.height() - 8.0), QPointF(4, s.height() - 8.0)}));
        // The box lies below the middle of the image, because a triangle has its room near the
        // base. The mark is 32 across and centred on (32, 36).
        TevkIconPainter::draw(p, G::Exclamation, QRectF(16, 18, 32, 36), kWhite);
    });
    add({d + "msb_close.png"}, 36, 36, glyph(G::Close, kWhite, 0.8));
    add({d + "msb_close_hover.png"}, 36, 36, glyphOnDisc(G::Close, kHover, kWhite, 0.7));

    // --- Strips of the image buttons: frames 0 normal, 1 hover, 2 pressed, 3 disabled.
    add({d + "logwin_close.png"}, 48, 10, strip(4, G::Close, StripStyle::OnBlue, 1.2)); // 12 x 10 frames
    // Each frame is 12 x 10 and the fill of 1.3 lets the triangle take up more of that small cell.
    add({d + "lineedit_up.png"}, 48, 10, strip(4, G::TriangleUp, StripStyle::Plain, 1.3));
    add({d + "lineedit_down.png"}, 48, 10, strip(4, G::TriangleDown, StripStyle::Plain, 1.3));
    // Plain fields are made by the same painter with no icon, so their border matches that of the
    // fields with one.
    add({d + "lineedit_bg.png"}, 82, 18, fieldBackground(G::None));
    add({d + "size_lineedit_bg.png"}, 82, 18, fieldBackground(G::None));
    add({d + "btn_reset.png"}, 72, 18, strip(4, G::Reset, StripStyle::Plain, 0.9));       // 18 x 18 frames
    add({d + "size_btn_locked.png"}, 60, 15, strip(4, G::Lock, StripStyle::Plain, 0.95)); // 15 x 15 frames
    // Locked and unlocked strips have the same size and fill, so the button picture can be swapped
    // without the body of the lock moving.
    add({d + "size_btn_unlock.png"}, 60, 15, strip(4, G::Unlock, StripStyle::Plain, 0.95));
    add({d + "rotation_btn_locked.png"}, 60, 15, strip(4, G::Lock, StripStyle::Plain, 0.95));
    add({d + "rotation_btn_unlock.png"}, 60, 15, strip(4, G::Unlock, StripStyle::Plain, 0.95));
    add({d + "title_logmenu.png"}, 32, 23, strip(4, G::TriangleDown, StripStyle::Plain, 0.9)); // 8 x 23 frames
    // The frames are 160 x 160 with a disc 158 across and a symbol of 80. Start, pause and resume
    // share these numbers, so they can take each other's place.
    add({d + "printprocess_start.png"}, 640, 160, strip(4, G::Play, StripStyle::Solid, 0.5));
    add({d + "printprocess_stop.png"}, 640, 160, strip(4, G::Pause, StripStyle::Solid, 0.5));
    add({d + "printprocess_resume.png"}, 640, 160, strip(4, G::Redo, StripStyle::Solid, 0.5));
    // Maintenance buttons of the print panel: four 31 x 31 states.
    const QPair<const char*, G> maintenance[] = {
        {"btn_fill.png", G::Droplet},    {"btn_redraw.png", G::Pencil},
        {"btn_clean.png", G::Clean},     {"btn_mix.png", G::Mix},
        {"btn_detection.png", G::Logo},  {"btn_resetz.png", G::ZReset},
        {"btn_adjustz.png", G::ZAdjust}, {"btn_level.png", G::Level},
        {"btn_resin.png", G::Pump},      {"printerSettingImg.png", G::Gear},
        {"printlog.png", G::Document},   {"btn_cancel.png", G::Stop},
    };
    // The table holds the file name and the symbol. Adding a row is enough for a new button, as
    // long as its frames are 31 x 31 as well; the total width of 124 is four of them.
    for (const auto& m : maintenance)
        add({d + m.first}, 124, 31, strip(4, m.second, StripStyle::Disc, 0.62));
    // Tool bar (150 x 116 cells) and menu bar (72 x 72 cells) strips.
    const QPair<const char*, G> toolBar[] = {
        {"lefttool_open.png", G::Folder}, {"lefttool_print.png", G::Printer}, {"lefttool_move.png", G::Move},
        {"lefttool_rot.png", G::Rotate},  {"lefttool_size.png", G::Scale},    {"lefttool_support.png", G::Support},
        {"lefttool_slice.png", G::Slice}, {"lefttool_upload.png", G::Upload}, {"lefttool_list.png", G::List},
        {"lefttool_text.png", G::Text},
    };
    // The width of 600 is four cells of 150. The symbol is limited by the height: 0.55 of 116 is
    // about 64 pixels.
    for (const auto& t : toolBar)
        add({d + t.first}, 600, 116, strip(4, t.second, StripStyle::Tile, 0.55));
    const QPair<const char*, G> menuBar[] = {
        {"toptool_new.png", G::NewDocument},
        {"toptool_save.png", G::Save},
        {"toptool_saveas.png", G::SaveAs},
        {"toptool_exportstl.png", G::ExportStl},
        {"toptool_advanceSetting.png", G::Sliders},
        {"tool_modelManagerList.png", G::List},
        {"toptool_undo.png", G::Undo},
        {"toptool_redo.png", G::Redo},
    };
    // Four cells of 72 make the width of 288, and a fill of 0.7 gives symbols of about 50 pixels.
    for (const auto& t : menuBar)
        add({d + t.first}, 288, 72, strip(4, t.second, StripStyle::Tile, 0.7));
    // Title bar: page buttons (60 x 60 states), menu (28 x 24), account (22 x 26), window buttons.
    add({d + "title_store.png"}, 240, 60, strip(4, G::Bag, StripStyle::Tile, 0.6));
    add({d + "title_library.png"}, 240, 60, strip(4, G::Books, StripStyle::Tile, 0.6));
    add({d + "title_control.png"}, 240, 60, strip(4, G::Gauge, StripStyle::Tile, 0.6));
    // From here the title bar uses the plain style, where the state changes the ink alone and no
    // tile appears behind the symbol.
    add({d + "title_menu.png"}, 112, 24, strip(4, G::Menu, StripStyle::Plain, 0.85));
    add({d + "title_account.png"}, 88, 26, strip(4, G::Person, StripStyle::Plain, 0.9));
    add({d + "title_min.png"}, 120, 30, strip(4, G::Minimize, StripStyle::Plain, 0.6));
    add({d + "title_max.png"}, 120, 30, strip(4, G::Maximize, StripStyle::Plain, 0.6));
    add({d + "title_rest.png"}, 120, 30, strip(4, G::Restore, StripStyle::Plain, 0.6));
    add({d + "title_close.png"}, 120, 30, strip(4, G::Close, StripStyle::Plain, 0.6));
    // This one is a single picture and not a strip, in the size of one frame of the account strip
    // above.
    add({d + "title_user.png"}, 22, 26, glyph(G::Person, kText));
    add({d + "title_logo.png"}, 36, 36, markOnly());
    // Without mark and tail the word starts at the left edge and uses the full height.
    add({d + "title_logo_text.png"}, 90, 24, logoWordmark(QStringLiteral("TEVK"), QString(), false));
    add({d + "title_logo_text_plus.png"}, 110, 24, logoWordmark(QStringLiteral("TEVK+"), QString(), false));
    // Printer bar: page buttons (20 x 20 frames), search button (three 32 x 32 frames) and the
    // printer button strips (32 x 32 frames: normal, then hover and checked).
    add({d + "print_previous.png"}, 80, 20, strip(4, G::ChevronUp, StripStyle::OnDark, 0.9));
    add({d + "print_next.png"}, 80, 20, strip(4, G::ChevronDown, StripStyle::OnDark, 0.9));
    // Three frames of 32: the fourth, disabled colour is not reached.
    add({d + "wifi_search.png"}, 96, 32, strip(3, G::Search, StripStyle::OnDark, 0.7));
    // The printer buttons do not use the strip painter, because their symbol sits in the upper
    // half of the cell and not in its middle.
    auto printerMode = [](G badge) -> Painter {
        return [badge](QPainter& p, const QSize& s, int) {
            p.setRenderHint(QPainter::Antialiasing, true);
            const QColor inks[4] = {kBarText, kBarBlue, kBarBlue, QColor(110, 110, 110)};
            for (int f = 0; f < 4; ++f) {
                // The cell width is fixed at 32, so the image has to be 128 wide for the four
                // frames.
                const QRectF cell(f * 32.0, 0, 32, s.height());
                // Hover and checked frames look the same: both have the grey plate behind them and
                // blue ink.
                if (f == 1 || f == 2) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(80, 80, 80));
                    p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 4, 4);
                }
                // The name is written over the lower part of the button (from y = 18).
                TevkIconPainter::draw(p, badge, QRectF(cell.left() + 8, 1, 16, 16), inks[f]);
            }
        };
    };
    add({d + "usb_mode.png"}, 128, 32, printerMode(G::Usb));
    add({d + "wifi_mode.png"}, 128, 32, printerMode(G::Wifi));

    // --- Unit labels inside the number fields.
    add({d + "unit_mm.png"}, 16, 6, [](QPainter& p, const QSize&, int) {
        // "mm" drawn pixel by pixel: a font would blur at six pixels.
        p.setPen(kText);
        // Smooth edges are not switched on in this painter, so one pixel lines fill whole pixels.
        // The two letters start at x = 1 and x = 9.
        for (int m = 0; m < 2; ++m) {
            const int x0 = 1 + m * 8;
            p.drawLine(x0, 1, x0 + 5, 1);
            // The legs hang at offsets 0, 3 and 5 from the start. The last would fall at 6, one
            // pixel past the crossbar that ends at 5, so it is pulled back by one. For the first
            // letter that gives x = 1, 4 and 6.
            for (int k = 0; k < 3; ++k)
                p.drawLine(x0 + k * 3 - (k == 2 ? 1 : 0), 1, x0 + k * 3 - (k == 2 ? 1 : 0), 5);
        }
    });
    add({d + "unit_sec.png"}, 5, 6, [](QPainter& p, const QSize&, int) {
        // The letter is set on a grid of five columns: three short rows at y = 1, 3 and 5, joined
        // by one pixel on the left and one on the right.
        p.setPen(kText);
        p.drawLine(1, 1, 4, 1);
        p.drawPoint(0, 2);
        p.drawLine(1, 3, 3, 3);
        p.drawPoint(4, 4);
        p.drawLine(0, 5, 3, 5);
    });
    add({d + "unit_degree.png"}, 17, 20, [](QPainter& p, const QSize&, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(kText, 1.5));
        // The small ring sits near the top of the label, at the height where a degree sign stands
        // beside a number.
        p.drawEllipse(QPointF(8.5, 6), 3, 3);
    });

    // --- Line edits and lists of the upload window.
    add({d + "uploadwin_add_image.png"}, 60, 60, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(180, 180, 180), 1.5, Qt::DashLine));
        // No brush has been set, and a new painter starts with an empty one, so the inside of the
        // dashed frame stays transparent.
        p.drawRoundedRect(QRectF(1, 1, s.width() - 2.0, s.height() - 2.0), 3, 3);
        TevkIconPainter::draw(p, G::Plus, QRectF(15, 15, 30, 30), QColor(160, 160, 160));
    });
    add({d + "uploadwin_delete_image.png"}, 16, 16, glyphOnDisc(G::Close, kRed, kWhite));
    add({d + "uploadwin_descriptionlineedit.png"}, 300, 80, fieldBackground(G::None));
    // The dollar sign is drawn as a letter inside the icon box, in the same grey as the other
    // field icons.
    add({d + "uploadwin_dollarslineedit.png"}, 100, 27, fieldBackground(G::Dollar));
    add({d + "uploadwin_freebtn_check.png"}, 16, 16, checkBox(true, true));
    add({d + "uploadwin_imagelineedit.png"}, 300, 27, fieldBackground(G::Picture));
    add({d + "uploadwin_imagelist.png"}, 300, 70, fieldBackground(G::None));
    add({d + "uploadwin_menu.png"}, 10, 6, glyph(G::TriangleDown, kText, 1.6));
    add({d + "uploadwin_modelnamelineedit.png"}, 300, 27, fieldBackground(G::Cube));
    add({d + "uploadwin_pricelineedit.png"}, 100, 27, fieldBackground(G::Dollar));

    // --- Check boxes, arrows and small icons.
    add({d + "checkbox.png"}, 16, 16, checkBox(true, true));
    // The first flag is checked and the second enabled; these entries and the one before cover the
    // four combinations.
    add({d + "checkbox_disenable.png"}, 16, 16, checkBox(true, false));
    add({d + "uncheckbox.png"}, 16, 16, checkBox(false, true));
    add({d + "uncheckbox_disenable.png"}, 16, 16, checkBox(false, false));
    add({d + "application_combobox_arrow.png"}, 10, 6, glyph(G::TriangleDown, kText, 1.6));
    add({d + "down_arrow.png"}, 12, 8, glyph(G::ChevronDown, kText, 1.5));
    // The right arrow swaps width and height of the down arrow, so both chevrons come out at the
    // same size.
    add({d + "right_arrow.png"}, 8, 12, glyph(G::ChevronRight, kText, 1.5));
    add({d + "noshowadvance.png"}, 12, 12, glyph(G::ChevronDown, kAccent));
    add({d + "showadvance.png"}, 12, 12, glyph(G::ChevronUp, kAccent));
    add({d + "hideAdvancedFunc.png"}, 16, 16, glyph(G::ChevronUp, kText));
    add({d + "showAdvancedFunc.png"}, 16, 16, glyph(G::ChevronDown, kText));
    add({d + "aboutus.png"}, 16, 16, glyph(G::Info, kText));
    add({d + "help.png"}, 16, 16, glyphOnDisc(G::Question, kAccent, kWhite, 0.75));
    add({d + "infoLink.png"}, 16, 16, glyph(G::Info, kAccent));
    add({d + "infoShow.png"}, 16, 16, glyph(G::Info, kText));
    add({d + "attention_close.png"}, 12, 12, glyph(G::Close, kText, 1.2));
    add({d + "exclamation_mark.png"}, 16, 16, glyphOnDisc(G::Exclamation, QColor(255, 152, 0), kWhite, 0.8));
    add({d + "needupdatetype.png"}, 16, 16, glyphOnDisc(G::ChevronUp, QColor(255, 152, 0), kWhite, 0.8));
    add({d + "factory.png"}, 24, 24, glyph(G::Factory, kText));
    // The image is one pixel wider than high, so the height of 15 sets the size of the arrow.
    add({d + "resetprinter.png"}, 16, 15, glyph(G::Reset, kAccent));
    add({d + "array.png"}, 32, 32, glyph(G::Arrange, kText, 0.8));
    add({d + "array_hover.png"}, 32, 32, glyph(G::Arrange, kHover, 0.8));
    add({d + "library_back.png"}, 24, 24, glyph(G::Back, kText));
    add({d + "library_download.png"}, 24, 24, glyph(G::Download, kText));
    add({d + "login.png"}, 20, 20, glyph(G::Person, kText));
    add({d + "login_hover.png"}, 20, 20, glyph(G::Person, kAccent));
    add({d + "logwin_logo_text.png"}, 140, 30, logoWordmark(QStringLiteral("TEVK"), QString(), false));
    // The disc is black with an alpha of 60, so the page below still shows through it, while the
    // arrow is solid white.
    add({d + "hello_pre.png"}, 32, 32, glyphOnDisc(G::ChevronLeft, QColor(0, 0, 0, 60), kWhite, 0.7));
    add({d + "hello_next.png"}, 32, 32, glyphOnDisc(G::ChevronRight, QColor(0, 0, 0, 60), kWhite, 0.7));
    // The dot covers just half of the glyph space. A fill of 1.6 on 12 pixels gives a box of 19.2
    // and so a dot 9.6 pixels wide.
    add({d + "stacked_selected.png"}, 12, 12, glyph(G::CircleDot, kAccent, 1.6));
    add({d + "stacked_unselected.png"}, 12, 12, glyph(G::CircleDot, kDisabled, 1.6));
    // Model list: show/hide indicators of its check boxes and its buttons.
    add({d + "ModelList_showhide.png"}, 16, 16, glyph(G::List, kText));
    add({d + "modelListClose.png"}, 16, 16, glyph(G::Close, kText));
    add({d + "modelListHide.png"}, 16, 16, glyph(G::EyeOff, kDisabled));
    add({d + "modelListShow.png"}, 16, 16, glyph(G::Eye, kAccent));
    // Move and scale billboards of the 3D view, 64 x 64 RGBA.
    auto billboard = [](G g, bool hovered) -> Painter {
        // The white ring is 3 wide and its centre line is 2 pixels in, so half a pixel stays free
        // at the border. The symbol gets the inner 36 x 36.
        return [g, hovered](QPainter& p, const QSize& s, int) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(kWhite, 3));
            p.setBrush(hovered ? kHover : kAccent);
            p.drawEllipse(QRectF(2, 2, s.width() - 4.0, s.height() - 4.0));
            TevkIconPainter::draw(p, g, QRectF(14, 14, s.width() - 28.0, s.height() - 28.0), kWhite);
        };
    };
    add({d + "move_indicator.png"}, 64, 64, billboard(G::Move, false));
    add({d + "move_indicator_hovered.png"}, 64, 64, billboard(G::Move, true));
    add({d + "scale_indicator.png"}, 64, 64, billboard(G::Scale, false));
    add({d + "scale_indicator_hovered.png"}, 64, 64, billboard(G::Scale, true));
    // Brackets beside the fields of the size and rotation panels (labels of 20 x 30).
    auto bracket = [](bool up) -> Painter {
        // The two brackets mirror each other. In the 20 x 30 label both have their straight part
        // at x = 10, so when placed one above the other the lines continue.
        return [up](QPainter& p, const QSize& s, int) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(kDisabled, 1.5));
            QPainterPath path;
            const double x = s.width() / 2.0;
            if (up) {
                path.moveTo(s.width() - 2.0, 2);
                // The curve bends from the arm at (18, 2) into the upright at (10, 10), with its
                // control point in the corner at (10, 2).
                path.quadTo(x, 2, x, 10);
                path.lineTo(x, s.height() - 1.0);
            } else {
                path.moveTo(x, 1);
                path.lineTo(x, s.height() - 10.0);
                path.quadTo(x, s.height() - 2.0, s.width() - 2.0, s.height() - 2.0);
            }
            p.drawPath(path);
        };
    };
    add({d + "size_label_curveup.png"}, 20, 30, bracket(true));
    add({d + "size_label_curvedown.png"}, 20, 30, bracket(false));
    add({d + "rotation_curve.png"}, 20, 30, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(kDisabled, 1.5));
        // Angles are given in sixteenths of a degree. Starting at the top and running 180 degrees
        // anticlockwise draws the left half of the ellipse. The box is 34 wide with its centre at
        // x = 19, so that half fits into the 20 pixel label.
        p.drawArc(QRectF(2, 2, s.width() * 2.0 - 6, s.height() - 4.0), 90 * 16, 180 * 16);
    });
    // Layer slider of the slice view: 47 x 22 handles, background and the line between ranges.
    auto handle = [](bool first, bool current) -> Painter {
        // The two flags give four handles: current selects the accent colour, and first adds the
        // small white triangle at the left end.
        return [first, current](QPainter& p, const QSize& s, int) {
            p.setRenderHint(QPainter::Antialiasing, true);
            const QColor body = current ? kAccent : QColor(120, 120, 120);
            p.setPen(QPen(kWhite, 1));
            p.setBrush(body);
            QPainterPath path;
            path.addRoundedRect(QRectF(0.5, 2.5, s.width() - 1.0, s.height() - 5.0), 4, 4);
            p.drawPath(path);
            p.setPen(QPen(kWhite, 1.5));
            for (int i = 0; i < 3; ++i) {
                // Three grip lines stand 5 apart around the middle; for a width of 47 they are at
                // 18.5, 23.5 and 28.5.
                const double x = s.width() / 2.0 - 5 + i * 5;
                p.drawLine(QPointF(x, 7), QPointF(x, s.height() - 7.0));
            }
            if (first) {
                p.setPen(Qt::NoPen);
                p.setBrush(kWhite);
                p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(9, s.height() / 2.0), QPointF(3, s.height() - 6.0)}));
            }
        };
    };
    add({d + "slider_default.png"}, 47, 22, handle(false, false));
    add({d + "slider_current.png"}, 47, 22, handle(false, true));
    add({d + "slider_first_default.png"}, 47, 22, handle(true, false));
    add({d + "slider_first_current.png"}, 47, 22, handle(true, true));
    add({d + "slider_bg.png"}, 43, 380, [](QPainter& p, const QSize& s, int) {
        p.fillRect(QRect(QPoint(0, 0), s), QColor(176, 196, 222));
        // The lighter inner area leaves a frame of 5 pixels in the darker colour on all sides.
        p.fillRect(QRect(5, 5, s.width() - 10, s.height() - 10), QColor(210, 222, 238));
    });
    add({d + "slider_line.png"}, 43, 2,
        [](QPainter& p, const QSize& s, int) { p.fillRect(QRect(QPoint(0, 0), s), kText); });
    add({d + "support_sliderbg.png"}, 200, 6, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(kBorder);
        p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 3, 3);
    });
    add({d + "support_sliderpoint.png"}, 14, 14, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(kWhite, 2));
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(1, 1, s.width() - 2.0, s.height() - 2.0));
    });
    // Resin level of the print panel: bottle 16 x 28, tank 28 x 16, green / yellow / red.
    add({d + "bottle_g.png"}, 16, 28, bottle(kGreen, 0.8));
    // The levels are fixed pictures and not measured values: 0.8 for green, 0.45 for yellow and
    // 0.15 for red. The tanks below use the same three fractions.
    add({d + "bottle_y.png"}, 16, 28, bottle(kYellow, 0.45));
    add({d + "bottle_r.png"}, 16, 28, bottle(kRed, 0.15));
    add({d + "tank_g.png"}, 28, 16, tank(kGreen, 0.8));
    add({d + "tank_y.png"}, 28, 16, tank(kYellow, 0.45));
    add({d + "tank_r.png"}, 28, 16, tank(kRed, 0.15));
    // The vat drawn into the corner of the plate overview (source rectangle 204 x 134).
    add({d + "tray.png"}, 204, 134, [](QPainter& p, const QSize& s, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(150, 150, 150), 3));
        p.setBrush(QColor(235, 235, 235));
        p.drawRoundedRect(QRectF(20, 10, s.width() - 40.0, s.height() - 20.0), 10, 10);
        p.setBrush(QColor(200, 225, 240));
        p.drawRoundedRect(QRectF(36, 24, s.width() - 72.0, s.height() - 48.0), 6, 6);
        p.setBrush(QColor(150, 150, 150));
        // The two side lugs are 18 wide and end where the tray begins, at x = 20 on the left and x
        // = 184 on the right. They are centred on the height.
        p.drawRect(QRectF(2, s.height() / 2.0 - 8, 18, 16));
        p.drawRect(QRectF(s.width() - 20.0, s.height() / 2.0 - 8, 18, 16));
    });
    add({d + "wz_redraw_bg.png"}, 400, 260, [](QPainter& p, const QSize& s, int) {
        p.fillRect(QRect(QPoint(0, 0), s), QColor(248, 250, 252));
        p.setPen(QColor(230, 236, 242));
        // The grid starts at 0 and repeats after 20 pixels. Both image sides are multiples of 20,
        // so it also continues when the picture is repeated.
        for (int x = 0; x < s.width(); x += 20)
            p.drawLine(x, 0, x, s.height());
        for (int y = 0; y < s.height(); y += 20)
            p.drawLine(0, y, s.width(), y);
    });
    // Five 20 x 20 view buttons on a 64 x 64 cross, drawn 1.5 times larger; three copies
    // (normal, hover, pressed) at x = 0, 141 and 282, each 95 x 95.
    add({d + "navigate.png"}, 377, 95, [](QPainter& p, const QSize&, int) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const QColor fills[3] = {QColor(245, 245, 245), kLight, kPressed};
        const QColor inks[3] = {kText, kHover, kWhite};
        // The symbols and the cells below are read with the same index, so the order of the two
        // lists must match: up, left, centre, right, down.
        const G glyphs[5] = {G::ChevronUp, G::ChevronLeft, G::Home, G::ChevronRight, G::ChevronDown};
        const QPointF cells[5] = {{33, 0}, {0, 33}, {33, 33}, {66, 33}, {33, 66}};
        for (int copy = 0; copy < 3; ++copy) {
            const double x0 = copy * 141.0;
            for (int i = 0; i < 5; ++i) {
                // A cell of 30 minus one pixel on either side gives a button of 28. The cells are
                // 33 apart, so neighbouring buttons have 5 pixels between them.
                const QRectF cell(x0 + cells[i].x() + 1, cells[i].y() + 1, 28, 28);
                p.setPen(QPen(kBorder, 1));
                p.setBrush(fills[copy]);
                p.drawRoundedRect(cell, 4, 4);
                TevkIconPainter::draw(p, glyphs[i], cell.adjusted(5, 5, -5, -5), inks[copy]);
            }
        }
    });

    // --- Animations.
    addAnimation({d + "connect.gif"}, 180, 180, 24, 50, [](QPainter& p, const QSize& s, int frame) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF ring(30, 30, s.width() - 60.0, s.height() - 60.0);
        p.setPen(QPen(kLight, 10));
        p.drawEllipse(ring);
        p.setPen(QPen(kAccent, 10, Qt::SolidLine, Qt::RoundCap));
        // The arc turns by 15 degrees per frame, so 24 frames make a full circle and the loop
        // closes. The minus sign makes it clockwise, and the factor 16 is Qt's unit for arc
        // angles.
        p.drawArc(ring, -frame * 15 * 16, 90 * 16);
        // The ring box is 120 x 120, so the margin of 32 leaves 56 x 56 for the printer in its
        // middle.
        TevkIconPainter::draw(p, G::Printer, ring.adjusted(32, 32, -32, -32), kAccent);
    });
    addAnimation({d + "clearTank.gif"}, 200, 120, 16, 80, [](QPainter& p, const QSize& s, int frame) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // Unlike the spinners this animation has a solid white background, so none of its pixels
        // are transparent.
        p.fillRect(QRect(QPoint(0, 0), s), kWhite);
        const QRectF vat(20, 30, s.width() - 40.0, s.height() - 50.0);
        p.setPen(QPen(kText, 3));
        p.setBrush(QColor(200, 225, 240));
        p.drawRect(vat);
        // The frames count 0 to 7 and back from 7 to 0, so the wiper goes across and returns. It
        // moves from x = 26 to x = 174 and rests for two frames at either end, where the loop also
        // joins.
        const double x = vat.left() + 6 + (vat.width() - 12) * ((frame < 8 ? frame : 15 - frame) / 7.0);
        p.setPen(QPen(kAccent, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, vat.top() - 14), QPointF(x, vat.bottom() - 4));
    });
    addAnimation({d + "load.gif"}, 32, 32, 24, 40, spinner(kAccent));
    addAnimation({d + "loading2.gif"}, 64, 16, 8, 120, [](QPainter& p, const QSize& s, int frame) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            // One dot is lit at a time and moves on with each frame. Eight frames show the row of
            // four twice, so the count must stay a multiple of 4.
            const bool lit = (frame % 4) == i;
            QColor c = kAccent;
            c.setAlpha(lit ? 255 : 90);
            p.setBrush(c);
            p.drawEllipse(QPointF(8 + i * 16.0, s.height() / 2.0), lit ? 6 : 4.5, lit ? 6 : 4.5);
        }
    });

    // --- "What's New?" pages and the help pictures of the fast printing mode.
    const QString h = "resources/image/hellow/";
    add({h + "p1_i1.jpg"}, 800, 450,
        page(QStringLiteral("What's New"), QStringLiteral("A cleaner workspace for preparing your prints"),
             [](QPainter& p, const QRectF& r) {
                 // The art box is 270 high here, so the mark of 180 with 20 pixels above it fits
                 // without touching the caption.
                 TevkIconPainter::drawMark(p, QRectF(r.center().x() - 90, r.top() + 20, 180, 180), kAccent, kWhite);
             }));
    add({h + "p2_i1.jpg"}, 800, 450,
        page(QStringLiteral("Supports"), QStringLiteral("Generate and edit supports in one place"),
             [](QPainter& p, const QRectF& r) {
                 // A third of the width is taken off at either side. That leaves about 235 x 250
                 // for the symbol, which comes out 235 across; the next pages use the same box.
                 TevkIconPainter::draw(p, G::Support, r.adjusted(r.width() / 3, 10, -r.width() / 3, -10), kAccent);
             }));
    add({h + "p3_i1.jpg"}, 800, 450,
        page(QStringLiteral("Slicing"), QStringLiteral("Preview every layer before you print"),
             [](QPainter& p, const QRectF& r) {
                 TevkIconPainter::draw(p, G::Slice, r.adjusted(r.width() / 3, 10, -r.width() / 3, -10), kAccent);
             }));
    add({h + "p4_i1.jpg"}, 800, 450,
        page(QStringLiteral("Printers"), QStringLiteral("Control your printers over USB or the network"),
             [](QPainter& p, const QRectF& r) {
                 TevkIconPainter::draw(p, G::Printer, r.adjusted(r.width() / 3, 10, -r.width() / 3, -10), kAccent);
             }));
    add({h + "p5_i1.png"}, 800, 450,
        page(QStringLiteral("Library"), QStringLiteral("Share and download models"), [](QPainter& p, const QRectF& r) {
            TevkIconPainter::draw(p, G::Books, r.adjusted(r.width() / 3, 10, -r.width() / 3, -10), kAccent);
        }));
    const QString j = "resources/image/jvx_designrole/";
    // With an empty title and caption there is no band and no text, so the art gets nearly the
    // whole picture.
    add({j + "jvx_designrole_0.png"}, 732, 242, page(QString(), QString(), [](QPainter& p, const QRectF& r) {
            // A model tilted on the platform.
            const QRectF plate(r.left() + r.width() * 0.25, r.top() + 20, r.width() * 0.5, r.height() * 0.7);
            // The platform is moved down by 20 so that more of its post is visible above the
            // plate.
            drawPlatform(p, QRectF(plate.left(), plate.top() + 20, plate.width(), plate.height()));
            p.save();
            // Moving to the hanging point first makes the turn of 15 degrees happen around that
            // point. The rectangle is then drawn around x = 0, and the restore takes the turn off
            // again.
            p.translate(plate.center().x(), plate.top() + 50);
            p.rotate(15);
            p.setPen(QPen(kText, 2));
            p.setBrush(QColor(200, 225, 240));
            p.drawRect(QRectF(-40, 0, 80, plate.height() * 0.6));
            p.restore();
        }));
    add({j + "jvx_designrole_1.png"}, 800, 202, page(QString(), QString(), [](QPainter& p, const QRectF& r) {
            // A hollow part with a vertical release slot.
            const QRectF part(r.center().x() - 80, r.top() + 10, 160, r.height() - 20);
            p.setPen(QPen(kText, 2));
            p.setBrush(QColor(200, 225, 240));
            QPainterPath outer;
            outer.addRoundedRect(part, 10, 10);
            QPainterPath inner;
            inner.addRoundedRect(part.adjusted(18, 18, -18, -18), 6, 6);
            QPainterPath slot;
            // The slot starts 2 pixels inside the hollow and ends 2 pixels below the part, so it
            // cuts right through the 18 pixel wall and leaves no thin line at either side.
            slot.addRect(QRectF(part.center().x() - 8, part.bottom() - 20, 16, 22));
            p.drawPath(outer - inner - slot);
        }));
    add({j + "jvx_designrole_2.jpg"}, 870, 500, page(QString(), QString(), [](QPainter& p, const QRectF& r) {
            const QRectF plate(r.left() + r.width() * 0.3, r.top() + 30, r.width() * 0.4, r.height() - 40);
            drawPlatform(p, plate);
            p.setPen(QPen(kText, 2));
            p.setBrush(QColor(200, 225, 240));
            // The part begins at 0.06 of the height, which is the underside of the plate. The
            // measuring line beside it runs from 0.06 to 0.86 and so matches the part's 0.8;
            // change these numbers together.
            p.drawRect(QRectF(plate.center().x() - 30, plate.top() + plate.height() * 0.06, 60, plate.height() * 0.8));
            dimensionArrow(p, QPointF(plate.right() + 30, plate.top() + plate.height() * 0.06),
                           QPointF(plate.right() + 30, plate.top() + plate.height() * 0.86), QStringLiteral("50 mm"),
                           22);
        }));
    add({j + "jvx_designrole_3.jpg"}, 900, 500, page(QString(), QString(), [](QPainter& p, const QRectF& r) {
            const QRectF wall(r.center().x() - 120, r.top() + 30, 240, r.height() - 60);
            p.setPen(QPen(kText, 2));
            p.setBrush(QColor(200, 225, 240));
            QPainterPath outer;
            outer.addRect(wall);
            QPainterPath inner;
            // The hollow is 40 pixels in from the sides and the top but reaches the bottom edge,
            // so the part is open below.
            inner.addRect(wall.adjusted(40, 40, -40, 0));
            p.drawPath(outer - inner);
            // The arrow spans the 40 pixels of the left wall, 18 below its foot, so it has to
            // follow the wall thickness chosen above.
            dimensionArrow(p, QPointF(wall.left(), wall.bottom() + 18), QPointF(wall.left() + 40, wall.bottom() + 18),
                           QStringLiteral("2 mm"), 22);
        }));

    // --- The application icon.
    add({"resources/tevk.ico"}, 64, 64, markOnly());
}

// Paints the entries in order and returns the number of files written, which is higher than the
// number of entries because some have several paths. A failed file does not stop the run. The
// errors list may be null; then failures show just in the count.
int TevkImageCatalog::writeAll(const QString& resourcesRoot, QStringList* errors) const
{
    int written = 0;
    for (const Entry& e : m_entries) {
        QVector<QImage> frames;
        // The frame count must be 1 or more, because the still formats below take the first frame
        // without checking.
        for (int f = 0; f < e.frames; ++f) {
            QImage img(e.size, QImage::Format_ARGB32);
            // The pixels of a new QImage are not initialised, so it has to be cleared before
            // painting; the areas a painter leaves alone become transparent.
            img.fill(Qt::transparent);
            {
                // The inner block ends the painter before the image is stored. An image should not
                // be passed on while a painter is still active on it.
                QPainter p(&img);
                e.paint(p, e.size, f);
            }
            frames.append(img);
        }
        // The frames are painted once and saved for each path, so the copies show the same
        // picture.
        for (const QString& rel : e.paths) {
            const QString path = QDir(resourcesRoot).filePath(rel);
            // Creates the missing parent folders. The result is not looked at here; if a folder
            // cannot be made, saving fails and is recorded below.
            QDir().mkpath(QFileInfo(path).absolutePath());
            // Lower case makes the comparison work for suffixes written in capitals too.
            const QString suffix = QFileInfo(path).suffix().toLower();
            bool ok = false;
            if (suffix == "gif") {
                // This branch alone uses the whole list of frames and the delay.
                ok = TevkGifWriter::write(path, frames, e.frameDelayMs);
            } else if (suffix == "jpg") {
                // JPEG has no alpha channel, so the picture is laid over white first. Without this
                // the clear areas would take on whatever colour is stored under the zero alpha,
                // here black.
                QImage flat(e.size, QImage::Format_RGB32);
                flat.fill(Qt::white);
                // The unnamed painter is destroyed at the end of the statement, so the drawing is
                // complete before the image is saved.
                QPainter(&flat).drawImage(0, 0, frames.first());
                ok = flat.save(path, "JPG", 90);
            } else if (suffix == "ico") {
                // Writing icons depends on Qt's ico image plugin. Where it is not installed, the
                // write returns false and the path is listed as an error.
                QImageWriter w(path, "ico");
                ok = w.write(frames.first());
            } else {
                // Suffixes other than the three above are stored as PNG, which keeps the alpha
                // values as painted.
                ok = frames.first().save(path, "PNG");
            }
            if (ok)
                ++written;
            else if (errors)
                errors->append(QStringLiteral("cannot write %1").arg(path));
        }
    }
    return written;
}
