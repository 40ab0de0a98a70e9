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
        if (m_deviceIds.contains(device))
            m_backend->unrefDevice(device); // the entry is replaced below, with its reference
        m_backend->refDevice(device);
        m_deviceIds.insert(device, channel->getDeviceId());
        m_devices.insert(channel->getDeviceId(), channel);
        emit deviceAttached(channel);
    }
    m_backend->unrefDevice(device); // the callback's reference
}

void LibUsbManager::onDeviceLeft(void* device)
{
    const auto it = m_deviceIds.find(device);
    if (it != m_deviceIds.end()) {
        const int id = it.value();
        m_deviceIds.erase(it);
        emit deviceDetached(id);
        m_backend->unrefDevice(device); // the registry's reference
    }
    m_backend->unrefDevice(device); // the callback's reference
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
