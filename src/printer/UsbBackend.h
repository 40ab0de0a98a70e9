#pragma once

#include <QtGlobal>

// The USB calls of the printer link, so that the channel and the registry run against libusb in
// the program and against an in-process fake in the tests. A device handle is opaque here.
class UsbBackend
{
public:
    enum class Status
    {
        Ok,
        TimedOut, // bytes may still have been transferred
        Failed,
    };

    virtual ~UsbBackend() = default;

    // One bulk transfer on `endpoint` (bit 7 set: printer to host). `transferred` receives the
    // number of bytes moved, also on a time-out.
    virtual Status bulkTransfer(void* handle, unsigned char endpoint, unsigned char* data, int length, int* transferred,
                                unsigned int timeoutMs) = 0;
    // The ASCII form of a string descriptor: its length, or a negative number on failure.
    virtual int stringDescriptorAscii(void* handle, quint8 index, unsigned char* buffer, int length) = 0;
    virtual void close(void* handle) = 0;
};

// What the channel keeps of the printer's device descriptor.
struct UsbDeviceDescriptor
{
    quint16 idVendor = 0;
    quint16 idProduct = 0;
    quint8 iManufacturer = 0;
    quint8 iProduct = 0;
    quint8 iSerialNumber = 0;
};
