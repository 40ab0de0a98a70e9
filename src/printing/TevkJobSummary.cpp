/*
 * Pulls three counters out of the fixed-size tail of a job file and formats two of them as text.
 * fromFile reads the tail and passes it to the QByteArray overload, which forwards to the pointer
 * overload where the scan takes place. A failed open, size check or seek ends in a default
 * summary, whose zeros look the same as real zeros.
 */
#include "TevkJobSummary.h"

#include <QFile>

namespace {
// Each byte is widened before the shift; a plain int would overflow its sign bit for a top byte of
// 0x80 or more.
quint32 bigEndian32(const unsigned char* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}
} // namespace

TevkJobSummary TevkJobSummary::fromTrailer(const unsigned char* bytes, size_t size, bool seriesOne)
{
    TevkJobSummary summary;
    if (!bytes || size < size_t(trailerSize(seriesOne)))
        return summary;
    const size_t step = seriesOne ? 2 : 4;
    const size_t valueAt = seriesOne ? 2 : 4;
    const size_t record = valueAt + 4;
    size_t i = 0;
    // With the first series' 18 bytes, full records start at 0, 6 and 12. A repeated tag
    // overwrites the earlier value.
    while (i + 1 < size) {
        const unsigned char tag = bytes[i];
        const bool marker = bytes[i + 1] == 0xFF && (tag == kLayersTag || tag == kVolumeTag || tag == kTimeTag);
        // A marker whose value would reach past the trailer has no value in it.
        if (!marker || i + record > size) {
            i += step;
            continue;
        }
        const quint32 value = bigEndian32(bytes + i + valueAt);
        if (tag == kLayersTag)
            summary.layers = value;
        else if (tag == kVolumeTag)
            summary.volumeMicrolitres = value;
        else
            summary.timeS = value;
        i += record;
    }
    return summary;
}

TevkJobSummary TevkJobSummary::fromTrailer(const QByteArray& bytes, bool seriesOne)
{
    return fromTrailer(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), seriesOne);
}

TevkJobSummary TevkJobSummary::fromFile(const QString& path, bool seriesOne)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TevkJobSummary();
    const qint64 want = trailerSize(seriesOne);
    if (file.size() < want)
        return TevkJobSummary();
    if (!file.seek(file.size() - want))
        return TevkJobSummary();
    return fromTrailer(file.read(want), seriesOne);
}

QString TevkJobSummary::volumeText(double millilitres)
{
    return QString::number(millilitres, 'f', 2) + QStringLiteral("mL");
}

QString TevkJobSummary::durationText(quint32 seconds)
{
    // 3725 seconds gives 01:02:05, and 360000 gives 100:00:00.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
