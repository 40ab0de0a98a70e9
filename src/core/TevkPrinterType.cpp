/*
 * Spells out the printer model names as QString constants. TevkPrinterTypeMgr and TevkUtils
 * compare them with ==, which is exact and case-sensitive, so a changed space or letter makes a
 * stored name stop matching. QStringLiteral lays the characters out at compile time, so making a
 * constant allocates nothing.
 */
#include "TevkPrinterType.h"

namespace TevkPrinterType {
const QString VK5 = QStringLiteral("VK5");
const QString TORVU = QStringLiteral("TORVU");
const QString TORVU_B = QStringLiteral("TORVU B");
const QString TORVU_C = QStringLiteral("TORVU C");
const QString TORVU_C_BETA = QStringLiteral("TORVU C BETA");
const QString TORVU_2 = QStringLiteral("TORVU 2");
const QString TORVU_2_BETA = QStringLiteral("TORVU 2 BETA");
const QString TORVU_2_BRAX = QStringLiteral("TORVU 2 BRAX");
const QString TORVU_2_PRO = QStringLiteral("TORVU 2 PRO");
const QString TORVU_2_PRO_PLUS = QStringLiteral("TORVU 2 PRO PLUS");
// A different name from "TORVU PLUS" below; neither matches the other in a comparison.
const QString TORVU_PLUSSIGN = QStringLiteral("TORVU+");
const QString TORVU_PIRL = QStringLiteral("TORVU PIRL");
const QString TORVU_PIRL2 = QStringLiteral("TORVU PIRL2");
const QString TORVU_J = QStringLiteral("TORVU J");
const QString TORVU_J_JVX = QStringLiteral("TORVU J JVX");
const QString QX8 = QStringLiteral("QX 8");
const QString TORVU_KIRN = QStringLiteral("TORVU KIRN");
const QString TORVU_BRAX = QStringLiteral("TORVU BRAX");
const QString TORVU_PLUS = QStringLiteral("TORVU PLUS");
const QString TORVU_PLUS_JVX = QStringLiteral("TORVU PLUS JVX");
const QString TORVU_PRO = QStringLiteral("TORVU PRO");
const QString TORVU_PRO_BRAX = QStringLiteral("TORVU PRO BRAX");
const QString TORVU_PRO_JVX = QStringLiteral("TORVU PRO JVX");
// The lower-case k belongs to the name: "KDUNL 13 WENO" would not compare equal.
const QString KDUNL_13_WENO = QStringLiteral("kDUNL 13 WENO");
const QString KDUNL_15 = QStringLiteral("kDUNL 15");
const QString KDUNL_23 = QStringLiteral("kDUNL 23");
const QString VELK = QStringLiteral("VELK");
} // namespace TevkPrinterType
