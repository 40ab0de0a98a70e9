/*
 * Gathers helpers for pixels, local addresses, style sheets, stored settings and vector job files.
 * The two index functions share one scanner, readKstlIndex(), and differ in the byte layout and
 * thickness unit they hand it. The printer name lives both in QSettings, read and written here,
 * and in TevkPrinterTypeMgr, which the first series asks for its thickness divisor; writing one
 * does not update the other.
 */
#include "TevkUtils.h"

#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkInterface>
#include <QSettings>

namespace {

// Where the fields of a vector job's parameter record (tag 0x1B) sit, counted from the tag, in
// the two series. Records start on `unit`-byte boundaries.
struct KstlLayout
{
    int unit;       // marker length and scan step: tag plus 0xFF filler
    int recordSize; // whole parameter record, bytes
    int exposure;   // tenths of a second
    int cooldown;   // tenths of a second
    int thickness;  // signed big-endian 16 bits
    int liftSpeed;
    int liftHeight; // tenths of a millimetre
    int sliceScale;
    int flickerValue;
    int flickerRatio;
};

// Values follow the order of the struct's fields, so reordering those would silently shift every
// offset. Here thickness takes bytes 4 and 5, and byte 8 is not read.
constexpr KstlLayout kFirstSeries{2, 12, 2, 3, 4, 6, 7, 9, 10, 11};
constexpr KstlLayout kSecondSeries{4, 16, 4, 5, 6, 8, 9, 11, 12, 13};

constexpr unsigned char kParameterTag = 0x1B;
constexpr unsigned char kRepeatTag = 0x1A;
// Pixel shrink is not stored in vector jobs.
constexpr float kNoPixelShrink = -9999.0f;

// The caller must make sure that offset + unit does not pass the end of the data.
bool isMarker(const QByteArray& data, int offset, unsigned char tag, int unit)
{
    // Plain char may be signed, in which case 0xFF would read as -1 and never match without the
    // cast.
    if (static_cast<unsigned char>(data[offset]) != tag)
        return false;
    for (int i = 1; i < unit; ++i) {
        if (static_cast<unsigned char>(data[offset + i]) != 0xFF)
            return false;
    }
    return true;
}

// The first series stores the thickness in a unit that depends on the printer's lift screw.
double firstSeriesThicknessDivisor()
{
    // The divisor follows the printer type current at the time of reading, not anything in the
    // file. A raw thickness of 640 gives 0.1 mm with 6400 but 0.125 mm with 5120.
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    using namespace TevkPrinterType;
    if (type == KDUNL_15 || type == VELK || type == KDUNL_13_WENO || type == KDUNL_23)
        return 5120.0;
    return 6400.0;
}

// Appends to layers without clearing it. Returns false for a null pointer or a file that can't be
// opened; a file without records still gives true.
bool readKstlIndex(const QString& path, const QSharedPointer<QVector<TevkSliceLayerInfo>>& layers,
                   const KstlLayout& layout, bool firstSeries)
{
    if (!layers)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    file.close();

    const double divisor = firstSeries ? firstSeriesThicknessDivisor() : 0.0;
    auto byteAt = [&data](int offset) { return static_cast<unsigned char>(data[offset]); };

    // A repeat record before any parameter record carries the zero values of a fresh record.
    TevkSliceLayerInfo current;
    current.pixelShrink = kNoPixelShrink;
    const int size = data.size();
    for (int offset = 0; offset + layout.unit <= size; offset += layout.unit) {
        // A parameter record cut off by the end of the file fails the size test and adds no layer.
        if (offset + layout.recordSize <= size && isMarker(data, offset, kParameterTag, layout.unit)) {
            current.exposure = static_cast<float>(byteAt(offset + layout.exposure) * 0.1);
            current.cooldown = static_cast<float>(byteAt(offset + layout.cooldown) * 0.1);
            // The cast to 16 bits restores the sign: 0xFF 0x9C is -100, or -0.1 mm in the second
            // series, and 0x00 0x32 is 0.05 mm.
            const qint16 thickness =
                static_cast<qint16>((byteAt(offset + layout.thickness) << 8) | byteAt(offset + layout.thickness + 1));
            current.thickness =
                firstSeries ? static_cast<float>(thickness / divisor) : static_cast<float>(thickness * 0.001);
            current.liftSpeed = byteAt(offset + layout.liftSpeed);
            // Whole millimetres only: a stored 57 gives 5.
            current.liftHeight = byteAt(offset + layout.liftHeight) / 10;
            current.sliceScale = byteAt(offset + layout.sliceScale);
            current.flickerValue = byteAt(offset + layout.flickerValue);
            current.flickerRatio = byteAt(offset + layout.flickerRatio);
            current.fileOffset = offset;
            layers->append(current);
        } else if (isMarker(data, offset, kRepeatTag, layout.unit)) {
            // A repeat record carries no values of its own, so the layer takes all but its
            // position from the last parameter record.
            current.fileOffset = offset;
            layers->append(current);
        }
    }
    return true;
}

} // namespace

