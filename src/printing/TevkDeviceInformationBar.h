#pragma once

#include "TevkPrintJobFacts.h"
#include "TevkPrinterTypeUpdater.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include "PrinterSettings.h"

class LibUsbManager;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class TevkPrintProcessWid;
class TevkPrinterFinder;
class USBDevice;

// The printer bar: one checkable button per known printer (USB and network, one entry per serial
// number) and one print panel each. The panels are children of the bar's parent (the page
// container), over which they float left of the bar. The buttons are paged when more printers are
// known than fit in the bar's height.
class TevkDeviceInformationBar : public QWidget, public TevkPrinterTypeUpdater
{
    Q_OBJECT
public:
    static constexpr quint32 kInitialPageSize = 15;

    explicit TevkDeviceInformationBar(QWidget* parent);
    ~TevkDeviceInformationBar() override;

    void updateType(const QString& type) override;
    QString currentPrinterType() const { return m_printerType; }

    // Watches USB for printers. Null takes the program's registry.
    void initUSB(LibUsbManager* manager = nullptr);
    // Lists a printer without a channel yet (the command line and the tests); an already listed
    // serial number keeps its panel.
    TevkPrintProcessWid* addDevice(const QString& serialNumber, const QString& printerType);
    void removeDevice(const QString& serialNumber);
    void removeAllDevices();

    void showPrinterView();
    void hideUnselectedPrinterView(const QString& type);
    QMap<QString, TevkPrintProcessWid*> getCurrentTypePrinter(QString type) const;
    TevkPrintProcessWid* getDevicePanel(QString serialNumber) const;

    // How long a print request waits for a printer that has not reported its state yet (a
    // network printer whose panel has just been opened), in milliseconds.
    void setStartWaitMs(int ms) { m_startWaitMs = ms; }
    // The printer type a product string or a discovery answer names.
    static QString getDeviceType(const QString& text);

    const QMap<QString, QPushButton*>& printerButtons() const { return m_btnMap; }
    const QMap<QString, TevkPrintProcessWid*>& printerPanels() const { return m_panelMap; }
    QString currentJobFile() const { return m_sliceFilePath; }
    const TevkPrintJobFacts& currentJobFacts() const { return m_sliceFacts; }
    QString currentSerialNumber() const { return m_currentSN; }
    TevkPrinterFinder* printerFinder() const { return m_pPrinterFinder; }
    QPushButton* findButton() const { return m_pBtnFind; }
    QPushButton* previousButton() const { return m_pBtnPrevious; }
    QPushButton* nextButton() const { return m_pBtnNext; }
    QLabel* pageLabel() const { return m_pPageLabel; }
    quint32 pageSize() const { return m_pageSize; }
    quint32 currentPage() const { return m_currentPage; }
    // The buttons standing on the current page, top to bottom.
    QList<QPushButton*> pageButtons() const;

signals:
    // A printer was removed by a USB departure, or all by removeAllDevices.
    void deviceChanged();
    // The user opened a printer's panel with its button: that printer's type.
    void changeDeviceType(QString type);
    // Any printer was listed or left the list (the page container places the panels).
    void deviceListChanged();

public slots:
    void deviceAdded(USBDevice* device);
    void deviceDeleted(int deviceId);
    void onFindPrinters();
    void onPrinterDetected(QList<PrinterSettings> printerSettingList);
    void onSliceFileNameChanged(const QString& fileName, const QString& type);
    void onStartPrint(int request);
    void onDeviceBtnClicked(bool checked);
    void onDeviceBtnToggled(bool checked);
    void onUpPageBtnClicked();
    void onDownPageBtnClicked();
    void onExecNativeEvent(const QByteArray& eventType, void* message, long* result);

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TevkPrintProcessWid* addItemToBar(const QString& sn, const QString& style);
    // Takes the entry out of both maps and the pages and deletes its button and panel.
    void dropEntry(const QString& sn);
    void addDeviceBtn(QPushButton* button);
    void delDeviceBtn(QPushButton* button);
    void refreshCurrentPage();
    void updatePageIndex();
    void recountPages();
    QString serialOfButton(QObject* button) const;
    // Presses the panel's Start once it has reported a print state; warns when none comes.
    void startWhenReported(TevkPrintProcessWid* panel);
    void endPendingStart();
    void warnNoIdlePrinter();
    // A new panel gets the last job only when it was sliced for the panel's type.
    void offerLastJob(TevkPrintProcessWid* panel, const QString& type);

    QWidget* m_pParentWidget = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;
    QMap<QString, QPushButton*> m_btnMap;
    QMap<QString, TevkPrintProcessWid*> m_panelMap;
    LibUsbManager* m_pUsbManager = nullptr;
    TevkPrinterFinder* m_pPrinterFinder = nullptr;
    QString m_currentSN;
    QVBoxLayout* m_pBtnLayout = nullptr;
    QPushButton* m_pBtnFind = nullptr;
    QPushButton* m_pBtnPrevious = nullptr;
    QPushButton* m_pBtnNext = nullptr;
    QLabel* m_pPageLabel = nullptr;
    QString m_wifiStyle;
    QString m_usbStyle;
    QString m_printerType;
    QVector<QPushButton*> m_btnList; // arrival order: the paging order
    quint32 m_totalPages = 1;
    quint32 m_currentPage = 1; // from 1
    quint32 m_pageSize = kInitialPageSize;
    QString m_sliceFilePath;
    QString m_sliceFileType;                      // the printer type m_sliceFilePath was sliced for
    TevkPrintJobFacts m_sliceFacts;               // what the slicer knew of m_sliceFilePath
    QPointer<TevkPrintProcessWid> m_pendingStart; // chosen for a print, its state not known yet
    QMetaObject::Connection m_pendingStartReport;
    QTimer* m_pendingStartTimer = nullptr;
    int m_startWaitMs = 15000;
};
