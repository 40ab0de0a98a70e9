/*
 * Turns a settings value into a bool, reading texts by their content.
 */
#include "TevkSettingsFlag.h"

#include <QString>
#include <QVariant>

bool tevkReadSettingsFlag(const QVariant& value)
{
    if (value.type() != QVariant::String)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool number = false;
    // "2" gives true; "0", "1.5" and "yes" give false.
    const int n = text.toInt(&number);
    return number && n != 0;
}
