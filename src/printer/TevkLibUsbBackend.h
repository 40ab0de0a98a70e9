#pragma once

#include "UsbBackend.h"

// The backend of the program: libusb-1.0 on its default context. Handles are
// libusb_device_handle pointers.
class TevkLibUsbBackend : public UsbBackend
{
public:
    Status bulkTransfer(void* handle, unsigned char endpoint, unsigned char* data, int length, int* transferred,
                        unsigned int timeoutMs) override;
    int stringDescriptorAscii(void* handle, quint8 index, unsigned char* buffer, int length) override;
    void close(void* handle) override;
};
