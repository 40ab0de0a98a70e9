/*
 * Asks for a file name, completes its extension and confirms replacing, in that order. The name
 * comes from the platform dialog or, when one is set, from a stored answer function. That function
 * and the last start folder live in function-local statics, so they last between calls.
 */
#include "TevkSaveFileDialog.h"

#include "TevkOSWrapperFunctions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

std::function<QString()>& saveDialogAnswer()
{
    static std::function<QString()> answer;
    return answer;
}

QString& lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString CROSS_OS_LastSaveDialogFolder()
{
    return lastFolder();
}

void CROSS_OS_SetSaveFileDialogAnswer(std::function<QString()> answer)
{
    saveDialogAnswer() = std::move(answer);
}

QString CROSS_OS_GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                 const QStringList& extensions)
{
    // Recorded before asking, so a cancelled dialog updates it too.
    lastFolder() = dir;
    // The dialog itself must not ask about replacing: the name it returns may still get an
    // extension, and the question is about the final name.
    QString name = saveDialogAnswer() ? saveDialogAnswer()()
                                      : QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr,
                                                                     QFileDialog::DontConfirmOverwrite);
    // Cancelling must end here, before an extension could be added to the empty name.
    if (name.isEmpty())
        return QString();
    name = CROSS_OS_AppendExpectedExtension(name, extensions);
    // Checks the completed name, since that is the file that would be replaced.
    if (!QFileInfo::exists(name))
        return name;

    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(QObject::tr("The file '") + name + QObject::tr("' already exists"));
    box.setInformativeText(QObject::tr("Do you want to replace the existing file?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Enter and Escape both mean No, so replacing takes a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() == QMessageBox::No)
        return QString();
    return name;
}
