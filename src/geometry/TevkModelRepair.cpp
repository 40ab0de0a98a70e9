#include "TevkModelRepair.h"

#include "TevkCollectSceneInfoVistor.h"
#include "TevkGenNormalFunctor.h"
#include "TevkGeneratePickColorFunctor.h"
#include "TevkHalfEdgeBuilder.h"
#include "TevkLargeArray.h"
#include "TevkMeshRepairer.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkPageWarmer.h"
#include "TevkProgressHandler.h"

#include <QDebug>
#include <QHash>
#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

TevkModelRepair::TevkModelRepair(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<TevkModelRepair::ModelInfo>("TevkModelRepair::ModelInfo");
}

TevkModelRepair::~TevkModelRepair() = default;

TevkCancelTokens::Token TevkModelRepair::makeCancelToken()
{
    return m_tokens.make();
}

void TevkModelRepair::cancel()
{
    m_tokens.cancelAll();
}

TevkProgressHandler* TevkModelRepair::createProgressHandler()
{
    return TevkProgressHandler::create();
}

namespace {
// The notice of one mesh's repair, from its counts; empty when there is nothing to tell.
QString openNotice(const TevkMeshRepairer::Counts& counts)
{
    // What the user is told is what the repair counted, in the words of its log line: the open
    // edges a reopening finds, the holes among them it could not fill, and a repair taken back.
    QStringList parts;
    if (counts.notUnited > 0)
        parts << TevkModelRepair::tr(
            "%n of its bodies touch or overlap others in a way that could not be united; they were "
            "left as they were, and the model stays open where they meet.",
            nullptr, counts.notUnited);
    if (!counts.closed) {
        if (counts.undone)
            parts << TevkModelRepair::tr(
                         "The repair would have left more of it open than it found, so it was left as it came. "
                         "Open edges: %1.")
                         .arg(counts.openAfter);
        else
            parts << TevkModelRepair::tr("Open edges after the repair: %1.").arg(counts.openAfter);
        if (!counts.undone && counts.holesLeftOpen > 0)
            parts << TevkModelRepair::tr("Holes it could not fill: %1.").arg(counts.holesLeftOpen);
    }
    return parts.join(QLatin1Char(' '));
}
} // namespace

void TevkModelRepair::setModelInstance(TevkModelRepair::ModelInfo failLoadedItems)
{
    m_fromScene = failLoadedItems.fromScene;
    m_pending.items.clear();
    m_pending.items += failLoadedItems.items;
    m_pending.cancelToken = failLoadedItems.cancelToken;
    m_pending.notices.clear();
}

void TevkModelRepair::repair()
{
    // A request sent without a token gets one now, so that a cancel() during the run reaches it.
    const TevkCancelTokens::Token token = m_pending.cancelToken ? m_pending.cancelToken : m_tokens.make();
    m_pending.cancelToken.reset();
    struct Forget
    {
        TevkModelRepair* task;
        TevkCancelTokens::Token token;
        ~Forget() { task->m_tokens.forget(token); }
    } forget{this, token};
    const std::atomic_bool& cancel = *token;
    if (cancel.load(std::memory_order_relaxed)) {
        // Canceled while it waited behind another request.
        emit cancelRepairTask();
        return;
    }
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
        QString notice;
        const MeshResult result = repairMesh(*record, item.path, handler.get(), cancel, closed, notice);
        if (result == MeshResult::Canceled) {
            qDebug() << "TevkModelRepair: repair canceled";
            emit cancelRepairTask();
            return;
        }
        if (result == MeshResult::Repaired)
            item.closed = closed;
        if (!notice.isEmpty())
            m_pending.notices << item.path + QStringLiteral(": ") + notice;
        counter = step;
    }
    m_pending.fromScene = m_fromScene;
    emit repairFinished(m_pending);
}

