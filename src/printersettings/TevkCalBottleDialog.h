#pragma once

#include "TevkCalibrationFrame.h"

class Ui_TevkCalBottleDialog;

// Calibrates the empty level of the resin bottle's level sensor: Read asks the printer for the
// sensor's reading, Calibrate sends that reading back as the empty level. The resin-level dialog
// routes the commands to the printer's panel and hands in the readings (setLevel).
//
// Calibrate sends only a reading that arrived during the current showing: a reading of an earlier
// opening may describe another bottle, and before the first one there is no value at all.
class TevkCalBottleDialog : public TevkCalibrationFrame
{
    Q_OBJECT
public:
    explicit TevkCalBottleDialog(QWidget* parent);
    ~TevkCalBottleDialog() override;

    // Step 0, the dialog's only one: every field visible, no reading, calibration "0".
    void changeStatus(int step);
    // A raw reading from the printer: kept and shown relative to the calibration value.
    void setLevel(int level);
    bool hasReading() const { return m_hasReading; }

signals:
    void sendUserCommand(int userCommand);
    void sendFactoryCommand(int factoryCommand);
    void sendFactoryCommand(int factoryCommand, int);
    void sendFactoryCommand(int factoryCommand, int, int);
    void sendFactoryCommand(int factoryCommand, QString);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_read_empty_clicked();
    void on_cal_empty_clicked();
    void on_ok_clicked();
    void on_cancel_clicked();

private:
    Ui_TevkCalBottleDialog* ui;
    int m_lastLevel = 0;
    bool m_hasReading = false; // a reading arrived in this showing
};
