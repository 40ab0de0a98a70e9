#include "TevkOSWrapperFunctions.h"

#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTextStream>

namespace {

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Tevk Desktop");
}

QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The printer type names a folder under the job history. A name that could step out of that
// folder (a separator, a NUL, "." or "..") comes from a bad setting or a bad caller; its jobs go
// to the default type's folder instead.
QString historyFolderName(const QString& type)
{
    if (type == QLatin1String(".") || type == QLatin1String("..") || type.contains(QLatin1Char('/')) ||
        type.contains(QLatin1Char('\\')) || type.contains(QChar(0)))
        return TevkPrinterType::TORVU;
    return type;
}

QString historyFolder()
{
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    return appDataFolder() + QStringLiteral("/Models/History/") + historyFolderName(type);
}

std::function<QString()>& saveDialogAnswer()
{
    static std::function<QString()> answer;
    return answer;
}

} // namespace

QString CROSS_OS_GetDirectoryFromLocationTag(QString tag)
{
    const QString documents = documentsFolder();
    const QString appData = appDataFolder();
    // mkpath tolerates a folder that another thread creates meanwhile; a failure shows later,
    // when the caller opens a file there.
    QDir dir;
    dir.mkpath(documents + QStringLiteral("/Models"));
    dir.mkpath(documents + QStringLiteral("/Reports"));
    dir.mkpath(appData + QStringLiteral("/Logs"));
    dir.mkpath(appData + QStringLiteral("/Settings"));
    dir.mkpath(historyFolder());
    dir.mkpath(appData + QStringLiteral("/Models/Purchased"));

    QString path;
    if (tag == QLatin1String("APPLICATION_DIR")) {
        // The bundle layout keeps resources beside the executable's folder.
        QDir appDir(QCoreApplication::applicationDirPath());
        appDir.cdUp();
        appDir.cd(QStringLiteral("Resources"));
        path = appDir.path();
    } else if (tag == QLatin1String("EXECUTABLE_DIR")) {
        path = QCoreApplication::applicationDirPath();
    } else if (tag == QLatin1String("TEMP_DIR")) {
        path = historyFolder();
    } else if (tag == QLatin1String("DOCUMENTS_DIR")) {
        path = documents + QStringLiteral("/Models");
    } else if (tag == QLatin1String("REPORTS_DIR")) {
        path = documents + QStringLiteral("/Reports");
    } else if (tag == QLatin1String("LOG_DIR")) {
        path = appData + QStringLiteral("/Logs");
    } else if (tag == QLatin1String("SETTINGS_DIR")) {
        path = appData + QStringLiteral("/Settings");
    } else if (tag == QLatin1String("PurchasedModelPath_DIR")) {
        path = appData + QStringLiteral("/Models/Purchased");
    } else {
        // Callers rely on getting a folder back; the warning makes a misspelt tag findable.
        qWarning("Unknown location tag \"%s\": using the working folder", qPrintable(tag));
    }
    return QDir(path).absolutePath();
}

void CROSS_OS_SetSaveFileDialogAnswer(std::function<QString()> answer)
{
    saveDialogAnswer() = std::move(answer);
}

QString CROSS_OS_AppendExpectedExtension(const QString& fileName, const QStringList& extensions)
{
    if (extensions.isEmpty())
        return fileName;
    const QString last = fileName.split(QLatin1Char('.')).last();
    if (last == extensions.first())
        return fileName;
    return fileName + QLatin1Char('.') + extensions.first();
}

QString CROSS_OS_GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                 const QStringList& extensions)
{
    // The dialog itself must not ask about replacing: the name it returns may still get an
    // extension, and the question is about the final name.
    QString name = saveDialogAnswer() ? saveDialogAnswer()()
                                      : QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr,
                                                                     QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return QString();
    name = CROSS_OS_AppendExpectedExtension(name, extensions);
    if (!QFileInfo::exists(name))
        return name;

    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(QObject::tr("The file '") + name + QObject::tr("' already exists"));
    box.setInformativeText(QObject::tr("Do you want to replace the existing file?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() == QMessageBox::No)
        return QString();
    return name;
}

QString StreamInTextQuotes(QTextStream& stream)
{
    const QChar quote(QLatin1Char('"'));
    QString word;
    stream >> word;
    const int quotes = word.count(quote);
    if (quotes == 1) {
        QString phrase = word;
        for (;;) {
            stream.skipWhiteSpace();
            if (stream.atEnd())
                break;
            QString next;
            stream >> next;
            phrase += QLatin1Char(' ') + next;
            if (next.contains(quote))
                break;
        }
        phrase.remove(quote);
        return phrase;
    }
    if (quotes == 2)
        word.remove(quote);
    return word;
}

void Enable_User_Waiting_Cursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void Disable_User_Waiting_Cursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

void getDiskFreeSpace(QString folder)
{
    Q_UNUSED(folder);
}
