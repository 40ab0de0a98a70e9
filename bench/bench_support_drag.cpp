// A drag and a turn of a model with its supports on a Full raft: every step moves every support
// node and record, then the boxes with supports are computed as the instance manager does after a
// step. A move step keeps the raft's mesh and moves it; a typed turn (a turn of its own, as the
// rotation panel and undo make) rebuilds the raft. Reports the time per step for 50, 500 and 2000
// supports, and the raft alone on the same points split into the Clipper outline (with the
// skeleton inside it) and the slab (tessellation and mesh finishing), with the number of feet the
// skeleton left apart (each gets a disc; on a raft whose feet all stand on the plate it should be
// 0). A second table times a turn dragged on the Z ring through the instance manager's begin,
// step and end: the raft turns with the model at each step and is rebuilt once at the end; it
// reports the mean and longest step, the end of the drag (the rebuild and the undo step), and
// how far the final raft lies from one built afresh on the final footprint. A third table times
// one arrow-key press in the support editor with every head of the plate selected: each head is
// turned about its touch point and its mesh rebuilt, the joint and body follow, and the scene's
// change reaches the instance manager, which recomputes the boxes; it splits the press into the
// head meshes (rebuilt alone on the same heads), the boxes and the rest. The budget is the
// view's 16 ms frame. A fourth table times a support drawn by hand over a model with that many
// supports: each move of the drawing (the editor alone, without the view's pick) that moves its
// lower end, each that changes how it stands (a foot, a landing: the drawing's step is replaced)
// and its release; a move changes only the drawn support, so it should stay under 1 ms at 2000.
// A fifth table times an edit drag of one support among all of them in the support editor,
// without the view's pick: the mean and longest move of a top touch point over the model, of a
// foot carried onto the model (its first move turns the foot into a lower end) and over it, and
// each drag's release with its undo step. Goal: 1 ms per move at 2000 supports.
//
//   bench_support_drag [--steps 60] [--counts 50,500,2000]

