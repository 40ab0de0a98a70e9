#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// The job summary at the very end of a vector job file (layer count, resin volume, print time):
// three records, each a tag byte, 0xFF padding and a big-endian 32-bit value. The first series
// pads with one byte (6-byte records, an 18-byte trailer), the second with three (8-byte
// records, 24 bytes). A value the trailer does not hold stays 0.
struct TevkJobSummary
{
    static constexpr unsigned char kLayersTag = 0x2C;
    static constexpr unsigned char kVolumeTag = 0x2B;
    static constexpr unsigned char kTimeTag = 0x2A;

    // Unsigned as written: a hostile file cannot turn a count or a time negative.
    quint32 layers = 0;
    quint32 volumeMicrolitres = 0; // thousandths of a millilitre
    quint32 timeS = 0;

    static int trailerSize(bool seriesOne) { return seriesOne ? 18 : 24; }

    // Scans `bytes` (the last trailerSize() bytes of the file, or fewer when the file is shorter)
    // for the records. A shorter buffer is no trailer: everything stays 0.
    static TevkJobSummary fromTrailer(const unsigned char* bytes, size_t size, bool seriesOne);
    static TevkJobSummary fromTrailer(const QByteArray& bytes, bool seriesOne);
    // Reads the trailer of the file at `path`; all 0 when it cannot be read.
    static TevkJobSummary fromFile(const QString& path, bool seriesOne);

    // "12.34mL" from thousandths of a millilitre.
    static QString volumeText(double millilitres);
    QString volumeText() const { return volumeText(volumeMicrolitres / 1000.0); }
    // "hh:mm:ss", each part at least two digits; the hours grow as needed.
    static QString durationText(quint32 seconds);
};
