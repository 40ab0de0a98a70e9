#include "TevkSTLExport.h"

#include "TevkCollectModelVisitor.h"
#include "TevkCollectSupportDataVisitor.h"
#include "TevkGeometryUtils.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkProgressHandler.h"
#include "TevkSupportData.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"

#include <QByteArray>
#include <QDebug>
#include <QMatrix4x4>
#include <QVector3D>
#include <QtEndian>

namespace {
constexpr int kRecordsOffset = 84;
constexpr int kRecordBytes = 50;
// Records gathered before they go to the file in one write.
constexpr int kRecordsPerWrite = 4096;

void putFloat(char* out, float value)
{
    qToLittleEndian(value, out);
}

// Calls visit(ia, ib, ic) for every whole index triple whose corners all name a vertex; a corner
// that names no vertex is never read from outside the array. Stops early when visit returns false.
template <class Visit>
int forEachTriangle(const QVector<QVector3D>& vertices, const QVector<unsigned int>& indices, Visit&& visit)
{
    const unsigned int count = unsigned(vertices.size());
    int visited = 0;
    for (int i = 0; i + 2 < indices.size(); i += 3) {
        const unsigned int ia = indices.at(i), ib = indices.at(i + 1), ic = indices.at(i + 2);
        if (ia >= count || ib >= count || ic >= count)
            continue;
        if (!visit(ia, ib, ic))
            break;
        ++visited;
    }
    return visited;
}
} // namespace

TevkSTLExport::TevkSTLExport() : QThread(nullptr)
{
    m_progressHandler = TevkProgressHandler::create();
    m_progressHandler->setParent(this);
    m_progressHandler->title = tr("Saving: ");
}

TevkSTLExport::~TevkSTLExport() = default;

void TevkSTLExport::setFileName(const QString& fileName)
{
    m_fileName = fileName;
    m_file.setFileName(fileName);
}

void TevkSTLExport::start(QThread::Priority priority)
{
    // A second Save while one runs: the snapshot the thread is writing must not be replaced.
    if (isRunning())
        return;
    takeSnapshot();
    QThread::start(priority);
}

void TevkSTLExport::takeSnapshot()
{
    m_parts.clear();
    const QVector<TevkModelInstance*> selected =
        m_instanceManager ? m_instanceManager->getSelectedInstance() : QVector<TevkModelInstance*>();
    m_instances = selected.size();
    for (int i = 0; i < selected.size(); ++i) {
        TevkModelInstance* instance = selected.at(i);
        m_instanceBeingAdded = i + 1;
        exportInstanceModelData(instance);
        const spSupportInstanceList supports =
            m_supportManager ? m_supportManager->getSupportsByInstance(instance) : spSupportInstanceList();
        if (supports) {
            for (const QSharedPointer<TevkSupportInstance>& part : *supports)
                exportSupportData(part.data());
        }
    }
    m_instanceBeingAdded = 0;
    m_snapshot = true;
}

void TevkSTLExport::run()
{
    execute();
}

void TevkSTLExport::execute()
{
    m_writeFailed = false;
    m_progressHandler->step = 1;
    m_progressHandler->stepCount = 1;
    m_progressHandler->stepUpdate(0.0f);

    if (!m_snapshot) {
        // The scene belongs to the GUI thread: this thread may not read it, and writing nothing
        // would report an empty file as a success.
        if (QThread::currentThread() == this) {
            qCritical().noquote() << "Saving Error:" << m_fileName
                                  << "the export thread was started without a snapshot.";
            emit writeFileFailed();
            return;
        }
        takeSnapshot();
    }
    if (isCanceled()) {
        emit writeFileCanceled();
        return;
    }

    if (!m_file.open(QIODevice::WriteOnly)) {
        qCritical().noquote() << "Saving Error:" << m_fileName << "cannot be opened:" << m_file.errorString();
        emit writeFileFailed();
        return;
    }
    quint32 records = 0;
    for (const Part& part : qAsConst(m_parts))
        records +=
            quint32(forEachTriangle(part.vertices, part.indices, [](unsigned, unsigned, unsigned) { return true; }));
    char count[4];
    qToLittleEndian(records, count);
    writeBytes(QByteArray(kRecordsOffset - 4, '\0') + QByteArray(count, 4)); // 80 zero bytes, then the count

    const int written = outputBINFile();
    if (isCanceled()) {
        m_file.cancelWriting();
        m_file.commit(); // discards the unfinished file
        emit writeFileCanceled();
        return;
    }
    if (quint32(written) != records)
        m_writeFailed = true;
    // Buffered bytes that do not fit (a full disk, a size limit) fail only here; commit() would
    // not notice and put the cut-off file in place.
    if (!m_writeFailed && !m_file.flush())
        m_writeFailed = true;
    if (m_writeFailed) {
        const QString reason = m_file.errorString();
        m_file.cancelWriting();
        m_file.commit(); // discards the unfinished file
        fail(reason);
        return;
    }
    if (!m_file.commit()) {
        fail(m_file.errorString());
        return;
    }
    emit writeFileFinished();
}

