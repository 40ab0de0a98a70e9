#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The bounds every picture the program fetches or opens keeps before it is decoded: its size in
// bytes, and the width and height its header claims, checked before a single pixel is decoded, so
// that a hostile header cannot make the program allocate gigabytes. One set for the store's
// tiles and detail pages and the library's dialogs alike.
class TevkPictureLimits
{
public:
    // A picture's bytes, as read from a file or received from a service.
    static qint64 maxBytes();
    // The largest width and height accepted.
    static int maxSide();

    // Decodes bytes of any supported format; a null image when they are too many, the header is
    // missing or claims a side over maxSide(), or they do not decode. A valid fitIn lets the
    // decoder scale a larger picture down to fit it (aspect kept) as it decodes.
    static QImage decode(const QByteArray& bytes, QSize fitIn = QSize());
};
