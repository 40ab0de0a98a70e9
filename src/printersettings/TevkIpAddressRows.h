#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

// The fixed IPv4 rows that the Wi-Fi join and the Ethernet dialogs both show: address, subnet
// mask, default gateway, preferred and alternate DNS server, each field filtered to a dotted
// address, the first four with a "*Invalid" tip that starts hidden.
class TevkIpAddressRows
{
public:
    static constexpr int kFieldCount = 5; // 0 address, 1 mask, 2 gateway, 3 DNS, 4 alternate DNS
    static constexpr int kTipCount = 4;   // the alternate DNS server may stay empty

    // Puts the rows into grid from row on: caption in column 0, field in 1, tip in 2. Returns
    // the next free row.
    int addTo(QGridLayout* grid, int row, QWidget* parent);

    QLineEdit* field(int index) const { return m_fields[index]; }
    QLabel* tip(int index) const { return m_tips[index]; }
    QString text(int index) const;

    void setFieldsEnabled(bool on);
    void clearFields();
    void hideTips();
    // Shows the tip of each checked field that holds no whole address; true when all hold one.
    bool showInvalid() const;
    // True when the address lies in the subnet of the gateway and the mask.
    bool addressInSubnet() const;

private:
    QLineEdit* m_fields[kFieldCount] = {};
    QLabel* m_tips[kTipCount] = {};
};
