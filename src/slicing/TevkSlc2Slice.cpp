#include "TevkSlc2Slice.h"

#include "TevkCommandFileWriter.h"
#include "TevkExportSlice.h"
#include "TevkImageSave.h"
#include "TevkJobRecords.h"
#include "TevkLayerImage.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSlcReader.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceInfoWriter.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceSettingModel.h"
#include "TevkVectorJobWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {
// A summary field is 32 bits; an absurd total is stored as the largest value, not wrapped.
double fitInt(double v)
{
    if (!std::isfinite(v))
        return 0.0;
    return std::min(std::max(v, 0.0), double(std::numeric_limits<int>::max()));
}
} // namespace

TevkSlc2Slice::TevkSlc2Slice(QString source, QString jobPath, QString resinName, int resinId)
    : m_source(std::move(source)), m_jobPath(std::move(jobPath)), m_resinName(std::move(resinName)), m_resinId(resinId)
{
    TevkSliceSettingManager* manager = TevkSliceSettingManager::getInstance();
    m_configModel = manager->getSliceConfigModel();
    m_settingModel = manager->getSliceSettingModel();
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TevkSlc2Slice::run()
{
    convert();
}

bool TevkSlc2Slice::failInput(const QString& why)
{
    qWarning("SLC conversion of %s: %s", qPrintable(m_source), qPrintable(why));
    emit fileOpenFail();
    return false;
}

bool TevkSlc2Slice::failOutput(const QString& why)
{
    qWarning("SLC conversion to %s: %s", qPrintable(m_jobFile), qPrintable(why));
    emit fileWriteFail();
    return false;
}

double TevkSlc2Slice::getSuitableThickness(float heightMm) const
{
    float sampled = 0.0f;
    if (!TevkSlcReader::samplingThickness(m_sampling, heightMm, &sampled)) {
        // A file without sampling table: start from the resin's first thickness.
        if (m_thicknesses.isEmpty())
            return 0.0;
        return m_thicknesses.first();
    }
    double result = sampled;
    double best = 999999.99;
    for (double value : m_thicknesses) {
        const double distance = std::fabs(value - double(sampled));
        if (distance < best) {
            best = distance;
            result = value;
        }
    }
    return result;
}

void TevkSlc2Slice::procConvertNeedSegments(int layerIndex)
{
    const SliceParameter& p = layerIndex < 3 ? m_resin.firstThree.parameter : m_resin.others.parameter;
    m_exposure = p.exposure;
    m_cooldown = float(p.cooldown);
    m_ledPower = p.ledPower;
    m_liftSpeed = p.speed;
    m_liftHeight = p.liftHeight;
}

bool TevkSlc2Slice::convert()
{
    m_printTime = 0.0;
    m_volume = 0.0;
    const bool ok = convertFile();
    m_sampling.clear();
    return ok;
}

bool TevkSlc2Slice::convertFile()
{
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    const bool imageJob = TevkPrinterTypeMgr::isSeriesTORVUC(type);
    const bool seriesOne = TevkPrinterTypeMgr::isSeriesOne(type);
    m_jobFile = m_jobPath + (imageJob ? QStringLiteral(".kcode") : QStringLiteral(".kstl"));

    // One copy, so that the thickness list and the parameters come from the same record.
    m_resin = m_configModel->getResinSetting(m_resinId);
    m_thicknesses.clear();
    for (const ThicknessItem& item : qAsConst(m_resin.thicknessSetting))
        m_thicknesses << item.thickness.toDouble();

    const TevkPrinterProperty property = TevkPrinterPropertyManager::getInstance()->getPrinterProperty(type);
    const int sliceScale = m_settingModel->searchSliceScale(type);
    const QTransform offset = QTransform::fromScale(m_settingModel->searchSliceOffsetScaleX(type),
                                                    m_settingModel->searchSliceOffsetScaleY(type));

    QFile source(m_source);
    if (!source.open(QIODevice::ReadOnly))
        return failInput(source.errorString());
    TevkSlcReader reader(source);
    // The whole header is read before any output exists, so a file that is no SLC leaves nothing.
    if (!reader.readHeader())
        return failInput(reader.errorString());
    m_sampling = reader.samplingTable();
    const qint64 size = std::max<qint64>(reader.size(), 1);

    // Image job: a temporary folder beside the job, its command file, then the package.
    TevkExportSlice exporter;
    TevkCommandFileWriter commands;
    QString folder;
    // Vector job: written beside the job path and put in place only when complete.
    QSaveFile jobFile(m_jobFile);
    std::unique_ptr<TevkVectorJobWriter> vector;
    if (imageJob) {
        folder = exporter.prepareExport(m_jobFile);
        if (folder.isEmpty()) {
            const QString where = QFileInfo(m_jobFile).absolutePath();
            emit warning(tr("Error"), tr("Failed to create folder:") + where);
            return failOutput(QStringLiteral("no temporary folder in ") + where);
        }
        const QString commandPath = folder + QStringLiteral("/lcd.gcode");
        if (!commands.open(commandPath)) {
            emit warning(tr("Warning"), tr("Faile to write file:") + commandPath);
            return failOutput(commands.errorString());
        }
    } else {
        if (!jobFile.open(QIODevice::WriteOnly))
            return failOutput(jobFile.errorString());
        TevkSliceSettingModel* settings = m_settingModel;
        vector = std::make_unique<TevkVectorJobWriter>(
            jobFile, seriesOne ? TevkVectorJobWriter::Series::One : TevkVectorJobWriter::Series::Two,
            property.resolutionX(), property.resolutionY(), property.pixelSize(),
            [settings, type](double thicknessMm) { return settings->searchThickness(thicknessMm, type); });
        if (!seriesOne)
            vector->writeVersion(2.0f);
    }
    const QByteArray layerEnd = seriesOne ? QByteArray::fromHex("FEFF") : QByteArray::fromHex("EEFFFFFF");

    int i = 0;
    double z = 0.0;
    float printTime = 0.0f;
    TevkSliceLayerInfo info;
    TevkSlcReader::Layer layer;
    for (;;) {
        emit fileConvertProgress(int(double(reader.position()) * 0.9 * 100.0 / double(size)));
        const TevkSlcReader::Status status = reader.next(&layer);
        if (status == TevkSlcReader::Status::End)
            break;
        if (status == TevkSlcReader::Status::Error)
            return failInput(reader.errorString());

        const double t = getSuitableThickness(layer.heightMm);
        if (!(t > 0.0) || !std::isfinite(t))
            return failInput(QStringLiteral("no layer thickness for the height %1").arg(layer.heightMm));
        m_volume += layer.areaMm2 * t;
        procConvertNeedSegments(i);

        const float area = float(layer.areaMm2);
        if (m_settingModel->isAutoIntParameter(m_liftSpeed))
            m_liftSpeed = m_settingModel->searchMoterSpeed(area, type);
        if (m_settingModel->isAutoIntParameter(m_liftHeight))
            m_liftHeight = m_settingModel->searchLiftHeight(area, type);
        if (m_settingModel->isAutoIntParameter(int(m_cooldown)))
            m_cooldown = float(m_settingModel->searchCooldown(area, type));
        printTime +=
            m_exposure + m_cooldown + float(m_configModel->searchPrintTime(type, t, m_liftSpeed, m_liftHeight));
        z += t;

        info = TevkSliceLayerInfo();
        info.z = float(z);
        info.thickness = float(t);
        info.cooldown = m_cooldown;
        info.exposure = m_exposure;
        info.liftSpeed = m_liftSpeed;
        info.liftHeight = m_liftHeight;
        info.ledPower = m_ledPower;
        info.sliceScale = sliceScale;

        if (imageJob) {
            TevkCommandLayer c;
            c.layerNr = i + 1;
            c.thicknessMm = t;
            c.exposureS = m_exposure;
            c.cooldownS = int(m_cooldown);
            c.liftSpeed = m_liftSpeed;
            c.liftHeightMm = m_liftHeight;
            c.ledPower = 300; // the converter always exposes at this power
            c.sliceZMm = z;
            if (!commands.writeLayer(c))
                return failOutput(commands.errorString());
            const QVector<QPolygonF> screen = TevkLayerImage::toScreen(layer.contours, property.resolutionX(),
                                                                       property.resolutionY(), property.pixelSize());
            if (!TevkImageSave::saveImage(folder, i, screen, info, property.resolutionX(), property.resolutionY()))
                return failOutput(QStringLiteral("the image of layer %1 could not be written").arg(i + 1));
        } else {
            QVector<QPolygonF> contours;
            contours.reserve(layer.contours.size());
            for (const QPolygonF& contour : qAsConst(layer.contours))
                contours << offset.map(contour);
            // Only layers 1 and 4 carry their parameters; every other layer repeats the last ones.
            QByteArray bytes = (i == 0 || i == 3) ? vector->parameterBytes(info, i) : vector->header(0x1A);
            bytes += vector->polygonList(contours, sliceScale);
            bytes += layerEnd;
            if (jobFile.write(bytes) != bytes.size())
                return failOutput(jobFile.errorString());
        }
        ++i;
    }

    if (imageJob) {
        if (!commands.finish())
            return failOutput(commands.errorString());
        TevkJobSummary summary;
        summary.fileName = m_jobFile;
        summary.printTimeS = int(fitInt(printTime));
        summary.volumeMl = float(m_volume / 1000.0);
        summary.layerCount = i;
        summary.modelHeightMm = float(z);
        const QString taskPath = folder + QStringLiteral("/task.xml");
        if (!TevkSliceInfoWriter::saveSliceInfo(taskPath, type, property, summary, info, 1.1f, 0.0f)) {
            emit warning(tr("Prompt"), tr("Faile to write file:") + taskPath);
            return failOutput(QStringLiteral("the job description could not be written"));
        }
        emit fileConvertProgress(92);
        if (!exporter.packageSlice(m_jobFile, taskPath, folder + QStringLiteral("/lcd.gcode"), folder))
            return failOutput(QStringLiteral("the package could not be written"));
    } else {
        vector->writeSummary(fitInt(printTime), fitInt(std::fabs(m_volume)), i);
        for (const QString& w : vector->warnings())
            qWarning("SLC conversion to %s: %s", qPrintable(m_jobFile), qPrintable(w));
        if (vector->failed() || !jobFile.commit())
            return failOutput(jobFile.errorString());
    }
    m_printTime = printTime;
    emit fileConvertProgress(100);
    return true;
}
