#pragma once

#include "TevkCalibrationFrame.h"

#include <QPointer>

class QGridLayout;
class QLineEdit;
class QPushButton;
class TevkLineEdit;
class TevkPrintProcessWid;
class TevkPrinterReceiver;
class TevkTextButton;

// The factory inspection panel: the maker's staff test one connected printer before delivery,
// one factory command per button, read its answers, calibrate its LED power and level sensors,
// report its identity and network to the cloud service, give it its serial number and register
// it for remote monitoring. Reached from the print panel's hidden "Pre-delivery Inspection".
//
// Values go to the printer only in the ranges it takes: power 100 to 300, calibration -99 to 99,
// a serial number of 32 printable ASCII characters, device credentials of at most 63 UTF-8 bytes.
// Neither the Wi-Fi password nor the device secret is ever written to the log.
class FactorySetting : public TevkCalibrationFrame
{
    Q_OBJECT
public:
    static constexpr int kMinPower = 100;
    static constexpr int kMaxPower = 300;
    static constexpr int kMaxCalibration = 99;
    static constexpr int kSerialLength = 32;
    static constexpr int kMaxCredentialBytes = 63; // a 64-byte field with its zero byte
    static constexpr int kShortestRegistrableSerial = 21;
    static constexpr int kRequestMs = 7000;

    FactorySetting(QWidget* parent, TevkPrinterReceiver* receiver);
    ~FactorySetting() override;

    // Keeps the serial number and routes the commands through the printer's panel; without a
    // panel tells the user, stops listening, closes and returns false.
    bool initSN(QString serialNumber);

    QString serialNumber() const { return m_serialNumber; }
    QString firmwareVersion() const { return m_firmwareVersion; }
    // The temperature text of an LED or CPU answer.
    static QString temperatureText(int value);

signals:
    void sendGeneralCommand(int commandType);
    void sendGeneralCommand(int commandType, int para);
    void sendGeneralCommand(int commandType, QString para);
    void sendUserCommand(int commandType);
    void sendUserCommand(int commandType, int para);
    void sendUserCommand(int commandType, QString paraOne, QString paraTwo);
    void sendFactoryCommand(int commandType);
    void sendFactoryCommand(int commandType, int para);
    void sendFactoryCommand(int commandType, int paraOne, int paraTwo);
    void sendFactoryCommand(int commandType, QString para);

public slots:
    void receiveFactoryFeedback(int code);
    void receiveFactoryFeedback(int code, int value);
    void receiveFactoryFeedback(int code, QString text);
    void receiveFactoryFeedback(int code, int first, int second);
    void cancle_clicked();

    void setPumpPositive();
    void setPumpNegative();
    void setPumpStop();
    void openLight();
    void closeLight();
    void calibrationLight();
    void readCalibrate_p();
    void readMax_p();
    void readMin_p();
    void calibrate_p();
    void setAutoLevel();
    void readCalibrate_b();
    void calibrate_b();
    void setZPositive();
    void setZNegative();
    void setWaterPumpStart();
    void setWaterPumpStop();
    void setCoolFanHigh();
    void setCoolFanLow();
    void readRFID();
    void readMicromotion();
    void readTemperature();
    void readW8Temperature();
    void readLidStatus();
    void readResetSwitch();
    void setButtonRed();
    void testCamera();

    // Provisioning.
    void getInfo();
    void copy2Clipboard();
    void setSN();
    void registerRM();

private:
    void buildLayout();
    QWidget* buildLedSection();
    QWidget* buildLevelSection();
    QWidget* buildInfoSection();
    QWidget* buildSerialRow();
    QWidget* buildButtonColumn(const QString& title, const QList<QPair<QString, void (FactorySetting::*)()>>& buttons,
                               const QSize& size, QWidget** extra = nullptr);
    QWidget* buildSensorSection();
    TevkTextButton* makeButton(const QString& text, QWidget* parent, const QSize& size,
                               void (FactorySetting::*slot)() = nullptr);
    QLineEdit* makeField(QWidget* parent, const char* name, int width, bool readOnly = true);
    void stopListening();
    void warn(const QString& title, const QString& text);
    void readTank(int target);
    void writeSwitch(QLineEdit* field, int value);

    void getSNRlt(QString serial);
    void getWLANRlt(QString ssid, QString password, QString ip);
    bool updatePrintInfo(QString serial, QString ssid, QString password, QString version);
    void setSNRlt();

    QPointer<TevkPrinterReceiver> m_receiver;
    QPointer<TevkPrintProcessWid> m_panel;
    QString m_serialNumber;
    QString m_firmwareVersion;
    // Raw readings answered to this panel's own Read of the same sensor; Cal sends nothing else.
    int m_lastBottle = 0;
    int m_lastTank = 0;
    bool m_hasBottle = false;
    bool m_hasTank = false;
    bool m_bottleAsked = false;
    // A report or registration waits on the network in a nested event loop; button presses and
    // printer answers still arrive meanwhile and must not start a second one.
    bool m_requestRunning = false;
    int m_tankTarget = -1; // -1 no Read waiting, 0 tank reading, 1 high threshold, 2 low threshold

    QLineEdit* m_powerDisplay = nullptr;
    QLineEdit* m_calDisplay = nullptr;
    TevkLineEdit* m_powerEdit = nullptr;
    TevkLineEdit* m_calEdit = nullptr;
    QLineEdit* m_tankReading = nullptr;
    QLineEdit* m_tankCal = nullptr;
    QLineEdit* m_lowThreshold = nullptr;
    QLineEdit* m_highThreshold = nullptr;
    QLineEdit* m_bottleReading = nullptr;
    QLineEdit* m_bottleCal = nullptr;
    QLineEdit* m_rfid = nullptr;
    QLineEdit* m_topLimit = nullptr;
    QLineEdit* m_ledTemp = nullptr;
    QLineEdit* m_cpuTemp = nullptr;
    QLineEdit* m_cover = nullptr;
    QLineEdit* m_softReset = nullptr;
    TevkTextButton* m_cameraButton = nullptr;
    TevkTextButton* m_registerButton = nullptr;
    QLineEdit* m_snField = nullptr;
    QLineEdit* m_ssidField = nullptr;
    QLineEdit* m_pwdField = nullptr;
    QLineEdit* m_urlField = nullptr;
    QLineEdit* m_ipField = nullptr;
    QLineEdit* m_versionField = nullptr;
    QLineEdit* m_snEntry = nullptr;
};
