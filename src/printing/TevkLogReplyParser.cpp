/*
 * Reads the service's JSON replies and turns them into outcomes, totals and table texts.
 * saveOutcome and searchData judge the raw body, and both refuse one that repeats a key or does
 * not parse. summary and rows then work on the object searchData gives; a missing or odd field
 * there becomes 0 or an empty text, not an error. Nothing is kept between calls.
 */
#include "TevkLogReplyParser.h"

#include "TevkJsonRead.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace {

// Converting a double outside the range of qint64 is undefined in C++, so such values are set to
// the nearest limit first; NaN and infinity become 0. What fits loses its fraction: 2.9 gives 2.
qint64 clampToInteger(double value)
{
    if (!std::isfinite(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// A number becomes the shortest text that reads back as the same double, 12.5 as "12.5"; anything
// but a string or a number gives an empty text.
QString text(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return QString();
}

} // namespace

// Strict, because an answered save lets TevkLogManager delete the stored record: "code" must be a
// JSON number other than 0. A missing code, or one sent as the string "1", counts as failed.
int TevkLogReplyParser::saveOutcome(const QByteArray& body)
{
    if (hasRepeatedKey(body))
        return Failed;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failed;
    const QJsonValue code = document.object().value(QStringLiteral("code"));
    if (!code.isDouble() || code.toDouble() == 0.0)
        return Failed;
    return SaveAnswered;
}

// On false, *data is left untouched.
bool TevkLogReplyParser::searchData(const QByteArray& body, QJsonObject* data)
{
    if (hasRepeatedKey(body))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    // An array stands for an empty object, as does a "data" that is no object.
    *data = document.object().value(QStringLiteral("data")).toObject();
    return true;
}

TevkLogReplyParser::Summary TevkLogReplyParser::summary(const QJsonObject& data)
{
    const QJsonObject sum = data.value(QStringLiteral("sum")).toObject();
    Summary s;
    // Task count and time are kept from going below 0, as the page count and the duration are made
    // from them. Without a "sum" object all totals are 0.
    s.taskNum = qMax<qint64>(0, wholeNumber(sum.value(QStringLiteral("taskNum"))));
    s.consumptionMl = decimal(sum.value(QStringLiteral("consumptionNum")));
    s.timeSeconds = qMax<qint64>(0, wholeNumber(sum.value(QStringLiteral("timeNum"))));
    s.layers = wholeNumber(sum.value(QStringLiteral("sliceionNum")));
    return s;
}

// Gives ten texts for an entry, in the order of the table's columns, for at most maxRows entries;
// a negative limit counts as 0.
QVector<QStringList> TevkLogReplyParser::rows(const QJsonObject& data, int maxRows)
{
    QVector<QStringList> result;
    const QJsonArray entries = data.value(QStringLiteral("datas")).toArray();
    const int count = qMin(entries.size(), qMax(0, maxRows));
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        QStringList row;
        row << text(entry.value(QStringLiteral("task_name")));
        row << text(entry.value(QStringLiteral("size")));
        row << text(entry.value(QStringLiteral("start_time")));
        row << formatDuration(wholeNumber(entry.value(QStringLiteral("time"))));
        row << text(entry.value(QStringLiteral("resin_type")));
        row << QString::number(wholeNumber(entry.value(QStringLiteral("slice"))));
        row << QString::number(wholeNumber(entry.value(QStringLiteral("real_slice"))));
        row << QString::number(decimal(entry.value(QStringLiteral("volumn"))), 'f', 2);
        row << QString::number(decimal(entry.value(QStringLiteral("consumption"))), 'f', 2);
        // Only 0 reads as cancelled, which is also what a missing or unreadable status becomes.
        const bool cancelled = wholeNumber(entry.value(QStringLiteral("status"))) == 0;
        row << (cancelled ? QCoreApplication::translate("QWidget", "Cancelled")
                          : QCoreApplication::translate("QWidget", "Printed"));
        result.append(row);
    }
    return result;
}

// Hours are not wrapped into days: 90061 s gives "25:01:01". Two digits are the least width, so
// 100 hours show all three.
QString TevkLogReplyParser::formatDuration(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 hours = seconds / 3600;
    const int minutes = int((seconds % 3600) / 60);
    const int secs = int(seconds % 60);
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

int TevkLogReplyParser::pageCount(qint64 total, int pageSize)
{
    if (total <= 0 || pageSize <= 0)
        return 0;
    // Rounds up: 30 tasks at 15 a page make 2 pages, 31 make 3. Adding the remainder's page
    // afterwards avoids the overflow that total + pageSize - 1 could bring near the limit.
    const qint64 pages = total / pageSize + (total % pageSize ? 1 : 0);
    return int(qMin<qint64>(pages, std::numeric_limits<int>::max()));
}

qint64 TevkLogReplyParser::wholeNumber(const QJsonValue& value)
{
    if (value.isDouble())
        return clampToInteger(value.toDouble());
    if (value.isString()) {
        const QString s = value.toString().trimmed();
        bool ok = false;
        // Tried as an integer first, since a double holds whole numbers exactly only up to 2^53. A
        // text such as "12.7" fails here and goes through the double below, giving 12.
        const qint64 whole = s.toLongLong(&ok);
        if (ok)
            return whole;
        const double d = s.toDouble(&ok);
        return ok ? clampToInteger(d) : 0;
    }
    return 0;
}

double TevkLogReplyParser::decimal(const QJsonValue& value)
{
    double d = 0.0;
    if (value.isDouble()) {
        d = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            d = 0.0;
    }
    return std::isfinite(d) ? d : 0.0;
}

// Works on the raw bytes, because QJsonDocument reports no error for a repeated key and keeps just
// one of its values.
bool TevkLogReplyParser::hasRepeatedKey(const QByteArray& json)
{
    return TevkJsonRead::hasDuplicateKey(json);
}
