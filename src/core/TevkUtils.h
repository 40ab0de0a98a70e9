#pragma once

#include "TevkSliceLayerInfo.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

// Static helpers shared by several subsystems; never instantiated.
class TevkUtils : public QObject
{
    Q_OBJECT
public:
    TevkUtils() = delete;

    // Tests of a 32-bit ARGB pixel word (alpha in the top byte).
    static bool IsWhite(const unsigned int& pixel);
    static bool IsBlack(const unsigned int& pixel);
    // Fully transparent, whatever the colour, or white.
    static bool IsBackGround(const unsigned int& pixel);

    // Lower-case hexadecimal, left-padded with "0" to at least `width` characters.
    static QString Convert2Hex(int value, int width);

    // The host's IPv4 addresses other than the null address and 127.0.0.1, in interface order.
    static QList<QHostAddress> getLocalAddresses();
    // The first of getLocalAddresses(); the null address when there is none.
    static QHostAddress getLocalAddress();

    // The file's text as UTF-8 up to the first NUL byte; empty when it cannot be read.
    static QString loadStyleSheet(const QString& path);

    // Index readers of finished jobs: append one record per layer to `layers` (the caller's
    // vector, which must not be null). The first two read vector jobs of the first and second
    // series and return false only when the file does not open (or `layers` is null).
    static bool genSliceFileIndex(const QString& path, QSharedPointer<QVector<TevkSliceLayerInfo>> layers);
    static bool genSliceFileIndex2(const QString& path, QSharedPointer<QVector<TevkSliceLayerInfo>> layers);
    // The reader of image-job packages is TevkUtilsKcodeIndex::genSliceFileIndexC in the slicing
    // library, which holds the package reader.

    // The printer type kept in the user settings ("Device"/"Model"); "TORVU" when unset or
    // shorter than two characters.
    static QString getPrinterTypeName();
    // As getPrinterTypeName, with the values of a partner edition mapped to our types.
    static QString getPrinterTypeValue();
    static void setPrinterTypeName(const QString& type);

    // Whether the What's New window is still to be shown for the running version.
    static bool getShowHello();
    // Clearing is permanent for the version; setting only creates the flag when it is missing.
    static void setShowHello(bool show);

    static bool isSeriesOne(QString type);
};
