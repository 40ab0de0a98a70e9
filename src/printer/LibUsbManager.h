#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QThread>

#include <atomic>

class USBDevice;
class UsbBackend;

// The process-wide watcher of printers attached by USB: opens each arriving printer, keeps the
// registry of their channels and reports arrivals and departures. Its thread only runs the USB
// event handling, where later hot-plug callbacks happen; everything else runs on the GUI thread.
class LibUsbManager : public QThread
{
    Q_OBJECT
public:
    static constexpr quint16 kVendorId = 0x8888;
    static constexpr quint16 kProductId = 0x0009;
    static constexpr int kInterface = 0;
    static constexpr int kEventPollMs = 200; // how soon a stop request is seen

    // The manager of the program, on libusb; made on the first call, on the GUI thread.
    static LibUsbManager* getInstance();

    // A manager on another backend (the tests' fake). `backend` is not owned.
    explicit LibUsbManager(UsbBackend* backend, QObject* parent = nullptr);
    // Stops the event thread, deletes the registered channels and ends USB.
    ~LibUsbManager() override;

    // Starts USB and registers the hot-plug callbacks. Printers already attached have been
    // opened and reported when it returns. A USB that cannot be started is logged and stays off.
    void initRegister();
    USBDevice* getDevice(int id) const { return m_devices.value(id, nullptr); }
    // Every registered channel, by id: the printers a listener that came late has not seen.
    QList<USBDevice*> devices() const { return m_devices.values(); }
    // Deletes the registered channel of that serial number (the newest of several). A channel
    // whose printer left is deleted already; this is for a panel that lets go of a printer.
    void removeDeviceBySN(const QString& sn);
    // Ends the event thread; for a clean exit.
    void stopEvents();
    bool usbAvailable() const { return m_usbUp; }

signals:
    void deviceArrived(void* device);
    void deviceLeft(void* device);
    // A printer was opened and its channel registered; the channel stays the manager's.
    void deviceAttached(USBDevice* device);
    // The printer of that channel left, or arrived again and gets a new channel. The channel is
    // deleted as soon as the signal has been delivered: a receiver that holds it must let go of
    // it inside the signal (connect directly, or block on the thread that uses it).
    void deviceDetached(int deviceId);

public slots:
    void onDeviceArrived(void* device);
    void onDeviceLeft(void* device);

protected:
    void run() override;

private:
    // Runs wherever the backend calls it: keeps the device alive until it is handled.
    void deviceCallback(void* device, bool arrived);
    // Reports the registered device's channel detached, then deletes it and drops the entry.
    void dropChannel(void* device);

    UsbBackend* m_backend;
    bool m_usbUp = false;
    int m_nextId = 0;
    QMap<void*, int> m_deviceIds; // each key holds a device reference while it is here
    QMap<int, USBDevice*> m_devices;
    std::atomic_bool m_stop{false};
    // While the arrival callback is registered: the printers already attached, collected.
    std::atomic_bool m_enumerating{false};
    QList<void*> m_present;
};
