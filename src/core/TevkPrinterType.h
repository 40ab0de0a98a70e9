#pragma once

#include <QString>

// The printer models the program knows, by the exact names printers and settings use.
namespace TevkPrinterType {
extern const QString VK5;
extern const QString TORVU;
extern const QString TORVU_B;
extern const QString TORVU_C;
extern const QString TORVU_C_BETA;
extern const QString TORVU_2;
extern const QString TORVU_2_BETA;
extern const QString TORVU_2_BRAX;
extern const QString TORVU_2_PRO;
extern const QString TORVU_2_PRO_PLUS;
extern const QString TORVU_PLUSSIGN;
extern const QString TORVU_PIRL;
extern const QString TORVU_PIRL2;
extern const QString TORVU_J;
extern const QString TORVU_J_JVX;
extern const QString QX8;
extern const QString TORVU_KIRN;
extern const QString TORVU_BRAX;
extern const QString TORVU_PLUS;
extern const QString TORVU_PLUS_JVX;
extern const QString TORVU_PRO;
extern const QString TORVU_PRO_BRAX;
extern const QString TORVU_PRO_JVX;
extern const QString KDUNL_13_WENO;
extern const QString KDUNL_15;
extern const QString KDUNL_23;
extern const QString VELK;
} // namespace TevkPrinterType
