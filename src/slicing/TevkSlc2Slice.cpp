#include "TevkSlc2Slice.h"

#include "TevkCommandFileWriter.h"
#include "TevkExportSlice.h"
#include "TevkImageSave.h"
#include "TevkJobRecords.h"
#include "TevkLayerFilter.h"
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

struct TevkSlc2Slice::Run
{
    QString type;
    bool imageJob = false;
    bool seriesOne = false;
    TevkPrinterProperty property;
    int sliceScale = 1;
    QTransform offset; // the vector job's offset scaling
    QByteArray layerEnd;

    QFile source;
    std::unique_ptr<TevkSlcReader> reader;
    qint64 sourceSize = 1; // bytes, for the progress

    // Image job: a temporary folder beside the job, its command file, then the package.
    // Declared in this order so that the command file is closed before the folder goes.
    TevkExportSlice exporter;
    TevkCommandFileWriter commands;
    QString folder;
    // Vector job: written beside the job path and put in place only when complete.
    QSaveFile jobFile;
    std::unique_ptr<TevkVectorJobWriter> vector;

    // Makes each layer once, as the slicer does: the union of its contours, clipped to the screen.
    TevkLayerFilter filter;

    int layers = 0;          // converted so far
    double z = 0.0;          // top of the last converted layer, mm
    float printTime = 0.0f;  // s, summed in single precision as the estimates always were
    TevkSliceLayerInfo last; // parameters of the last converted layer
};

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
    m_error = why;
    qWarning("SLC conversion of %s: %s", qPrintable(m_source), qPrintable(why));
    emit failed(why);
    emit fileOpenFail();
    return false;
}

bool TevkSlc2Slice::failOutput(const QString& why)
{
    m_error = why;
    qWarning("SLC conversion to %s: %s", qPrintable(m_jobFile), qPrintable(why));
    emit failed(why);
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
    m_error.clear();
    const bool ok = convertFile();
    m_sampling.clear();
    return ok;
}

bool TevkSlc2Slice::convertFile()
{
    Run run;
    setUp(run);
    if (!openSource(run) || !openOutput(run) || !convertLayers(run))
        return false;
    if (!(run.imageJob ? finishImageJob(run) : finishVectorJob(run)))
        return false;
    m_printTime = run.printTime;
    emit fileConvertProgress(100);
    return true;
}

void TevkSlc2Slice::setUp(Run& run)
{
    run.type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    run.imageJob = TevkPrinterTypeMgr::isSeriesTORVUC(run.type);
    run.seriesOne = TevkPrinterTypeMgr::isSeriesOne(run.type);
    m_jobFile = m_jobPath + (run.imageJob ? QStringLiteral(".kcode") : QStringLiteral(".kstl"));

    // One copy, so that the thickness list and the parameters come from the same record.
    m_resin = m_configModel->getResinSetting(m_resinId);
    m_thicknesses.clear();
    for (const ThicknessItem& item : qAsConst(m_resin.thicknessSetting))
        m_thicknesses << item.thickness.toDouble();

    run.property = TevkPrinterPropertyManager::getInstance()->getPrinterProperty(run.type);
    run.sliceScale = m_settingModel->searchSliceScale(run.type);
    run.offset = QTransform::fromScale(m_settingModel->searchSliceOffsetScaleX(run.type),
                                       m_settingModel->searchSliceOffsetScaleY(run.type));
    run.layerEnd = run.seriesOne ? QByteArray::fromHex("FEFF") : QByteArray::fromHex("EEFFFFFF");
    run.filter.pixelSize = int(run.property.pixelSize());
    run.filter.resolutionX = run.property.resolutionX();
    run.filter.resolutionY = run.property.resolutionY();
    run.filter.infill = 10; // solid: the file's contours are the part as designed
    run.filter.pixelShrink = 0.0f;
}

