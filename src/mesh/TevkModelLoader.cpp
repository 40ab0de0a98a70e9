#include "TevkModelLoader.h"

#include "BaseImporter.h"
#include "TevkFloorInstanceVistor.h"
#include "TevkGenFaceArrayFunctor.h"
#include "TevkGenNormalFunctor.h"
#include "TevkGeneratePickColorFunctor.h"
#include "TevkGroup.h"
#include "TevkHalfEdgeBuilder.h"
#include "TevkLargeArray.h"
#include "TevkLoadReason.h"
#include "TevkMeshInputRules.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkPageWarmer.h"
#include "TevkProgressHandler.h"
#include "TevkTopologyFunctor.h"
#include "TevkTriangleCheckFunctor.h"
#include "TriangleIndexFunctor.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <memory>
#include <new>

namespace {
constexpr int kStepsPerFile = 3;  // reading, welding, connectivity
constexpr int kStepsPerScene = 2; // reading, completing the stored meshes
// A text file starting so is an older kind of scene description, not a project archive.
const QByteArray kOldSceneMagic = QByteArrayLiteral("scene");

QMutex& readerFactoryLock()
{
    static QMutex lock;
    return lock;
}

TevkSceneReader::Factory& readerFactory()
{
    static TevkSceneReader::Factory factory;
    return factory;
}

// The cancel flag of one request (a fresh one for a request sent without); whatever way the
// request ends, cancel() no longer reaches it afterwards.
class RequestScope
{
public:
    RequestScope(TevkCancelTokens& tokens, const TevkModelLoader::CancelToken& token)
        : m_tokens(tokens), m_token(token), m_flag(token ? token : TevkModelLoader::CancelToken::create(false))
    {
    }
    ~RequestScope() { m_tokens.forget(m_token); }
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;
    const std::atomic_bool& cancel() const { return *m_flag; }

private:
    TevkCancelTokens& m_tokens;
    TevkModelLoader::CancelToken m_token;
    TevkModelLoader::CancelToken m_flag;
};

// A mesh is closed when every half-edge has its twin.
bool allTwinned(const std::vector<HalfEdge>& halfEdges)
{
    for (const HalfEdge& h : halfEdges) {
        if (h.twin == TevkTopologyFunctor::kNoTwin)
            return false;
    }
    return true;
}
} // namespace

TevkModelLoader::TevkModelLoader(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<TevkModelLoader::ModelInfo>("TevkModelLoader::ModelInfo");
    qRegisterMetaType<TevkModelLoader::ModelInfo>("LoadItemArray");
    qRegisterMetaType<TevkModelLoader::CancelToken>("TevkModelLoader::CancelToken");
    qRegisterMetaType<TevkModelLoader::SceneInfo>("TevkModelLoader::SceneInfo");
    m_weld.setStepRange(1, 1);
    registerImporterList(m_importers);
}

TevkModelLoader::~TevkModelLoader()
{
    for (BaseImporter* importer : m_importers)
        delete importer;
}

TevkModelLoader::CancelToken TevkModelLoader::makeCancelToken()
{
    return m_tokens.make();
}

void TevkModelLoader::cancel()
{
    m_tokens.cancelAll();
}

void TevkModelLoader::setSceneReaderFactory(TevkSceneReader::Factory factory)
{
    QMutexLocker locker(&readerFactoryLock());
    readerFactory() = std::move(factory);
}

TevkProgressHandler* TevkModelLoader::createProgressHandler()
{
    return TevkProgressHandler::create();
}

BaseImporter* TevkModelLoader::importerFor(const QString& path) const
{
    for (BaseImporter* importer : m_importers) {
        if (importer->canRead(path))
            return importer;
    }
    return nullptr;
}

void TevkModelLoader::emptyPasses()
{
    m_weld.clear();
    m_weld.setProgressHandler(nullptr);
    m_weld.setCancelSource(nullptr);
    for (BaseImporter* importer : m_importers)
        importer->setCancelSource(nullptr);
}

