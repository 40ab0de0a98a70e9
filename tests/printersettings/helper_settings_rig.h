#pragma once

#include "TevkPanelHost.h"
#include "TevkPrinterCommandTypes.h"
#include "TevkPrinterSettingsFactory.h"
#include "TevkPrinterSimulator.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

class LibUsbManager;
class SettingDialog;
class TevkFakePrinterServer;
class TevkFakeUsbBackend;
class TevkFakeUsbPrinter;
class TevkPrintProcessWid;

// The shell as the dialogs see it: the progress bar's reports are recorded. Installed while alive.
class RecordingPanelHost : public TevkPanelHost
{
public:
    RecordingPanelHost() { install(this); }
    ~RecordingPanelHost() override { install(nullptr); }
    QWidget* workspacePage() override { return nullptr; }
    bool workspaceVisible() override { return false; }
    void setProgressInfo(const QString& text, int percent) override { progress << qMakePair(text, percent); }
    QList<QPair<QString, int>> progress;
};

// Each message box as "title|text", answered with `answer` (TevkMessageBox::Answer).
class BoxRecorder
{
public:
    explicit BoxRecorder(int answer = 0);
    ~BoxRecorder();
    QStringList seen;
    int answer;
};

// What a panel hands its worker, recorded as it is emitted: "wifi:2", "ethernet:1", "update:3",
// "user:19", "user:10:1", "user:9:<a>:<b>"; the payload of each typed request is copied.
class PanelRequests : public QObject
{
    Q_OBJECT
public:
    explicit PanelRequests(TevkPrintProcessWid* panel);
    QStringList commands;
    QList<QByteArray> payloads; // beside commands; empty for the numbered ones
    int count(const QString& command) const { return commands.count(command); }
};

// A printer panel of the given type and serial number on the printer simulator, shown and idle
// (state 32), with the settings factory installed. On TCP by default; with `usb` it is bound to a
// fake USB printer, so that the USB-only functions are open.
class SettingsRig
{
public:
    SettingsRig(const QString& serial, const QString& type, bool usb = false);
    ~SettingsRig();

    bool ready() const { return m_ready; }
    TevkPrintProcessWid* panel() const { return m_panel.get(); }
    TevkPrinterSimulator& engine() { return *m_engine; }
    // Presses the panel's settings button; the dialog, or null when none opened.
    SettingDialog* open();
    // Frames of class and command the simulator received, their payloads.
    QList<QByteArray> payloads(quint16 commandClass, quint16 command) const;
    // Waits until at least n such frames arrived.
    bool waitFrames(quint16 commandClass, quint16 command, int n, int timeoutMs = 5000) const;

private:
    TevkPrinterSettingsFactory m_factory;
    std::unique_ptr<TevkPrinterSimulator> m_engine;
    std::unique_ptr<TevkFakePrinterServer> m_server;
    std::unique_ptr<TevkFakeUsbBackend> m_backend;
    std::unique_ptr<TevkFakeUsbPrinter> m_usbPrinter;
    std::unique_ptr<LibUsbManager> m_manager;
    std::unique_ptr<TevkPrintProcessWid> m_panel;
    bool m_ready = false;
};
