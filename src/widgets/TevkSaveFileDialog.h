#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// A save-file dialog that adds the first expected extension (without dot) when the chosen name
// does not end in it, and asks before replacing an existing file. Empty when the user cancels or
// declines.
QString CROSS_OS_GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                 const QStringList& extensions);
// Test seam: while set, stands in for the platform dialog of CROSS_OS_GetSaveFileName and gives
// its answer (empty = cancelled); an empty function restores the dialog. GUI thread only.
void CROSS_OS_SetSaveFileDialogAnswer(std::function<QString()> answer);
// The folder the last dialog was asked to start in (test seam).
QString CROSS_OS_LastSaveDialogFolder();
