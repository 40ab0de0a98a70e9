#pragma once

#include <QImage>

class QLabel;
class QNetworkReply;

// The rules every picture of the library's model dialogs follows, whether read from a local file
// or fetched from the cloud service: the program's picture limits (TevkPictureLimits).
class TevkLibraryPicture
{
public:
    // Scales image into label's current size (aspect kept, fast scaling) and shows it; a null
    // image leaves the label with an empty picture.
    static void show(QLabel* label, const QImage& image);
    // Aborts reply as soon as it announces or delivers more than TevkPictureLimits::maxBytes().
    static void limit(QNetworkReply* reply);
};
