#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class QLabel;
class QNetworkReply;

// The rules every picture of the library's model dialogs follows, whether read from a local file
// or fetched from the cloud service: bounded in bytes before it is decoded and bounded in pixels
// before a single pixel is decoded, so a hostile header cannot make a tile allocate gigabytes.
class TevkLibraryPicture
{
public:
    // A picture's bytes, as read from a file or received from the service.
    static qint64 maxBytes();
    // The largest width and height accepted.
    static int maxSide();

    // Decodes bytes of any supported format; a null image when they are too many, the header
    // claims too many pixels, or they do not decode.
    static QImage decode(const QByteArray& bytes);
    // Scales image into label's current size (aspect kept, fast scaling) and shows it; a null
    // image leaves the label with an empty picture.
    static void show(QLabel* label, const QImage& image);
    // Aborts reply as soon as it announces or delivers more than maxBytes().
    static void limit(QNetworkReply* reply);
};
