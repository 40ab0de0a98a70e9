#pragma once

#include "TevkModelLoader.h"

#include <QVector3D>
#include <QVector>

class TevkModelInstance;

// The two checks a freshly loaded model file goes through before it is placed: a model drawn in
// inches but read as millimetres (it fits the plate even with its numbers taken as inches), and a
// model larger than the printer's build area. Each finds its models first and changes them only
// after the user agreed; a changed model is stood back on the plate.
class TevkPlateFit
{
public:
    // The build area the inch guess compares with, in mm: the Device/<type> settings PixelSize
    // (µm), ResolutionX, ResolutionY and ResolutionZ (mm), with the defaults 75, 2560, 1600, 200.
    static QVector3D unitGuessArea(const QString& printerType);
    // Loaded items in millimetres whose extents, read as inches, fit the area (equal fits).
    static QVector<TevkModelInstance*> inchCandidates(const TevkModelLoader::ModelInfo& items, const QVector3D& areaMm);
    // Unit "inch", scale × 25.4, back on the plate.
    static void convertToInch(const QVector<TevkModelInstance*>& instances);

    // Items larger than the area along any axis (an exact fit is not larger).
    static QVector<TevkModelInstance*> oversized(const TevkModelLoader::ModelInfo& items, const QVector3D& areaMm);
    // The uniform factor that brings the axis filling the area most to 90 % of it; 1 when that
    // axis already fits. Extents must be positive.
    static float shrinkFactor(const QVector3D& extentMm, const QVector3D& areaMm);
    // Each instance scaled by its own factor and stood back on the plate.
    static void shrink(const QVector<TevkModelInstance*>& instances, const QVector3D& areaMm);

    static QVector3D extentOf(TevkModelInstance* instance);
};