void TevkModelLoader::loadModels(QStringList modelNames, TevkModelLoader::CancelToken cancelToken)
{
    const RequestScope request(m_tokens, cancelToken);
    const std::atomic_bool& cancel = request.cancel();
    if (cancel.load(std::memory_order_relaxed)) {
        // Canceled while it waited behind another request.
        emit taskCanceled();
        return;
    }

    ModelInfo modelInfo;
    std::unique_ptr<TevkProgressHandler> handler(createProgressHandler());
    handler->title = tr("Loading: ");
    handler->stepCount = kStepsPerFile * modelNames.size();
    handler->step = 1;

    for (int i = 0; i < modelNames.size(); ++i) {
        LoadItem item;
        item.path = modelNames.at(i);
        // Held here so that a cancelled mesh is released only after the answer has gone out:
        // freeing a large mesh takes time the user should not wait for.
        QSharedPointer<TevkModelData> record;
        const TevkLoadReason reason(item.path);
        const FileResult result = loadOne(item.path, kStepsPerFile * i, handler.get(), item, record, cancel);
        emptyPasses();
        if (!item.loaded || !item.instance)
            item.reason = reason.text().isEmpty() ? QStringLiteral("cannot be read.") : reason.text();
        if (result == FileResult::Canceled) {
            qDebug() << "TevkModelLoader: loading canceled";
            emit taskCanceled();
            return;
        }
        modelInfo.append(item);
    }
    emit loadModelFinished(modelInfo);
}

TevkModelLoader::FileResult TevkModelLoader::loadOne(const QString& path, int firstStep, TevkProgressHandler* handler,
                                                     LoadItem& item, QSharedPointer<TevkModelData>& record,
                                                     const std::atomic_bool& cancel)
{
    BaseImporter* importer = importerFor(path);
    if (!importer) {
        qCritical().noquote() << "Loading Error:" << path << "is not an STL, OBJ, 3MF or AMF file.";
        return FileResult::NotLoaded;
    }
    importer->setCancelSource(&cancel);
    m_weld.setCancelSource(&cancel);

    record = QSharedPointer<TevkModelData>::create();
    try {
        handler->step = firstStep + 1;
        importer->setProgressHandler(handler);
        importer->readFile(path, record.data());
        importer->setProgressHandler(nullptr);
        item.loaded = true;
        buildMesh(*record, firstStep, handler, item, cancel);
    } catch (BaseImporter::ImportStatus status) {
        importer->setProgressHandler(nullptr);
        item.loaded = false;
        return status == BaseImporter::Canceled ? FileResult::Canceled : FileResult::NotLoaded;
    } catch (PrimitiveFunctor::ProcessStatus) {
        return FileResult::Canceled;
    } catch (PrimitiveIndexFunctor::ProcessStatus) {
        return FileResult::Canceled;
    } catch (const std::bad_alloc&) {
        importer->setProgressHandler(nullptr);
        qCritical().noquote() << "Loading Error:" << path << " is too large.";
        item = LoadItem{nullptr, nullptr, nullptr, path, false, false, QString(), QString()};
        return FileResult::NotLoaded;
    } catch (...) {
        // No exception may leave a slot; whatever else went wrong, this file did not load.
        importer->setProgressHandler(nullptr);
        qCritical().noquote() << "Loading Error:" << path << " cannot be read.";
        item = LoadItem{nullptr, nullptr, nullptr, path, false, false, QString(), QString()};
        return FileResult::NotLoaded;
    }
    if (!item.loaded)
        return FileResult::NotLoaded;

    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(record);
    instance->setValueUnit(record->getValueUnit());
    TevkFloorInstanceVistor floor;
    instance->accept(floor);
    item.instance = instance;
    return FileResult::Loaded;
}