bool TevkSlc2Slice::openSource(Run& run)
{
    run.source.setFileName(m_source);
    if (!run.source.open(QIODevice::ReadOnly))
        return failInput(run.source.errorString());
    run.reader = std::make_unique<TevkSlcReader>(run.source);
    // The whole header is read before any output exists, so a file that is no SLC leaves nothing.
    if (!run.reader->readHeader())
        return failInput(run.reader->errorString());
    m_sampling = run.reader->samplingTable();
    run.sourceSize = std::max<qint64>(run.reader->size(), 1);
    return true;
}

bool TevkSlc2Slice::openOutput(Run& run)
{
    if (run.imageJob) {
        run.folder = run.exporter.prepareExport(m_jobFile);
        if (run.folder.isEmpty()) {
            const QString where = QFileInfo(m_jobFile).absolutePath();
            emit warning(tr("Error"), tr("Failed to create folder:") + where);
            return failOutput(QStringLiteral("no temporary folder in ") + where);
        }
        const QString commandPath = run.folder + QStringLiteral("/lcd.gcode");
        if (!run.commands.open(commandPath)) {
            emit warning(tr("Warning"), tr("Faile to write file:") + commandPath);
            return failOutput(run.commands.errorString());
        }
        return true;
    }
    run.jobFile.setFileName(m_jobFile);
    if (!run.jobFile.open(QIODevice::WriteOnly))
        return failOutput(run.jobFile.errorString());
    TevkSliceSettingModel* settings = m_settingModel;
    const QString type = run.type;
    run.vector = std::make_unique<TevkVectorJobWriter>(
        run.jobFile, run.seriesOne ? TevkVectorJobWriter::Series::One : TevkVectorJobWriter::Series::Two,
        run.property.resolutionX(), run.property.resolutionY(), run.property.pixelSize(),
        [settings, type](double thicknessMm) { return settings->searchThickness(thicknessMm, type); });
    if (!run.seriesOne)
        run.vector->writeVersion(2.0f);
    return true;
}

bool TevkSlc2Slice::convertLayers(Run& run)
{
    TevkSlcReader::Layer layer;
    for (;;) {
        emit fileConvertProgress(int(double(run.reader->position()) * 0.9 * 100.0 / double(run.sourceSize)));
        const TevkSlcReader::Status status = run.reader->next(&layer);
        if (status == TevkSlcReader::Status::End) {
            // Nothing would be exposed: a job of no layers is refused rather than made.
            if (run.layers == 0)
                return failInput(QStringLiteral("the file holds no layer with contours"));
            return true;
        }
        if (status == TevkSlcReader::Status::Error)
            return failInput(run.reader->errorString());

        const double t = getSuitableThickness(layer.heightMm);
        if (!(t > 0.0) || !std::isfinite(t))
            return failInput(QStringLiteral("no layer thickness for the height %1").arg(layer.heightMm));
        // Another program's contours may overlap, nest or run the wrong way round: the layer is what
        // they cover under the non-zero rule, and everything below (area, volume, the automatic
        // values, the image, the vector record) reads that alone.
        const QVector<QPolygonF> made = run.filter.makeLayer(layer.contours, {});
        const double areaMm2 = run.filter.layerArea;
        m_volume += areaMm2 * t;
        run.last = nextLayerParameters(run, areaMm2, t);
        if (!(run.imageJob ? writeImageLayer(run, made, t) : writeVectorLayer(run, made)))
            return false;
        ++run.layers;
    }
}

