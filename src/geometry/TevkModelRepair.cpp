#include "TevkModelRepair.h"

#include "TevkCollectSceneInfoVistor.h"
#include "TevkDefaltProgressHandler.h"
#include "TevkGenNormalFunctor.h"
#include "TevkGeneratePickColorFunctor.h"
#include "TevkHalfEdgeBuilder.h"
#include "TevkMeshRepairer.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"

#include <QDebug>
#include <QHash>
#include <algorithm>
#include <memory>

TevkModelRepair::TevkModelRepair(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<TevkModelRepair::ModelInfo>("TevkModelRepair::ModelInfo");
}

TevkModelRepair::~TevkModelRepair() = default;

void TevkModelRepair::cancel()
{
    m_cancel.store(true, std::memory_order_relaxed);
}

TevkProgressHandler* TevkModelRepair::createProgressHandler()
{
    return new TevkDefaltProgressHandler(nullptr);
}

void TevkModelRepair::setModelInstance(TevkModelRepair::ModelInfo failLoadedItems)
{
    m_fromScene = failLoadedItems.fromScene;
    m_pending.items.clear();
    m_pending.items += failLoadedItems.items;
}

void TevkModelRepair::repair()
{
    m_cancel.store(false, std::memory_order_relaxed);
    std::unique_ptr<TevkProgressHandler> handler(createProgressHandler());
    handler->title = tr("Repairing: ");
    handler->stepCount = m_pending.items.size();

    // Items that show one mesh (objects of one project model, copies of one instance) repair it
    // once; two separately loaded copies of one file are two meshes and both are repaired.
    QHash<TevkModelData*, int> repairedBy; // mesh -> the item that repaired it
    int counter = 0;
    for (int i = 0; i < m_pending.items.size(); ++i) {
        TevkModelLoader::LoadItem& item = m_pending.items[i];
        const int step = counter + 1;
        handler->step = step;
        if (!item.instance) {
            qWarning().noquote() << "Repair: skipped" << item.path << "(not loaded)";
            continue;
        }
        TevkCollectSceneInfoVistor collect;
        item.instance->accept(collect);
        const TevkCollectSceneInfoVistor::SceneInfo scene = collect.getSceneInfo();
        if (scene.isEmpty() || !scene.firstKey()) {
            qWarning().noquote() << "Repair: skipped" << item.path << "(no mesh)";
            continue;
        }
        TevkModelData* record = scene.firstKey();
        const auto earlier = repairedBy.constFind(record);
        if (earlier != repairedBy.constEnd()) {
            item.closed = m_pending.items.at(earlier.value()).closed;
            continue;
        }
        repairedBy.insert(record, i);
        bool closed = false;
        const MeshResult result = repairMesh(*record, item.path, handler.get(), closed);
        if (result == MeshResult::Canceled) {
            qDebug() << "TevkModelRepair: repair canceled";
            emit cancelRepairTask();
            return;
        }
        if (result == MeshResult::Repaired)
            item.closed = closed;
        counter = step;
    }
    m_pending.fromScene = m_fromScene;
    emit repairFinished(m_pending);
}

