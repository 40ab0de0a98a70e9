#pragma once

#include <QString>
#include <QVector>

// A printer's firmware version label ("3.14", or "3.12.14"), compared part by part, for the checks
// that take the version as a pair of whole numbers (the alias needs 3.10 or later: "3.9" is
// older). The checks against 3.14 and 3.16 read the label as one decimal number instead.
class TevkFirmwareVersion
{
public:
    // Two or three whole, non-negative parts joined by dots; anything else is unreadable.
    explicit TevkFirmwareVersion(const QString& label);

    bool isValid() const { return !m_parts.isEmpty(); }
    // A missing third part counts as 0. An unreadable label is older than every version: the
    // panel then offers nothing that needs newer firmware.
    bool atLeast(int major, int minor, int patch = 0) const;

private:
    QVector<int> m_parts; // empty when unreadable
};
