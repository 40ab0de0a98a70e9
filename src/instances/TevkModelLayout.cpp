/*
 * Lays out the scene's instances on the build plate and reports the result as a map of new
 * positions and attitudes. A run collects instance and mesh pairs, copies their transforms into
 * postures, turns and drops the copies in mode 1, projects them to outlines and passes these to
 * arrangeOutlines. Instances, postures, outlines and placements share one index, so no step may
 * drop or reorder an element. The atomic running flag carries a cancel into the nester, which
 * polls it through stopCondition.
 */
#include "TevkModelLayout.h"

#include "TevkCollectSceneInfoVistor.h"
#include "TevkGenerateNFP.h"
#include "TevkGroup.h"
#include "TevkInstanceRedirection.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPlaceStrategy.h"
#include "TevkProgressHandler.h"

#include <QMatrix4x4>
#include <QScopedPointer>

#include <cmath>
#include <limits>

namespace {
// The transform of one instance as the run sees it; mode 1 turns and drops this copy only.
struct Posture
{
    TevkModelInstance* instance = nullptr;
    TevkModelData* mesh = nullptr;
    QVector3D position;
    QQuaternion attitude;
    QVector3D scale;
    int mirrorFlag = 0;

    // QMatrix4x4 multiplies on the right, so a vertex meets these steps in reverse: scale,
    // attitude, mirror, then translation. Reordering the calls changes the shape as soon as the
    // scale is uneven or a mirror bit is set.
    QMatrix4x4 matrix(bool withTranslation) const
    {
        QMatrix4x4 m;
        if (withTranslation)
            m.translate(position);
        m.scale((mirrorFlag & TevkModelInstance::MirrorX) ? -1.0f : 1.0f,
                (mirrorFlag & TevkModelInstance::MirrorY) ? -1.0f : 1.0f,
                (mirrorFlag & TevkModelInstance::MirrorZ) ? -1.0f : 1.0f);
        m.rotate(attitude);
        m.scale(scale);
        return m;
    }
};

// The height at which the copy's lowest point touches the plate; the old height without vertices.
float floorHeight(const Posture& posture)
{
    const QVector<QVector3D>* vertices = posture.mesh ? posture.mesh->getVertexArray() : nullptr;
    if (!vertices || vertices->isEmpty())
        return posture.position.z();
    // The translation is left out so that the result is an absolute height: a lowest point at -3
    // gives 3, whatever the old z was.
    const QMatrix4x4 m = posture.matrix(false);
    float lowest = std::numeric_limits<float>::max();
    for (const QVector3D& v : *vertices)
        lowest = std::min(lowest, m.map(v).z());
    return -lowest;
}
} // namespace

TevkModelLayout::TevkModelLayout() = default;

TevkModelLayout::~TevkModelLayout() = default;

void TevkModelLayout::startAutoArrange(int mode)
{
    // Must come before run, which never sets the flag itself: while it is false, stopCondition
    // tells the nester to stop. Setting it also clears a cancel left from an earlier run.
    running = true;
    run(mode, spacingMm);
}

void TevkModelLayout::cancelAutoArrange()
{
    running = false;
}

void TevkModelLayout::setModelSpance(double mm)
{
    // Infinity is refused as well, and the previous spacing stays in force.
    if (mm > 0.0 && std::isfinite(mm))
        spacingMm = mm;
}

// Percent over the collected instances, in integer steps: with 4 of them, 3 remaining gives 0 and
// 0 remaining gives 75.
void TevkModelLayout::processBar(unsigned remaining)
{
    const unsigned n = unsigned(instances.size());
    if (n == 0)
        return;
    emit emitRedirectedProgress(int((100u * (n - remaining) - 100u) / n));
}

