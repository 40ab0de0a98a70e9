#include "TevkShadowPainter.h"

#include <QImage>
#include <QPainter>
#include <QVector>

#include <cmath>

namespace {
// Piece index -> resource; named without suffix, the loader finds the .png file.
const char* const kPieces[] = {
    ":/image/shadow_left_top",     ":/image/shadow_top",    ":/image/shadow_right_top",   ":/image/shadow_right",
    ":/image/shadow_right_bottom", ":/image/shadow_bottom", ":/image/shadow_left_bottom", ":/image/shadow_left",
};

struct Pieces
{
    QVector<QImage> images;
    double band = 0.0;
};

// Read once: the resources cannot change while the program runs.
const Pieces& pieces()
{
    static const Pieces p = [] {
        Pieces r;
        for (const char* path : kPieces)
            r.images.append(QImage(QString::fromLatin1(path)));
        r.band = QImage(QStringLiteral(":/image/shadow_left_top1")).width();
        return r;
    }();
    return p;
}

int truncPx(double v)
{
    return static_cast<int>(std::trunc(v));
}
} // namespace

double TevkShadowPainter::bandWidth()
{
    return pieces().band;
}

void TevkShadowPainter::drawShadow(QPainter& painter, int width, int height)
{
    const Pieces& p = pieces();
    const double s = p.band;
    const int band = truncPx(s);
    const double w = width;
    const double h = height;

    // Each edge is drawn one pixel-wide strip at a time: the whole piece squeezed to one pixel
    // across and stretched to the band width along the edge.
    const QImage top = p.images[1].scaled(1, band, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int x = band; w - s > x; ++x)
        painter.drawImage(QRect(x, 0, 1, band), top);
    const QImage right = p.images[3].scaled(band, 1, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int y = band; h - s > y; ++y)
        painter.drawImage(QRect(truncPx(w - s), y, band, 1), right);
    const QImage bottom = p.images[5].scaled(1, band, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int x = band; w - s > x; ++x)
        painter.drawImage(QRect(x, truncPx(h - s), 1, band), bottom);
    const QImage left = p.images[7].scaled(band, 1, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int y = band; h - s > y; ++y)
        painter.drawImage(QRect(0, y, band, 1), left);

    // Corners last, over the ends of the edges, each stretched into a band-sized square.
    painter.drawImage(QRect(0, 0, band, band), p.images[0]);
    painter.drawImage(QRect(truncPx(w - s), 0, band, band), p.images[2]);
    painter.drawImage(QRect(truncPx(w - s), truncPx(h - s), band, band), p.images[4]);
    painter.drawImage(QRect(0, truncPx(h - s), band, band), p.images[6]);
}
