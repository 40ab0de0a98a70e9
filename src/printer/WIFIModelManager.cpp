/*
 * Collects the networks of a Wi-Fi scan in one shared list and owns the models in it. Unusable
 * results are destroyed on arrival, and the end of the scan sorts the list before announcing it.
 * Emptying the list destroys its models, so pointers taken from it earlier are dead afterwards.
 */
#include "WIFIModelManager.h"

#include "WIFIModel.h"

#include <utility>

WIFIModelManager* WIFIModelManager::getInstance()
{
    static WIFIModelManager* instance = new WIFIModelManager;
    return instance;
}

WIFIModelManager::~WIFIModelManager()
{
    cleanWIFIInfo();
}

void WIFIModelManager::addWIFIModel(WIFIModel* model)
{
    if (!model)
        return;
    const QString ssid = model->ssid();
    const bool ownAccessPoint = ssid.contains(QLatin1String("tevk3d")) && ssid.count(QLatin1Char(':')) > 3;
    if (ssid.isEmpty() || ownAccessPoint || contain(model)) {
        delete model;
        return;
    }
    m_models.append(model);
}

bool WIFIModelManager::contain(WIFIModel* model) const
{
    for (const WIFIModel* listed : m_models) {
        if (listed->ssid() == model->ssid())
            return true;
    }
    return false;
}

void WIFIModelManager::cleanWIFIInfo()
{
    qDeleteAll(m_models);
    m_models.clear();
}

void WIFIModelManager::onFinishScanWIFI()
{
    quik_sort(0, m_models.size() - 1);
    emit sig_finishScanWIFI();
}

void WIFIModelManager::quik_sort(int left, int right)
{
    if (left < 0 || right >= m_models.size())
        return;
    while (left < right) {
        const int key = m_models[left]->signalStrong();
        int i = left;
        int j = right;
        // Scanning from the right first makes i and j meet on a model at least as strong as the
        // key, so it may move to left. Signals 50, 70, 30, 60 become 60, 70, 50, 30.
        while (i != j) {
            while (i < j && m_models[j]->signalStrong() <= key)
                --j;
            while (i < j && m_models[i]->signalStrong() >= key)
                ++i;
            std::swap(m_models[i], m_models[j]);
        }
        std::swap(m_models[left], m_models[i]);
        quik_sort(left, i - 1);
        left = i + 1;
    }
}
