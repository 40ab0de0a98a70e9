#pragma once

#include "TevkCalibrationFrame.h"

#include <QPointer>
#include <memory>

class QLabel;
class QWidget;
class TevkCalBottleDialog;
class TevkCalPoolDialog;
class TevkPrintProcessWid;
class TevkPrinterReceiver;
class TevkTextButton;

// Calibrates a printer's resin-level sensors. Second-generation printers ("TORVU 2" in the type
// name) show their bottle sensor's six-cell gauge with Read and Cal; every other printer gets the
// two calibration wizards, tank and bottle, to which this dialog relays the printer's readings.
class TevkResinLevelDialog : public TevkCalibrationFrame
{
    Q_OBJECT
public:
    // The styles of a gauge cell.
    static const QString kIdleStyle;
    static const QString kGreyStyle;
    static const QString kSetStyle;
    static const QString kClearStyle;

    TevkResinLevelDialog(TevkPrintProcessWid* panel, QWidget* parent, TevkPrinterReceiver* receiver);
    ~TevkResinLevelDialog() override;

    void init();
    // Routes the wizards' commands and its own through the panel; without a panel tells the
    // user, closes and returns false.
    bool setSN(QString serialNumber);
    // The connected printer's type chooses the page.
    void setPrinterType(QString type);

    // Shows the sensor byte's bits 0 to 5 on the gauge.
    void setBottleReadValue_2(unsigned char value);

    TevkCalPoolDialog* tankWizard() const { return m_pool.get(); }
    TevkCalBottleDialog* bottleWizard() const { return m_bottle.get(); }
    QWidget* wizardPage() const { return m_wizardPage; }
    QWidget* sensorPage() const { return m_sensorPage; }
    // Cell n (1 to 6) stands for bit n - 1.
    QLabel* cell(int n) const { return m_cells[n - 1]; }
    TevkTextButton* readButton() const { return m_readButton; }
    TevkTextButton* calButton() const { return m_calButton; }

signals:
    void sendFactoryCommand(int factoryCommand);

public slots:
    void cal_pool();
    void cal_bottle();
    void on_cancle_clicked();
    void readResinLevelSensorInfo_TORVU2();
    void adjustResinLevelSensorInfo_TORVU2();
    void receiveFeedback(int code, int value);

protected:
    void done(int result) override;

private:
    void stopListening();

    QString m_serialNumber;
    QPointer<TevkPrintProcessWid> m_panel;
    QPointer<TevkPrinterReceiver> m_receiver;
    QWidget* m_wizardPage = nullptr;
    QWidget* m_sensorPage = nullptr;
    QLabel* m_cells[6] = {};
    TevkTextButton* m_readButton = nullptr;
    TevkTextButton* m_calButton = nullptr;
    // Windows of their own, made once and kept for this dialog's life.
    std::unique_ptr<TevkCalPoolDialog> m_pool;
    std::unique_ptr<TevkCalBottleDialog> m_bottle;
};
