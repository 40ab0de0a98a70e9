#pragma once

#include <QPair>
#include <QString>

// Printer data kept in the user settings rather than in the device table.
class TevkAppSettingUtility
{
public:
    // (X, Y) pixels from "Device"/<type>/"ResolutionX" and "ResolutionY"; (2560, 1600) when unset.
    static QPair<int, int> getPrinterResolution(const QString& type);
};
