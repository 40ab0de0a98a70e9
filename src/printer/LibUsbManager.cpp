#include "LibUsbManager.h"

#include "TevkLibUsbBackend.h"
#include "TevkPrinterTypes.h"
#include "USBDevice.h"

#include <QDebug>
#include <QList>

LibUsbManager* LibUsbManager::getInstance()
{
    static TevkLibUsbBackend* backend = new TevkLibUsbBackend;
    static LibUsbManager* instance = new LibUsbManager(backend);
    return instance;
}

LibUsbManager::LibUsbManager(UsbBackend* backend, QObject* parent) : QThread(parent), m_backend(backend)
{
    TevkPrinterTypes::registerMetaTypes();
    connect(this, &LibUsbManager::deviceArrived, this, &LibUsbManager::onDeviceArrived);
    connect(this, &LibUsbManager::deviceLeft, this, &LibUsbManager::onDeviceLeft);
}

LibUsbManager::~LibUsbManager()
{
    stopEvents();
    qDeleteAll(m_devices);
    m_devices.clear();
    for (void* device : m_deviceIds.keys())
        m_backend->unrefDevice(device);
    m_deviceIds.clear();
    if (m_usbUp)
        m_backend->exit();
}

void LibUsbManager::initRegister()
{
    if (!m_backend->init()) {
        qCritical() << "libusb init failed: USB printers are not watched";
        return;
    }
    m_usbUp = true;
    if (m_backend->hasHotplug())
        qDebug() << "support usb hotplug!!!";
    else
        qCritical() << "not support usb hotplugs!!!";

    // Printers already attached are announced inside the registration; they are opened once it
    // has returned, not from within the USB library's callback.
    m_enumerating = true;
    const bool arrivals = m_backend->registerHotplug(true, kVendorId, kProductId, true,
                                                     [this](void* device, bool) { deviceCallback(device, true); });
    m_enumerating = false;
    const QList<void*> present = m_present;
    m_present.clear();
    if (!arrivals) {
        qCritical() << "libusb hotplug register failed for attath!";
        for (void* device : present)
            m_backend->unrefDevice(device);
        return;
    }
    if (!m_backend->registerHotplug(false, kVendorId, kProductId, true,
                                    [this](void* device, bool) { deviceCallback(device, false); }))
        qCritical() << "libusb hotplug register failed for detath!";
    for (void* device : present)
        onDeviceArrived(device);
}

void LibUsbManager::deviceCallback(void* device, bool arrived)
{
    // The GUI thread handles the device later; the reference keeps it valid until then.
    m_backend->refDevice(device);
    if (arrived && m_enumerating) {
        m_present.append(device);
    } else if (arrived) {
        emit deviceArrived(device);
    } else {
        qDebug() << "libusb detech!!";
        emit deviceLeft(device);
    }
}

void LibUsbManager::onDeviceArrived(void* device)
{
    // The same device announced again without a departure in between (a hub that reset it, an
    // arrival raised twice): its channel holds the interface and a handle that may no longer
    // reach the printer. It goes as on a departure, and the device is opened afresh (the
    // callback's reference keeps the device valid meanwhile).
    if (m_deviceIds.contains(device))
        dropChannel(device);
    UsbDeviceDescriptor descriptor;
    void* handle = nullptr;
    int rc = 0;
    if (!m_backend->deviceDescriptor(device, &descriptor)) {
        qCritical() << "get descriptor failed!!!";
    } else if ((rc = m_backend->open(device, &handle)) != 0) {
        qCritical().noquote() << "libusbmanager - Can't open usb device @ " +
                                     QString::number(m_backend->deviceAddress(device)) +
                                     " ERROR NO: " + QString::number(rc);
    } else if (m_backend->claimInterface(handle, kInterface) != 0) {
        qCritical() << "libusb claim interface is failed!";
        // Another program, or an earlier open of ours, holds the printer: let go of it.
        m_backend->close(handle);
    } else {
        auto* channel = new USBDevice(m_backend, handle, descriptor);
        channel->setDeviceId(m_nextId++);
        m_backend->refDevice(device);
        m_deviceIds.insert(device, channel->getDeviceId());
        m_devices.insert(channel->getDeviceId(), channel);
        emit deviceAttached(channel);
    }
    m_backend->unrefDevice(device); // the callback's reference
}

void LibUsbManager::onDeviceLeft(void* device)
{
    if (m_deviceIds.contains(device))
        dropChannel(device);
    m_backend->unrefDevice(device); // the callback's reference
}

void LibUsbManager::dropChannel(void* device)
{
    const int id = m_deviceIds.value(device);
    // While the signal is delivered the channel is still registered: a panel bound to it unbinds
    // (and may remove it by serial number itself) before it is gone.
    emit deviceDetached(id);
    m_deviceIds.remove(device);
    // Its handle is closed and its read thread ended here: a printer that left must not keep
    // them until someone remembers to remove it.
    delete m_devices.take(id);
    m_backend->unrefDevice(device); // the registry's reference
}

void LibUsbManager::removeDeviceBySN(const QString& sn)
{
    int found = -1;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        if (it.value()->getSerialNum() == sn)
            found = it.key();
    }
    if (found < 0)
        return;
    delete m_devices.take(found);
}

void LibUsbManager::stopEvents()
{
    m_stop = true;
    wait();
    m_stop = false; // a later start runs again
}

void LibUsbManager::run()
{
    while (!m_stop)
        m_backend->handleEvents(kEventPollMs);
}