int TevkSTLExport::outputBINFile()
{
    QByteArray pending;
    pending.reserve(kRecordsPerWrite * kRecordBytes);
    m_pending = &pending;

    int total = 0;
    for (int p = 0; p < m_parts.size() && !isCanceled(); ++p) {
        const Part& part = m_parts.at(p);
        total += forEachTriangle(part.vertices, part.indices, [&](unsigned ia, unsigned ib, unsigned ic) {
            if (isCanceled())
                return false;
            const QVector3D a = part.toWorld.map(part.vertices.at(int(ia)));
            const QVector3D b = part.toWorld.map(part.vertices.at(int(ib)));
            const QVector3D c = part.toWorld.map(part.vertices.at(int(ic)));
            if (part.reverse)
                writeRecord(a, c, b);
            else
                writeRecord(a, b, c);
            return true;
        });
        const bool instanceDone = p + 1 == m_parts.size() || m_parts.at(p + 1).instance != part.instance;
        if (instanceDone && m_instances > 0)
            m_progressHandler->stepUpdate(float(part.instance) / float(m_instances));
    }
    flushRecords();
    m_pending = nullptr;
    return total;
}

int TevkSTLExport::addPart(const QVector<QVector3D>* vertices, const QVector<unsigned int>* indices,
                           const QMatrix4x4& m, bool reverse)
{
    if (!vertices || !indices || indices->isEmpty())
        return 0;
    Part part;
    part.vertices = *vertices; // shared, not copied
    part.indices = *indices;
    part.toWorld = m;
    part.reverse = reverse;
    part.instance = m_instanceBeingAdded;
    const int count = forEachTriangle(part.vertices, part.indices, [](unsigned, unsigned, unsigned) { return true; });
    m_parts.append(part);
    return count;
}

int TevkSTLExport::exportInstanceModelData(TevkModelInstance* instance)
{
    if (!instance)
        return 0;
    TevkCollectModelVisitor visitor;
    instance->accept(visitor);
    TevkModelData* model = visitor.getModelData();
    if (!model)
        return 0;
    QMatrix4x4 m;
    instance->computeLocalToWorldMatrix(m);
    // A mirroring placement turns the mesh inside out; swapping two corners turns it back.
    return addPart(model->getVertexArray(), model->getIndexArray(), m, TevkGeometryUtils::isMirroring(m));
}

int TevkSTLExport::exportSupportData(TevkSupportInstance* part)
{
    if (!part)
        return 0;
    TevkCollectSupportDataVisitor visitor;
    part->accept(visitor);
    TevkSupportData* data = visitor.getSupportData();
    if (!data)
        return 0;
    QMatrix4x4 m;
    part->computeLocalToWorldMatrix(m);
    return addPart(data->getVertexArray(), data->getIndexArray(), m, TevkGeometryUtils::isMirroring(m));
}

void TevkSTLExport::writeRecord(const QVector3D& p, const QVector3D& q, const QVector3D& r)
{
    // Not normalised: its length is twice the triangle's area, and a degenerate triangle gets a
    // zero normal instead of a made-up direction.
    const QVector3D n = QVector3D::crossProduct(q - p, r - p);
    char record[kRecordBytes];
    const QVector3D* parts[4] = {&n, &p, &q, &r};
    for (int v = 0; v < 4; ++v) {
        putFloat(record + 12 * v, parts[v]->x());
        putFloat(record + 12 * v + 4, parts[v]->y());
        putFloat(record + 12 * v + 8, parts[v]->z());
    }
    record[48] = 0; // attribute
    record[49] = 0;
    m_pending->append(record, kRecordBytes);
    if (m_pending->size() >= kRecordsPerWrite * kRecordBytes)
        flushRecords();
}

void TevkSTLExport::flushRecords()
{
    if (!m_pending || m_pending->isEmpty())
        return;
    writeBytes(*m_pending);
    m_pending->clear();
}

void TevkSTLExport::writeBytes(const QByteArray& bytes)
{
    if (m_file.write(bytes) != bytes.size())
        m_writeFailed = true;
}

void TevkSTLExport::fail(const QString& reason)
{
    // The unfinished file was never put in place: whatever had the name before is untouched.
    qCritical().noquote() << "Saving Error:" << m_fileName << "could not be written:" << reason;
    emit writeFileFailed();
}
