#pragma once

#include "TevkDialog.h"
#include "TevkIpAddressRows.h"
#include "TevkPrinterCommandTypes.h"

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TevkPrintProcessWid;

// The fixed-address dialog of a printer on Ethernet: automatic, or a fixed address, mask,
// gateway and two DNS servers. It fills its fields from the printer's Ethernet reply while open.
class FixedIPWidget : public TevkDialog
{
    Q_OBJECT
public:
    static constexpr int Accepted = 3;

    // Runs in place of the modal loop when set (tests).
    using ExecHook = std::function<int(FixedIPWidget& dialog)>;
    static void setExecHook(ExecHook hook);

    FixedIPWidget(TevkPrintProcessWid* panel, QString title, QWidget* owner, QWidget* parent);
    ~FixedIPWidget() override;

    int runModal();

    QString getIpAdress() const;
    QString getMask() const;
    QString getGate() const;
    QString getDNS0() const;
    QString getDNS1() const;
    bool isAutoIP() const;

    QRadioButton* manualButton() const { return m_pRBManualIP; }
    QRadioButton* autoButton() const { return m_pRBAutoIP; }
    QPushButton* okButton() const { return m_pBtnSetIP; }
    QLineEdit* addressEdit(int index) const { return m_rows.field(index); }
    QLabel* tipLabel(int index) const { return m_rows.tip(index); }

    void initConn();

public slots:
    void onReceviedCommand(ETHNET_COMMAND command, void* data, int datasize);
    void on_m_pBtnSetIP_clicked();
    void on_m_pRBManualIP_toggled(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TevkPrintProcessWid* m_pPanel;
    QRadioButton* m_pRBAutoIP = nullptr;
    QRadioButton* m_pRBManualIP = nullptr;
    TevkIpAddressRows m_rows;
    QPushButton* m_pBtnSetIP = nullptr;
};
