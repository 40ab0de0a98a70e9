#include "TevkSliceSettingModel.h"

#include "TevkPrinterType.h"

const float AREA_BOUND[2] = {2500.0f, 100.0f};

namespace {

// Row of the three area lookups: above the upper bound, between the bounds, at or below the
// lower bound. An area that is not a number compares false everywhere and takes the last value.
int byArea(float area, int large, int middle, int small)
{
    if (area > AREA_BOUND[0])
        return large;
    if (area > AREA_BOUND[1])
        return middle;
    return small;
}

} // namespace

TevkSliceSettingModel::TevkSliceSettingModel(QObject* parent) : QObject(parent) {}

int TevkSliceSettingModel::searchMoterSpeed(float area, const QString&) const
{
    return byArea(area, 10, 5, 3);
}

int TevkSliceSettingModel::searchLiftHeight(float area, const QString&) const
{
    return byArea(area, 15, 8, 3);
}

int TevkSliceSettingModel::searchCooldown(float area, const QString&) const
{
    return byArea(area, 4, 3, 2);
}

int TevkSliceSettingModel::searchSliceScale(const QString& printerType) const
{
    using namespace TevkPrinterType;
    for (const QString* name : {&TORVU_J, &TORVU_J_JVX, &VK5, &TORVU_C_BETA, &TORVU_2, &TORVU_2_PRO, &TORVU_2_PRO_PLUS})
        if (printerType == *name)
            return 4;
    return 1;
}

int TevkSliceSettingModel::searchThickness(double thicknessMm, const QString& printerType) const
{
    // The kDUNL and VELK printers count the layer in units 1.25 times as large.
    static const QString kDunl13Ff = QStringLiteral("kDUNL 13 FF");
    double units = thicknessMm * 6400.0;
    if (printerType == TevkPrinterType::KDUNL_15 || printerType == kDunl13Ff ||
        printerType == TevkPrinterType::KDUNL_23 || printerType == TevkPrinterType::VELK)
        units *= 0.8;
    return int(units);
}

double TevkSliceSettingModel::searchSliceOffsetScaleX(const QString&) const
{
    return 1.0;
}

double TevkSliceSettingModel::searchSliceOffsetScaleY(const QString&) const
{
    return 1.0;
}

bool TevkSliceSettingModel::isAutoIntParameter(int value) const
{
    return value == -1;
}
