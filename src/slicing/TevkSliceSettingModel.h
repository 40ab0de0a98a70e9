#pragma once

#include <QObject>
#include <QString>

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