// Everything after reading, on the record the importer filled. Throws the passes' cancel status.
void TevkModelLoader::buildMesh(TevkModelData& record, int firstStep, TevkProgressHandler* handler, LoadItem& item,
                                const std::atomic_bool& cancel)
{
    const int corners = record.getIndexArray() ? record.getIndexArray()->size() : 0;

    // Weld coincident corners into shared vertices.
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto welded = QSharedPointer<QVector<unsigned int>>::create();
    m_weld.setOutputVertexArray(vertices.data());
    m_weld.setOutputIndexArray(welded.data());
    m_weld.reserve(corners);

    // The arrays the record keeps beyond the importer's are reserved now and their pages faulted
    // in on helper threads while this thread welds (see TevkPageWarmer).
    auto colors = QSharedPointer<QVector<QVector4D>>::create();
    TevkLargeArray::reserve(*colors, TevkLargeArray::withRoom(corners));
    auto halfEdges = QSharedPointer<std::vector<HalfEdge>>::create();
    TevkLargeArray::reserve(*halfEdges, std::size_t(corners));
    auto faces = QSharedPointer<std::vector<FacetTri>>::create();
    TevkLargeArray::reserve(*faces, std::size_t(corners / 3));
    TevkPageWarmer warmer;
    warmer.add(welded->constData(), std::size_t(corners) * sizeof(unsigned int));
    warmer.add(vertices->constData(), std::size_t(vertices->capacity()) * sizeof(QVector3D));
    warmer.add(colors->constData(), std::size_t(corners) * sizeof(QVector4D));
    warmer.add(halfEdges->data(), std::size_t(corners) * sizeof(HalfEdge));
    warmer.add(faces->data(), std::size_t(corners / 3) * sizeof(FacetTri));
    warmer.start();

    m_weld.setProgressHandler(handler);
    m_weld.setStepRange(1, 1);
    handler->step = firstStep + 2;
    record.accept(static_cast<PrimitiveFunctor&>(m_weld));
    m_weld.clear();

    // The importer's arrays are done with. Their memory, already paged in, takes the checked
    // indices and the normals, which have the same element types and never more elements: on a
    // large mesh fresh pages cost more than the passes that fill them.
    QVector<QVector3D> spareVertices;
    QVector<unsigned int> spareIndices;
    if (QVector<QVector3D>* raw = record.getVertexArray())
        spareVertices.swap(*raw);
    if (QVector<unsigned int>* raw = record.getIndexArray())
        spareIndices.swap(*raw);
    record.setVertexArray(vertices);
    record.setIndiceArray(welded);

    // The short passes report in tenths of the connectivity step of their own (the first two and
    // the last), so that a large mesh shows no long pause between welding and connectivity.
    handler->step = firstStep + 3;
    constexpr int kTenths = 10;

    // Triangles that welding collapsed disappear here.
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    indices->swap(spareIndices);
    indices->clear();
    TevkLargeArray::reserve(*indices, welded->size());
    {
        TriangleIndexFunctor<TevkTriangleCheckFunctor> check;
        check.setCancelSource(&cancel);
        check.setProgressHandler(handler);
        check.setStepRange(1, kTenths);
        check.setOutputIndexArray(indices.data());
        record.accept(static_cast<PrimitiveIndexFunctor&>(check));
    }
    record.setIndiceArray(indices);
    // Mostly done by now; what is left is faulted in by the passes that fill it, which report
    // progress meanwhile. The welded indices are among its ranges.
    warmer.stop();
    welded.reset();

    if (indices->isEmpty()) {
        // Nothing to stand on the plate: an instance of it would have no box, no faces to pick
        // and nothing to slice. Reported like any other file that does not read as a mesh.
        qCritical().noquote() << "Loading Error:" << item.path << " has no triangles.";
        item.loaded = false;
        return;
    }

    item.notice = TevkMeshInputRules::pickingNotice(item.path, indices->size() / 3);

    record.correctVertexArray();

    auto normals = QSharedPointer<QVector<QVector3D>>::create();
    normals->swap(spareVertices);
    normals->clear();
    TevkLargeArray::reserve(*normals, TevkLargeArray::withRoom(indices->size()));
    {
        TriangleFunctor<TevkGenNormalFunctor> normal;
        normal.setCancelSource(&cancel);
        normal.setProgressHandler(handler);
        normal.setStepRange(2, kTenths);
        normal.setOutputNormalArray(normals.data());
        record.accept(static_cast<PrimitiveFunctor&>(normal));
    }
    record.setNormalArray(normals);

    // Connectivity: half-edges, twins and the edges claimed twice, in the tenths up to the last.
    // The plain-loop form of the topology functor, which gives the same result several times
    // faster on a large mesh. The colours' memory, reserved and paged in but filled only after,
    // holds the builder's grouping meanwhile instead of fresh memory.
    auto overlap = QSharedPointer<TevkModelData::OverlapMap>::create();
    bool closed = true;
    const std::size_t scratchBytes = TevkHalfEdgeBuilder::scratchBytesFor(indices->size());
    void* scratch = nullptr;
    if (std::size_t(colors->capacity()) * sizeof(QVector4D) >= scratchBytes) {
        colors->resize(int((scratchBytes + sizeof(QVector4D) - 1) / sizeof(QVector4D)));
        scratch = colors->data();
    }
    const float builderStart = 2.0f / kTenths, builderEnd = float(kTenths - 1) / kTenths;
    const TevkHalfEdgeBuilder::Status built = TevkHalfEdgeBuilder::build(
        indices->constData(), indices->size(), unsigned(record.getVertexArray()->size()), *halfEdges, overlap.data(),
        closed,
        [handler, builderStart, builderEnd](float f) {
            handler->stepUpdate(builderStart + (builderEnd - builderStart) * f);
        },
        [&cancel] { return cancel.load(std::memory_order_relaxed); }, scratch);
    colors->clear(); // keeps its memory
    if (built == TevkHalfEdgeBuilder::Status::Canceled)
        throw PrimitiveIndexFunctor::Canceled;
    if (built == TevkHalfEdgeBuilder::Status::BadIndex) {
        // Cannot come from the importers (their indices are checked) nor from welding; kept so
        // that a broken record is refused rather than half built.
        qCritical().noquote() << "Loading Error:" << item.path << " index out of range.";
        item.loaded = false;
        return;
    }
    item.closed = closed && allTwinned(*halfEdges);
    record.setHalfEdgeArray(halfEdges);
    record.setOverlapTriangle(overlap);

    {
        TriangleIndexFunctor<TevkGeneratePickColorFunctor> color;
        color.setCancelSource(&cancel);
        color.setProgressHandler(handler);
        color.setStepRange(kTenths, kTenths);
        color.setColorArray(colors.data());
        record.accept(static_cast<PrimitiveIndexFunctor&>(color));
    }
    record.setColorArray(colors);

    {
        TriangleIndexFunctor<TevkGenFaceArrayFunctor> face;
        face.setCancelSource(&cancel);
        face.setFaceArray(faces);
        record.accept(static_cast<PrimitiveIndexFunctor&>(face));
    }
    record.setFaceArray(faces);
}

