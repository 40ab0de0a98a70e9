/*
 * Checks and parses the bytes of a reply, then reads single values out of it without failing on a
 * wrong type. parse() runs hasDuplicateKey() over the raw bytes before Qt's reader sees them; the
 * other functions take the objects and arrays that come out of the parsed document. No state is
 * kept between calls.
 */
#include "TevkJsonRead.h"

#include <QJsonParseError>
#include <QJsonValue>
#include <QSet>
#include <QVector>

#include <cmath>
#include <limits>

int TevkJsonRead::wholeNumber(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // The range is tested before the cast, because converting a double outside the int range is
    // undefined. 2147483647 passes; 2147483648 and 2.5 both give 0.
    if (!std::isfinite(d) || std::floor(d) != d || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        return 0;
    return int(d);
}

double TevkJsonRead::number(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

QString TevkJsonRead::text(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QJsonArray TevkJsonRead::array(const QJsonObject& object, const QString& key)
{
    return object.value(key).toArray();
}

QJsonObject TevkJsonRead::object(const QJsonObject& object, const QString& key)
{
    return object.value(key).toObject();
}

QJsonObject TevkJsonRead::element(const QJsonArray& array, int index)
{
    // at() needs a valid index, so the bounds come first: with two elements, index 2 or -1 gives
    // the empty object.
    return index >= 0 && index < array.size() ? array.at(index).toObject() : QJsonObject();
}

int TevkJsonRead::count(const QJsonObject& object, const QString& key)
{
    const int n = wholeNumber(object, key);
    return n < 0 ? 0 : n;
}

// One pass that keeps a Frame for each open bracket and leaves malformed text for fromJson() to
// report. Keys are compared within their own object: {"a":1,"b":{"a":2}} passes, {"a":1,"a":2}
// returns true at the second "a".
bool TevkJsonRead::hasDuplicateKey(const QByteArray& bytes)
{
    struct Frame
    {
        bool object = false;
        // Set by '{' and by a ',' directly inside an object, so a text in value position, as in
        // {"a":"a"}, is not taken for a key.
        bool expectKey = false;
        QSet<QString> keys;
    };
    QVector<Frame> stack;
    const int n = bytes.size();
    const char* p = bytes.constData();
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '"') {
            int j = i + 1;
            bool escaped = false;
            while (j < n && p[j] != '"') {
                // A backslash takes the next byte with it, so an escaped quote does not end the
                // text.
                if (p[j] == '\\') {
                    escaped = true;
                    ++j;
                }
                ++j;
            }
            if (!stack.isEmpty() && stack.last().object && stack.last().expectKey) {
                const QByteArray raw = bytes.mid(i + 1, j - i - 1);
                QString key;
                if (escaped) {
                    // Let the reader undo the escapes: an array holding one text cannot repeat a key.
                    const QJsonDocument one = QJsonDocument::fromJson("[\"" + raw + "\"]");
                    key = one.array().at(0).toString();
                } else {
                    key = QString::fromUtf8(raw);
                }
                Frame& top = stack.last();
                if (top.keys.contains(key))
                    return true;
                top.keys.insert(key);
                top.expectKey = false;
            }
            // Jumps to the closing quote, so brackets and commas inside a text do not touch the
            // stack. An unterminated text puts j at n or beyond, which ends the scan.
            i = j;
        } else if (c == '{') {
            Frame frame;
            frame.object = true;
            frame.expectKey = true;
            stack.append(frame);
        } else if (c == '[') {
            stack.append(Frame());
        } else if (c == '}' || c == ']') {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (c == ',') {
            if (!stack.isEmpty() && stack.last().object)
                stack.last().expectKey = true;
        }
    }
    return false;
}

bool TevkJsonRead::parse(const QByteArray& bytes, QJsonDocument& document, QString* problem)
{
    if (hasDuplicateKey(bytes)) {
        if (problem)
            *problem = QStringLiteral("a key appears twice in one object");
        return false;
    }
    QJsonParseError error{};
    document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        if (problem)
            *problem = error.errorString();
        return false;
    }
    return true;
}
