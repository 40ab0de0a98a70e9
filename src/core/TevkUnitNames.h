#pragma once

#include <QString>

// The length units a mesh or a model instance can be given in; compared as exact texts.
namespace TevkUnitNames {
inline const QString MILLIMETER = QStringLiteral("millimeter");
inline const QString INCH = QStringLiteral("inch");
inline const QString METER = QStringLiteral("meter");
inline const QString FEET = QStringLiteral("feet");
inline const QString MICRON = QStringLiteral("micron");
} // namespace TevkUnitNames
