#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPolygonF>
#include <QString>
#include <QVector>
#include <QtEndian>

#include <cstring>

// Writes SLC contour files the way a slicer exporting the format does, for the tests of the
// reader, the converter and the library's conversion rows.
class TevkSlcFile
{
public:
    // Header text ended by CR LF SUB, the reserved block, then the sampling table.
    explicit TevkSlcFile(const QList<QPair<float, float>>& sampling = {{0.0f, 0.05f}},
                         const QByteArray& header = "-SLCVER 2.0 -UNIT MM\r\n\x1a")
    {
        m_bytes = header;
        m_bytes += QByteArray(256, '\0');
        m_bytes += char(sampling.size());
        for (const auto& entry : sampling) {
            f32(entry.first);
            f32(entry.second);
            f32(0.0f);
            f32(0.0f);
        }
    }
    void u32(quint32 v)
    {
        uchar b[4];
        qToLittleEndian(v, b);
        m_bytes.append(reinterpret_cast<const char*>(b), 4);
    }
    void f32(float v)
    {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void layer(float z, const QVector<QPolygonF>& contours)
    {
        f32(z);
        u32(quint32(contours.size()));
        for (const QPolygonF& c : contours) {
            u32(quint32(c.size()));
            u32(0); // gaps
            for (const QPointF& p : c) {
                f32(float(p.x()));
                f32(float(p.y()));
            }
        }
    }
    void end(float z)
    {
        f32(z);
        u32(0xFFFFFFFFu);
    }
    QByteArray bytes() const { return m_bytes; }
    // A closed square of the given side, centred on the origin.
    static QPolygonF square(double side)
    {
        const double h = side / 2;
        return QPolygonF({{-h, -h}, {h, -h}, {h, h}, {-h, h}, {-h, -h}});
    }
    // A small valid file: a 10 mm square at 0.05 and 0.10 mm, ended at 0.15 mm.
    static QByteArray twoSquareLayers()
    {
        TevkSlcFile slc;
        slc.layer(0.05f, {square(10)});
        slc.layer(0.10f, {square(10)});
        slc.end(0.15f);
        return slc.bytes();
    }
    // Writes the bytes to path; false when the file cannot be written.
    bool save(const QString& path) const;
    QByteArray& raw() { return m_bytes; }

private:
    QByteArray m_bytes;
};
