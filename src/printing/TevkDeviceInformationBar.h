#pragma once

#include "TevkPrinterTypeUpdater.h"

#include <QMap>
#include <QString>
#include <QWidget>

class LibUsbManager;
class QHBoxLayout;
class QPushButton;
class TevkPrintProcessWid;
class USBDevice;

// The printer bar: one checkable button per listed printer and one print panel each, both keyed
// by the printer's serial number in ascending order. The panels are children of the bar's parent
// (the page container), over which they float. This is the least bar the main window and
// command-line printing need; the printer bar work grows it.
class TevkDeviceInformationBar : public QWidget, public TevkPrinterTypeUpdater
{
    Q_OBJECT
public:
    explicit TevkDeviceInformationBar(QWidget* parent);
    ~TevkDeviceInformationBar() override;

    void updateType(const QString& type) override;
    QString currentPrinterType() const { return m_currentType; }

    // Watches USB for printers: each attached printer gets a button and a panel. Null takes the
    // program's manager.
    void initUSB(LibUsbManager* manager = nullptr);
    // Lists a printer (USB or network); an already listed serial number keeps its panel.
    TevkPrintProcessWid* addDevice(const QString& serialNumber, const QString& printerType);
    void removeDevice(const QString& serialNumber);
    void removeAllDevices();

    void showPrinterView();
    void hideUnselectedPrinterView(const QString& type);
    QMap<QString, TevkPrintProcessWid*> getCurrentTypePrinter(QString type) const;
    TevkPrintProcessWid* getDevicePanel(QString serialNumber) const;

    const QMap<QString, QPushButton*>& printerButtons() const { return m_buttons; }
    const QMap<QString, TevkPrintProcessWid*>& printerPanels() const { return m_panels; }
    QString currentJobFile() const { return m_jobFile; }

signals:
    // The user opened a printer's panel with its button: that printer's type.
    void changeDeviceType(QString type);
    // A printer was listed or left the list.
    void deviceListChanged();

public slots:
    void onSliceFileNameChanged(const QString& fileName, const QString& type);
    void onStartPrint(int request);
    void onExecNativeEvent(const QByteArray& eventType, void* message, long* result);

private:
    void onButtonClicked(const QString& serialNumber, bool open);
    void onUsbAttached(USBDevice* device);

    QString m_currentType;
    QString m_jobFile;
    QMap<QString, TevkPrintProcessWid*> m_panels;
    QMap<QString, QPushButton*> m_buttons;
    QMap<int, QString> m_usbSerials; // USB channel id -> serial number
    QHBoxLayout* m_layout = nullptr;
};
