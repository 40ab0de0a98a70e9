#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

// Reads the print history service's answers: whether a "/log/save" was taken, the "data" object of
// a "/log/list" search, and the totals and rows the log window shows from it. Plain functions over
// bytes and JSON, so that a fuzz target can drive them with whatever a server might send.
class TevkLogReplyParser
{
public:
    // Outcome codes of a request, shared with the uploader and the window.
    enum Outcome
    {
        SearchAnswered = 0, // a search's "data" object came back
        NoAnswer = 1,       // nothing within the guard time
        SaveAnswered = 2,   // the service took the record
        Failed = 3          // network or HTTP error, not JSON, or a save the service refused
    };

    struct Summary
    {
        qint64 taskNum = 0;         // records in the whole range, never negative
        double consumptionMl = 0.0; // finite
        qint64 timeSeconds = 0;     // never negative
        qint64 layers = 0;
    };

    static constexpr int kColumns = 10;

    // SaveAnswered only when the body is a JSON object whose "code" is a non-zero number: the
    // service answers a refusal with a JSON object too, and a refused record must stay queued.
    static int saveOutcome(const QByteArray& body);
    // False when the body is not a JSON document; otherwise *data is its "data" object, empty when
    // it is missing or not an object.
    static bool searchData(const QByteArray& body, QJsonObject* data);

    static Summary summary(const QJsonObject& data);
    // The display texts of the first maxRows entries of "datas", kColumns each, in table order:
    // task name, model size, start time, print time, resin, layers, printed layers, volume,
    // consumption, status.
    static QVector<QStringList> rows(const QJsonObject& data, int maxRows);

    // Hours (not wrapped at 24, at least two digits), minutes and seconds; negative counts as 0.
    static QString formatDuration(qint64 seconds);
    // Pages of pageSize records that total records fill; 0 for no records.
    static int pageCount(qint64 total, int pageSize);

    // A whole number from a JSON number or a string of digits (or decimals), clamped to the
    // range of qint64; 0 for anything else.
    static qint64 wholeNumber(const QJsonValue& value);
    // A finite decimal from a JSON number or a numeric string; 0 for anything else.
    static double decimal(const QJsonValue& value);

    // True when some object of a JSON text names a key twice. Such an answer is refused as not
    // JSON: the names are meant to be unique, and Qt 5's parser leaks the first value of a
    // repeated key when it is an object or an array. Exact for valid JSON; on text that is not
    // JSON the answer does not matter, since the parser refuses it anyway.
    static bool hasRepeatedKey(const QByteArray& json);
};
