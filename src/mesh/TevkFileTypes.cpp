/*
 * Derives the suffix tests and the dialog filter from the header's constants. modelSuffixes()
 * feeds the openable list and the model test, so a mesh format added there also reaches the "All"
 * entry. Its separate dialog entry is written out in openDialogFilter().
 */
#include "TevkFileTypes.h"

#include <QCoreApplication>

namespace TevkFileTypes {

namespace {
QString pattern(const QString& suffix)
{
    return QStringLiteral("*.") + suffix;
}
} // namespace

QStringList modelSuffixes()
{
    return {QLatin1String(kStl), QLatin1String(kObj), QLatin1String(k3mf), QLatin1String(kAmf)};
}

QStringList openableSuffixes()
{
    return modelSuffixes() << QLatin1String(kProject);
}

bool isModelSuffix(const QString& suffix)
{
    // Whole entries are compared: "STL" matches, ".stl" with its dot does not.
    return modelSuffixes().contains(suffix, Qt::CaseInsensitive);
}

bool isProjectSuffix(const QString& suffix)
{
    return suffix.compare(QLatin1String(kProject), Qt::CaseInsensitive) == 0;
}

bool isOpenableSuffix(const QString& suffix)
{
    return isModelSuffix(suffix) || isProjectSuffix(suffix);
}

QStringList nameFilters(const QStringList& suffixes)
{
    QStringList patterns;
    for (const QString& suffix : suffixes)
        patterns << pattern(suffix);
    return patterns;
}

QString openDialogFilter()
{
    const auto label = [](const char* text) { return QCoreApplication::translate("TevkFileTypes", text); };
    const auto entry = [](const QString& name, const char* suffix) {
        // Both places are filled in one call, so a "%1" inside a translated name stays plain text.
        return QStringLiteral("%1 (%2)").arg(name, pattern(QLatin1String(suffix)));
    };
    const QStringList entries{
        QStringLiteral("%1 (%2)").arg(label("All"), nameFilters(openableSuffixes()).join(QLatin1Char(' '))),
        entry(label("STL Files"), kStl),
        entry(label("OBJ Files"), kObj),
        entry(label("3MF Files"), k3mf),
        entry(label("AMF Files"), kAmf),
        entry(label("Tevk Project"), kProject)};
    // Qt's file dialogs split filters at ";;" and the patterns within one at spaces.
    return entries.join(QStringLiteral(";;"));
}

} // namespace TevkFileTypes
