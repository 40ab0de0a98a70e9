/*
 * Builds a linked print panel, over fake USB or a local TCP server, so that tests can open its
 * settings dialog and check what it asks for. Requests can be observed at two points:
 * PanelRequests records the panel's signals as they are emitted, and SettingsRig::payloads reads
 * the frames that reached the simulated printer. BoxRecorder answers message boxes meanwhile. The
 * settings factory and the box hook are global, so each is installed in a constructor and taken
 * back in the destructor.
 */
#include "helper_settings_rig.h"

#include "LibUsbManager.h"
#include "SettingDialog.h"
#include "TevkFakePrinterServer.h"
#include "TevkFakeUsbBackend.h"
#include "TevkMessageBox.h"
#include "TevkPanelSettingsFactory.h"
#include "TevkPrintProcessWid.h"
#include "USBDevice.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QtTest>

BoxRecorder::BoxRecorder(int answer) : answer(answer)
{
    // The answer is read from the member when a box appears, so a test can change it between
    // boxes.
    TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
        QStringList texts;
        for (QLabel* label : box.findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        seen << texts.join('|');
        return this->answer;
    });
}

BoxRecorder::~BoxRecorder()
{
    TevkMessageBox::setAnswerHook(nullptr);
}

PanelRequests::PanelRequests(TevkPrintProcessWid* panel)
{
    using P = TevkPrintProcessWid;
    // A direct connection records inside the emit, so a test can check the lists as soon as the
    // call that triggered the signal returns, without running the event loop.
    const auto direct = Qt::DirectConnection;
    // The payloads are values: this recorder keeps its own copies beside the worker's.
    connect(
        panel, &P::sendWIFICommand, this,
        [this](WIFI_COMMAND t, const QByteArray& data) {
            commands << QStringLiteral("wifi:%1").arg(int(t));
            payloads << data;
        },
        direct);
    connect(
        panel, &P::sendEthnetCommand, this,
        [this](ETHNET_COMMAND t, const QByteArray& data) {
            commands << QStringLiteral("ethernet:%1").arg(int(t));
            payloads << data;
        },
        direct);
    connect(
        panel, &P::sendUpdateCommand, this,
        [this](UPDATE_COMMAND t, const QByteArray& data) {
            commands << QStringLiteral("update:%1").arg(int(t));
            payloads << data;
        },
        direct);
    connect(
        panel, qOverload<int>(&P::sendUserCommand), this,
        [this](int c) {
            commands << QStringLiteral("user:%1").arg(c);
            // Signals without data still add an empty entry, which keeps payloads and commands at
            // matching indexes.
            payloads << QByteArray();
        },
        direct);
    connect(
        panel, qOverload<int, int>(&P::sendUserCommand), this,
        [this](int c, int v) {
            commands << QStringLiteral("user:%1:%2").arg(c).arg(v);
            payloads << QByteArray();
        },
        direct);
    connect(
        panel, qOverload<int, QString, QString>(&P::sendUserCommand), this,
        [this](int c, QString a, QString b) {
            // Both strings go in with one arg call, so a %3 inside the first is not taken for a
            // placeholder.
            commands << QStringLiteral("user:%1:%2:%3").arg(c).arg(a, b);
            payloads << QByteArray();
        },
        direct);
}

// m_ready is set on the last line only, so it stays unset when the port, the USB device or the
// link does not come up.
SettingsRig::SettingsRig(const QString& serial, const QString& type, bool usb)
    : m_engine(std::make_unique<TevkPrinterSimulator>())
{
    // Installed before the panel is made and removed after it is destroyed, so the factory covers
    // the panel's whole life.
    TevkPanelSettingsFactory::install(&m_factory);
    if (!usb) {
        // Panels take the link's ports when they are made.
        m_server = std::make_unique<TevkFakePrinterServer>(m_engine.get());
        const quint16 port = m_server->start();
        if (!port)
            return;
        TevkPrintProcessWid::setLinkPorts(0, port);
    }
    m_panel = std::make_unique<TevkPrintProcessWid>(serial, type, nullptr);
    m_panel->setIntervals(100000, 100000);
    if (usb) {
        m_backend = std::make_unique<TevkFakeUsbBackend>();
        m_usbPrinter = std::make_unique<TevkFakeUsbPrinter>(m_engine.get());
        m_usbPrinter->setSerial(serial.toLatin1());
        // Plugged in before initRegister, which reports printers already present before it
        // returns. That is why device can be checked below without waiting.
        m_backend->plug(m_usbPrinter.get());
        m_manager = std::make_unique<LibUsbManager>(m_backend.get());
        USBDevice* device = nullptr;
        QObject::connect(m_manager.get(), &LibUsbManager::deviceAttached, [&](USBDevice* d) { device = d; });
        m_manager->initRegister();
        m_manager->start();
        if (!device)
            return;
        m_panel->bindUSBDevice(device);
        m_panel->show();
        if (!QTest::qWaitFor([&] { return m_panel->getConnecttype() == 1; }, 5000))
            return;
    } else {
        m_panel->initWifiDevice(QHostAddress::LocalHost);
        m_panel->show();
        if (!QTest::qWaitFor([&] { return m_panel->isWifiConnection(); }, 5000))
            return;
    }
    m_panel->onReceiveMessage(32);
    m_ready = true;
}

SettingsRig::~SettingsRig()
{
    // The panel goes first because it is bound to a channel of the manager or linked to the
    // server.
    m_panel.reset();
    m_manager.reset();
    m_server.reset();
    TevkPanelSettingsFactory::install(nullptr);
}

SettingDialog* SettingsRig::open()
{
    auto* button = m_panel->findChild<QPushButton*>("m_pBtnPrinterSetting");
    // Enabled by force, since click() does nothing on a disabled button. An already checked button
    // is left alone, as another click would toggle it.
    button->setEnabled(true);
    if (!button->isChecked())
        button->click();
    // Null when the panel has no settings dialog or one of another type.
    return dynamic_cast<SettingDialog*>(m_panel->settingDialog());
}

// Payloads of the matching frames in the order the engine holds them, empty ones included, so the
// size of the list is the number of such commands.
QList<QByteArray> SettingsRig::payloads(quint16 commandClass, quint16 command) const
{
    QList<QByteArray> out;
    for (const auto& f : m_engine->frames())
        if (f.commandClass() == commandClass && f.command() == command)
            out << f.payload();
    return out;
}

bool SettingsRig::waitFrames(quint16 commandClass, quint16 command, int n, int timeoutMs) const
{
    // Counts from the engine's whole record, so frames received before the call count towards n,
    // and more than n also satisfies it.
    return QTest::qWaitFor([&] { return payloads(commandClass, command).size() >= n; }, timeoutMs);
}
