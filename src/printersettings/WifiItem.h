#pragma once

#include "WIFIModel.h"

#include <QWidget>

class QLabel;

// One network in the Wi-Fi list: its name (the first 20 characters), a lock and a signal picture.
// A left click on the row chooses the network.
class WifiItem : public QWidget
{
    Q_OBJECT
public:
    WifiItem(const WIFIModel* model, QWidget* parent);

    // The name as shown: a name of 20 or more characters is cut to its first 20.
    static QString shownName(const QString& ssid);
    QLabel* nameLabel() const { return m_pLabelWifiName; }
    const WIFIModel& model() const { return m_model; }

signals:
    void sig_setPwd(WIFIModel* model, QString pwd);
    void sig_close();

public slots:
    void on_m_pBtnWifiName_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // A copy: the scan's own models belong to WIFIModelManager, and any dialog's next scan reply
    // frees them while this row may still be shown and clicked.
    WIFIModel m_model;
    QLabel* m_pLabelWifiName = nullptr;
    QLabel* m_pLabelLockImg = nullptr;
    QLabel* m_pLabelWifiStrong = nullptr;
};
