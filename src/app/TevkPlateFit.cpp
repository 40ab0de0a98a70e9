/*
 * Compares the bounding boxes of loaded models with a build area and rescales the models handed
 * back to it. The finders change nothing and return plain pointers in item order; convertToInch
 * and shrink multiply the current scale, then run the floor visitor. Converting enlarges a model,
 * so an oversize result obtained before it no longer holds.
 */
#include "TevkPlateFit.h"

#include "TevkBoundingBoxf.h"
#include "TevkFloorInstanceVistor.h"
#include "TevkModelInstance.h"
#include "TevkUnitNames.h"

#include <QSettings>

#include <cmath>

QVector3D TevkPlateFit::unitGuessArea(const QString& printerType)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Device"));
    settings.beginGroup(printerType);
    // With the defaults, 2560 × 75 µm gives 192 mm and 1600 × 75 µm gives 120 mm; a fraction would
    // be cut off, not rounded.
    const float pixelSize = settings.value(QStringLiteral("PixelSize"), 75).toFloat();
    const int resolutionX = settings.value(QStringLiteral("ResolutionX"), 2560).toInt();
    const int resolutionY = settings.value(QStringLiteral("ResolutionY"), 1600).toInt();
    const int resolutionZ = settings.value(QStringLiteral("ResolutionZ"), 200).toInt();
    // Whole millimetres across, as the printer's own firmware rounds its area.
    const double x = std::trunc(double(float(resolutionX) * pixelSize) * 0.001);
    const double y = std::trunc(double(float(resolutionY) * pixelSize) * 0.001);
    return QVector3D(float(x), float(y), float(resolutionZ));
}

QVector3D TevkPlateFit::extentOf(TevkModelInstance* instance)
{
    const TevkBoundingBoxf box = instance->getBoundingBox();
    return box.maximum() - box.minimum();
}

QVector<TevkModelInstance*> TevkPlateFit::inchCandidates(const TevkModelLoader::ModelInfo& items,
                                                         const QVector3D& areaMm)
{
    QVector<TevkModelInstance*> found;
    // The limits are divided instead of multiplying every extent: 192 mm becomes about 7.56, so a
    // model measuring 7 across passes and one measuring 8 does not.
    const double lx = double(areaMm.x()) / 25.4, ly = double(areaMm.y()) / 25.4, lz = double(areaMm.z()) / 25.4;
    for (const TevkModelLoader::LoadItem& item : items) {
        if (!item.loaded || !item.instance || item.instance->getValueUnit() != TevkUnitNames::MILLIMETER)
            continue;
        const QVector3D d = extentOf(item.instance.data());
        if (double(d.x()) <= lx && double(d.y()) <= ly && double(d.z()) <= lz)
            found << item.instance.data();
    }
    return found;
}

void TevkPlateFit::convertToInch(const QVector<TevkModelInstance*>& instances)
{
    for (TevkModelInstance* instance : instances) {
        instance->setValueUnit(TevkUnitNames::INCH);
        // Multiplies the scale already set, so a model at 2 goes to 50.8.
        instance->setScale(instance->getScale() * 25.4f);
        TevkFloorInstanceVistor floor;
        instance->accept(floor);
    }
}

QVector<TevkModelInstance*> TevkPlateFit::oversized(const TevkModelLoader::ModelInfo& items, const QVector3D& areaMm)
{
    QVector<TevkModelInstance*> found;
    for (const TevkModelLoader::LoadItem& item : items) {
        if (!item.instance)
            continue;
        const QVector3D d = extentOf(item.instance.data());
        if (d.x() > areaMm.x() || d.y() > areaMm.y() || d.z() > areaMm.z())
            found << item.instance.data();
    }
    return found;
}

float TevkPlateFit::shrinkFactor(const QVector3D& d, const QVector3D& area)
{
    // Each ratio tells how much fuller Y or Z is than X, which is why the X extent must not be
    // zero. Extents 100 × 150 × 50 in 192 × 120 × 200 give ry 2.4 and rz 0.48, so Y is chosen and
    // the factor is 120 / 150 × 0.9 = 0.72.
    const float ry = (d.y() / d.x()) / (area.y() / area.x());
    const float rz = (d.z() / d.x()) / (area.z() / area.x());
    // The axis whose extent fills the area most; ties go to the later axis.
    int axis;
    if (ry < 1.0f)
        axis = rz >= 1.0f ? 2 : 0;
    else
        axis = ry <= rz ? 2 : 1;
    // Testing the fullest axis is enough: when it fits, the others do too.
    if (d[axis] > area[axis])
        return area[axis] / d[axis] * 0.9f;
    return 1.0f;
}

void TevkPlateFit::shrink(const QVector<TevkModelInstance*>& instances, const QVector3D& areaMm)
{
    for (TevkModelInstance* instance : instances) {
        // Measured at the current scale, so the factor multiplies that scale.
        const float s = shrinkFactor(extentOf(instance), areaMm);
        instance->setScale(instance->getScale() * s);
        TevkFloorInstanceVistor floor;
        instance->accept(floor);
    }
}
