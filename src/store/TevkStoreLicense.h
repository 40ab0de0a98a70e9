#pragma once

#include <QString>
#include <QVector>

// The Creative Commons licences a store model can carry, by the number the service sends (0 to
// 7). The detail page shows them as linked sentences, the licence dialog and the library's
// details view with icons; all of them read this one table so that a number never means two
// things. A number outside 0 to 7 is unknown to the table: no name, no icons, no link.
class TevkStoreLicense
{
public:
    static constexpr int kUnknown = 0;
    static constexpr int kLast = 7;
    static constexpr int kIconCount = 6;

    // 0 to 7.
    static bool isListed(int number);
    // The untranslated name ("Unknown" for 0, empty outside the table), for the caller to
    // translate in its own context (the names are marked for translation in both the detail page's
    // and the licence dialog's context).
    static const char* sourceName(int number);
    // The icons to show, left to right, as numbers 1 to 6 (1 the Creative Commons logo,
    // 2 Attribution, 3 Non-commercial, 4 Share Alike, 5 Public domain, 6 No Derivatives).
    static QVector<int> icons(int number);
    // The resource of icon 1 to 6, in the library bundle; empty outside 1 to 6.
    static QString iconPath(int icon);
    // The licence's deed on the Creative Commons site, over https; empty for 0 and outside the table.
    static QString deedUrl(int number);
};
