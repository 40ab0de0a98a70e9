#pragma once

#include <QString>
#include <QVector>

// A printer's firmware version label ("3.14", or "3.12.14"), compared part by part: read as one
// decimal number, "3.9" would pass for newer than "3.14".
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
