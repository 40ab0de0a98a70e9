#pragma once

#include <QString>
#include <QStringList>

// The file types the program opens: the mesh formats its importers read and its own project
// file. Every dialog, drop check and folder listing takes its suffixes from here, so a format
// the loader learns is offered everywhere at once. Suffixes are lower case, without the dot, and
// compared case-insensitively.
namespace TevkFileTypes {

inline constexpr char kStl[] = "stl";
inline constexpr char kObj[] = "obj";
inline constexpr char k3mf[] = "3mf";
inline constexpr char kAmf[] = "amf";
inline constexpr char kProject[] = "tevk";

// The mesh formats, in the order the Open dialog lists them.
QStringList modelSuffixes();
// The mesh formats and the project file: what Open and a drop onto the workspace take.
QStringList openableSuffixes();

bool isModelSuffix(const QString& suffix);
bool isProjectSuffix(const QString& suffix);
bool isOpenableSuffix(const QString& suffix);

// "*.stl"-style patterns of the suffixes, for a folder listing.
QStringList nameFilters(const QStringList& suffixes);
// The Open dialog's filter: every openable type together first, then each on its own.
QString openDialogFilter();

} // namespace TevkFileTypes
