// Slices mesh files into a print job without a window: the tests and the end-to-end benchmark
// drive the whole road (load, repair, place, cut, filter, images, command file, description,
// package) through it.
//
//   tevk_slice --printer "<type>" --thickness <mm> [--no-repair] --output <job file> <mesh>...
//
// The meshes are loaded by the model loader. A mesh that is not closed (holes, or faces turned
// against their neighbours) is repaired by the repair task, as the window offers to do before
// such a mesh is placed, and a line on standard error says so; --no-repair slices it as it was
// read. The models are placed on the plate of the printer type as the workspace places files it
// opens; the scene is sliced by the slicer worker with the first resin of the printer's series
// (its first three layers as the bottom range, solid, no supports) and the job is written in the
// printer's own format, without a preview picture. The job is written beside --output and
// renamed to it at the end, so a file already there stays until the new job replaces it; an
// output that names one of the meshes is refused. Prints the layer count and the time of each
// stage; exits 0 on success, otherwise 1 with a one-line message on standard error and no new
// job at --output. --help prints the usage and exits 0.

#include "SliderInfo.h"
#include "TevkDefaultRanges.h"
#include "TevkGroup.h"
#include "TevkLayerPlan.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLoader.h"
#include "TevkModelRepair.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceSettingModel.h"
#include "TevkSliceWoker.h"

#include "TevkUndoStack.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>

namespace {

class CommandLineWorker : public TevkSliceWoker
{
public:
    QString jobPath;

protected:
    QString allocateSliceFileName() override { return jobPath; }
};

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "tevk_slice: %s\n", qPrintable(message));
    std::fflush(stderr);
    std::_Exit(1);
}

// Progress chatter of the libraries stays out of the output; warnings still go to standard error.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

QString usage()
{
    return QStringLiteral("tevk_slice --printer \"<type>\" --thickness <mm> [--no-repair] --output <job file> "
                          "<mesh>...");
}

void printHelp()
{
    std::printf("Usage: %s\n"
                "\n"
                "Slices the meshes into one print job for the printer type, without a window.\n"
                "\n"
                "  --printer <type>     the printer type, as the device table names it\n"
                "  --thickness <mm>     the layer thickness, from %g to %g mm\n"
                "  --no-repair          slice a mesh that is not closed as it was read\n"
                "  --output <job file>  the job to write; a file there is replaced once the job is done\n"
                "  -h, --help           print this and end\n",
                qPrintable(usage()), TevkLayerPlan::kMinThicknessMm, TevkLayerPlan::kMaxThicknessMm);
}

// The mesh a path names, links followed; empty when there is none.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

