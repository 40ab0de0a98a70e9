#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Named entries of a test package, in archive order.
using TestZipEntries = QList<QPair<QString, QByteArray>>;

// Writes a zip archive holding the entries as they are; false when it could not be written.
bool writeTestZip(const QString& path, const TestZipEntries& entries);
