#include "TevkPrinterProperty.h"

TevkPrinterProperty::TevkPrinterProperty(int resolutionX, int resolutionY, int resolutionZ, float pixelSize)
    : m_resolutionX(resolutionX), m_resolutionY(resolutionY), m_resolutionZ(resolutionZ), m_pixelSize(pixelSize)
{
}

QVector3D TevkPrinterProperty::computeBuildArea() const
{
    // Widened before the products so that e.g. 1440 px × 47.25 µm gives exactly 68.04 mm once
    // rounded to float.
    const double mmPerPixel = static_cast<double>(m_pixelSize) / 1000.0;
    return QVector3D(static_cast<float>(m_resolutionX * mmPerPixel), static_cast<float>(m_resolutionY * mmPerPixel),
                     static_cast<float>(m_resolutionZ));
}
