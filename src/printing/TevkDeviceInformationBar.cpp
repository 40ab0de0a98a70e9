#include "TevkDeviceInformationBar.h"

#include "LibUsbManager.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "USBDevice.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <iterator>

TevkDeviceInformationBar::TevkDeviceInformationBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("deviceInformationBar");
    setFixedWidth(60);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 40, 0, 0);
    m_layout->setDirection(QBoxLayout::TopToBottom);
    m_layout->setSpacing(4);
    m_layout->addStretch(1);
    m_currentType = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    TevkPrinterTypeMgr::getInstance()->registerUpdater(this);
}

TevkDeviceInformationBar::~TevkDeviceInformationBar()
{
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
    // The panels are the parent's children; they go with the bar.
    qDeleteAll(m_panels);
}

void TevkDeviceInformationBar::updateType(const QString& type)
{
    m_currentType = type;
}

void TevkDeviceInformationBar::initUSB(LibUsbManager* manager)
{
    if (!manager)
        manager = LibUsbManager::getInstance();
    connect(manager, &LibUsbManager::deviceAttached, this, &TevkDeviceInformationBar::onUsbAttached);
    connect(manager, &LibUsbManager::deviceDetached, this, [this](int id) {
        const QString serial = m_usbSerials.take(id);
        if (!serial.isEmpty())
            removeDevice(serial);
    });
    manager->initRegister();
    if (manager->usbAvailable() && !manager->isRunning())
        manager->start();
}

void TevkDeviceInformationBar::onUsbAttached(USBDevice* device)
{
    if (!device)
        return;
    // Until the panel asks the printer itself, the product string names its type.
    const QString serial = device->getSerialNum();
    m_usbSerials.insert(device->getDeviceId(), serial);
    addDevice(serial, device->getIProduct());
}

TevkPrintProcessWid* TevkDeviceInformationBar::addDevice(const QString& serialNumber, const QString& printerType)
{
    if (auto* panel = m_panels.value(serialNumber))
        return panel;
    auto* panel = new TevkPrintProcessWid(serialNumber, printerType, parentWidget());
    auto* button = new QPushButton(this);
    button->setObjectName("printerButton_" + serialNumber);
    button->setCheckable(true);
    button->setFixedSize(50, 50);
    button->setToolTip(QStringLiteral("%1 %2").arg(printerType, serialNumber));
    connect(button, &QPushButton::clicked, this,
            [this, serialNumber](bool checked) { onButtonClicked(serialNumber, checked); });
    m_panels.insert(serialNumber, panel);
    m_buttons.insert(serialNumber, button);
    // The buttons stand in serial-number order, like the maps.
    m_layout->insertWidget(static_cast<int>(std::distance(m_buttons.begin(), m_buttons.find(serialNumber))), button);
    emit deviceListChanged();
    return panel;
}

void TevkDeviceInformationBar::removeDevice(const QString& serialNumber)
{
    if (!m_panels.contains(serialNumber))
        return;
    delete m_buttons.take(serialNumber);
    delete m_panels.take(serialNumber);
    emit deviceListChanged();
}

void TevkDeviceInformationBar::removeAllDevices()
{
    qDeleteAll(m_buttons);
    qDeleteAll(m_panels);
    m_buttons.clear();
    m_panels.clear();
    m_usbSerials.clear();
    update();
    emit deviceListChanged();
}

void TevkDeviceInformationBar::onButtonClicked(const QString& serialNumber, bool open)
{
    TevkPrintProcessWid* panel = m_panels.value(serialNumber);
    if (!panel)
        return;
    if (!open) {
        panel->hide();
        return;
    }
    // One printer is selected at a time.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        if (it.key() != serialNumber && it.value()->isChecked()) {
            it.value()->setChecked(false);
            m_panels.value(it.key())->hide();
        }
    }
    panel->show();
    panel->raise();
    emit changeDeviceType(panel->printerType());
}

void TevkDeviceInformationBar::showPrinterView()
{
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        TevkPrintProcessWid* panel = m_panels.value(it.key());
        if (it.value()->isChecked() && panel && panel->isHidden())
            panel->show();
    }
}

void TevkDeviceInformationBar::hideUnselectedPrinterView(const QString& type)
{
    for (auto it = m_panels.cbegin(); it != m_panels.cend(); ++it) {
        if (it.value()->isHidden() || it.value()->printerType() == type)
            continue;
        QPushButton* button = m_buttons.value(it.key());
        button->setChecked(false);
        emit button->clicked(false);
    }
}

QMap<QString, TevkPrintProcessWid*> TevkDeviceInformationBar::getCurrentTypePrinter(QString type) const
{
    QMap<QString, TevkPrintProcessWid*> result;
    for (auto it = m_panels.cbegin(); it != m_panels.cend(); ++it)
        if (it.value()->printerType() == type)
            result.insert(it.key(), it.value());
    return result;
}

TevkPrintProcessWid* TevkDeviceInformationBar::getDevicePanel(QString serialNumber) const
{
    return m_panels.value(serialNumber, nullptr);
}

void TevkDeviceInformationBar::onSliceFileNameChanged(const QString& fileName, const QString& type)
{
    m_jobFile = fileName;
    for (TevkPrintProcessWid* panel : m_panels)
        panel->setSliceFilePath(panel->printerType() == type ? fileName : QString());
}

void TevkDeviceInformationBar::onStartPrint(int)
{
    if (m_panels.isEmpty()) {
        TevkMessageBox::warning(window(), QPoint(), tr("Warning"),
                                tr("No %1 found, please connect your printer via usb or LAN.").arg(m_currentType),
                                tr("OK"));
        return;
    }
    const QMap<QString, TevkPrintProcessWid*> ofType = getCurrentTypePrinter(m_currentType);
    TevkPrintProcessWid* chosen = nullptr;
    for (TevkPrintProcessWid* panel : ofType) {
        if (panel->isVisible() && panel->getPrinterStatus() == TevkPrintProcessWid::kStateFinished) {
            chosen = panel;
            break;
        }
    }
    if (!chosen) {
        for (TevkPrintProcessWid* panel : ofType) {
            const int state = panel->getPrinterStatus();
            if (state == TevkPrintProcessWid::kStateUnknown || state == TevkPrintProcessWid::kStateFinished) {
                chosen = panel;
                break;
            }
        }
    }
    if (!chosen) {
        TevkMessageBox::warning(
            window(), QPoint(), tr("Warning"),
            tr("No idle %1 found. Please check your printer or try again later.").arg(m_currentType), tr("OK"));
        return;
    }
    if (chosen->isHidden()) {
        QPushButton* button = m_buttons.value(chosen->serialNumber());
        button->setChecked(true);
        emit button->clicked(true);
    }
    emit chosen->startButton()->clicked(false);
}

void TevkDeviceInformationBar::onExecNativeEvent(const QByteArray&, void*, long*) {}
