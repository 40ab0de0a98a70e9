#pragma once

#include <QString>

// The printer models the program knows, by the exact names printers and settings use.
// Inline variables, so that a static of another file that is built from these names at start-up
// always sees them constructed first.
namespace TevkPrinterType {
inline const QString VK5 = QStringLiteral("VK5");
inline const QString TORVU = QStringLiteral("TORVU");
inline const QString TORVU_B = QStringLiteral("TORVU B");
inline const QString TORVU_C = QStringLiteral("TORVU C");
inline const QString TORVU_C_BETA = QStringLiteral("TORVU C BETA");
inline const QString TORVU_2 = QStringLiteral("TORVU 2");
inline const QString TORVU_2_BETA = QStringLiteral("TORVU 2 BETA");
inline const QString TORVU_2_BRAX = QStringLiteral("TORVU 2 BRAX");
inline const QString TORVU_2_PRO = QStringLiteral("TORVU 2 PRO");
inline const QString TORVU_2_PRO_PLUS = QStringLiteral("TORVU 2 PRO PLUS");
inline const QString TORVU_PLUSSIGN = QStringLiteral("TORVU+");
inline const QString TORVU_PIRL = QStringLiteral("TORVU PIRL");
inline const QString TORVU_PIRL2 = QStringLiteral("TORVU PIRL2");
inline const QString TORVU_J = QStringLiteral("TORVU J");
inline const QString TORVU_J_JVX = QStringLiteral("TORVU J JVX");
inline const QString QX8 = QStringLiteral("QX 8");
inline const QString TORVU_KIRN = QStringLiteral("TORVU KIRN");
inline const QString TORVU_BRAX = QStringLiteral("TORVU BRAX");
inline const QString TORVU_PLUS = QStringLiteral("TORVU PLUS");
inline const QString TORVU_DJ = QStringLiteral("TORVU DJ");
inline const QString TORVU_DJ2 = QStringLiteral("TORVU DJ2");
inline const QString TORVU_PLUS_JVX = QStringLiteral("TORVU PLUS JVX");
inline const QString TORVU_PRO = QStringLiteral("TORVU PRO");
inline const QString TORVU_PRO_BRAX = QStringLiteral("TORVU PRO BRAX");
inline const QString TORVU_PRO_JVX = QStringLiteral("TORVU PRO JVX");
inline const QString KDUNL_13_WENO = QStringLiteral("kDUNL 13 WENO");
inline const QString KDUNL_15 = QStringLiteral("kDUNL 15");
inline const QString KDUNL_23 = QStringLiteral("kDUNL 23");
inline const QString VELK = QStringLiteral("VELK");
} // namespace TevkPrinterType