void TevkModelLoader::loadScene(QString sceneName, TevkModelLoader::CancelToken cancelToken)
{
    const RequestScope request(m_tokens, cancelToken);
    const std::atomic_bool& cancel = request.cancel();
    if (cancel.load(std::memory_order_relaxed)) {
        // Canceled while it waited behind another request.
        emit taskCanceled();
        return;
    }

    {
        QFile file(sceneName);
        if (!file.open(QIODevice::ReadOnly)) {
            qCritical().noquote() << "Loading scene Error:" << sceneName << " cannot be opened.";
            emit loadedFailed();
            return;
        }
        QByteArray head = file.read(kOldSceneMagic.size());
        const int zero = head.indexOf('\0');
        if (zero >= 0)
            head.truncate(zero);
        if (head == kOldSceneMagic) {
            emit loadedFailed();
            return;
        }
    }

    TevkSceneReader::Factory factory;
    {
        QMutexLocker locker(&readerFactoryLock());
        factory = readerFactory();
    }
    std::unique_ptr<TevkSceneReader> reader = factory ? factory() : nullptr;
    if (!reader) {
        qCritical().noquote() << "Loading scene Error:" << sceneName << " no project reader is installed.";
        emit loadedFailed();
        return;
    }

    std::unique_ptr<TevkProgressHandler> handler(createProgressHandler());
    handler->title = tr("Loading: ");
    handler->stepCount = kStepsPerScene;
    handler->step = 1;

    TevkSceneReader::SceneRecord scene;
    try {
        reader->setProgressHandler(handler.get());
        reader->setCancelSource(&cancel);
        scene = reader->readScene(sceneName);
    } catch (LoaderStatus status) {
        if (status == LoadCanceled) {
            qDebug() << "TevkModelLoader: loading canceled";
            emit taskCanceled();
        } else {
            emit loadedFailed();
        }
        return;
    } catch (const std::bad_alloc&) {
        qCritical().noquote() << "Loading scene Error:" << sceneName << " is too large.";
        emit loadedFailed();
        return;
    } catch (...) {
        qCritical().noquote() << "Loading scene Error:" << sceneName << " cannot be read.";
        emit loadedFailed();
        return;
    }
    reader.reset();

    handler->step = 2;
    SceneInfo info;
    const int count = scene.models.size();
    for (int m = 0; m < count; ++m) {
        const TevkSceneReader::ModelRecord& model = scene.models.at(m);
        bool closed = false;
        try {
            const FileResult result = completeStoredMesh(*model.modelData, m, count, handler.get(), closed, cancel);
            if (result == FileResult::Canceled) {
                qDebug() << "TevkModelLoader: loading canceled";
                emit taskCanceled();
                return;
            }
            if (result == FileResult::NotLoaded) {
                qCritical().noquote() << "Loading scene Error:" << sceneName << " index out of range.";
                emit loadedFailed();
                return;
            }
        } catch (const std::bad_alloc&) {
            qCritical().noquote() << "Loading scene Error:" << sceneName << " is too large.";
            emit loadedFailed();
            return;
        }
        for (const TevkSceneReader::ObjectRecord& object : model.objects)
            info.modelInfo.append(LoadItem{object.instance, object.supports, object.supportGroup, model.name, closed,
                                           true, QString(), QString()});
    }
    info.segments = scene.segments;
    info.selectedSegment = scene.selectedSegment;
    info.scenePath = sceneName;
    info.printerType = scene.printerType;
    info.damaged = scene.damaged;
    info.dropped = scene.dropped;
    emit loadSceneFinished(info);
}

