#include "TevkOSWrapperFunctions.h"

#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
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

QString CROSS_OS_AppendExpectedExtension(const QString& fileName, const QStringList& extensions)
{
    if (extensions.isEmpty())
        return fileName;
    const QString last = fileName.split(QLatin1Char('.')).last();
    if (last == extensions.first())
        return fileName;
    return fileName + QLatin1Char('.') + extensions.first();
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
