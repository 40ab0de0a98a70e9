/*
 * Turns a licence number into its name, icons and deed address from one table built on first use.
 * The lookups by licence number go through licence(), which answers an unlisted number with an
 * empty entry, so they need no range check of their own. iconPath() takes an icon number instead
 * and checks that range itself.
 */
#include "TevkStoreLicense.h"

#include <QtGlobal>

namespace {
struct Licence
{
    const char* name;
    const char* deedPath; // on creativecommons.org; null for the unknown licence
    QVector<int> icons;
};

// Marked in both contexts that show the names; the table itself holds the source texts.
const char* const kMarks[] = {
    QT_TRANSLATE_NOOP("LicenseShowUI", "Unknown"),
    QT_TRANSLATE_NOOP("LicenseShowUI", "Creative Commons - Attribution"),
    QT_TRANSLATE_NOOP("LicenseShowUI", "Creative Commons - Attribution - Share Alike"),
    QT_TRANSLATE_NOOP("LicenseShowUI", "Creative Commons - Attribution - No Derivatives"),
    QT_TRANSLATE_NOOP("LicenseShowUI", "Creative Commons - Attribution - Non-commercial"),
    QT_TRANSLATE_NOOP("LicenseShowUI", "Creative Commons - Attribution - Non-commercial - share Alike"),
    QT_TRANSLATE_NOOP("LicenseShowUI", "Creative Commons - Attribution - Non-commercial - No Derivatives"),
    QT_TRANSLATE_NOOP("LicenseShowUI", "Creative Commons - Public Domain Dedication"),
    QT_TRANSLATE_NOOP("ModelDetailWidget", "Unknown"),
    QT_TRANSLATE_NOOP("ModelDetailWidget", "Creative Commons - Attribution"),
    QT_TRANSLATE_NOOP("ModelDetailWidget", "Creative Commons - Attribution - Share Alike"),
    QT_TRANSLATE_NOOP("ModelDetailWidget", "Creative Commons - Attribution - No Derivatives"),
    QT_TRANSLATE_NOOP("ModelDetailWidget", "Creative Commons - Attribution - Non-commercial"),
    QT_TRANSLATE_NOOP("ModelDetailWidget", "Creative Commons - Attribution - Non-commercial - share Alike"),
    QT_TRANSLATE_NOOP("ModelDetailWidget", "Creative Commons - Attribution - Non-commercial - No Derivatives"),
    QT_TRANSLATE_NOOP("ModelDetailWidget", "Creative Commons - Public Domain Dedication"),
};

// A row's position is its licence number, so rows must keep their order and number kLast + 1.
// Number 5 gives the row with icons 1, 2, 3, 4; -1 and 8 give the empty entry. The reference stays
// valid, as both objects are static.
const Licence& licence(int number)
{
    static const Licence table[] = {
        {kMarks[0], nullptr, {}},
        {kMarks[1], "/licenses/by/4.0/", {1, 2}},
        {kMarks[2], "/licenses/by-sa/4.0/", {1, 2, 4}},
        {kMarks[3], "/licenses/by-nd/4.0/", {1, 2, 6}},
        {kMarks[4], "/licenses/by-nc/4.0/", {1, 2, 3}},
        {kMarks[5], "/licenses/by-nc-sa/4.0/", {1, 2, 3, 4}},
        {kMarks[6], "/licenses/by-nc-nd/4.0/", {1, 2, 3, 6}},
        {kMarks[7], "/publicdomain/zero/1.0/deed.en", {1, 5}},
    };
    // The name is an empty string, not null, so callers can use it as a C string.
    static const Licence none{"", nullptr, {}};
    return TevkStoreLicense::isListed(number) ? table[number] : none;
}
} // namespace

bool TevkStoreLicense::isListed(int number)
{
    return number >= kUnknown && number <= kLast;
}

const char* TevkStoreLicense::sourceName(int number)
{
    return licence(number).name;
}

QVector<int> TevkStoreLicense::icons(int number)
{
    return licence(number).icons;
}

QString TevkStoreLicense::iconPath(int icon)
{
    // Stops icon numbers that have no picture: 0 and 7 give an empty path, 4 gives the one ending
    // in license4.png.
    if (icon < 1 || icon > kIconCount)
        return QString();
    return QStringLiteral(":/img/image/licenseicons/license%1.png").arg(icon);
}

QString TevkStoreLicense::deedUrl(int number)
{
    const char* path = licence(number).deedPath;
    // Without this test the result would be the bare site address, which is no deed.
    if (!path)
        return QString();
    return QStringLiteral("https://creativecommons.org") + QLatin1String(path);
}
