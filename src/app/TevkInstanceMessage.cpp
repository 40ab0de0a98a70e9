/*
 * Packs command-line arguments into a compact JSON array and unpacks them again. Output of
 * fieldsFromArguments goes through encode, which puts a tag ahead of the fields; decode demands
 * that tag and returns what follows it.
 */
#include "TevkInstanceMessage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace TevkInstanceMessage {

namespace {

const QString kTag = QStringLiteral("tevk-args");

QString absolute(const QString& path, const QString& workingDir)
{
    // Resolving an empty path would yield the working folder itself.
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QDir(workingDir).absoluteFilePath(path));
}

} // namespace

QStringList fieldsFromArguments(const QStringList& arguments, const QString& workingDir)
{
    const int count = arguments.size();
    // A lone path is not split, so a ";" in its name survives.
    if (count == 1)
        return {absolute(arguments.first(), workingDir)};
    if (count != 4 && count != 5)
        return {};
    QStringList files = arguments.first().split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (QString& file : files)
        file = absolute(file, workingDir);
    QStringList fields = arguments;
    fields[0] = files.join(QLatin1Char(';'));
    return fields;
}

QString encode(const QStringList& fields)
{
    QJsonArray array;
    array.append(kTag);
    for (const QString& field : fields)
        array.append(field);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool decode(const QString& message, QStringList* fields)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    const QJsonArray array = doc.array();
    // The tag is an element too: 2 to 6 elements carry 1 to 5 fields, and an encoded empty list is
    // refused.
    if (array.size() < 2 || array.size() > kMaxFields + 1 || array.first().toString() != kTag)
        return false;
    // Collected apart, so that a refusal midway leaves the caller's list untouched.
    QStringList out;
    for (int i = 1; i < array.size(); ++i) {
        // toString would turn a number into an empty field.
        if (!array.at(i).isString())
            return false;
        const QString field = array.at(i).toString();
        if (field.size() > kMaxFieldChars)
            return false;
        out << field;
    }
    *fields = out;
    return true;
}

} // namespace TevkInstanceMessage
