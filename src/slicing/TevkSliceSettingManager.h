#pragma once

#include "Singleton.h"

#include <QSharedPointer>

class TevkAdvanceSettingModel;
class TevkSliceConfigureModel;
class TevkSlicePreferenceModel;
class TevkSliceSettingModel;

// Owns the four slicing configuration objects for the life of the process; reached as
// Singleton<TevkSliceSettingManager>::getInstance(), first on the GUI thread. The getters hand
// out plain pointers that callers never delete.
class TevkSliceSettingManager : public Singleton<TevkSliceSettingManager>
{
public:
    TevkSliceConfigureModel* getSliceConfigModel() const { return m_sliceConfigModel; }
    TevkSlicePreferenceModel* getSlicePreferenceModel() const { return m_slicePreferenceModel; }
    TevkSliceSettingModel* getSliceSettingModel() const { return m_sliceSettingModel; }
    TevkAdvanceSettingModel* getSliceAdvanceSettingModel() const { return m_advanceSettingModel; }

private:
    friend class Singleton<TevkSliceSettingManager>;
    TevkSliceSettingManager();

    TevkSliceConfigureModel* m_sliceConfigModel = nullptr;
    QSharedPointer<TevkSliceConfigureModel> m_sliceConfigModelOwner;
    TevkSlicePreferenceModel* m_slicePreferenceModel = nullptr;
    QSharedPointer<TevkSlicePreferenceModel> m_slicePreferenceModelOwner;
    TevkSliceSettingModel* m_sliceSettingModel = nullptr;
    QSharedPointer<TevkSliceSettingModel> m_sliceSettingModelOwner;
    TevkAdvanceSettingModel* m_advanceSettingModel = nullptr;
    QSharedPointer<TevkAdvanceSettingModel> m_advanceSettingModelOwner;
};
