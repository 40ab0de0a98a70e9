/*
 * Picks view constants for a printer type in two steps: the name is reduced to a group, then each
 * public getter switches on that group. No state is kept, so the getters can be called in any
 * order, and each call repeats the lookup. An unknown name is not an error: it ends in the same
 * values as the TORVU series, so callers get no sign that the type was not recognised.
 */
#include "TevkViewSettingsUtils.h"

#include "TevkPrinterType.h"
#include "TevkViewSetting.h"

namespace {

// None is kept apart from TorvuSeries although the getters treat both alike, so the lookup itself
// still tells an unknown name from a listed one.
enum class ViewGroup
{
    TorvuSeries,
    TorvuPirlSeries,
    Kdunl13Weno,
    Kdunl15,
    Kdunl23,
    None
};

ViewGroup viewGroup(const QString& type)
{
    using namespace TevkPrinterType;
    // Names are compared whole and case-sensitively, so a new variant joins a group only when it
    // is listed itself; sharing a prefix with a listed name is not enough.
    for (const QString* name :
         {&QX8, &TORVU, &TORVU_2_PRO, &TORVU_2_PRO_PLUS, &TORVU_2, &TORVU_BRAX, &TORVU_C, &TORVU_C_BETA, &TORVU_B,
          &TORVU_PLUSSIGN, &TORVU_PLUS, &TORVU_PRO, &TORVU_PRO_BRAX, &TORVU_PRO_JVX, &TORVU_PLUS_JVX}) {
        if (type == *name)
            return ViewGroup::TorvuSeries;
    }
    for (const QString* name : {&VK5, &TORVU_PIRL, &TORVU_PIRL2, &TORVU_J, &TORVU_J_JVX}) {
        if (type == *name)
            return ViewGroup::TorvuPirlSeries;
    }
    if (type == KDUNL_13_WENO)
        return ViewGroup::Kdunl13Weno;
    if (type == KDUNL_15 || type == VELK)
        return ViewGroup::Kdunl15;
    if (type == KDUNL_23)
        return ViewGroup::Kdunl23;
    return ViewGroup::None;
}

} // namespace

float TevkViewSettingsUtils::getCamOringin(const QString& type)
{
    using namespace TevkViewSetting;
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a group is added.
    switch (viewGroup(type)) {
    case ViewGroup::TorvuPirlSeries:
        return VIEW_INIT_TORVUPIRL_SERIES;
    case ViewGroup::Kdunl13Weno:
        return VIEW_INIT_KDUNL_13_WENO;
    case ViewGroup::Kdunl15:
        return VIEW_INIT_KDUNL_15;
    case ViewGroup::Kdunl23:
        return VIEW_INIT_KDUNL_23;
    case ViewGroup::TorvuSeries:
    case ViewGroup::None:
        break;
    }
    return VIEW_INIT_TORVU_SERIES;
}

float TevkViewSettingsUtils::getBannerMaxDist(const QString& type)
{
    using namespace TevkViewSetting;
    switch (viewGroup(type)) {
    case ViewGroup::TorvuPirlSeries:
        return BANNER_THRESHOLD_TORVU_PIRL_SERIES;
    case ViewGroup::Kdunl13Weno:
        return BANNER_THRESHOLD_KDUNL_13_WENO;
    case ViewGroup::Kdunl15:
        return BANNER_THRESHOLD_KDUNL_15;
    case ViewGroup::Kdunl23:
        return BANNER_THRESHOLD_KDUNL_23;
    case ViewGroup::TorvuSeries:
    case ViewGroup::None:
        break;
    }
    return BANNER_THRESHOLD_TORVU_SERIES;
}

void TevkViewSettingsUtils::getPanIntevalAndMargin(const QString& type, float& interval, float& marginX, float& marginY)
{
    using namespace TevkViewSetting;
    // Set before the switch because the value is common to all groups and several cases return
    // early.
    interval = PAN_INTERVAL;
    switch (viewGroup(type)) {
    case ViewGroup::TorvuPirlSeries:
        marginX = PAN_MARGINX_TORVU_PIRL_SERIES;
        marginY = PAN_MARGINY_TORVU_PIRL_SERIES;
        return;
    case ViewGroup::Kdunl13Weno:
        marginX = PAN_MARGINX_KDUNL_13_WENO;
        marginY = PAN_MARGINY_KDUNL_13_WENO;
        return;
    case ViewGroup::Kdunl15:
        marginX = PAN_MARGINX_KDUNL_15;
        marginY = PAN_MARGINY_KDUNL_15;
        return;
    case ViewGroup::Kdunl23:
        marginX = PAN_MARGINX_KDUNL_23;
        marginY = PAN_MARGINY_KDUNL_23;
        return;
    case ViewGroup::TorvuSeries:
    case ViewGroup::None:
        break;
    }
    marginX = PAN_MARGINX_TORVU_SERIES;
    marginY = PAN_MARGINY_TORVU_SERIES;
}