TevkModelRepair::MeshResult TevkModelRepair::repairMesh(TevkModelData& record, const QString& path,
                                                        TevkProgressHandler* handler, const std::atomic_bool& cancel,
                                                        bool& closed, QString& notice)
{
    if (!record.getVertexArray() || !record.getIndexArray() || !record.getHalfEdgeArray() || !record.getFaceArray()) {
        qWarning() << "Repair: a mesh without its arrays was skipped";
        return MeshResult::Skipped;
    }
    // Copies: the record's arrays change only once the whole repair of this mesh is through.
    // Normals and picking colours follow from the triangles and are brought up to date in place
    // afterwards, which spares the two largest copies.
    // Fresh memory is costly on a virtual machine: the copies get room for the triangles hole
    // filling usually adds, are backed by large pages where the kernel has them, and are made on
    // a thread of their own (their pages faulted in by helpers) while the first steps of the
    // repair, which only read, run on the record's arrays.
    const QVector<unsigned int>& sourceIndices = *record.getIndexArray();
    const std::vector<HalfEdge>& sourceHalfEdges = *record.getHalfEdgeArray();
    const std::vector<FacetTri>& sourceFaces = *record.getFaceArray();
    QVector<unsigned int> indices;
    std::vector<HalfEdge> halfEdges;
    std::vector<FacetTri> faces;
    std::atomic_bool stopCopying{false};
    std::exception_ptr copyError;
    auto makeCopies = [&] {
        try {
            TevkLargeArray::reserve(indices, TevkLargeArray::withRoom(sourceIndices.size()));
            TevkLargeArray::reserve(halfEdges, std::size_t(TevkLargeArray::withRoom(int(sourceHalfEdges.size()))));
            TevkLargeArray::reserve(faces, sourceFaces.size() + std::max<std::size_t>(sourceFaces.size() / 64, 1024));
            TevkPageWarmer warmer;
            warmer.add(indices.constData(), std::size_t(sourceIndices.size()) * sizeof(unsigned int));
            warmer.add(halfEdges.data(), sourceHalfEdges.size() * sizeof(HalfEdge));
            warmer.add(faces.data(), sourceFaces.size() * sizeof(FacetTri));
            warmer.start();
            warmer.wait();
            // In slices, so that a cancel does not wait for the whole copy.
            constexpr std::size_t kSlice = std::size_t(1) << 20;
            auto stopped = [&] {
                return stopCopying.load(std::memory_order_relaxed) || cancel.load(std::memory_order_relaxed);
            };
            indices.resize(sourceIndices.size());
            for (std::size_t from = 0; from < std::size_t(sourceIndices.size()) && !stopped(); from += kSlice) {
                const std::size_t to = std::min(std::size_t(sourceIndices.size()), from + kSlice);
                std::copy(sourceIndices.constData() + from, sourceIndices.constData() + to, indices.data() + from);
            }
            for (std::size_t from = 0; from < sourceHalfEdges.size() && !stopped(); from += kSlice)
                halfEdges.insert(halfEdges.end(), sourceHalfEdges.begin() + std::ptrdiff_t(from),
                                 sourceHalfEdges.begin() +
                                     std::ptrdiff_t(std::min(sourceHalfEdges.size(), from + kSlice)));
            if (!stopped())
                faces.assign(sourceFaces.begin(), sourceFaces.end());
        } catch (...) {
            copyError = std::current_exception();
        }
    };
    std::thread copier;
    try {
        copier = std::thread(makeCopies);
    } catch (const std::system_error&) {
        makeCopies(); // no thread to be had: copied here, before the first step
    }
    struct JoinCopier
    {
        std::thread& copier;
        std::atomic_bool& stop;
        ~JoinCopier()
        {
            stop.store(true, std::memory_order_relaxed);
            if (copier.joinable())
                copier.join();
        }
    } joinCopier{copier, stopCopying};
    auto writable = [&](TevkMeshRepairer::Mesh& mesh) {
        if (copier.joinable())
            copier.join();
        if (copyError)
            std::rethrow_exception(copyError);
        if (cancel.load(std::memory_order_relaxed) || std::size_t(indices.size()) != sourceHalfEdges.size() ||
            halfEdges.size() != sourceHalfEdges.size() || faces.size() != sourceFaces.size())
            return false;
        mesh.indices = &indices;
        mesh.halfEdges = &halfEdges;
        mesh.faces = &faces;
        return true;
    };

    // Read only until writable() has handed over the copies.
    TevkMeshRepairer::Mesh mesh;
    mesh.vertices = record.getVertexArray();
    mesh.indices = record.getIndexArray();
    mesh.halfEdges = record.getHalfEdgeArray();
    mesh.faces = record.getFaceArray();
    mesh.overlap = record.getOverlapTriangle();
    QVector<QVector3D> addedVertices;
    mesh.addedVertices = &addedVertices;

    TevkMeshRepairer repairer;
    const TevkMeshRepairer::Status status = repairer.repair(
        mesh, [handler](float fraction) { handler->stepUpdate(fraction); },
        [&cancel] { return cancel.load(std::memory_order_relaxed); }, writable);
    if (status == TevkMeshRepairer::Status::Canceled)
        return MeshResult::Canceled;
    if (status == TevkMeshRepairer::Status::BadMesh) {
        qWarning() << "Repair: a mesh whose arrays do not match was skipped";
        return MeshResult::Skipped;
    }
    const TevkMeshRepairer::Counts& counts = repairer.counts();
    closed = counts.closed;
    notice = openNotice(counts);
    qDebug().noquote() << "Repair:" << path << "parts" << counts.parts << "united" << counts.united << "not united"
                       << counts.notUnited << "removed" << counts.removed << "paired" << counts.paired << "added"
                       << counts.added << "holes filled" << counts.holesFilled << "left open" << counts.holesLeftOpen
                       << "split" << counts.split << "open edges" << counts.openAfter
                       << (counts.undone ? "taken back" : "kept") << (closed ? "closed" : "open");
    const int oldTriangles = record.getIndexArray()->size() / 3;
    // The union's new vertices and the copies of split ones go before the normals of the
    // triangles over them are made.
    if (!addedVertices.isEmpty())
        record.getVertexArray()->append(addedVertices);
    updateNormalsAndColors(record, indices, repairer.removedTriangles(), oldTriangles);
    if (!counts.changed)
        return MeshResult::Repaired;

    record.getIndexArray()->swap(indices);
    record.getHalfEdgeArray()->swap(halfEdges);
    record.getFaceArray()->swap(faces);
    // The view still holds the old triangles, normals and colours in its buffers.
    record.markGeometryChanged();
    // Once triangles moved or vertices were re-pointed, the edges claimed twice are found
    // afresh: the old map would name half-edges that are gone. Triangles only appended leave its
    // entries true. The old half-edges, swapped out above, lend their memory to the search.
    if (counts.renumbered) {
        auto overlap = QSharedPointer<TevkModelData::OverlapMap>::create();
        const QVector<unsigned int>& repaired = *record.getIndexArray();
        TevkHalfEdgeBuilder::findOverlaps(repaired.constData(), repaired.size(),
                                          unsigned(record.getVertexArray()->size()), *overlap, halfEdges);
        record.setOverlapTriangle(overlap);
    }
    return MeshResult::Repaired;
}