TevkSliceLayerInfo TevkSlc2Slice::nextLayerParameters(Run& run, double areaMm2, double t)
{
    procConvertNeedSegments(run.layers);
    const float area = float(areaMm2);
    if (m_settingModel->isAutoIntParameter(m_liftSpeed))
        m_liftSpeed = m_settingModel->searchMoterSpeed(area, run.type);
    if (m_settingModel->isAutoIntParameter(m_liftHeight))
        m_liftHeight = m_settingModel->searchLiftHeight(area, run.type);
    if (m_settingModel->isAutoIntParameter(int(m_cooldown)))
        m_cooldown = float(m_settingModel->searchCooldown(area, run.type));
    run.printTime +=
        m_exposure + m_cooldown + float(m_configModel->searchPrintTime(run.type, t, m_liftSpeed, m_liftHeight));
    run.z += t;

    TevkSliceLayerInfo info;
    info.z = float(run.z);
    info.thickness = float(t);
    info.cooldown = m_cooldown;
    info.exposure = m_exposure;
    info.liftSpeed = m_liftSpeed;
    info.liftHeight = m_liftHeight;
    info.ledPower = m_ledPower;
    info.sliceScale = run.sliceScale;
    return info;
}

bool TevkSlc2Slice::writeImageLayer(Run& run, const QVector<QPolygonF>& layer, double t)
{
    TevkCommandLayer c;
    c.layerNr = run.layers + 1;
    c.thicknessMm = t;
    c.exposureS = m_exposure;
    c.cooldownS = int(m_cooldown);
    c.liftSpeed = m_liftSpeed;
    c.liftHeightMm = m_liftHeight;
    c.ledPower = 300; // the converter always exposes at this power
    c.sliceZMm = run.z;
    if (!run.commands.writeLayer(c))
        return failOutput(run.commands.errorString());
    const TevkPrinterProperty& p = run.property;
    const QVector<QPolygonF> screen = TevkLayerImage::toScreen(layer, p.resolutionX(), p.resolutionY(), p.pixelSize());
    if (!TevkImageSave::saveImage(run.folder, run.layers, screen, run.last, p.resolutionX(), p.resolutionY()))
        return failOutput(QStringLiteral("the image of layer %1 could not be written").arg(run.layers + 1));
    return true;
}

bool TevkSlc2Slice::writeVectorLayer(Run& run, const QVector<QPolygonF>& layer)
{
    QVector<QPolygonF> contours = layer;
    for (QPolygonF& contour : contours)
        contour = run.offset.map(contour);
    // Only layers 1 and 4 carry their parameters; every other layer repeats the last ones.
    const int i = run.layers;
    QByteArray bytes = (i == 0 || i == 3) ? run.vector->parameterBytes(run.last, i) : run.vector->header(0x1A);
    bytes += run.vector->polygonList(contours, run.sliceScale);
    bytes += run.layerEnd;
    if (run.jobFile.write(bytes) != bytes.size())
        return failOutput(run.jobFile.errorString());
    return true;
}

bool TevkSlc2Slice::finishImageJob(Run& run)
{
    if (!run.commands.finish())
        return failOutput(run.commands.errorString());
    TevkJobSummary summary;
    summary.fileName = m_jobFile;
    summary.printTimeS = int(fitInt(run.printTime));
    summary.volumeMl = float(m_volume / 1000.0);
    summary.layerCount = run.layers;
    summary.modelHeightMm = float(run.z);
    const QString taskPath = run.folder + QStringLiteral("/task.xml");
    if (!TevkSliceInfoWriter::saveSliceInfo(taskPath, run.type, run.property, summary, run.last, 1.1f, 0.0f)) {
        emit warning(tr("Prompt"), tr("Faile to write file:") + taskPath);
        return failOutput(QStringLiteral("the job description could not be written"));
    }
    emit fileConvertProgress(92);
    if (!run.exporter.packageSlice(m_jobFile, taskPath, run.folder + QStringLiteral("/lcd.gcode"), run.folder))
        return failOutput(QStringLiteral("the package could not be written"));
    return true;
}

bool TevkSlc2Slice::finishVectorJob(Run& run)
{
    run.vector->writeSummary(fitInt(run.printTime), fitInt(std::fabs(m_volume)), run.layers);
    for (const QString& w : run.vector->warnings())
        qWarning("SLC conversion to %s: %s", qPrintable(m_jobFile), qPrintable(w));
    if (run.vector->failed() || !run.jobFile.commit())
        return failOutput(run.jobFile.errorString());
    return true;
}