TevkModelRepair::MeshResult TevkModelRepair::repairMesh(TevkModelData& record, const QString& path,
                                                        TevkProgressHandler* handler, bool& closed)
{
    if (!record.getVertexArray() || !record.getIndexArray() || !record.getHalfEdgeArray() || !record.getFaceArray()) {
        qWarning() << "Repair: a mesh without its arrays was skipped";
        return MeshResult::Skipped;
    }
    // Copies: the record's arrays change only once the whole repair of this mesh is through.
    // Normals and picking colours follow from the triangles and are brought up to date in place
    // afterwards, which spares the two largest copies.
    QVector<unsigned int> indices = *record.getIndexArray();
    // The index-like arrays detach on their first write; the two plain vectors are copied here,
    // with room for the triangles hole filling usually adds, so that they are copied only once.
    const std::vector<HalfEdge>& sourceHalfEdges = *record.getHalfEdgeArray();
    const std::vector<FacetTri>& sourceFaces = *record.getFaceArray();
    std::vector<HalfEdge> halfEdges;
    halfEdges.reserve(sourceHalfEdges.size() + std::max<std::size_t>(sourceHalfEdges.size() / 64, 3 * 1024));
    halfEdges.assign(sourceHalfEdges.begin(), sourceHalfEdges.end());
    std::vector<FacetTri> faces;
    faces.reserve(sourceFaces.size() + std::max<std::size_t>(sourceFaces.size() / 64, 1024));
    faces.assign(sourceFaces.begin(), sourceFaces.end());

    TevkMeshRepairer::Mesh mesh;
    mesh.vertices = record.getVertexArray();
    mesh.indices = &indices;
    mesh.halfEdges = &halfEdges;
    mesh.faces = &faces;
    mesh.overlap = record.getOverlapTriangle();

    TevkMeshRepairer repairer;
    const TevkMeshRepairer::Status status = repairer.repair(
        mesh, [handler](float fraction) { handler->stepUpdate(fraction); },
        [this] { return m_cancel.load(std::memory_order_relaxed); });
    if (status == TevkMeshRepairer::Status::Canceled)
        return MeshResult::Canceled;
    if (status == TevkMeshRepairer::Status::BadMesh) {
        qWarning() << "Repair: a mesh whose arrays do not match was skipped";
        return MeshResult::Skipped;
    }
    const TevkMeshRepairer::Counts& counts = repairer.counts();
    closed = counts.closed;
    qDebug().noquote() << "Repair:" << path << "parts" << counts.parts << "removed" << counts.removed << "paired"
                       << counts.paired << "added" << counts.added << "holes filled" << counts.holesFilled
                       << "left open" << counts.holesLeftOpen << (closed ? "closed" : "open");
    const int oldTriangles = record.getIndexArray()->size() / 3;
    updateNormalsAndColors(record, indices, repairer.removedTriangles(), oldTriangles);
    if (!counts.changed)
        return MeshResult::Repaired;

    // Once triangles moved or vertices were re-pointed, the edges claimed twice are found
    // afresh: the old map would name half-edges that are gone. Triangles only appended leave its
    // entries true.
    if (counts.renumbered) {
        auto overlap = QSharedPointer<TevkModelData::OverlapMap>::create();
        std::vector<HalfEdge> scratch;
        bool unusedClosed = false;
        TevkHalfEdgeBuilder::build(indices.constData(), indices.size(), unsigned(record.getVertexArray()->size()),
                                   scratch, overlap.data(), unusedClosed);
        record.setOverlapTriangle(overlap);
    }
    record.getIndexArray()->swap(indices);
    record.getHalfEdgeArray()->swap(halfEdges);
    record.getFaceArray()->swap(faces);
    return MeshResult::Repaired;
}

void TevkModelRepair::updateNormalsAndColors(TevkModelData& record, const QVector<unsigned int>& indices,
                                             const std::vector<unsigned int>& removed, int oldTriangles)
{
    if (!record.getNormalArray())
        record.setNormalArray(QSharedPointer<QVector<QVector3D>>::create());
    if (!record.getColorArray())
        record.setColorArray(QSharedPointer<QVector<QVector4D>>::create());
    QVector<QVector3D>& normals = *record.getNormalArray();
    QVector<QVector4D>& colors = *record.getColorArray();
    const int corners = indices.size();
    // Arrays that did not follow the old triangles are made afresh.
    const bool normalsFit = normals.size() == 3 * oldTriangles;
    const bool colorsFit = colors.size() == 3 * oldTriangles;

    // Survivors move down over the removed triangles, in the order the repair kept them.
    int kept = oldTriangles;
    if (!removed.empty()) {
        kept = 0;
        std::size_t r = 0;
        for (int t = 0; t < oldTriangles; ++t) {
            if (r < removed.size() && removed[r] == unsigned(t)) {
                ++r;
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                if (normalsFit)
                    normals[3 * kept + k] = normals[3 * t + k];
                if (colorsFit)
                    colors[3 * kept + k] = colors[3 * t + k];
            }
            ++kept;
        }
    }
    const int normalsFrom = normalsFit ? kept : 0;
    normals.resize(corners);
    const QVector<QVector3D>& vertices = *record.getVertexArray();
    for (int t = normalsFrom; t < corners / 3; ++t) {
        const QVector3D n = TevkGenNormalFunctor::unitNormal(
            vertices[int(indices[3 * t])], vertices[int(indices[3 * t + 1])], vertices[int(indices[3 * t + 2])]);
        normals[3 * t] = normals[3 * t + 1] = normals[3 * t + 2] = n;
    }
    // Triangles before the first one removed keep their numbers, hence their colours.
    const int colorsFrom = !colorsFit ? 0 : removed.empty() ? oldTriangles : int(removed.front());
    colors.resize(corners);
    for (int t = colorsFrom; t < corners / 3; ++t) {
        const QVector4D c = TevkGeneratePickColorFunctor::colorOf(t);
        colors[3 * t] = colors[3 * t + 1] = colors[3 * t + 2] = c;
    }
}