TevkModelLoader::FileResult TevkModelLoader::completeStoredMesh(TevkModelData& record, int m, int count,
                                                                TevkProgressHandler* handler, bool& closed,
                                                                const std::atomic_bool& cancel)
{
    // The file holds welded meshes in their saved frames: nothing is welded, checked, recentred
    // or dropped onto the plate here.
    const QVector<unsigned int>& indices = *record.getIndexArray();
    try {
        auto normals = QSharedPointer<QVector<QVector3D>>::create();
        TevkLargeArray::reserve(*normals, TevkLargeArray::withRoom(indices.size()));
        {
            TriangleFunctor<TevkGenNormalFunctor> normal;
            normal.setCancelSource(&cancel);
            normal.setOutputNormalArray(normals.data());
            record.accept(static_cast<PrimitiveFunctor&>(normal));
        }
        record.setNormalArray(normals);

        auto colors = QSharedPointer<QVector<QVector4D>>::create();
        TevkLargeArray::reserve(*colors, TevkLargeArray::withRoom(indices.size()));
        {
            TriangleIndexFunctor<TevkGeneratePickColorFunctor> color;
            color.setCancelSource(&cancel);
            color.setColorArray(colors.data());
            record.accept(static_cast<PrimitiveIndexFunctor&>(color));
        }
        record.setColorArray(colors);
    } catch (PrimitiveFunctor::ProcessStatus) {
        return FileResult::Canceled;
    } catch (PrimitiveIndexFunctor::ProcessStatus) {
        return FileResult::Canceled;
    }

    // Connectivity fills model m's share of the step.
    auto halfEdges = QSharedPointer<std::vector<HalfEdge>>::create();
    auto overlap = QSharedPointer<TevkModelData::OverlapMap>::create();
    closed = true;
    const TevkHalfEdgeBuilder::Status built = TevkHalfEdgeBuilder::build(
        indices.constData(), indices.size(), unsigned(record.getVertexArray()->size()), *halfEdges, overlap.data(),
        closed, [handler, m, count](float f) { handler->stepUpdate((float(m) + f) / float(count)); },
        [&cancel] { return cancel.load(std::memory_order_relaxed); });
    if (built == TevkHalfEdgeBuilder::Status::Canceled)
        return FileResult::Canceled;
    // The reader checks every index against the vertex count; a reader that did not is refused
    // rather than half built.
    if (built == TevkHalfEdgeBuilder::Status::BadIndex)
        return FileResult::NotLoaded;
    closed = closed && allTwinned(*halfEdges);
    record.setHalfEdgeArray(halfEdges);
    record.setOverlapTriangle(overlap);
    handler->stepUpdate(float(m + 1) / float(count));

    auto faces = QSharedPointer<std::vector<FacetTri>>::create();
    TevkLargeArray::reserve(*faces, std::size_t(indices.size() / 3));
    {
        TriangleIndexFunctor<TevkGenFaceArrayFunctor> face;
        face.setFaceArray(faces);
        record.accept(static_cast<PrimitiveIndexFunctor&>(face));
    }
    record.setFaceArray(faces);
    return FileResult::Loaded;
}
