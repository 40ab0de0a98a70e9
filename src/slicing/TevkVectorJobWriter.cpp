#include "TevkVectorJobWriter.h"

#include <QFileDevice>
#include <QIODevice>

#include <cmath>

namespace {
void put16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8)).append(char(v & 0xFF));
}

void put32(QByteArray& b, qint32 v)
{
    const quint32 u = quint32(v);
    b.append(char(u >> 24)).append(char((u >> 16) & 0xFF)).append(char((u >> 8) & 0xFF)).append(char(u & 0xFF));
}
} // namespace

TevkVectorJobWriter::TevkVectorJobWriter(QIODevice& out, Series series, int resolutionX, int resolutionY,
                                         float pixelSizeUm, std::function<int(double)> thicknessUnits)
    : m_out(out), m_series(series), m_resolutionX(resolutionX), m_resolutionY(resolutionY), m_pixelSizeUm(pixelSizeUm),
      m_thicknessUnits(std::move(thicknessUnits))
{
}

QByteArray TevkVectorJobWriter::header(quint8 tag) const
{
    QByteArray b;
    b.append(char(tag));
    b.append(m_series == Series::One ? 1 : 3, char(0xFF));
    return b;
}

quint8 TevkVectorJobWriter::tenthsByte(double value, const char* what, int layerIndex)
{
    const int tenths = int(value);
    if (tenths > 255 || tenths < 0) {
        m_warnings << QStringLiteral("layer %1: %2 of %3 tenths does not fit the record; stored as %4")
                          .arg(layerIndex + 1)
                          .arg(QLatin1String(what))
                          .arg(tenths)
                          .arg(tenths < 0 ? 0 : 255);
        return tenths < 0 ? 0 : 255;
    }
    return quint8(tenths);
}

QByteArray TevkVectorJobWriter::parameterBytes(const TevkSliceLayerInfo& info, int layerIndex)
{
    QByteArray b = header(0x0A);
    if (m_series == Series::One)
        put16(b, quint16(info.ledPower));
    else
        put32(b, info.ledPower);
    b += header(0x1B);
    b.append(char(tenthsByte(info.exposure * 10.0f, "exposure", layerIndex)));
    b.append(char(tenthsByte(info.cooldown * 10.0f, "cooldown", layerIndex)));
    if (m_series == Series::One) {
        const int units = m_thicknessUnits ? m_thicknessUnits(info.thickness) : int(info.thickness * 1000.0f);
        put16(b, quint16(units));
    } else {
        put16(b, quint16(int(info.thickness * 1000.0f)));
    }
    b.append(char(info.liftSpeed & 0xFF));
    b.append(char(tenthsByte(double(info.liftHeight) * 10.0, "lift height", layerIndex)));
    b.append(char(info.pause ? 1 : 0));
    b.append(char(info.sliceScale & 0xFF));
    b.append(char(int(info.flickerValue) & 0xFF));
    b.append(char(int(info.flickerRatio) & 0xFF));
    if (m_series == Series::Two)
        b.append(2, '\0');
    return b;
}

QPointF TevkVectorJobWriter::transformToScreen(const QPointF& p, int sliceScale) const
{
    const double s = 1000.0 / m_pixelSizeUm * sliceScale;
    const float halfWidth = float(m_resolutionX * m_pixelSizeUm * 0.001) * 0.5f;
    const float halfHeight = float(m_resolutionY * m_pixelSizeUm * 0.001) * 0.5f;
    return QPointF((p.x() + halfWidth) * s, (p.y() + halfHeight) * s);
}

quint16 TevkVectorJobWriter::firstSeriesWord(double v)
{
    quint16 word = quint16(qint64(std::floor(v + 0.5)) & 0xFFFF);
    // FE FF ends a layer, FF FF starts a polygon, 1A FF and 1B FF start records.
    if (word == 0xFEFF || word == 0xFFFF || word == 0x1AFF || word == 0x1BFF)
        word = quint16(word + 1);
    return word;
}

QByteArray TevkVectorJobWriter::polygonList(const QVector<QPolygonF>& layerOutlines, int sliceScale) const
{
    QByteArray b;
    for (const QPolygonF& polygon : layerOutlines) {
        if (m_series == Series::One) {
            put16(b, 0xFFFF);
            for (const QPointF& p : polygon) {
                const QPointF s = transformToScreen(p, sliceScale);
                put16(b, firstSeriesWord(s.x()));
                put16(b, firstSeriesWord(s.y()));
            }
        } else {
            b += QByteArray::fromHex("EFFFFFFF");
            for (const QPointF& p : polygon) {
                put32(b, qint32(std::floor(p.x() * 1000.0)));
                put32(b, qint32(std::floor(p.y() * 1000.0)));
            }
        }
    }
    return b;
}

bool TevkVectorJobWriter::append(const QByteArray& bytes)
{
    if (m_failed)
        return false;
    bool ok = m_out.write(bytes) == bytes.size();
    if (ok) {
        if (auto* file = qobject_cast<QFileDevice*>(&m_out))
            ok = file->flush();
    }
    if (!ok) {
        m_failed = true;
        m_warnings << QStringLiteral("write failed: %1").arg(m_out.errorString());
    }
    return ok;
}

bool TevkVectorJobWriter::writeVersion(float version)
{
    QByteArray b = header(0x0B);
    put32(b, int(version * 10.0f));
    return append(b);
}

bool TevkVectorJobWriter::writeLayer(const QVector<QPolygonF>& outlines, const TevkSliceLayerInfo& info, qint64* offset,
                                     bool* repeated)
{
    if (offset)
        *offset = m_out.pos();
    const QByteArray parameters = parameterBytes(info, m_layerIndex);
    const bool repeat = info.sameAsPrevious && !m_lastFullParameters.isEmpty() && parameters == m_lastFullParameters;
    QByteArray b = repeat ? header(0x1A) : parameters;
    b += polygonList(outlines, info.sliceScale);
    b += m_series == Series::One ? QByteArray::fromHex("FEFF") : QByteArray::fromHex("EEFFFFFF");
    if (!repeat)
        m_lastFullParameters = parameters;
    ++m_layerIndex;
    if (repeated)
        *repeated = repeat;
    return append(b);
}

bool TevkVectorJobWriter::writeSummary(double printTimeS, double volumeMm3, int layerCount)
{
    QByteArray b = header(0x2A);
    put32(b, int(printTimeS));
    b += header(0x2B);
    put32(b, int(volumeMm3));
    b += header(0x2C);
    put32(b, layerCount);
    return append(b);
}
