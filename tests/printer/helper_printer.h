#pragma once

#include "TevkFakePrinterServer.h"
#include "TevkFakeUsbBackend.h"
#include "TevkPrinterSimulator.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class TevkPrinterWorker;
class TevkWifiDevice;
class USBDevice;
class WinUSBCommand;

// Reads a golden frame of tests/fixtures/printer (hexadecimal bytes separated by blanks).
QByteArray goldenFrame(const QString& name);

// `frame` with its length field (bytes 0-3) replaced.
QByteArray withLengthField(QByteArray frame, qint32 length);

// Waits until `engine` has logged `count` frames, then a little longer, so that a frame too
// many shows; true when exactly `count` are there.
bool waitForFrames(const TevkPrinterSimulator& engine, int count, int timeoutMs = 10000);

// A printer panel's link without the panel: command writer, worker and TCP channel on a worker
// thread of their own, a simulated printer on 127.0.0.1 and a second one behind a fake USB
// device.
class PrinterRig
{
public:
    PrinterRig();
    ~PrinterRig();

    // Runs `f` on the worker thread and waits for it.
    void onWorker(const std::function<void()>& f);

    // TCP channel connected to the simulator (false when it did not connect in time).
    bool bindTcp();
    void unbindTcp();
    void bindUsb();
    void unbindUsb();

    TevkPrinterSimulator tcpEngine;
    TevkPrinterSimulator usbEngine;
    std::unique_ptr<TevkFakePrinterServer> server;
    TevkFakeUsbBackend usbBackend;
    std::unique_ptr<TevkFakeUsbPrinter> usbPrinter;
    USBDevice* usb = nullptr;

    QThread thread;
    WinUSBCommand* command = nullptr;
    TevkPrinterWorker* worker = nullptr;
    TevkWifiDevice* wifi = nullptr;
};
