#pragma once

class QSettings;

// The power-management values Windows keeps for the printer's USB device (vendor 0x8888, product
// 0x0009): each missing one under a "Device" group gets its default, so that the system does not
// suspend the printer's port during a print. Other platforms keep no such values: there the
// start-up does nothing and opens no store.
class TevkUsbPowerSettings
{
public:
    TevkUsbPowerSettings() = delete;

    // Opens the device's registry entry and completes it, where the platform has one.
    static void apply();
    // Writes each missing value under every second-level group named exactly "Device".
    static void completeDeviceGroups(QSettings& store);
};
