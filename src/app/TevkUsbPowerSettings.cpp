/*
 * Walks two levels of groups in a settings store and fills in missing device values. On Windows,
 * apply hands it the registry branch of the printer's USB device; elsewhere apply is empty.
 */
#include "TevkUsbPowerSettings.h"

#include <QSettings>
#include <QStringList>

#include <utility>

void TevkUsbPowerSettings::apply()
{
#ifdef Q_OS_WIN
    QSettings store(QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\Setup\\Upgrade\\PnP\\CurrentControlSet\\Control\\"
                                   "DeviceMigration\\Devices\\USB\\VID_8888&PID_0009"),
                    QSettings::NativeFormat);
    completeDeviceGroups(store);
#endif
}

void TevkUsbPowerSettings::completeDeviceGroups(QSettings& store)
{
    static const std::pair<const char*, int> defaults[] = {
        {"DeviceIdleEnabled", 1}, {"DeviceIdleIgnoreWakeEnable", 1}, {"UserSetDeviceIdleEnabled", 1},
        {"DefaultIdleState", 1},  {"DefaultIdleTimeout", 100000},    {"DeviceSelectiveSuspended", 1},
    };
    const QStringList groups = store.childGroups();
    // childGroups lists names relative to the current group, so each beginGroup needs its endGroup
    // before the next name is used.
    for (const QString& group : groups) {
        store.beginGroup(group);
        const QStringList inner = store.childGroups();
        for (const QString& device : inner) {
            if (device != QLatin1String("Device"))
                continue;
            store.beginGroup(device);
            for (const auto& entry : defaults) {
                // Existing values are kept, even a 0 where the default is 1, so repeated runs
                // change nothing further.
                if (!store.contains(QLatin1String(entry.first)))
                    store.setValue(QLatin1String(entry.first), entry.second);
            }
            store.endGroup();
        }
        store.endGroup();
    }
}