namespace {

// One per-corner array brought in line with the repaired triangles: the entries of removed
// triangles dropped (survivors keep their order), then every triangle from `from` on given
// value(t). An array that did not follow the old triangles is filled afresh. It is rewritten in
// place: the loader reserves room for the triangles a repair usually adds, and Qt's vectors never
// grow in place, so growing it past that room would copy it whole into fresh memory.
template <class T, class Value>
void followTriangles(QVector<T>& array, const std::vector<unsigned int>& removed, int oldTriangles, int corners,
                     int from, Value&& value)
{
    if (array.size() != 3 * oldTriangles) {
        array.clear();
        from = 0;
    }
    TevkLargeArray::reserve(array, corners);
    T* data = array.data();
    const int survivorsFrom = removed.empty() ? oldTriangles : int(removed.front());
    int kept = std::min(survivorsFrom, array.size() / 3);
    std::size_t r = 0;
    for (int t = kept; t < array.size() / 3; ++t) {
        if (r < removed.size() && removed[r] == unsigned(t)) {
            ++r;
            continue;
        }
        for (int k = 0; k < 3; ++k)
            data[3 * kept + k] = data[3 * t + k];
        ++kept;
    }
    array.resize(corners);
    data = array.data();
    for (int t = std::min(from, kept); t < corners / 3; ++t)
        data[3 * t] = data[3 * t + 1] = data[3 * t + 2] = value(t);
}

} // namespace

void TevkModelRepair::updateNormalsAndColors(TevkModelData& record, const QVector<unsigned int>& indices,
                                             const std::vector<unsigned int>& removed, int oldTriangles)
{
    if (!record.getNormalArray())
        record.setNormalArray(QSharedPointer<QVector<QVector3D>>::create());
    if (!record.getColorArray())
        record.setColorArray(QSharedPointer<QVector<QVector4D>>::create());
    const int corners = indices.size();
    const int survivors = oldTriangles - int(removed.size());
    // Survivors keep their normals; new triangles get theirs.
    const QVector<QVector3D>& vertices = *record.getVertexArray();
    followTriangles(*record.getNormalArray(), removed, oldTriangles, corners, survivors, [&](int t) {
        return TevkGenNormalFunctor::unitNormal(vertices[int(indices[3 * t])], vertices[int(indices[3 * t + 1])],
                                                vertices[int(indices[3 * t + 2])]);
    });
    // Triangles before the first one removed keep their numbers, hence their colours.
    followTriangles(*record.getColorArray(), removed, oldTriangles, corners,
                    removed.empty() ? oldTriangles : int(removed.front()),
                    [](int t) { return TevkGeneratePickColorFunctor::colorOf(t); });
}
