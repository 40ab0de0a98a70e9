#include "TevkLibraryPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QNetworkReply>
#include <QPixmap>

qint64 TevkLibraryPicture::maxBytes()
{
    // A model picture for the store is a photo of a few MiB at most; the edit dialog refuses local
    // files over 5 MiB itself, so 8 MiB leaves room for any honest picture of the service.
    return 8 * 1024 * 1024;
}

int TevkLibraryPicture::maxSide()
{
    // 8192 x 8192 x 4 bytes is 256 MiB decoded: more than any tile or carousel needs, and still
    // an amount a desktop can hold for the moment of scaling.
    return 8192;
}

QImage TevkLibraryPicture::decode(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxBytes())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide() || size.height() > maxSide())
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

void TevkLibraryPicture::show(QLabel* label, const QImage& image)
{
    if (image.isNull()) {
        label->setPixmap(QPixmap());
        return;
    }
    label->setPixmap(QPixmap::fromImage(image.scaled(label->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void TevkLibraryPicture::limit(QNetworkReply* reply)
{
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maxBytes() || total > maxBytes())
            reply->abort();
    });
}