bool TevkUtils::IsWhite(const unsigned int& pixel)
{
    // The mask drops the top byte, so alpha plays no part: 0x00FFFFFF is white too.
    return (pixel & 0xFFFFFFu) == 0xFFFFFFu;
}

bool TevkUtils::IsBlack(const unsigned int& pixel)
{
    return (pixel & 0xFFFFFFu) == 0u;
}

bool TevkUtils::IsBackGround(const unsigned int& pixel)
{
    // Background is either fully transparent, whatever the colour, or white at any alpha.
    if ((pixel >> 24) == 0u)
        return true;
    return IsWhite(pixel);
}

QString TevkUtils::Convert2Hex(int value, int width)
{
    QString text = QString::number(value, 16);
    // Pads but never cuts: 10 at width 4 gives "000a", while 0x1234 at width 2 stays "1234".
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QLatin1Char('0')));
    return text;
}

QList<QHostAddress> TevkUtils::getLocalAddresses()
{
    QList<QHostAddress> result;
    const QHostAddress null(QHostAddress::Null);
    const QHostAddress localHost(QHostAddress::LocalHost);
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address != null && address != localHost)
            result.append(address);
    }
    return result;
}

QHostAddress TevkUtils::getLocalAddress()
{
    const QList<QHostAddress> addresses = getLocalAddresses();
    // Takes the first address in the system's order; a null address means none was found.
    return addresses.isEmpty() ? QHostAddress() : addresses.first();
}

QString TevkUtils::loadStyleSheet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    file.close();
    // Text after the first zero byte is ignored.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

bool TevkUtils::genSliceFileIndex(const QString& path, QSharedPointer<QVector<TevkSliceLayerInfo>> layers)
{
    return readKstlIndex(path, layers, kFirstSeries, true);
}

bool TevkUtils::genSliceFileIndex2(const QString& path, QSharedPointer<QVector<TevkSliceLayerInfo>> layers)
{
    return readKstlIndex(path, layers, kSecondSeries, false);
}

QString TevkUtils::getPrinterTypeName()
{
    QSettings settings;
    settings.beginGroup("Device");
    QString type = settings.value("Model", TevkPrinterType::TORVU).toString();
    settings.endGroup();
    // The default above only covers a missing key; this also replaces an empty or one-character
    // stored name.
    if (type.size() < 2)
        type = TevkPrinterType::TORVU;
    return type;
}

QString TevkUtils::getPrinterTypeValue()
{
    // Names stored by an edition made for a partner firm.
    const QString type = getPrinterTypeName();
    // Translated only on reading; the settings keep the old name, which getPrinterTypeName() still
    // returns.
    if (type == QLatin1String("HX50-pelit"))
        return TevkPrinterType::TORVU_PLUS_JVX;
    if (type == QLatin1String("HX90-pelit"))
        return TevkPrinterType::TORVU_PRO;
    return type;
}

// Only stores the name; updaters hear of a change through TevkPrinterTypeMgr::updatePrinterType().
void TevkUtils::setPrinterTypeName(const QString& type)
{
    QSettings settings;
    settings.beginGroup("Device");
    settings.setValue("Model", type);
    settings.endGroup();
}

namespace {
// The version text is "VERSION:" followed by the number; the flag is kept per number.
QString showHelloKey()
{
    // "VERSION:1.2" gives "1.2_showHello", so each new version starts with no flag and
    // getShowHello() returns true.
    return QCoreApplication::applicationVersion().mid(8) + QStringLiteral("_showHello");
}
} // namespace

bool TevkUtils::getShowHello()
{
    QSettings settings;
    settings.beginGroup("DESKTOP");
    const bool show = settings.value(showHelloKey(), true).toBool();
    settings.endGroup();
    return show;
}

void TevkUtils::setShowHello(bool show)
{
    QSettings settings;
    settings.beginGroup("DESKTOP");
    const QString key = showHelloKey();
    // False is written at once, but true only when no flag exists, so a stored false stays for
    // that version.
    if (!show)
        settings.setValue(key, false);
    else if (!settings.contains(key))
        settings.setValue(key, true);
    settings.endGroup();
}

bool TevkUtils::isSeriesOne(QString type)
{
    // Judges the name passed in, not the stored or current printer.
    return TevkPrinterTypeMgr::isSeriesOne(type);
}
