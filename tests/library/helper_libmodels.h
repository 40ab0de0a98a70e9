#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

// Shared by the tests of the uploaded-model pages, the examples and the SLC conversion.
namespace LibModels {
// A PNG of one colour.
QByteArray png(QColor colour, QSize size = QSize(40, 30));
// Answers every message box with answer and records "title|text" of each.
void recordBoxes(int answer = 1);
void stopRecordingBoxes();
QStringList& boxes();
// A reply of the service: {"code":code,"msg":"..","msg0":msg0,"data":data}.
QByteArray reply(int code, const QString& msg0, const QByteArray& data = "{}");
} // namespace LibModels
