/*
 * Answers what a printer type or a layer's area implies for slicing, from constants and the
 * arguments alone. The per-layer lookups pick a row by area or compare the printer name. The
 * static functions first sort the type into a PrinterGroup, and resin offers, list rebuilding and
 * range defaults all follow from that group. startRange overwrites a range's starting values,
 * while keepToPrinter corrects the fields the group or the fast mode rules out. No function here
 * reads or changes the stored members.
 */
#include "TevkSliceSettingModel.h"

#include "SliceSegment.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkResinRecords.h"

// The larger bound must stay first: byArea tests it first, and with the two swapped no area would
// reach the middle row.
const float AREA_BOUND[2] = {2500.0f, 100.0f};

namespace {

// Row of the three area lookups: above the upper bound, between the bounds, at or below the
// lower bound. An area that is not a number compares false everywhere and takes the last value.
int byArea(float area, int large, int middle, int small)
{
    // Both comparisons are strict, so exactly 2500 gives the middle value and exactly 100 the
    // small one.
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
    // 0.05 mm gives 320 units, or 256 after the factor 0.8 below.
    double units = thicknessMm * 6400.0;
    if (printerType == TevkPrinterType::KDUNL_15 || printerType == kDunl13Ff ||
        printerType == TevkPrinterType::KDUNL_23 || printerType == TevkPrinterType::VELK)
        units *= 0.8;
    // The fraction is cut off, not rounded: 0.03 mm on a 0.8 printer is 153.6 and returns 153.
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

TevkSliceSettingModel::PrinterGroup TevkSliceSettingModel::printerGroup(const QString& printerType)
{
    using namespace TevkPrinterType;
    // Tested first, so a type of this series is an image-job printer whatever the name comparisons
    // below would say.
    if (TevkPrinterTypeMgr::isSeriesTORVUC(printerType))
        return PrinterGroup::ImageJob;
    if (printerType == TORVU_2 || printerType == TORVU_2_PRO || printerType == TORVU_2_PRO_PLUS)
        return PrinterGroup::SecondGeneration;
    return PrinterGroup::Other;
}

bool TevkSliceSettingModel::isFastModePrinter(const QString& printerType)
{
    using namespace TevkPrinterType;
    // The two OL models have no constant of their own in the type list.
    static const QStringList fastModeTypes{QStringLiteral("TORVU OL"),
                                           QStringLiteral("TORVU PRO OL"),
                                           TORVU_PLUS_JVX,
                                           TORVU_PRO_JVX,
                                           TORVU_J_JVX,
                                           KDUNL_15,
                                           KDUNL_23};
    return fastModeTypes.contains(printerType);
}

bool TevkSliceSettingModel::offersResin(const QString& printerType, const ResinSetting& resin)
{
    if (printerGroup(printerType) != PrinterGroup::ImageJob)
        return true;
    // An id of 1000 or more passes whatever its binding; a lower one needs the binding to be
    // exactly "C".
    return resin.id >= 1000 || resin.bindPrinter == QLatin1String("C");
}

bool TevkSliceSettingModel::rebuildsResinList(const QString& fromType, const QString& toType)
{
    // Also true when both types are image-job printers, so a change between two of them rebuilds
    // the list too.
    return printerGroup(toType) == PrinterGroup::ImageJob || printerGroup(fromType) == PrinterGroup::ImageJob;
}

bool TevkSliceSettingModel::startsRangesOver(const QString& printerType)
{
    return printerGroup(printerType) != PrinterGroup::Other;
}

void TevkSliceSettingModel::startRange(SliceSegment& range, const QString& printerType)
{
    if (!startsRangesOver(printerType))
        return;
    range.speed = kStartSpeed;
    range.infill = kSolidInfill;
    range.pause = false;
}

void TevkSliceSettingModel::keepToPrinter(SliceSegment& range, const QString& printerType, bool fastModeResin)
{
    // Second-generation types match neither branch and keep their speed, infill, pause and flicker
    // values.
    const PrinterGroup group = printerGroup(printerType);
    if (group == PrinterGroup::ImageJob) {
        // Nothing on the panels of these printers shows or sets these: the printer's own values.
        range.speed = kStartSpeed;
        range.infill = kSolidInfill;
        range.pause = false;
    } else if (group == PrinterGroup::Other) {
        range.flicker = false;
        range.flickerValue = 1.0f;
        range.flickerRatio = 0.0f;
    }
    // Runs for every group and only ever clears the flag: a range without fast mode does not gain
    // it here.
    if (!isFastModePrinter(printerType) || !fastModeResin)
        range.jvx = false;
}