void TevkModelLayout::run(int mode, double spacing)
{
    instances.clear();
    postureMap.clear();
    cancelled = false;
    outsideCount = 0;

    QScopedPointer<TevkProgressHandler> progress(TevkProgressHandler::create());
    progress->title = tr("Redirection :");
    progress->step = 1;
    progress->stepCount = 1;
    progress->stepUpdate(0.01f);

    if (manager && manager->getInstanceContainerNode()) {
        TevkCollectSceneInfoVistor collect;
        manager->getInstanceContainerNode()->accept(collect);
        const TevkCollectSceneInfoVistor::SceneInfo info = collect.getSceneInfo();
        for (auto it = info.constBegin(); it != info.constEnd(); ++it) {
            for (TevkModelInstance* instance : it.value())
                instances.append(qMakePair(instance, it.key()));
        }
    }

    QVector<Posture> postures;
    postures.reserve(instances.size());
    const int n = instances.size();
    for (int i = 0; i < n; ++i) {
        Posture posture;
        posture.instance = instances[i].first;
        posture.mesh = instances[i].second;
        posture.position = posture.instance->getPosition();
        posture.attitude = posture.instance->getAttitude();
        posture.scale = posture.instance->getScale();
        posture.mirrorFlag = posture.instance->getMirrorFlag();
        if (mode == 1 && posture.mesh) {
            const QQuaternion down = TevkInstanceRedirection::calculateBottomPlane(*posture.mesh, posture.matrix(true));
            // The left factor acts last, so the model keeps its present attitude and is then
            // turned further.
            posture.attitude = down * posture.attitude;
            posture.attitude = TevkInstanceRedirection::redirectedTurn() * posture.attitude;
            // Comes after both turns because they decide which vertex is lowest; x and y are left
            // to the nester.
            posture.position.setZ(floorHeight(posture));
        }
        postures.append(posture);
        progress->stepUpdate(float(i + 1) / float(n));
    }

    progress->title = tr("Auto Arrange :");
    progress->stepUpdate(0.01f);

    std::vector<QPolygonF> outlines;
    outlines.reserve(size_t(n));
    for (const Posture& posture : qAsConst(postures)) {
        const QVector<QVector3D>* vertices = posture.mesh ? posture.mesh->getVertexArray() : nullptr;
        // The position is not passed, so the nester's translation is the new position itself and
        // not an offset. A missing mesh yields an empty polygon, which holds its index and is
        // marked NoOutline.
        outlines.push_back(vertices ? TevkGenerateNFP::generateProjectPath(*vertices, posture.mirrorFlag,
                                                                           posture.attitude, posture.scale)
                                    : QPolygonF());
    }
    const QVector3D area = TevkModelInstanceManager::currentBuildArea();
    // With firstBinOnly false, models that overflow the plate are also nested, in further bins
    // shifted along x.
    const TevkPlaceStrategy::Outcome outcome = TevkPlaceStrategy::arrangeOutlines(
        outlines, QSizeF(area.x(), area.y()), spacing, false, [this](unsigned remaining) { processBar(remaining); },
        [this]() { return stopCondition(); });

    for (int i = 0; i < n; ++i) {
        const Posture& posture = postures[i];
        const TevkPlaceStrategy::Placement& placement = outcome.placements[size_t(i)];
        QVector3D position = posture.position;
        if (placement.fate == TevkPlaceStrategy::Fate::Nested) {
            position.setX(float(placement.xMm));
            position.setY(float(placement.yMm));
        } else if (placement.fate == TevkPlaceStrategy::Fate::TooLarge) {
            // x stays as it was; z keeps the posture's value in both branches.
            position.setY(float(placement.yMm));
        } else if (mode != 1) {
            continue; // not placed and not turned: it stays as it is
        }
        // In mode 1 every instance was turned; the turn reaches the scene only through the map.
        postureMap.insert(posture.instance, qMakePair(position, posture.attitude));
    }

    // A cancel takes precedence over the count of models outside, and the closing signal is
    // emitted in either case.
    cancelled = outcome.cancelled;
    outsideCount = outcome.outside();
    if (cancelled)
        emit emitArrangeNotice(tr("Auto Arrange was cancelled"));
    else if (outsideCount > 0)
        emit emitArrangeNotice(tr("%n model(s) did not fit and were placed beside the build plate", "", outsideCount));
    emit emitStartLayoutInstances();
}
