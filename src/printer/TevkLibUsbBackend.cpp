/*
 * Implements the USB backend on libusb's default context, passing devices and handles through as
 * untyped pointers. init has to succeed before the other calls, and exit undoes it together with
 * the hot-plug registrations. Callbacks given to registerHotplug are stored here, and libusb
 * reaches them through one plain function that gets a pointer to the stored copy.
 */
#include "TevkLibUsbBackend.h"

#include <libusb.h>

UsbBackend::Status TevkLibUsbBackend::bulkTransfer(void* handle, unsigned char endpoint, unsigned char* data,
                                                   int length, int* transferred, unsigned int timeoutMs)
{
    *transferred = 0;
    const int rc = libusb_bulk_transfer(static_cast<libusb_device_handle*>(handle), endpoint, data, length, transferred,
                                        timeoutMs);
    if (rc == 0)
        return Status::Ok;
    // Kept apart from a failure, since a timeout need not mean a broken link. Part of the data may
    // have moved by then, so `transferred` still counts.
    if (rc == LIBUSB_ERROR_TIMEOUT)
        return Status::TimedOut;
    return Status::Failed;
}

int TevkLibUsbBackend::stringDescriptorAscii(void* handle, quint8 index, unsigned char* buffer, int length)
{
    // Gives the number of bytes written to the buffer, or a negative libusb error code.
    return libusb_get_string_descriptor_ascii(static_cast<libusb_device_handle*>(handle), index, buffer, length);
}

void TevkLibUsbBackend::close(void* handle)
{
    libusb_close(static_cast<libusb_device_handle*>(handle));
}

namespace {

// Runs on the thread that handles USB events, or inside the registration call for devices already
// attached.
int LIBUSB_CALL hotplugTrampoline(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* userData)
{
    const auto* callback = static_cast<const UsbBackend::HotplugCallback*>(userData);
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
        (*callback)(device, true);
    else if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT)
        (*callback)(device, false);
    return 0; // stay registered
}

} // namespace

bool TevkLibUsbBackend::init()
{
    if (libusb_init(nullptr) != 0)
        return false;
    // Set on success alone, so that exit does nothing after a failed init.
    m_started = true;
    libusb_set_option(nullptr, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_WARNING);
    return true;
}

bool TevkLibUsbBackend::hasHotplug()
{
    return libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0;
}

bool TevkLibUsbBackend::registerHotplug(bool arrivals, quint16 vendorId, quint16 productId, bool enumerate,
                                        const HotplugCallback& callback)
{
    // Stored before registering, because enumeration may call it before the registration returns.
    // The separate allocation keeps its address fixed while the list grows.
    m_callbacks.push_back(std::make_unique<HotplugCallback>(callback));
    libusb_hotplug_callback_handle handle = 0;
    const int rc = libusb_hotplug_register_callback(
        nullptr, arrivals ? LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED : LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
        enumerate ? LIBUSB_HOTPLUG_ENUMERATE : libusb_hotplug_flag(0), vendorId, productId, LIBUSB_HOTPLUG_MATCH_ANY,
        hotplugTrampoline, m_callbacks.back().get(), &handle);
    if (rc != LIBUSB_SUCCESS) {
        // Nothing was registered, so libusb holds no pointer to the copy just added.
        m_callbacks.pop_back();
        return false;
    }
    m_handles.push_back(handle);
    return true;
}

void TevkLibUsbBackend::handleEvents(int timeoutMs)
{
    // Splits milliseconds into seconds and microseconds: 200 becomes 0 s and 200000 us, 1500
    // becomes 1 s and 500000 us.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    libusb_handle_events_timeout_completed(nullptr, &tv, nullptr);
}

bool TevkLibUsbBackend::deviceDescriptor(void* device, UsbDeviceDescriptor* descriptor)
{
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(static_cast<libusb_device*>(device), &d) != 0)
        return false;
    descriptor->idVendor = d.idVendor;
    descriptor->idProduct = d.idProduct;
    // The three i... members are string indexes, not texts; stringDescriptorAscii reads the text
    // through an open handle.
    descriptor->iManufacturer = d.iManufacturer;
    descriptor->iProduct = d.iProduct;
    descriptor->iSerialNumber = d.iSerialNumber;
    return true;
}

int TevkLibUsbBackend::open(void* device, void** handle)
{
    // Stays null when the open fails, so the caller gets a null handle with the error code.
    libusb_device_handle* h = nullptr;
    const int rc = libusb_open(static_cast<libusb_device*>(device), &h);
    *handle = h;
    return rc;
}

int TevkLibUsbBackend::claimInterface(void* handle, int interfaceNumber)
{
    return libusb_claim_interface(static_cast<libusb_device_handle*>(handle), interfaceNumber);
}

int TevkLibUsbBackend::deviceAddress(void* device)
{
    return libusb_get_device_address(static_cast<libusb_device*>(device));
}

void TevkLibUsbBackend::refDevice(void* device)
{
    libusb_ref_device(static_cast<libusb_device*>(device));
}

void TevkLibUsbBackend::unrefDevice(void* device)
{
    libusb_unref_device(static_cast<libusb_device*>(device));
}

void TevkLibUsbBackend::exit()
{
    if (!m_started)
        return;
    // Deregisters before the callbacks are freed, as libusb holds raw pointers to them. No thread
    // may still be in handleEvents, and device handles should be closed before libusb_exit.
    for (int handle : m_handles)
        libusb_hotplug_deregister_callback(nullptr, handle);
    m_handles.clear();
    m_callbacks.clear();
    libusb_exit(nullptr);
    m_started = false;
}
