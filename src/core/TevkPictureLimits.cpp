#include "TevkPictureLimits.h"

#include <QBuffer>
#include <QImageReader>

qint64 TevkPictureLimits::maxBytes()
{
    // A model picture is a photo of a few MiB at most (the library's edit dialog refuses local
    // files over 5 MiB itself): 8 MiB leaves room for any honest picture.
    return 8 * 1024 * 1024;
}

int TevkPictureLimits::maxSide()
{
    // 8192 x 8192 x 4 bytes is 256 MiB decoded, an amount a desktop can hold for the moment of
    // scaling; a smaller bound would refuse the photos of current phone cameras (5712 x 4284)
    // that users take of their prints.
    return 8192;
}

QImage TevkPictureLimits::decode(const QByteArray& bytes, QSize fitIn)
{
    if (bytes.isEmpty() || bytes.size() > maxBytes())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size decides before a single pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide() || size.height() > maxSide())
        return QImage();
    // The decoder scales as it decodes (a JPEG at a fraction of its size). A strip's short side
    // can round to nothing, which no decoder makes: it keeps one row.
    if (fitIn.isValid() && (size.width() > fitIn.width() || size.height() > fitIn.height()))
        reader.setScaledSize(size.scaled(fitIn, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}
