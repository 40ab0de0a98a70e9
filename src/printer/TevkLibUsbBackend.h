#pragma once

#include "UsbBackend.h"

#include <memory>
#include <vector>

// The backend of the program: libusb-1.0 on its default context. Handles are
// libusb_device_handle pointers.
class TevkLibUsbBackend : public UsbBackend
{
public:
    Status bulkTransfer(void* handle, unsigned char endpoint, unsigned char* data, int length, int* transferred,
                        unsigned int timeoutMs) override;
    int stringDescriptorAscii(void* handle, quint8 index, unsigned char* buffer, int length) override;
    void close(void* handle) override;

    bool init() override;
    bool hasHotplug() override;
    bool registerHotplug(bool arrivals, quint16 vendorId, quint16 productId, bool enumerate,
                         const HotplugCallback& callback) override;
    void handleEvents(int timeoutMs) override;
    bool deviceDescriptor(void* device, UsbDeviceDescriptor* descriptor) override;
    int open(void* device, void** handle) override;
    int claimInterface(void* handle, int interfaceNumber) override;
    int deviceAddress(void* device) override;
    void refDevice(void* device) override;
    void unrefDevice(void* device) override;
    void exit() override;

private:
    // Each registration's callback lives here for as long as libusb may call it.
    std::vector<std::unique_ptr<HotplugCallback>> m_callbacks;
    std::vector<int> m_handles;
    bool m_started = false;
};
