/*
 * Fills and reads the sign-in dialog through its children's object names, and reads the settings
 * file from disk.
 */
#include "helper_login.h"

#include "TevkLoginWin.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

namespace LoginHelper {

void type(TevkLoginWin& dialog, const QString& email, const QString& password)
{
    dialog.findChild<QLineEdit*>("name_edit")->setText(email);
    dialog.findChild<QLineEdit*>("password_edit")->setText(password);
}

QString message(TevkLoginWin& dialog)
{
    return dialog.findChild<QLabel*>("message_label")->text();
}

QByteArray settingsFileBytes()
{
    QSettings settings("TEVK", "Tevk Desktop");
    // Writes pending changes out first, so the bytes are current; a file that cannot be opened
    // gives an empty array.
    settings.sync();
    QFile file(settings.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace LoginHelper
