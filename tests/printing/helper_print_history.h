#pragma once

#include "PrintLogInfos.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Shared by the print history tests: a complete record, and a second connection on the same
// file that reads rows as text and can hold a lock the way another program would.
namespace PrintHistoryTest {

PrintLogInfos record(const QString& taskId, int status = 1);

class Peer
{
public:
    explicit Peer(const QString& path);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Each row as its columns' texts joined with "|" (NULL as empty), in the order asked.
    QStringList rows(const QString& sql);
    bool exec(const QString& sql);
    QString lastError() const { return m_lastError; }

private:
    QString m_name;
    QSqlDatabase m_db;
    QString m_lastError;
};

} // namespace PrintHistoryTest
