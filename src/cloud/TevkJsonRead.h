#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The typed readings every reply parser uses. A value of the wrong type reads like a missing one,
// never as something else: 0, 0.0, the empty text, an empty array or object.
class TevkJsonRead
{
public:
    // Reads bytes as a JSON document; false with a description in problem when they are none.
    // An object that names a key twice is refused: the service never sends one, and Qt's reader
    // loses memory on every such duplicate, so a hostile reply could grow the program.
    static bool parse(const QByteArray& bytes, QJsonDocument& document, QString* problem = nullptr);
    // True when some object of the bytes names a key twice.
    static bool hasDuplicateKey(const QByteArray& bytes);

    // A JSON number with a whole value inside the int range; 0 otherwise ("100000", true, 2.5).
    static int wholeNumber(const QJsonObject& object, const QString& key);
    // A JSON number; 0.0 otherwise (a price sent as text).
    static double number(const QJsonObject& object, const QString& key);
    // A JSON string; empty otherwise (a number sent where text is expected).
    static QString text(const QJsonObject& object, const QString& key);
    static QJsonArray array(const QJsonObject& object, const QString& key);
    static QJsonObject object(const QJsonObject& object, const QString& key);
    // The element as an object, or an empty object when it is none.
    static QJsonObject element(const QJsonArray& array, int index);
    // A count the service sends ("total"): a whole number from 0 to 2^31-1, otherwise 0.
    static int count(const QJsonObject& object, const QString& key);
};
