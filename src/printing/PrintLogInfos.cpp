/*
 * Checks a print record's texts for null, turns the record into its upload body and registers the
 * type with Qt's meta-object system.
 */
#include "PrintLogInfos.h"

bool PrintLogInfos::hasNullText() const
{
    // isNull() differs from isEmpty(): a text set to "" passes, one never assigned does not.
    return taskId.isNull() || taskName.isNull() || sn.isNull() || size.isNull() || startTime.isNull() ||
           resinType.isNull();
}

QJsonObject PrintLogInfos::toUploadJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("taskId"), taskId);
    object.insert(QStringLiteral("taskName"), taskName);
    object.insert(QStringLiteral("printerSn"), sn);
    object.insert(QStringLiteral("modelSize"), size);
    object.insert(QStringLiteral("startTime"), startTime);
    object.insert(QStringLiteral("elapsedTime"), QString::number(time));
    object.insert(QStringLiteral("resinType"), resinType);
    object.insert(QStringLiteral("slice"), QString::number(slice));
    object.insert(QStringLiteral("realSlice"), QString::number(realSlice));
    // 12.3456789 becomes "12.3457"; from a million up the text turns to exponent form, 1234567
    // giving "1.23457e+06".
    object.insert(QStringLiteral("volumn"), QString::number(volumn, 'g', 6));
    object.insert(QStringLiteral("consumption"), QString::number(consumption, 'g', 6));
    object.insert(QStringLiteral("clientType"), int(clientType));
    object.insert(QStringLiteral("status"), int(status));
    return object;
}

// Has to run before a queued signal carries a record or a vector of them, since Qt copies such
// arguments by their registered type.
void PrintLogInfos::registerMetaType()
{
    qRegisterMetaType<PrintLogInfos>("PrintLogInfos");
    qRegisterMetaType<QVector<PrintLogInfos>>("QVector<PrintLogInfos>");
}
