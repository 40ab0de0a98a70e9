/*
 * Builds a print record with fixed values, and runs SQL on a given SQLite file through a
 * connection of its own. A Peer opens the connection when built and closes and unregisters it when
 * destroyed.
 */
#include "helper_print_history.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace PrintHistoryTest {

PrintLogInfos record(const QString& taskId, int status)
{
    PrintLogInfos r;
    r.taskId = taskId;
    r.taskName = QStringLiteral("Bracket");
    r.sn = QStringLiteral("SN01");
    r.size = QStringLiteral("10*20*30mm");
    r.startTime = QStringLiteral("2026-01-02 03:04:05");
    r.time = 3600;
    r.resinType = QStringLiteral("Clear");
    r.slice = 240;
    r.realSlice = 240;
    r.volumn = 12.5;
    r.consumption = 12.5;
    r.status = qint8(status);
    return r;
}

Peer::Peer(const QString& path)
{
    static int counter = 0;
    // Qt keeps connections in a global registry by name, so each Peer needs a fresh name to avoid
    // replacing another's.
    m_name = QStringLiteral("peer%1").arg(++counter);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    m_db.open();
}

Peer::~Peer()
{
    m_db.close();
    // The member's handle must be dropped first, as removeDatabase() warns while a connection is
    // still in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QStringList Peer::rows(const QString& sql)
{
    QStringList out;
    QSqlQuery query(m_db);
    if (!query.exec(sql)) {
        m_lastError = query.lastError().text();
        // The error comes back as a row, so a failed comparison shows it.
        return {QStringLiteral("error: ") + m_lastError};
    }
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns << query.value(i).toString();
        out << columns.join(QLatin1Char('|'));
    }
    return out;
}

bool Peer::exec(const QString& sql)
{
    QSqlQuery query(m_db);
    const bool ok = query.exec(sql);
    m_lastError = ok ? QString() : query.lastError().text();
    return ok;
}

} // namespace PrintHistoryTest
