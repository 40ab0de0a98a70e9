/*
 * Reads a binary STL whole into memory and turns its records into a flat vertex list, three
 * corners per triangle, which the base class receives. A file counts as sound when it is long
 * enough for the triangle count it states; otherwise the arrow is appended.
 */
#include "TevkHemispheroidIndicator.h"

#include "TevkNormalIndicator.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>

namespace {
constexpr qint64 kHeaderBytes = 80;
constexpr qint64 kTriangleBytes = 50; // normal, three corners, attribute field

// STL numbers are little-endian, and 50-byte records leave them unaligned, which this conversion
// allows.
float floatAt(const char* bytes)
{
    return qFromLittleEndian<float>(reinterpret_cast<const uchar*>(bytes));
}
} // namespace

TevkHemispheroidIndicator::TevkHemispheroidIndicator(const QString& path) : TevkTriangleIndicator(load(path)) {}

QVector<QVector3D> TevkHemispheroidIndicator::load(const QString& path)
{
    QVector<QVector3D> vertices;
    QFile file(path);
    bool sound = false;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        const qint64 size = bytes.size();
        qint64 triangles = 0;
        if (size >= kHeaderBytes + 4) {
            const quint32 count = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + 80));
            // Computed in 64 bits, so a huge count cannot wrap. A count of 2 needs 184 bytes; a
            // file of 150 yields one whole triangle, then the arrow.
            sound = size >= kHeaderBytes + 4 + kTriangleBytes * qint64(count);
            if (sound)
                qDebug() << "support attachment file is legal!";
            // Whole records only; a sound file is read up to its count, so trailing bytes after
            // the last counted triangle are not taken for geometry.
            triangles = (size - kHeaderBytes - 4) / kTriangleBytes;
            if (sound)
                triangles = qMin<qint64>(triangles, count);
        }
        // The extra 48 leaves room for the arrow's 16 triangles.
        vertices.reserve(int(triangles * 3 + 48));
        const char* record = bytes.constData() + kHeaderBytes + 4;
        for (qint64 t = 0; t < triangles; ++t, record += kTriangleBytes) {
            const char* corner = record + 12; // skip the normal
            for (int c = 0; c < 3; ++c, corner += 12)
                vertices.append(QVector3D(floatAt(corner), floatAt(corner + 4), floatAt(corner + 8)));
        }
    }
    if (!sound)
        vertices += TevkNormalIndicator::arrowVertices();
    return vertices;
}
