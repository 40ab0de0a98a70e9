#pragma once

#include <QtGlobal>

#include <functional>

struct UsbDeviceDescriptor;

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

    // The hot-plug side. A device is opaque too (a libusb_device in the program).
    using HotplugCallback = std::function<void(void* device, bool arrived)>;

    // False: USB cannot be used in this process.
    virtual bool init() = 0;
    virtual bool hasHotplug() = 0;
    // Calls `callback` for each arrival (or departure) of a device with these ids; with
    // `enumerate` also at once, on the calling thread, for each matching device present. False
    // when the registration failed.
    virtual bool registerHotplug(bool arrivals, quint16 vendorId, quint16 productId, bool enumerate,
                                 const HotplugCallback& callback) = 0;
    // Waits up to `timeoutMs` for USB events and runs their callbacks on the calling thread.
    virtual void handleEvents(int timeoutMs) = 0;
    virtual bool deviceDescriptor(void* device, UsbDeviceDescriptor* descriptor) = 0;
    // 0 and the handle, or a negative error number.
    virtual int open(void* device, void** handle) = 0;
    virtual int claimInterface(void* handle, int interfaceNumber) = 0;
    virtual int deviceAddress(void* device) = 0;
    // A device stays valid while it holds a reference; callbacks hand out devices that hold
    // none of their own.
    virtual void refDevice(void* device) = 0;
    virtual void unrefDevice(void* device) = 0;
    // Deregisters the callbacks and ends USB for the process.
    virtual void exit() = 0;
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
