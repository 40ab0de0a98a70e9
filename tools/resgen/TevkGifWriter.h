#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

// Writes GIF89a files. Qt reads GIF but cannot write it, and the waiting animations must be
// real multi-frame GIFs because the pages play them with QMovie.
//
// All frames share one 255-colour palette chosen by popularity over every frame, so that a
// spinner keeps exactly the accent colours it was drawn with; index 255 is transparent and
// stands for every pixel whose alpha is below one half. Frames loop forever.
class TevkGifWriter
{
public:
    // Frames must all have the size of the first one.
    static QByteArray encode(const QVector<QImage>& frames, int frameDelayMs);
    static bool write(const QString& path, const QVector<QImage>& frames, int frameDelayMs);

private:
    static QByteArray lzwCompress(const QByteArray& indices, int minCodeSize);
};
