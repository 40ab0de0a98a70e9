/*
 * Fits pictures to their labels and cuts off replies that grow too large. The announced length is
 * checked when headers arrive and the received count as data comes in, so a reply without a length
 * is caught too.
 */
#include "TevkLibraryPicture.h"

#include "TevkPictureLimits.h"

#include <QLabel>
#include <QNetworkReply>
#include <QPixmap>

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
    const qint64 maxBytes = TevkPictureLimits::maxBytes();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes)
            reply->abort();
    });
    // An unknown total is -1 and passes; the received count then decides.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
}
