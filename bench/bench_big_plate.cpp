// A plate of one small model and a long chain of linked supports (the project tevk_chain_project
// writes), opened and freed the way the workspace does it, stage by stage:
//   records  the archive inflated and parsed into linked support records alone
//   read     the project archive into records and support nodes (the loader's reading step)
//   place    the model with its supports onto the plate through the instance manager
//   clear    New Project's freeing: the deletion step, then the history cleared
//   close    the window closing with the plate full: the managers and the scene freed
// with the peak memory after opening. Goal: freeing linear, under 2 s at 200,000 supports.
//
//   bench_big_plate [--supports 50000,100000,200000] [--project file.tevk]
//
// With --project the file is read instead of a generated chain (its support count is what it holds).

#include "TevkChainProject.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSceneImporter.h"
#include "TevkSceneImporterCore.h"
#include "TevkSupportManager.h"
#include "TevkUndoStack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

// The workspace's wiring of the two managers, the container group and the history.
struct Plate
{
    Plate()
    {
        instances.setInstanceContainerNode(container);
        supports.setPSupportContainerNode(container);
        instances.setSelectedModelChangedDelegate(&supports);
        QObject::connect(&supports, &TevkSupportManager::sig_supportChanged, &instances,
                         &TevkModelInstanceManager::onSupportChanged);
        instances.setUndoRedoStack(&stack);
        supports.setUndoRedoStack(&stack);
        instances.setSupportManager(&supports);
    }
    spTevkGroup container = spTevkGroup::create();
    TevkUndoStack stack;
    TevkModelInstanceManager instances;
    TevkSupportManager supports;
};

double seconds(QElapsedTimer& timer)
{
    const double s = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    return s;
}

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct Opened
{
    double records = 0, read = 0, place = 0;
    int supports = 0;
};

// Reads bytes and places what they hold on the plate.
Opened open(const QByteArray& bytes, Plate& plate)
{
    Opened result;
    QElapsedTimer timer;
    timer.start();
    {
        TevkSceneImporterCore::Scene records;
        TevkSceneImporterCore::readBuffer(bytes, TevkReadControl(), &records);
        result.records = seconds(timer);
    }
    timer.restart();
    TevkSceneImporter importer;
    const TevkSceneReader::SceneRecord scene = importer.readSceneBytes(bytes, QStringLiteral("chain.tevk"));
    result.read = seconds(timer);
    TevkModelInstanceManager::EntryList entries;
    for (const TevkSceneReader::ModelRecord& model : scene.models) {
        for (const TevkSceneReader::ObjectRecord& object : model.objects) {
            auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
            entry->instance = object.instance;
            entry->name = model.name;
            entry->supportGroup = object.supportGroup;
            entry->supportList = object.supports;
            if (object.supports)
                result.supports += object.supports->size();
            entries << entry;
        }
    }
    plate.instances.addInstanceEntryList(entries);
    result.place = seconds(timer);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts{50000, 100000, 200000};
    QString project;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--supports")) {
            counts.clear();
            for (const QString& part : args.at(i + 1).split(QLatin1Char(',')))
                counts << part.toInt();
        } else if (args.at(i) == QLatin1String("--project")) {
            project = args.at(i + 1);
        }
    }
    if (!project.isEmpty())
        counts = {0};

    std::printf("%9s %9s %9s %8s %8s %8s %8s %8s %9s\n", "supports", "archive", "records s", "read s", "place s",
                "clear s", "reopen s", "close s", "peak MiB");
    for (int count : counts) {
        QByteArray bytes;
        if (project.isEmpty()) {
            bytes = TevkChainProject::archive(count);
        } else {
            QFile file(project);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(project));
                return 1;
            }
            bytes = file.readAll();
        }
        QElapsedTimer timer;
        auto plate = std::make_unique<Plate>();
        const Opened opened = open(bytes, *plate);
        const long peak = peakMiB();
        // New Project: the deletion is a step of the history, which the clearing then frees.
        timer.start();
        plate->instances.removeAllInstanceEntryList();
        plate->stack.clear();
        const double clear = seconds(timer);
        // Closing the window with the plate full.
        const Opened again = open(bytes, *plate);
        timer.restart();
        plate.reset();
        const double close = seconds(timer);
        std::printf("%9d %7.1fMB %9.2f %8.2f %8.2f %8.2f %8.2f %8.2f %9ld\n", opened.supports, bytes.size() / 1e6,
                    opened.records, opened.read, opened.place, clear, again.read + again.place, close, peak);
        std::fflush(stdout);
    }
    return 0;
}
