#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The program's folders, by location tag: "DOCUMENTS_DIR", "REPORTS_DIR", "LOG_DIR",
// "SETTINGS_DIR", "TEMP_DIR" (the job history of the current printer type),
// "PurchasedModelPath_DIR", "APPLICATION_DIR", "EXECUTABLE_DIR". Every call makes sure the
// program's folder tree exists. An unknown tag answers the working folder, with a warning.
QString CROSS_OS_GetDirectoryFromLocationTag(QString tag);

// The name rule of CROSS_OS_GetSaveFileName (the widgets' TevkSaveFileDialog.h): the text after the last "." must equal
// the first extension, case-sensitively, or ".<first extension>" is appended.
QString CROSS_OS_AppendExpectedExtension(const QString& fileName, const QStringList& extensions);

// The next word of the stream, or the next phrase in double quotes without the quotes (inner
// runs of whitespace become single spaces).
QString StreamInTextQuotes(QTextStream& stream);

// Each call pushes one override cursor: the wait shape, or the arrow shape.
void Enable_User_Waiting_Cursor();
void Disable_User_Waiting_Cursor();

// Kept for callers that ask about disk space; the check is not made.
void getDiskFreeSpace(QString folder);
