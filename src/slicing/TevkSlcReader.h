#pragma once

#include <QMap>
#include <QPolygonF>
#include <QString>
#include <QVector>

class QIODevice;

// Reads an SLC contour file (3D Systems slice format) one layer at a time: a text header ended
// by CR LF SUB, a reserved block of 256 bytes, the sampling table, then per layer its height and
// closed contours of float vertices, up to an end record. Numbers are little-endian; the units
// are taken as millimetres.
//
// The file comes from outside: every count is checked against the bytes left before anything is
// allocated, so a read never holds more than about twice the file's size, and a file that ends
// early, claims more than it holds or carries non-finite numbers (or vertices beyond
// maxCoordinateMm) is an error.
class TevkSlcReader
{
public:
    struct Layer
    {
        float heightMm = 0.0f;
        QVector<QPolygonF> contours; // as stored, mm: they may overlap, nest or turn either way
    };

    enum class Status
    {
        Layer, // a layer with at least one contour was read
        End,   // the end record was read
        Error  // see errorString(); nothing more can be read
    };

    // Farther from the origin than any printer reaches by orders of magnitude; such a vertex
    // marks a damaged file, and its value would overflow the integer fields of a job.
    static constexpr double maxCoordinateMm = 1.0e6;

    // `in` must be open for reading and report its size.
    explicit TevkSlcReader(QIODevice& in);

    // Header, reserved block and sampling table. False on a file too short for them.
    bool readHeader();
    // Minimum height -> layer thickness, mm; a repeated height keeps the later thickness.
    const QMap<float, float>& samplingTable() const { return m_sampling; }

    // The next layer that has contours; records without contours are passed over.
    Status next(Layer* layer);

    qint64 position() const { return m_pos; } // bytes read so far
    qint64 size() const { return m_size; }
    QString errorString() const { return m_error; }

    // The thickness of the sampling-table entry with the largest minimum height not above
    // `heightMm`; below every entry, that of the lowest. False for an empty table.
    static bool samplingThickness(const QMap<float, float>& table, float heightMm, float* thicknessMm);

    // The whole file from bytes, for fuzzing: true when it reads to its end record.
    static bool readAll(const QByteArray& bytes, int* layerCount = nullptr, QString* error = nullptr);

private:
    bool readRaw(char* out, qint64 n);
    bool readU8(quint8* v);
    bool readU32(quint32* v);
    bool readF32(float* v);
    bool fail(const QString& why);
    qint64 left() const { return m_size - m_pos; }

    QIODevice& m_in;
    qint64 m_size = 0;
    qint64 m_pos = 0;
    bool m_failed = false;
    bool m_headerScanned = false;
    bool m_headerEnded = false; // the scan found CR LF SUB
    QMap<float, float> m_sampling;
    QString m_error;
};
