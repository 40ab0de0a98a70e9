#include "TevkSliceSettingManager.h"

#include "TevkAdvanceSettingModel.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSlicePreferenceModel.h"
#include "TevkSliceSettingModel.h"

// Each model does its start-up work in its constructor: the defaults and the user resin file,
// the preference sets, then the advanced settings.
TevkSliceSettingManager::TevkSliceSettingManager()
    : m_sliceConfigModel(new TevkSliceConfigureModel(nullptr)), m_sliceConfigModelOwner(m_sliceConfigModel),
      m_slicePreferenceModel(new TevkSlicePreferenceModel(nullptr)),
      m_slicePreferenceModelOwner(m_slicePreferenceModel), m_sliceSettingModel(new TevkSliceSettingModel(nullptr)),
      m_sliceSettingModelOwner(m_sliceSettingModel), m_advanceSettingModel(new TevkAdvanceSettingModel()),
      m_advanceSettingModelOwner(m_advanceSettingModel)
{
}
