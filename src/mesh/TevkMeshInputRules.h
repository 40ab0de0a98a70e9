#pragma once

#include <QString>
#include <QVector3D>
#include <QVector>
#include <QtGlobal>

#include <string_view>

class QStringRef;
struct TevkRawMesh;

// What every model file reader does the same way, whatever the format: how a coordinate is read,
// what happens to a point that is not a finite number, and how many triangles can still be told
// apart by the picking colours.
class TevkMeshInputRules
{
public:
    // Triangle t is picked as the colour t in 24 bits, and 16 777 215 is the white background.
    static constexpr qint64 kMaxPickableTriangles = 16777214;

    // What the user is told on loading a model of this many triangles, with a warning in the
    // log: past the limit two triangles share a picking colour, and a click on one can act on the
    // other. Empty (and nothing logged) up to the limit.
    static QString pickingNotice(const QString& path, qint64 triangles);

    // A decimal number as written in a model file. Text that is not a number reads as 0, so that
    // a short or garbled statement keeps its place; a number beyond the float range reads as an
    // infinity of its sign (and then falls under the rule below), one too small to hold as 0.
    static float parseCoordinate(std::string_view text);
    static float parseCoordinate(const QStringRef& text);
    static float parseCoordinate(const QString& text);
    // The same reading for a file that must be refused when a number does not parse: false for
    // text that is not a number (empty text included), which a reader reports with its place in
    // the file. "nan" and "inf" are numbers here; the rule below deals with them.
    static bool readCoordinate(std::string_view text, float* value);
    static bool readCoordinate(const QStringRef& text, float* value);
    static bool readCoordinate(const QString& text, float* value);
    // Why a value that readCoordinate read from text cannot stand as a coordinate, as the end of
    // a sentence about it ("is not a number", "is infinite", "is beyond ..."); empty for a finite
    // value. A model with such a point has no size or place, and is refused rather than cut.
    static QString whyNotFinite(float value, std::string_view text);
    static QString whyNotFinite(float value, const QString& text);
    // A word of a file as a log line quotes it: cut to a readable length, bytes that are not
    // printable ASCII shown as '?'.
    static QString quoted(std::string_view word);
    static QString quoted(const QString& word);

    // Drops the triangles that use a vertex with a coordinate that is not finite, and the
    // vertices themselves, renumbering the rest. Returns the number of triangles dropped.
    static qint64 dropNonFinite(QVector<QVector3D>& vertices, QVector<unsigned int>& indices);
};
