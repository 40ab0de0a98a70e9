/*
 * Splits a dotted label into numbers padded to three parts, so that atLeast can compare them in
 * order from the left.
 */
#include "TevkFirmwareVersion.h"

#include <QStringList>

#include <algorithm>

TevkFirmwareVersion::TevkFirmwareVersion(const QString& label)
{
    const QStringList parts = label.trimmed().split(QLatin1Char('.'));
    if (parts.size() < 2 || parts.size() > 3)
        return;
    QVector<int> numbers;
    for (const QString& part : parts) {
        bool ok = false;
        // A blank part such as the middle of "3..1" fails here, so at(0) below is not reached on
        // an empty string.
        const int number = part.toInt(&ok);
        // toInt takes a sign and surrounding blanks: "3. 1" or "3.-1" is no version.
        if (!ok || !part.at(0).isDigit() || !part.back().isDigit())
            return;
        numbers << number;
    }
    numbers.resize(3);
    m_parts = numbers;
}

bool TevkFirmwareVersion::atLeast(int major, int minor, int patch) const
{
    if (!isValid())
        return false;
    const QVector<int> wanted{major, minor, patch};
    // Numbers, not text, are compared: 3.9.0 sorts before 3.10.0.
    return !std::lexicographical_compare(m_parts.begin(), m_parts.end(), wanted.begin(), wanted.end());
}
