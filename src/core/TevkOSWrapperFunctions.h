#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QTextStream;
class QWidget;

// The program's folders, by location tag: "DOCUMENTS_DIR", "REPORTS_DIR", "LOG_DIR",
// "SETTINGS_DIR", "TEMP_DIR" (the job history of the current printer type),
// "PurchasedModelPath_DIR", "APPLICATION_DIR", "EXECUTABLE_DIR". Every call makes sure the
// program's folder tree exists. An unknown tag answers the working folder, with a warning.
QString CROSS_OS_GetDirectoryFromLocationTag(QString tag);

// A save-file dialog that adds the first expected extension (without dot) when the chosen name
// does not end in it, and asks before replacing an existing file. Empty when the user cancels or
// declines.
QString CROSS_OS_GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                 const QStringList& extensions);
// Test seam: while set, stands in for the platform dialog of CROSS_OS_GetSaveFileName and gives
// its answer (empty = cancelled); an empty function restores the dialog. GUI thread only.
void CROSS_OS_SetSaveFileDialogAnswer(std::function<QString()> answer);
// The name rule of CROSS_OS_GetSaveFileName: the text after the last "." must equal the first
// extension, case-sensitively, or ".<first extension>" is appended.
QString CROSS_OS_AppendExpectedExtension(const QString& fileName, const QStringList& extensions);

// The next word of the stream, or the next phrase in double quotes without the quotes (inner
// runs of whitespace become single spaces).
QString StreamInTextQuotes(QTextStream& stream);

// Each call pushes one override cursor: the wait shape, or the arrow shape.
void Enable_User_Waiting_Cursor();
void Disable_User_Waiting_Cursor();

// Kept for callers that ask about disk space; the check is not made.
void getDiskFreeSpace(QString folder);
