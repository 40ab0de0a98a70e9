#include "TevkParseKcode.h"

#include "TevkRSATools.h"

#include <QFile>
#include <QIODevice>

#include <quazip.h>
#include <quazipfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
const QString kCommandFile = QStringLiteral("lcd.gcode");
}

TevkParseKcode::TevkParseKcode(const QString& packagePath) : m_packagePath(packagePath) {}

bool TevkParseKcode::executeParse(QSharedPointer<QVector<TevkSliceWoker::LayerInfo>>& layers)
{
    if (!QFile::exists(m_packagePath))
        return false;
    QuaZip zip(m_packagePath);
    if (!zip.open(QuaZip::mdUnzip)) {
        qCritical("Could not open kcode.");
        return false;
    }
    if (!zip.setCurrentFile(kCommandFile, QuaZip::csSensitive))
        return false;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        return false;

    // Parsed into a vector of our own first, so a failure leaves the caller's list unchanged.
    QVector<TevkSliceWoker::LayerInfo> parsed;
    const bool ok = parseCommands(entry, parsed);
    const bool readError = entry.getZipError() != UNZ_OK;
    entry.close();
    if (!ok || readError || entry.getZipError() != UNZ_OK)
        return false;
    if (!layers)
        layers = QSharedPointer<QVector<TevkSliceWoker::LayerInfo>>::create();
    *layers += parsed;
    return true;
}

QString TevkParseKcode::decodeCommandLine(const QByteArray& line)
{
    return decodeCommandLine(line, TevkRSATools());
}

QString TevkParseKcode::decodeCommandLine(const QByteArray& line, const TevkRSATools& cipher)
{
    // A line that does not decipher comes back empty and is passed over like any other unknown line.
    QByteArray text = line;
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return cipher.decrypt(QString::fromLatin1(text));
}

bool TevkParseKcode::parseCommands(QIODevice& commandFile, QVector<TevkSliceWoker::LayerInfo>& result)
{
    // Gathered in a std::vector: QVector::append inlined here trips a false GCC 12 overflow warning.
    std::vector<TevkSliceWoker::LayerInfo> layers;
    bool ledOff = false;
    float exposureMs = 0.0f;
    float cooldownMs = 0.0f;
    float liftSpeed = 0.0f;
    float h1 = -1.0f; // first platform height of the layer, mm
    float h2 = -1.0f; // second platform height of the layer, mm
    float previousHeight = 0.0f;
    bool flickerImage = false; // the image command just read showed a layer's "_f" image
    int flickerEntry = -1;     // the flicker layer whose second exposure is still to come

    auto closeLayer = [&]() {
        if (!(h1 > 0.0f && h2 > 0.0f))
            return false;
        TevkSliceWoker::LayerInfo info;
        const float low = std::min(h1, h2);
        info.thickness = low - previousHeight;
        info.cooldown = cooldownMs * 0.001f;
        info.exposure = exposureMs * 0.001f;
        info.liftSpeed = static_cast<int>(liftSpeed);
        info.liftHeight = static_cast<int>(std::fabs(h1 - h2));
        previousHeight = low;
        layers.push_back(info);
        return true;
    };

    // The key is parsed once for the whole file, not once per line.
    const TevkRSATools cipher;
    while (!commandFile.atEnd()) {
        const QByteArray line = commandFile.readLine();
        if (line.isEmpty() && !commandFile.atEnd())
            return false; // read error inside the file
        const QString command = decodeCommandLine(line, cipher);
        const QStringList parts = command.split(QLatin1Char(' '));

        if (command.startsWith(QLatin1String("M106 S")) && parts.size() == 2) {
            QString value = parts[1];
            value.remove(QLatin1Char('S')).remove(QLatin1Char(';'));
            ledOff = value.toInt() == 0;
        } else if (command.startsWith(QLatin1String("G4")) && parts.size() == 2) {
            QString value = parts[1];
            const float dwellMs = value.remove(QLatin1Char('P')).remove(QLatin1Char(';')).toFloat();
            if (ledOff) {
                cooldownMs = dwellMs;
            } else {
                exposureMs = dwellMs;
                // A flicker layer is exposed twice (the "_f" image, then the plain one); its record
                // carries the sum, the layer's whole exposure.
                if (flickerEntry >= 0) {
                    layers[flickerEntry].exposure += dwellMs * 0.001f;
                    flickerEntry = -1;
                }
            }
        } else if (command.startsWith(QLatin1String("G0")) && parts.size() == 3) {
            QString height = parts[1];
            const float z = height.remove(QLatin1Char('Z')).toFloat();
            if (h1 < 0.0f)
                h1 = z;
            else
                h2 = z;
            QString speed = parts[2];
            liftSpeed = speed.remove(QLatin1Char('F')).remove(QLatin1Char(';')).toFloat();
        } else if (command.startsWith(QLatin1String("M6054"))) {
            const int first = command.indexOf(QLatin1Char('"'));
            const int last = command.lastIndexOf(QLatin1Char('"'));
            QString image = (first >= 0 && last > first) ? command.mid(first + 1, last - first - 1) : QString();
            image.remove(QLatin1String(".png"));
            const bool closed = closeLayer();
            if (closed && flickerImage) {
                flickerEntry = static_cast<int>(layers.size()) - 1;
                layers[flickerEntry].flicker = true;
            }
            flickerImage = image.endsWith(QLatin1String("_f"));
            h1 = -1.0f;
            h2 = -1.0f;
        }
    }
    closeLayer();
    result.reserve(result.size() + static_cast<int>(layers.size()));
    for (const TevkSliceWoker::LayerInfo& info : layers)
        result.append(info);
    return true;
}
