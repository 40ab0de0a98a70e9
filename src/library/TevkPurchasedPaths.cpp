/*
 * Turns account and service text into file and folder names, and checks a path against its folder.
 * userFolderName and jobFileBaseName pass their text through plainName; isInside works on the path
 * text alone, without looking at the disk.
 */
#include "TevkPurchasedPaths.h"

#include <QDir>
#include <QStringList>

QString TevkPurchasedPaths::plainName(const QString& text, int maxChars)
{
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control)
            continue;
        name.append(c);
    }
    while (name.startsWith('.'))
        name.remove(0, 1);
    return name.left(maxChars).trimmed();
}

QString TevkPurchasedPaths::userFolderName(const QString& email)
{
    QString name = email;
    name.remove('@');
    name.remove('.');
    name = plainName(name);
    // A folder must have a name: without one the jobs would lie in the shared folder itself.
    return name.isEmpty() ? QStringLiteral("unknown") : name;
}

QString TevkPurchasedPaths::userFolder(const QString& root, const QString& email)
{
    return root + "/" + userFolderName(email);
}

QString TevkPurchasedPaths::jobFileBaseName(const QString& modelName, const QString& jobUrl)
{
    const QStringList parts = jobUrl.split('_');
    // The address "x_42_y" splits into x, 42 and y and gives the key 42; without a "_" the key is
    // empty.
    const QString key = parts.size() >= 2 ? plainName(parts.at(1), 64) : QString();
    QString model = plainName(modelName);
    if (model.isEmpty())
        model = QStringLiteral("job");
    return model + "_" + key;
}

bool TevkPurchasedPaths::isInside(const QString& path, const QString& folder)
{
    const QString cleanFolder = QDir::cleanPath(QDir(folder).absolutePath());
    // A relative path is taken from folder, not from the working directory.
    const QString cleanPath = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    // The added "/" keeps /a/bc from counting as inside /a/b.
    return cleanPath.startsWith(cleanFolder + "/") && cleanPath.size() > cleanFolder.size() + 1;
}