#include "RaftSkeleton.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkGroup.h"
#include "TevkHeadChangedVistor.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSupportBase.h"
#include "TevkSupportBaseBuilder.h"
#include "TevkSupportData.h"
#include "TevkSupportHead.h"
#include "TevkSupportManager.h"
#include "TevkSupportTreeData.h"
#include "TevkUndoStack.h"
#include "helper_supports.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuaternion>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Support tops on a jittered grid 4.8 mm apart (the default point spacing), 10 to 14 mm up.
QVector<QVector3D> grid(int count)
{
    QVector<QVector3D> tops;
    const int side = int(std::ceil(std::sqrt(double(count))));
    for (int i = 0; i < count; ++i) {
        const int x = i % side, y = i / side;
        const float jitter = 0.7f * float((x * 7 + y * 13) % 5) / 5.0f;
        tops.append(QVector3D(x * 4.8f + jitter, y * 4.8f - jitter, 10.0f + float((x + y) % 5)));
    }
    return tops;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

struct Drag
{
    int count = 0;
    double step = 0.0, longest = 0.0, end = 0.0; // ms
    double offFresh = 0.0;                       // mm
};

// The largest distance between a vertex of the raft's mesh in the world and the same vertex of a
// raft built afresh on the record's points; -1 when the two differ in their number of vertices or
// triangles, or the raft still carries a turn.
double farthestFromFresh(const TevkSupportTreeData& record, const QSharedPointer<TevkSupportInstance>& node)
{
    const auto* base = dynamic_cast<const TevkSupportBase*>(node.data());
    if (!base || !base->getData() || base->isCarryingTurn())
        return -1.0;
    TevkGeneralSupportFactory1 factory;
    const QSharedPointer<TevkSupportBase> fresh = factory.createSupportBaseInstance(
        record.basePoints, QVector3D(), TevkSupportParam::BaseStyle(record.baseStyle), record.length, record.upRadius);
    const QVector<QVector3D>& a = *base->getData()->getVertexArray();
    const QVector<QVector3D>& b = *fresh->getData()->getVertexArray();
    if (a.size() != b.size() || *base->getData()->getIndexArray() != *fresh->getData()->getIndexArray())
        return -1.0;
    double worst = 0.0;
    for (int i = 0; i < a.size(); ++i)
        worst = std::max(worst, double(((a[i] + base->getPosition()) - (b[i] + fresh->getPosition())).length()));
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int steps = 60;
    QList<int> counts{50, 500, 2000};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--steps")
            steps = args[i + 1].toInt();
        else if (args[i] == "--counts") {
            counts.clear();
            for (const QString& c : args[i + 1].split(','))
                counts.append(c.toInt());
        }
    }
    QVector<Drag> drags;
    std::printf("%8s %6s %10s %10s %12s %12s %12s %10s %9s\n", "supports", "steps", "step ms", "raft ms", "outline ms",
                "skeleton ms", "slab ms", "rest ms", "isolated");
    for (int count : counts) {
        TevkModelInstanceManager instances;
        TevkSupportManager supports;
        auto container = spTevkGroup::create();
        instances.setInstanceContainerNode(container);
        supports.setPSupportContainerNode(container);
        instances.setSelectedModelChangedDelegate(&supports);
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = QSharedPointer<TevkModelInstance>::create();
        instances.internalAddInstanceList({entry});
        instances.internalSelectInstanceList({entry});
        TestSupports s = makeSupports(entry->instance.data(), grid(count), true);
        supports.onAddSupportsToInstance(entry->instance.data(), s.group, s.list);
        supports.onGenerateSupportCommand();
        // A first step with a height part, as a drag that starts by lifting the model: the raft
        // must keep its shape through it.
        instances.internalMoveSupportByInstance(entry->instance.data(), QVector3D(0.5f, 0.25f, 0.5f));

        for (const bool turn : {false, true}) {
            QElapsedTimer timer;
            qint64 total = 0, outline = 0, slab = 0, skeleton = 0;
            int isolated = 0;
            const QVector3D step(0.5f, 0.25f, 0.0f);
            const QQuaternion twist = QQuaternion::fromAxisAndAngle(0, 0, 1, 1.5f);
            for (int k = 0; k < steps; ++k) {
                timer.start();
                if (turn)
                    instances.internalRotateSupportByInstance(entry->instance.data(), twist);
                else
                    instances.internalMoveSupportByInstance(entry->instance.data(), step);
                instances.updateSelectBoundingBox();
                instances.updateAllBoundingBox();
                total += timer.nsecsElapsed();

                // The raft alone, on the points the step left, split in its two stages.
                TevkSupportBaseBuilder builder;
                builder.setPoints(s.base->basePoints);
                builder.setBaseType(TevkSupportParam::Full);
                builder.setThickness(s.base->length);
                builder.setRadius(s.base->upRadius);
                timer.start();
                isolated = RaftSkeleton::build(s.base->basePoints, TevkSupportParam::Full).isolated.size();
                skeleton += timer.nsecsElapsed();
                timer.start();
                const RaftOutline shape = builder.buildSubface(TevkSupportParam::Full);
                outline += timer.nsecsElapsed();
                timer.start();
                auto vertices = QSharedPointer<QVector<QVector3D>>::create();
                auto indices = QSharedPointer<QVector<unsigned int>>::create();
                builder.buildRaftFace(shape, TevkSupportParam::Full, vertices, indices);
                TevkSupportData mesh;
                mesh.setVertexArray(vertices);
                mesh.setIndiceArray(indices);
                TevkSupportData::finishMesh(&mesh);
                slab += timer.nsecsElapsed();
            }
            const double perStep = ms(total) / steps;
            // A move step keeps the raft's mesh, so the raft's own time is not part of it.
            const double raft = turn ? ms(outline + slab) / steps : 0.0;
            std::printf("%8d %6s %10.2f %10.2f %12.2f %12.2f %12.2f %10.2f %9d\n", count, turn ? "turn" : "move",
                        perStep, raft, ms(outline) / steps, ms(skeleton) / steps, ms(slab) / steps,
                        std::max(0.0, perStep - raft), isolated);
        }

        // A turn dragged on the Z ring: the view hands over the whole turn since the press.
        QElapsedTimer timer;
        qint64 total = 0, longest = 0;
        instances.onBeginRotating();
        for (int k = 1; k <= steps; ++k) {
            timer.start();
            instances.onRotating(QQuaternion::fromAxisAndAngle(0, 0, 1, 1.5f * float(k)), true);
            instances.updateSelectBoundingBox();
            instances.updateAllBoundingBox();
            const qint64 step = timer.nsecsElapsed();
            total += step;
            longest = std::max(longest, step);
        }
        timer.start();
        instances.onEndRotating();
        const qint64 end = timer.nsecsElapsed();
        drags.append(Drag{count, ms(total) / steps, ms(longest), ms(end), farthestFromFresh(*s.base, s.baseNode)});
    }
    std::printf("\n%8s %6s %10s %10s %10s %12s\n", "supports", "steps", "drag ms", "longest", "end ms", "off fresh mm");
    for (const Drag& d : qAsConst(drags))
        std::printf("%8d %6d %10.2f %10.2f %10.2f %12.6f\n", d.count, steps, d.step, d.longest, d.end, d.offFresh);

    std::printf("\n%8s %6s %10s %10s %10s %10s %10s\n", "heads", "presses", "press ms", "longest", "meshes ms",
                "boxes ms", "rest ms");
    for (int count : counts) {
        TevkModelInstanceManager instances;
        TevkSupportManager supports;
        auto container = spTevkGroup::create();
        instances.setInstanceContainerNode(container);
        supports.setPSupportContainerNode(container);
        instances.setSelectedModelChangedDelegate(&supports);
        QObject::connect(&supports, &TevkSupportManager::sig_supportChanged, &instances,
                         &TevkModelInstanceManager::onSupportChanged);
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = QSharedPointer<TevkModelInstance>::create();
        instances.internalAddInstanceList({entry});
        instances.internalSelectInstanceList({entry});
        TestSupports s = makeSupports(entry->instance.data(), grid(count), false);
        supports.onAddSupportsToInstance(entry->instance.data(), s.group, s.list);
        supports.onGenerateSupportCommand();
        TevkSupportManager::SupportMap selection;
        auto heads = spSupportInstanceList::create();
        for (const TestChain& c : qAsConst(s.chains))
            heads->append(c.nodes[1]);
        selection.insert(entry->instance.data(), heads);
        supports.onInternalBoxSeleteSupport(selection);

        QElapsedTimer timer;
        qint64 total = 0, longest = 0, meshes = 0, boxes = 0;
        for (int k = 0; k < steps; ++k) {
            timer.start();
            // Left then Up, so that the heads lean and swing back instead of turning over.
            if (k % 2 == 0)
                supports.onHeadToLeft();
            else
                supports.onHeadToUp();
            const qint64 press = timer.nsecsElapsed();
            total += press;
            longest = std::max(longest, press);

            timer.start();
            for (const TestChain& c : qAsConst(s.chains)) {
                TevkHeadChangedVistor visitor(c.head->startPoint, c.head->endPoint, c.head->upRadius,
                                              c.head->downRadius);
                c.nodes[1]->accept(visitor);
            }
            meshes += timer.nsecsElapsed();
            timer.start();
            instances.onSupportChanged();
            boxes += timer.nsecsElapsed();
        }
        const double perPress = ms(total) / steps;
        std::printf("%8d %6d %10.2f %10.2f %10.2f %10.2f %10.2f\n", count, steps, perPress, ms(longest),
                    ms(meshes) / steps, ms(boxes) / steps,
                    std::max(0.0, perPress - ms(meshes) / steps - ms(boxes) / steps));
    }

    // A support drawn by hand over a model that carries many supports: the editor's share of each
    // move (the view's pick is not part of it), alternating between the model and the plate so
    // that every move lands the lower end or gives it a foot, and the release with its step.
    std::printf("\n%8s %6s %10s %10s %12s %10s\n", "supports", "moves", "move ms", "longest", "changing ms",
                "release ms");
    for (int count : counts) {
        TevkModelInstanceManager instances;
        TevkSupportManager supports;
        TevkUndoStack history;
        history.setUndoLimit(8);
        auto container = spTevkGroup::create();
        instances.setInstanceContainerNode(container);
        supports.setPSupportContainerNode(container);
        supports.setUndoRedoStack(&history);
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = QSharedPointer<TevkModelInstance>::create();
        instances.internalAddInstanceList({entry});
        TestSupports s = makeSupports(entry->instance.data(), grid(count), false);
        supports.onAddSupportsToInstance(entry->instance.data(), s.group, s.list);
        supports.onGenerateSupportCommand();
        TevkModelInstance* model = entry->instance.data();

        QElapsedTimer timer;
        qint64 total = 0, longest = 0, changing = 0;
        int changes = 0;
        supports.onDragingStart_GenSup_fromModel(model, QVector3D(2, 2, 20), QVector3D(0, 0, -1));
        for (int k = 0; k < steps; ++k) {
            const float t = float(k) * 0.1f;
            timer.start();
            if (k % 4 == 3)
                supports.onDraging_GenSup_OnTray(QVector3D(3 + t, 2, 0), true, nullptr, QVector3D());
            else
                supports.onDraging_GenSup_OnModel(model, QVector3D(2 + t, 3, 6), QVector3D(0, 0, 1), nullptr,
                                                  QVector3D());
            const qint64 move = timer.nsecsElapsed();
            // A move onto the plate gives a foot, the next one back lands: each replaces the step.
            if (k % 4 == 3 || (k % 4 == 0 && k > 0)) {
                changing += move;
                ++changes;
            } else {
                total += move;
                longest = std::max(longest, move);
            }
        }
        timer.start();
        supports.onDragingEnd_GenSup_OnModel(model);
        const qint64 release = timer.nsecsElapsed();
        std::printf("%8d %6d %10.3f %10.3f %12.3f %10.3f\n", count, steps, ms(total) / std::max(1, steps - changes),
                    ms(longest), ms(changing) / std::max(1, changes), ms(release));
    }

    std::printf("\n%8s %6s %10s %10s %10s %10s %10s %10s\n", "supports", "moves", "touch ms", "longest", "release",
                "foot ms", "longest", "release");
    for (int count : counts) {
        TevkSupportManager supports;
        TevkUndoStack undo;
        undo.setUndoLimit(8);
        auto container = spTevkGroup::create();
        supports.setPSupportContainerNode(container);
        supports.setUndoRedoStack(&undo);
        auto model = QSharedPointer<TevkModelInstance>::create();
        TestSupports s = makeSupports(model.data(), grid(count), false);
        supports.onAddSupportToTheInstance(model.data(), s.group, s.list);
        const TestChain& c = s.chains[count / 2];

        QElapsedTimer timer;
        // part 0: the top touch point, over a surface facing down; part 4: the foot, onto a surface
        // facing up.
        double mean[2] = {}, worst[2] = {}, release[2] = {};
        for (int which = 0; which < 2; ++which) {
            const int part = which == 0 ? 0 : 4;
            supports.onBeginSelectedSupportInEditMode(c.nodes[part].data());
            qint64 total = 0, longest = 0;
            QVector3D normal;
            QVector3D point;
            for (int k = 0; k < steps; ++k) {
                point = c.touch->startPoint + QVector3D(0.01f * k, 0.005f * k, which == 0 ? 0.0f : -4.0f);
                normal = QVector3D(0.05f * (k % 3), 0.0f, which == 0 ? -1.0f : 1.0f);
                timer.start();
                if (supports.modifySelectedSupports_DraggingOnModel(model.data(), point, normal))
                    supports.removeConnection();
                const qint64 move = timer.nsecsElapsed();
                total += move;
                longest = std::max(longest, move);
            }
            timer.start();
            supports.endEditSupport(point, normal, true, QVector3D());
            release[which] = ms(timer.nsecsElapsed());
            mean[which] = ms(total) / steps;
            worst[which] = ms(longest);
        }
        std::printf("%8d %6d %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f\n", count, steps, mean[0], worst[0], release[0],
                    mean[1], worst[1], release[1]);
    }
    return 0;
}
