#pragma once

// The heavy plate of the view benchmarks: six robots (the slicing benchmark's scene, 1,127,844
// triangles, sharing one mesh) 30 mm apart along X, and factory-made supports on a raft under the
// first. Shared by the frame and the picking benchmarks so that both time the same scene.
#include "helper_supports.h"

#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLoader.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSupportManager.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"

#include <QApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QScopedPointer>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

// The view with the handlers and the paint that the benchmarks call directly.
class BenchView : public TevkWorldView
{
public:
    using TevkWorldView::mouseMoveEvent;
    using TevkWorldView::mousePressEvent;
    using TevkWorldView::mouseReleaseEvent;
    using TevkWorldView::paintGL;
};

namespace BenchViewScene {
using EntryList = QVector<QSharedPointer<TevkModelInstanceManager::InstanceEntry>>;

struct Options
{
    QString file;    // the robot mesh
    int repeats = 0; // frames or events timed
    int supportCount = 2000;
    int robotCount = 6; // the supports stand under the first
};

// --file (else the robot in TEVK_CURA_MESHES), the benchmark's own count option (at least 5)
// --supports and --robots.
inline Options parseOptions(const QStringList& args, const QString& repeatOption, int repeats)
{
    Options options;
    options.file = QProcessEnvironment::systemEnvironment().value("TEVK_CURA_MESHES");
    if (!options.file.isEmpty())
        options.file += "/UltimakerRobot_support.stl";
    options.repeats = repeats;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--file")
            options.file = args[i + 1];
        else if (args[i] == repeatOption)
            options.repeats = std::max(5, args[i + 1].toInt());
        else if (args[i] == "--supports")
            options.supportCount = std::max(0, args[i + 1].toInt());
        else if (args[i] == "--robots")
            options.robotCount = std::max(1, args[i + 1].toInt());
    }
    return options;
}

inline QSharedPointer<TevkModelInstance> load(const QString& path)
{
    TevkModelLoader loader;
    TevkModelLoader::ModelInfo result;
    QObject::connect(&loader, &TevkModelLoader::loadModelFinished,
                     [&result](const TevkModelLoader::ModelInfo& info) { result = info; });
    loader.loadModels(QStringList{path}, loader.makeCancelToken());
    if (result.size() != 1 || !result[0].loaded)
        return {};
    return result[0].instance;
}

inline QVector<QVector3D> grid(int count, const QVector3D& origin)
{
    QVector<QVector3D> tops;
    const int side = int(std::ceil(std::sqrt(double(count))));
    for (int i = 0; i < count; ++i) {
        const int x = i % side, y = i / side;
        tops.append(origin + QVector3D(x * 3.0f, y * 3.0f, 10.0f + float((x + y) % 5)));
    }
    return tops;
}

// The robot, or null after saying why.
inline QSharedPointer<TevkModelInstance> loadRobot(const QString& file)
{
    if (file.isEmpty() || !QFile::exists(file)) {
        std::printf("robot mesh not found (run through scripts/bench, or pass --file)\n");
        return {};
    }
    const QSharedPointer<TevkModelInstance> robot = load(file);
    if (!robot)
        std::fprintf(stderr, "cannot load %s\n", qPrintable(file));
    return robot;
}

// Puts the six robots and the supports on the view's plate (nothing selected afterwards).
inline EntryList populate(TevkWorldView& view, const QSharedPointer<TevkModelInstance>& robot, int supportCount,
                          int robotCount = 6)
{
    TevkModelInstanceManager* instances = view.getModelInstanceManager();
    TevkSupportManager* supports = view.getSupportManager();
    EntryList entries;
    for (int c = 0; c < robotCount; ++c) {
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = QSharedPointer<TevkModelInstance>::create();
        entry->instance->addChild(robot->getChild(0));
        entry->instance->setPosition(robot->getPosition() + QVector3D(float((c - 2.5) * 30.0), 0, 0));
        entry->name = QString("robot%1.stl").arg(c);
        entries.append(entry);
    }
    instances->addInstanceEntryListWithoutLocation(entries);
    TestSupports parts = makeSupports(entries[0]->instance.data(), grid(supportCount, QVector3D(-60, -60, 0)), true);
    supports->onAddSupportsToInstance(entries[0]->instance.data(), parts.group, parts.list);
    supports->onGenerateSupportCommand();
    supports->onGenerateSupportFinish();
    instances->deselectAllInstances();
    return entries;
}
// What both benchmarks time on: the options, the robot and the populated plate on a view shown at
// 1200 x 800 for the reference printer, with one undo stack for both managers.
struct Bench
{
    Options options;
    QSharedPointer<TevkModelInstance> robot;
    TevkUndoStack stack;
    QScopedPointer<BenchView> view;
    EntryList entries;
};

// False when the robot cannot be loaded (said on the console).
inline bool start(QApplication& app, const QString& repeatOption, int repeats, Bench& bench)
{
    bench.options = parseOptions(app.arguments(), repeatOption, repeats);
    bench.robot = loadRobot(bench.options.file);
    if (!bench.robot)
        return false;
    // The view takes the plate of the printer chosen when it is made.
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
    bench.view.reset(new BenchView);
    bench.view->resize(1200, 800);
    bench.view->show();
    app.processEvents();
    bench.view->getModelInstanceManager()->setUndoRedoStack(&bench.stack);
    bench.view->getSupportManager()->setUndoRedoStack(&bench.stack);
    bench.entries = populate(*bench.view, bench.robot, bench.options.supportCount, bench.options.robotCount);
    return true;
}
} // namespace BenchViewScene
