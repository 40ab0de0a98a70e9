#include "TevkMeshInputRules.h"

#include "TevkRawMesh.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QStringRef>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {
// Numbers up to this many characters are parsed from a buffer on the stack.
constexpr int kMaxNumberChars = 128;

bool isFinite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Whether a decimal number of valid syntax and not zero is 1 or more in magnitude, told from its
// text alone: its digits may run far past what a double holds, and its exponent past any integer.
bool atLeastOne(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    // The power of ten of the first digit that is not zero, before the written exponent.
    long long power = 0;
    bool seen = false;
    bool point = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            point = true;
        } else if (!seen && c != '0') {
            seen = true;
            if (point)
                --power;
        } else if (!seen && point) {
            --power;
        } else if (seen && !point) {
            ++power;
        }
    }
    if (!seen)
        return false; // zero, which no reading puts out of range
    // Far enough past either end of the double range, whatever the digits before it.
    constexpr long long kFar = 1000000000000LL;
    long long exponent = 0;
    bool negative = false;
    if (i < text.size()) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negative = text[i++] == '-';
        for (; i < text.size() && exponent < kFar; ++i)
            exponent = 10 * exponent + (text[i] - '0');
    }
    return power + (negative ? -exponent : exponent) >= 0;
}

bool readUtf16(const QChar* data, int size, float* value)
{
    char shortText[kMaxNumberChars];
    // Surrounding white space belongs to the layout of the file, not to the number.
    while (size > 0 && data->isSpace()) {
        ++data;
        --size;
    }
    while (size > 0 && data[size - 1].isSpace())
        --size;
    // Long text is still a number when it is all digits; it only needs a buffer of its own.
    std::string longText;
    char* text = shortText;
    if (size > kMaxNumberChars) {
        longText.resize(std::size_t(size));
        text = &longText[0];
    }
    for (int i = 0; i < size; ++i) {
        const ushort c = data[i].unicode();
        if (c > 0x7F) {
            *value = 0.0f;
            return false;
        }
        text[i] = char(c);
    }
    return TevkMeshInputRules::readCoordinate(std::string_view(text, std::size_t(size)), value);
}
} // namespace

QString TevkMeshInputRules::pickingNotice(const QString& path, qint64 triangles)
{
    if (triangles <= kMaxPickableTriangles)
        return QString();
    qWarning().noquote() << "Loading:" << path << "-" << triangles << "triangles, more than" << kMaxPickableTriangles
                         << "can be picked one by one.";
    return QCoreApplication::translate("TevkMeshInputRules",
                                       "%1 has %2 triangles. In a model of more than %3 triangles a click cannot "
                                       "always tell them apart: supports placed or a face laid on the plate by "
                                       "clicking may land on another triangle.")
        .arg(QFileInfo(path).fileName())
        .arg(triangles)
        .arg(kMaxPickableTriangles);
}

float TevkMeshInputRules::parseCoordinate(std::string_view text)
{
    float value = 0.0f;
    return readCoordinate(text, &value) ? value : 0.0f;
}

float TevkMeshInputRules::parseCoordinate(const QStringRef& text)
{
    float value = 0.0f;
    return readUtf16(text.unicode(), text.size(), &value) ? value : 0.0f;
}

float TevkMeshInputRules::parseCoordinate(const QString& text)
{
    float value = 0.0f;
    return readUtf16(text.unicode(), text.size(), &value) ? value : 0.0f;
}

