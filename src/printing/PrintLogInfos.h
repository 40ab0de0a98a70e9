#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// One print as the print history knows it: built by the print log window from a task-status
// message, posted to the service, and kept in the outbox database while its post has not been
// answered. A plain value: it travels by copy through queued signals.
struct PrintLogInfos
{
    QString taskId;           // the printer's identifier of the print task
    QString taskName;         // name of the print job
    QString sn;               // the printer's serial number
    QString size;             // "length*width*heightmm"
    QString startTime;        // local time, "yyyy-MM-dd hh:mm:ss"
    qint32 time = 0;          // print time of the whole job, seconds
    QString resinType;        // resin name
    qint32 slice = 0;         // layers of the job
    qint32 realSlice = 0;     // layers printed
    double volumn = 0.0;      // volume of the job, mL
    double consumption = 0.0; // resin used, mL
    quint8 clientType = 0;    // kind of client; this program is 0 (never stored)
    qint8 status = 0;         // 1 printed, 0 stopped before the end

    // The text fields the table declares NOT NULL; a record with any of them null is not stored.
    bool hasNullText() const;

    // The body of a "/log/save" request: texts as strings, the counts and the two volumes as
    // strings of digits (volumes with 6 significant digits), "clientType" and "status" as numbers.
    QJsonObject toUploadJson() const;

    static void registerMetaType();
};

Q_DECLARE_METATYPE(PrintLogInfos)
