#pragma once

#include <QObject>
#include <QString>

struct ResinSetting;
struct SliceSegment;

// Area bounds of the "Auto" lookups, mm²: [0] upper, [1] lower.
extern const float AREA_BOUND[2];

// Per-printer answers the job writers ask per layer: the values of "Auto" parameters by layer
// area, the image scale, the first series' thickness units and the offset scales. Fixed tables;
// every lookup is a pure function and may be called from any thread.
class TevkSliceSettingModel : public QObject
{
    Q_OBJECT
public:
    explicit TevkSliceSettingModel(QObject* parent = nullptr);

    // The area lookups do not depend on the printer type.
    int searchMoterSpeed(float area, const QString& printerType) const;
    int searchLiftHeight(float area, const QString& printerType) const;
    int searchCooldown(float area, const QString& printerType) const;
    int searchSliceScale(const QString& printerType) const;
    int searchThickness(double thicknessMm, const QString& printerType) const;
    double searchSliceOffsetScaleX(const QString& printerType) const;
    double searchSliceOffsetScaleY(const QString& printerType) const;
    // -1 and only -1 means "Auto".
    bool isAutoIntParameter(int value) const;

    // What a printer type asks of the ranges it prints. The panels show their rows by these
    // answers and the layer editor keeps its ranges to them, so that a job carries nothing that
    // the panels of its printer neither show nor fix.
    enum class PrinterGroup
    {
        ImageJob,         // "TORVU C", "TORVU B": no preference, infill, fast mode, pause or speed rows
        SecondGeneration, // "TORVU 2", "TORVU 2 PRO", "TORVU 2 PRO PLUS"
        Other             // every other type: no edge-flickering row
    };
    static PrinterGroup printerGroup(const QString& printerType);
    static bool isFastModePrinter(const QString& printerType);
    // The image-job printers take only the resins bound to them and the user's own.
    static bool offersResin(const QString& printerType, const ResinSetting& resin);
    // The resin list is built anew (its first resin chosen) when the change leads to or from an
    // image-job printer.
    static bool rebuildsResinList(const QString& fromType, const QString& toType);
    // The image-job and second-generation printers start every range at low speed, solid and
    // without a pause when they are chosen; the other types take over what the ranges hold.
    static bool startsRangesOver(const QString& printerType);
    static constexpr int kStartSpeed = 10; // "Low"
    static constexpr int kSolidInfill = 10;
    // Puts the values a printer starts its ranges with into one range.
    static void startRange(SliceSegment& range, const QString& printerType);
    // Puts the printer's own values into the fields its panels do not show, and takes away the
    // fast mode where the printer or the resin has none. fastModeResin: the range's resin has it.
    static void keepToPrinter(SliceSegment& range, const QString& printerType, bool fastModeResin);

    // Kept for callers of the setting record; hollowing reads its values from the advanced settings.
    void setWallThickness(int value) { m_wallThickness = value; }
    int getWallThickness() const { return m_wallThickness; }
    void setFillStyle(int value) { m_fillStyle = value; }
    int getFillStyle() const { return m_fillStyle; }
    void setOffsetXScale(double value) { m_offsetXScale = value; }
    double getOffsetXScale() const { return m_offsetXScale; }
    void setOffsetYScale(double value) { m_offsetYScale = value; }
    double getOffsetYScale() const { return m_offsetYScale; }

private:
    int m_wallThickness = 4;
    int m_fillStyle = 0;
    double m_offsetXScale = 1.0;
    double m_offsetYScale = 1.0;
};