bool TevkMeshInputRules::readCoordinate(std::string_view text, float* value)
{
    *value = 0.0f;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const bool negative = begin != end && *begin == '-';
    if (begin != end && *begin == '+') {
        ++begin;
        // from_chars takes a sign of its own: "+-1" would read as -1.
        if (begin != end && *begin == '-')
            return false;
    }
    float parsed = 0.0f;
    const auto result = std::from_chars(begin, end, parsed);
    if (begin == end || result.ptr != end)
        return false;
    if (result.ec == std::errc()) {
        *value = parsed;
        return true;
    }
    if (result.ec != std::errc::result_out_of_range)
        return false;
    // Beyond the float range: an overflow is an infinity, an underflow zero, as strtof gives them.
    // The magnitude decides which; beyond even the double range its decimal exponent does.
    double wide = 0.0;
    const auto again = std::from_chars(begin, end, wide);
    const bool overflow =
        again.ec == std::errc() ? std::fabs(wide) > 1.0 : atLeastOne(std::string_view(begin, std::size_t(end - begin)));
    const float inf = std::numeric_limits<float>::infinity();
    if (!overflow)
        *value = negative ? -0.0f : 0.0f;
    else
        *value = negative ? -inf : inf;
    return true;
}

bool TevkMeshInputRules::readCoordinate(const QStringRef& text, float* value)
{
    return readUtf16(text.unicode(), text.size(), value);
}

bool TevkMeshInputRules::readCoordinate(const QString& text, float* value)
{
    return readUtf16(text.unicode(), text.size(), value);
}

QString TevkMeshInputRules::whyNotFinite(float value, std::string_view text)
{
    if (std::isfinite(value))
        return QString();
    if (std::isnan(value))
        return QStringLiteral("is not a number");
    // Written as an infinity, or a number too large for the float every coordinate is kept in.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == 'i' || text[i] == 'I'))
        return QStringLiteral("is infinite");
    return QStringLiteral("is beyond the largest coordinate a model can have (%1)")
        .arg(double(std::numeric_limits<float>::max()), 0, 'g', 3);
}

QString TevkMeshInputRules::whyNotFinite(float value, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return whyNotFinite(value, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

QString TevkMeshInputRules::quoted(std::string_view word)
{
    // Enough to recognise the word by; a broken file may hand over a very long one.
    constexpr std::size_t kShown = 40;
    QString text;
    for (std::size_t i = 0; i < std::min(word.size(), kShown); ++i) {
        const char c = word[i];
        text += c >= 0x20 && c < 0x7F ? QChar::fromLatin1(c) : QLatin1Char('?');
    }
    if (word.size() > kShown)
        text += QStringLiteral("...");
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString TevkMeshInputRules::quoted(const QString& word)
{
    const QByteArray bytes = word.toUtf8();
    return quoted(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

qint64 TevkMeshInputRules::dropNonFinite(QVector<QVector3D>& vertices, QVector<unsigned int>& indices)
{
    int firstBad = 0;
    while (firstBad < vertices.size() && isFinite(vertices.at(firstBad)))
        ++firstBad;
    if (firstBad == vertices.size())
        return 0;

    // New numbers of the vertices kept; a vertex that is dropped maps to kDropped.
    constexpr unsigned int kDropped = 0xFFFFFFFFu;
    std::vector<unsigned int> renumber(std::size_t(vertices.size()));
    int kept = 0;
    for (int i = 0; i < vertices.size(); ++i) {
        if (isFinite(vertices.at(i))) {
            renumber[std::size_t(i)] = unsigned(kept);
            vertices[kept++] = vertices.at(i);
        } else {
            renumber[std::size_t(i)] = kDropped;
        }
    }
    vertices.resize(kept);

    qint64 dropped = 0;
    int out = 0;
    const int whole = indices.size() - indices.size() % 3;
    for (int t = 0; t < whole; t += 3) {
        unsigned int corner[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            const unsigned int index = indices.at(t + k);
            // An index that names no vertex is left for the caller's own check to refuse.
            corner[k] = index < renumber.size() ? renumber[index] : index;
            ok = ok && !(index < renumber.size() && corner[k] == kDropped);
        }
        if (!ok) {
            ++dropped;
            continue;
        }
        for (int k = 0; k < 3; ++k)
            indices[out++] = corner[k];
    }
    for (int t = whole; t < indices.size(); ++t) {
        const unsigned int index = indices.at(t);
        indices[out++] = index < renumber.size() ? renumber[index] : index;
    }
    indices.resize(out);
    return dropped;
}