bool knownPrinterType(const QString& type)
{
    QFile table(QStringLiteral(":/configure/DeviceConfig.xml"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    return TevkPrinterPropertyManager::readDeviceTable(table).contains(type);
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TEVK"));
    QCoreApplication::setApplicationName(QStringLiteral("Tevk Desktop"));
    QElapsedTimer total;
    total.start();

    QString printer, output;
    double thickness = 0.0;
    bool repair = true;
    QStringList meshes;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--printer") && hasValue) {
            printer = args[++i];
        } else if (a == QLatin1String("--thickness") && hasValue) {
            bool ok = false;
            thickness = args[++i].toDouble(&ok);
            if (!ok)
                thickness = 0.0;
        } else if (a == QLatin1String("--output") && hasValue) {
            output = args[++i];
        } else if (a == QLatin1String("--no-repair")) {
            repair = false;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            printHelp();
            return 0;
        } else if (a.startsWith(QLatin1String("--"))) {
            fail(QStringLiteral("unknown or incomplete option %1 (usage: %2)").arg(a, usage()));
        } else {
            meshes << a;
        }
    }
    if (printer.isEmpty() || output.isEmpty() || meshes.isEmpty())
        fail(QStringLiteral("usage: %1").arg(usage()));
    if (!knownPrinterType(printer))
        fail(QStringLiteral("unknown printer type \"%1\"").arg(printer));
    if (!std::isfinite(thickness) || thickness < TevkLayerPlan::kMinThicknessMm ||
        thickness > TevkLayerPlan::kMaxThicknessMm)
        fail(QStringLiteral("the layer thickness must lie between %1 and %2 mm")
                 .arg(TevkLayerPlan::kMinThicknessMm)
                 .arg(TevkLayerPlan::kMaxThicknessMm));
    const QFileInfo outputInfo(output);
    if (!outputInfo.absoluteDir().exists())
        fail(QStringLiteral("the folder of %1 does not exist").arg(output));
    if (outputInfo.isDir())
        fail(QStringLiteral("%1 is a folder").arg(output));
    // The job is packed beside the output under the output's name + ".part" and renamed over it at
    // the end: neither name may be one of the meshes, whichever way the paths are written.
    for (const QString& working : {output, output + QStringLiteral(".part")}) {
        const QString target = canonical(working);
        if (target.isEmpty())
            continue;
        for (const QString& mesh : qAsConst(meshes)) {
            if (canonical(mesh) == target)
                fail(QStringLiteral("the output %1 names the mesh %2, which would be overwritten").arg(working, mesh));
        }
    }

    TevkPrinterTypeMgr::getInstance()->updatePrinterType(printer);
    TevkSliceSettingManager* settings = Singleton<TevkSliceSettingManager>::getInstance();

    // Loading, on this thread: the loader stands each model on the plate centre.
    QElapsedTimer clock;
    clock.start();
    TevkModelLoader loader;
    TevkModelLoader::ModelInfo loaded;
    QObject::connect(&loader, &TevkModelLoader::loadModelFinished,
                     [&loaded](const TevkModelLoader::ModelInfo& info) { loaded = info; });
    loader.loadModels(meshes, loader.makeCancelToken());
    if (loaded.size() != meshes.size())
        fail(QStringLiteral("the meshes could not be loaded"));
    for (const TevkModelLoader::LoadItem& item : qAsConst(loaded)) {
        if (!item.loaded || !item.instance)
            fail(QStringLiteral("%1 could not be loaded").arg(item.path));
    }
    const double loadMs = double(clock.nsecsElapsed()) / 1e6;

    // Repair: what the window offers for a mesh that is not closed, run without asking.
    clock.restart();
    TevkModelRepair::ModelInfo toRepair;
    for (const TevkModelLoader::LoadItem& item : qAsConst(loaded)) {
        if (!item.closed)
            toRepair.items << item;
    }
    bool repaired = false;
    if (!toRepair.items.isEmpty() && !repair) {
        for (const TevkModelLoader::LoadItem& item : qAsConst(toRepair.items))
            std::fprintf(stderr, "tevk_slice: %s has holes or flipped faces; sliced as it is (--no-repair)\n",
                         qPrintable(item.path));
    } else if (!toRepair.items.isEmpty()) {
        for (const TevkModelLoader::LoadItem& item : qAsConst(toRepair.items))
            std::fprintf(stderr, "tevk_slice: %s has holes or flipped faces; repairing it\n", qPrintable(item.path));
        TevkModelRepair repairTask;
        TevkModelRepair::ModelInfo result;
        QObject::connect(&repairTask, &TevkModelRepair::repairFinished, [&](const TevkModelRepair::ModelInfo& info) {
            result = info;
            repaired = true;
        });
        repairTask.setModelInstance(toRepair);
        repairTask.repair();
        if (!repaired)
            fail(QStringLiteral("the repair did not finish"));
        for (const TevkModelLoader::LoadItem& item : qAsConst(result.items))
            std::fprintf(stderr, "tevk_slice: %s repaired, %s\n", qPrintable(item.path),
                         item.closed ? "now closed" : "still open where holes were too large to fill");
    }
    std::fflush(stderr);
    const double repairMs = double(clock.nsecsElapsed()) / 1e6;

    TevkModelInstanceManager::EntryList entries;
    for (const TevkModelLoader::LoadItem& item : qAsConst(loaded)) {
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = item.instance;
        entry->name = item.path;
        entries << entry;
    }

    // Placing: each new instance goes to a free spot of the plate, as when files are opened.
    clock.restart();
    TevkModelInstanceManager manager;
    TevkUndoStack undo;
    manager.setUndoRedoStack(&undo);
    const auto container = QSharedPointer<TevkGroup>::create();
    manager.setInstanceContainerNode(container);
    CommandLineWorker worker;
    worker.jobPath = outputInfo.absoluteFilePath();
    worker.setModelInstanceManager(&manager);
    if (!manager.addInstanceEntryList(entries))
        fail(QStringLiteral("the models do not fit on the plate of %1").arg(printer));
    const TevkBoundingBoxf box = manager.getAllInstancesBoundingBox();
    const double modelHeight = double(box.zMax);
    const double placeMs = double(clock.nsecsElapsed()) / 1e6;
    if (!(modelHeight > thickness * 0.5))
        fail(QStringLiteral("the models have no height to slice"));

    // The layer ranges: the first three layers as the bottom range, the rest above.
    const TevkSliceConfigureModel* defaults = settings->getSliceConfigModel();
    const ResinSetting resin = defaults->getFirstResinSettingByType(TevkPrinterTypeMgr::isSeriesTORVUC(printer));
    SliderInfo slider;
    slider.segments = TevkDefaultRanges::build(resin, thickness, modelHeight);
    // What the printer itself fixes or starts its ranges with, as the window puts it in.
    for (int i = 0; i < slider.segments.size(); ++i) {
        TevkDefaultRanges::keepToPrinter(slider.segments[i], i == 0, printer, *defaults, nullptr);
        TevkSliceSettingModel::startRange(slider.segments[i], printer);
    }
    slider.firstLayerHeight = thickness * 0.5;
    slider.modelHeight = modelHeight;

    int failure = 0;
    TevkSliceWoker::SliceTaskInfo result;
    bool finished = false;
    QString warning;
    QObject::connect(&worker, &TevkSliceWoker::sliceWorkFailed, [&failure](int code) { failure = code; });
    QObject::connect(&worker, &TevkSliceWoker::sliceWorkWarning,
                     [&warning](const QString&, const QString& text) { warning = text; });
    QObject::connect(&worker, &TevkSliceWoker::sliceWorkFinished, [&](const TevkSliceWoker::SliceTaskInfo& info) {
        result = info;
        finished = true;
    });
    worker.onSliderInfoChanged(slider);
    worker.onSlicingModel();
    // A failed task leaves no job (the writers pack beside the output and rename only a whole
    // job), so whatever stood at the output before is still there.
    if (!finished || result.fileName.isEmpty() || !QFileInfo(output).isFile()) {
        if (failure == TevkSliceWoker::WorkNothingToSlice)
            fail(QStringLiteral("nothing to slice"));
        if (failure == TevkSliceWoker::WorkNoLayers || failure == TevkSliceWoker::WorkLayerPlanRefused)
            fail(warning);
        fail(QStringLiteral("the job could not be written%1").arg(warning.isEmpty() ? QString() : ": " + warning));
    }

    const TevkSliceWoker::StageTimes& t = worker.lastStageTimes();
    std::printf("layers: %d\n", result.layerCount);
    std::printf("job: %s (%lld bytes)\n", qPrintable(output), static_cast<long long>(QFileInfo(output).size()));
    std::printf("print time: %d s, volume: %.2f mL, model height: %.3f mm\n", result.printTime, double(result.volume),
                double(result.modelHeight));
    std::printf("stage load: %.1f ms\n", loadMs);
    if (repaired)
        std::printf("stage repair: %.1f ms\n", repairMs);
    std::printf("stage place: %.1f ms\n", placeMs);
    std::printf("stage cut: %.1f ms\n", t.preprocessMs);
    std::printf("stage layers: %.1f ms\n", t.layersMs);
    if (TevkPrinterTypeMgr::isSeriesOne(printer) || !TevkPrinterTypeMgr::isSeriesTORVUC(printer)) {
        std::printf("stage vector file: %.1f ms\n", t.output.vectorMs);
    } else {
        std::printf("stage commands: %.1f ms\n", t.output.commandsMs);
        std::printf("stage images: %.1f ms\n", t.output.imagesMs);
        std::printf("stage description: %.1f ms\n", t.output.descriptionMs);
        std::printf("stage package: %.1f ms\n", t.output.packageMs);
    }
    std::printf("total: %.1f ms\n", double(total.nsecsElapsed()) / 1e6);
    return 0;
}
