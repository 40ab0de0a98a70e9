#pragma once

#include <QObject>
#include <QVector>

class WIFIModel;

// The networks of the last Wi-Fi scan, strongest first once the scan is finished. Owns its
// models. GUI thread only.
class WIFIModelManager : public QObject
{
    Q_OBJECT
public:
    static WIFIModelManager* getInstance();

    // Takes ownership; keeps the model, or destroys it at once when its SSID is empty, names
    // one of the printers' own access points ("tevk3d" and more than three ":"), or is listed.
    void addWIFIModel(WIFIModel* model);
    bool contain(WIFIModel* model) const;
    void cleanWIFIInfo();
    void onFinishScanWIFI();
    // Descending by signal strength, in place, over the index range [left, right].
    void quik_sort(int left, int right);
    QVector<WIFIModel*> getV_wifiModel() const { return m_models; }

signals:
    void sig_finishScanWIFI();

private:
    WIFIModelManager() = default;
    ~WIFIModelManager() override;

    QVector<WIFIModel*> m_models;
};
