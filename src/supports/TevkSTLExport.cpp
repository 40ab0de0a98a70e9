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
#include <QFileInfo>
#include <QMatrix4x4>
#include <QVector3D>
#include <QtEndian>

namespace {
constexpr int kHeaderBytes = 80;
constexpr int kCountOffset = 80;
constexpr int kRecordsOffset = 84;
constexpr int kRecordBytes = 50;
// Records gathered before they go to the file in one write.
constexpr int kRecordsPerWrite = 4096;

void putFloat(char* out, float value)
{
    qToLittleEndian(value, out);
}

// Corners a, b, c of every whole index triple, mapped by m, in the order they are to be written.
template <class Write>
int exportTriangles(const QVector<QVector3D>* vertices, const QVector<unsigned int>* indices, const QMatrix4x4& m,
                    bool reverse, Write&& write)
{
    if (!vertices || !indices || indices->isEmpty())
        return 0;
    const unsigned int count = unsigned(vertices->size());
    int written = 0;
    for (int i = 0; i + 2 < indices->size(); i += 3) {
        const unsigned int ia = indices->at(i), ib = indices->at(i + 1), ic = indices->at(i + 2);
        // A corner that names no vertex is never read from outside the array.
        if (ia >= count || ib >= count || ic >= count)
            continue;
        const QVector3D a = m.map(vertices->at(int(ia)));
        const QVector3D b = m.map(vertices->at(int(ib)));
        const QVector3D c = m.map(vertices->at(int(ic)));
        if (reverse)
            write(a, c, b);
        else
            write(a, b, c);
        ++written;
    }
    return written;
}
} // namespace

TevkSTLExport::TevkSTLExport() : QThread(nullptr)
{
    m_progressHandler = TevkProgressHandler::create();
    m_progressHandler->title = tr("Saving: ");
}

TevkSTLExport::~TevkSTLExport()
{
    delete m_progressHandler;
}

void TevkSTLExport::setFileName(const QString& fileName)
{
    m_fileName = fileName;
    m_file.setFileName(fileName);
}

void TevkSTLExport::run()
{
    execute();
}

void TevkSTLExport::execute()
{
    m_cancel.store(false, std::memory_order_relaxed);
    m_writeFailed = false;
    m_progressHandler->step = 1;
    m_progressHandler->stepCount = 1;
    m_progressHandler->stepUpdate(0.0f);

    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCritical().noquote() << "Loading Error:" << m_fileName << "  cannot be opened.";
        emit writeFileFailed();
        return;
    }
    QByteArray header(kRecordsOffset, '\0'); // 80 zero bytes and a count of 0 until the end
    m_file.seek(0);
    writeBytes(header);

    const quint32 records = quint32(outputBINFile());

    char count[4];
    qToLittleEndian(records, count);
    if (!m_file.seek(kCountOffset))
        m_writeFailed = true;
    writeBytes(QByteArray(count, 4));
    m_file.close(); // flushes: a full disk may only show here
    if (m_writeFailed || m_file.error() != QFileDevice::NoError) {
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
    if (!m_file.seek(kRecordsOffset))
        m_writeFailed = true;

    int total = 0;
    const QVector<TevkModelInstance*> selected =
        m_instanceManager ? m_instanceManager->getSelectedInstance() : QVector<TevkModelInstance*>();
    const int k = selected.size();
    for (int i = 0; i < k; ++i) {
        TevkModelInstance* instance = selected.at(i);
        total += exportInstanceModelData(instance);
        const spSupportInstanceList supports =
            m_supportManager ? m_supportManager->getSupportsByInstance(instance) : spSupportInstanceList();
        if (supports) {
            for (const QSharedPointer<TevkSupportInstance>& part : *supports)
                total += exportSupportData(part.data());
        }
        m_progressHandler->stepUpdate(float(i + 1) / float(k));
    }
    flushRecords();
    m_pending = nullptr;
    return total;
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
    return exportTriangles(
        model->getVertexArray(), model->getIndexArray(), m, TevkGeometryUtils::isMirroring(m),
        [this](const QVector3D& p, const QVector3D& q, const QVector3D& r) { writeRecord(p, q, r); });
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
    return exportTriangles(
        data->getVertexArray(), data->getIndexArray(), m, TevkGeometryUtils::isMirroring(m),
        [this](const QVector3D& p, const QVector3D& q, const QVector3D& r) { writeRecord(p, q, r); });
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
    qCritical().noquote() << "Saving Error:" << m_fileName << "could not be written:" << reason;
    // A cut-off file would read as a smaller model, or not at all; only a regular file that this
    // export wrote is removed, never a device or anything else the name may point to.
    if (QFileInfo(m_fileName).isFile())
        QFile::remove(m_fileName);
    emit writeFileFailed();
}
