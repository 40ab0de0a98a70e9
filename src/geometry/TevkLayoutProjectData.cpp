/*
 * Keeps a project's build space in step with the pixel size and resolution that QSettings holds
 * per printer type. Refresh() reads both inputs and then calls CalculateBuildArea(). Both methods
 * raise the dirty flag, so the constructor and New() lower it afterwards, while LoadDefaults()
 * leaves it raised.
 */
#include "TevkLayoutProjectData.h"

#include "TevkPrinterTypeMgr.h"

#include <QSettings>

TevkLayoutProjectData::TevkLayoutProjectData() : QObject(nullptr)
{
    m_fileName = "untitled";
    Refresh();
    m_dirty = false;
}

void TevkLayoutProjectData::New()
{
    m_fileName = "untitled";
    Refresh();
    m_dirty = false;
}

void TevkLayoutProjectData::LoadDefaults()
{
    m_fileName = "untitled";
    Refresh();
}

void TevkLayoutProjectData::Refresh()
{
    QSettings settings;
    settings.beginGroup("Device");
    settings.beginGroup(TevkPrinterTypeMgr::getInstance()->getPrinterType());
    m_pixelSizeUm = double(settings.value("PixelSize", 75).toFloat());
    m_dirty = true;
    m_resolution = QVector3D(float(settings.value("ResolutionX", 2560).toInt()),
                             float(settings.value("ResolutionY", 1600).toInt()),
                             float(settings.value("ResolutionZ", 200).toInt()));
    m_dirty = true;
    settings.endGroup();
    settings.endGroup();
    CalculateBuildArea();
}

void TevkLayoutProjectData::CalculateBuildArea()
{
    // With the defaults, 75 micrometres are 0.075 mm, so 2560 by 1600 pixels give 192 by 120 mm; z
    // is already a height and passes through unscaled.
    const double mmPerPixel = m_pixelSizeUm / 1000.0;
    m_buildSpace = QVector3D(float(double(m_resolution.x()) * mmPerPixel), float(double(m_resolution.y()) * mmPerPixel),
                             m_resolution.z());
    m_dirty = true;
}

void TevkLayoutProjectData::SetBuildSpaceSize(const QVector3D& size)
{
    m_buildSpace = size;
    m_dirty = true;
}

void TevkLayoutProjectData::SetResolution(const QVector3D& resolution)
{
    // The build space keeps its former value until CalculateBuildArea() runs; the same holds for
    // SetPixelSize().
    m_resolution = resolution;
    m_dirty = true;
}

void TevkLayoutProjectData::SetPixelSize(double pixelSizeUm)
{
    m_pixelSizeUm = pixelSizeUm;
    m_dirty = true;
}
