// libFuzzer target: the print history service's answer bytes, read as the answer to a save and as
// the answer to a search, down to the totals, rows and page count the log window shows.
#include "FuzzQuiet.h"
#include "TevkLogReplyParser.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return FuzzQuiet::silence();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));

    const int outcome = TevkLogReplyParser::saveOutcome(body);
    if (outcome != TevkLogReplyParser::SaveAnswered && outcome != TevkLogReplyParser::Failed)
        abort();

    QJsonObject reply;
    if (!TevkLogReplyParser::searchData(body, &reply))
        return 0;
    const TevkLogReplyParser::Summary sum = TevkLogReplyParser::summary(reply);
    if (sum.taskNum < 0 || sum.timeSeconds < 0 || !std::isfinite(sum.consumptionMl))
        abort();
    const int pages = TevkLogReplyParser::pageCount(sum.taskNum, 15);
    if (pages < 0 || (sum.taskNum > 0 && pages == 0) || qint64(pages) * 15 < qMin<qint64>(sum.taskNum, 15))
        abort();
    static const QRegularExpression duration(QStringLiteral("^\\d{2,}:[0-5]\\d:[0-5]\\d$"));
    if (!duration.match(TevkLogReplyParser::formatDuration(sum.timeSeconds)).hasMatch())
        abort();

    const QVector<QStringList> rows = TevkLogReplyParser::rows(reply, 15);
    if (rows.size() > 15)
        abort();
    for (const QStringList& row : rows) {
        if (row.size() != TevkLogReplyParser::kColumns)
            abort();
        if (!duration.match(row.at(3)).hasMatch())
            abort();
    }
    return 0;
}
