#pragma once

#include "TevkIpAddressRows.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The join dialog of a Wi-Fi network: the password and either automatic or fixed IPv4 settings.
// Join needs a password of 8 to 63 characters (at most 63 bytes as the printer keeps it); fixed
// settings must parse and the address must lie in the gateway's subnet.
class SetPassWordDlg : public QDialog
{
    Q_OBJECT
public:
    enum Result
    {
        Cancelled = 1,
        Join = 3
    };

    // Runs in place of the modal loop when set (tests): it may fill the fields and press the
    // buttons, and returns the dialog's result.
    using ExecHook = std::function<int(SetPassWordDlg& dialog)>;
    static void setExecHook(ExecHook hook);

    SetPassWordDlg(QString ssid, QWidget* owner, QWidget* parent, bool allowManualIP);
    ~SetPassWordDlg() override;

    // exec(), or the hook when one is set.
    int runModal();

    QString getPWD() const;
    QString getIPAdress() const;
    QString getMask() const;
    QString getGate() const;
    QString getDNS() const;
    QString getDNS1() const;
    bool isAutoIP() const;

    QLineEdit* passwordEdit() const { return m_pLineEditPwd; }
    QPushButton* joinButton() const { return m_pBtnJoinThisWifi; }
    QRadioButton* manualButton() const { return m_pRBManualIP; }
    QRadioButton* autoButton() const { return m_pRBAutoIP; }
    QLineEdit* addressEdit(int index) const; // 0 address, 1 mask, 2 gateway, 3 DNS, 4 alternate DNS
    QLabel* tipLabel(int index) const;       // 0 address, 1 mask, 2 gateway, 3 DNS

public slots:
    void on_m_pBtnJoinThisWifi_clicked();
    void on_m_pBtnSettingDialogClose_clicked();
    void on_m_pLineEditPwd_textChanged(QString text);
    void on_m_pBtnShowHidePwd_clicked(bool down);
    void on_m_pBtnCancelJoinWifi_clicked();
    void on_m_pRBAutoIP_toggled(bool on);
    void on_m_pRBManualIP_toggled(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_pLineEditPwd = nullptr;
    QPushButton* m_pBtnShowHidePwd = nullptr;
    QRadioButton* m_pRBAutoIP = nullptr;
    QRadioButton* m_pRBManualIP = nullptr;
    TevkIpAddressRows m_rows;
    QPushButton* m_pBtnCancelJoinWifi = nullptr;
    QPushButton* m_pBtnJoinThisWifi = nullptr;
    QPushButton* m_pBtnSettingDialogClose = nullptr;
};
