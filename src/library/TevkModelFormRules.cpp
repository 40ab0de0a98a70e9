/*
 * Holds two anchored patterns, each compiled on its first call and shared by later callers.
 */
#include "TevkModelFormRules.h"

#include <QRegularExpression>

const QRegularExpression& TevkModelFormRules::nameRule()
{
    static const QRegularExpression rule(QStringLiteral("^[^%&',;=?$*/\\\\<>|:\"]{1,48}$"));
    return rule;
}

const QRegularExpression& TevkModelFormRules::priceRule()
{
    // The first branch demands a leading digit from 1 to 9, so 0.99 needs its own; 0.50 matches
    // neither.
    static const QRegularExpression rule(QStringLiteral("^(?:[1-9][0-9]{0,20}(?:\\.[0-9]{1,2})?|0\\.99)$"));
    return rule;
}
