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
    if (rc == LIBUSB_ERROR_TIMEOUT)
        return Status::TimedOut;
    return Status::Failed;
}

int TevkLibUsbBackend::stringDescriptorAscii(void* handle, quint8 index, unsigned char* buffer, int length)
{
    return libusb_get_string_descriptor_ascii(static_cast<libusb_device_handle*>(handle), index, buffer, length);
}

void TevkLibUsbBackend::close(void* handle)
{
    libusb_close(static_cast<libusb_device_handle*>(handle));
}
