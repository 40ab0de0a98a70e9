#pragma once

#include <QMap>
#include <QString>
#include <QVector>

// The value records of the resin tables. Plain values: a default record has empty texts and
// lists, every number zero and every flag false.

// One layer thickness a resin offers. The texts are kept exactly as the file writes them, so
// that a thickness parsed from one of them matches the print-time keys parsed from the same text.
struct ThicknessItem
{
    QString thickness;          // mm, e.g. "0.05"
    QString exposure;           // s, ordinary layers
    QString firstThreeExposure; // s, the first three layers
    QString flickerValue;       // "1" when the file gives none
    QString flickerRatio;       // "0" when the file gives none
};

// The thicknesses in the order the panels offer them (file order, never sorted).
using ThicknessSetting = QVector<ThicknessItem>;

// One full set of layer parameters. An int of -1 in cooldown, speed or liftHeight means
// "automatic" and is resolved per layer by the area lookups.
struct SliceParameter
{
    double thickness = 0.0; // mm
    float exposure = 0.0f;  // s
    int cooldown = 0;       // s before exposure
    float pixelShrink = 0.0f;
    bool flicker = false;
    float flickerValue = 0.0f;
    float flickerRatio = 0.0f;
    int ledPower = 0;
    int speed = 0;      // lift speed level 3, 5 or 10
    int liftHeight = 0; // mm
    int infill = 0;     // 0 hollow, 1..9 lattice, 10 solid
    bool pause = false; // never read from or written to a resin file
    bool jvx = false;
    float offsetX = 0.0f; // scale factor, 1.0 = unchanged
    float offsetY = 0.0f;
};

// A named parameter set: a resin's defaults ("firstThree" / "others") or a user preference set.
struct SlicePreference
{
    QString type;
    QString name;
    SliceParameter parameter;
};

// Movement defaults of the JVX fast mode.
struct DefaultParameter
{
    int cooldown = 0;   // s
    int liftHeight = 0; // mm
    int speed = 0;
    int ledPower = 0;
};

struct JVXSetting
{
    ThicknessSetting thicknessSetting;
    DefaultParameter defaultParameter;

    bool isEmpty() const
    {
        return thicknessSetting.isEmpty() && defaultParameter.cooldown == 0 && defaultParameter.liftHeight == 0 &&
               defaultParameter.speed == 0 && defaultParameter.ledPower == 0;
    }
};

struct ResinSetting
{
    QString name;
    int id = 0; // built-in ids below 1000, user resins from 1000 up
    bool jvx = false;
    bool userDefine = false;
    QString bindPrinter; // "C": image-job series only; "0": no binding
    SlicePreference firstThree;
    SlicePreference others;
    ThicknessSetting thicknessSetting;
    JVXSetting jvxSetting;
};

// Movement time of one layer in ms, by thickness (mm, exact key), speed level and lift height (mm).
using PrintTimeSettingMap = QMap<double, QMap<int, QMap<int, int>>>;

// The preference sets a user saved for one resin.
struct ResinPreferenceSetting
{
    QString name;
    int id = 0;
    QVector<SlicePreference> sets; // in the order they were added
};
