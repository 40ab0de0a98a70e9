// The zip writer of jobs and projects: entries streamed, read from files and deflated ahead come
// back byte for byte; a failure anywhere (a missing file, a device that stops taking bytes,
// entries out of order) fails the whole archive instead of leaving a short one that looks good.
#include "TevkCrc32.h"
#include "TevkTestEnv.h"
#include "TevkZipWriter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <libdeflate.h>
#include <quazip.h>
#include <quazipfile.h>

namespace {

QByteArray sample(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Runs of repeated bytes, as layer images have, with some noise.
        bytes[i] = char((i / 97) % 5 == 0 ? (x >> 24) : (i / 1000));
    }
    return bytes;
}

QByteArray rawDeflate(const QByteArray& data)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    QByteArray out(int(libdeflate_deflate_compress_bound(c, size_t(data.size()))), Qt::Uninitialized);
    const size_t n =
        libdeflate_deflate_compress(c, data.constData(), size_t(data.size()), out.data(), size_t(out.size()));
    libdeflate_free_compressor(c);
    out.truncate(int(n));
    return out;
}

QMap<QString, QByteArray> readBack(QIODevice* device)
{
    QMap<QString, QByteArray> entries;
    QuaZip zip(device);
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = entry.readAll();
        entry.close();
        // A CRC that does not match shows as an error at close.
        if (entry.getZipError() != UNZ_OK)
            return {};
        entries.insert(zip.getCurrentFileName(), bytes);
    }
    return entries;
}

// Takes the first `budget` bytes, then refuses every write: a full disk.
class FullDevice : public QBuffer
{
public:
    explicit FullDevice(qint64 budget) : m_budget(budget) {}

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        if (pos() + len > m_budget)
            return -1;
        return QBuffer::writeData(data, len);
    }

private:
    qint64 m_budget;
};

} // namespace

class TestZipWriter : public QObject
{
    Q_OBJECT
private slots:
    void entriesComeBackWhole();
    void fileOnDiskIsReplaced();
    void failureFailsTheArchive_data();
    void failureFailsTheArchive();
};

void TestZipWriter::entriesComeBackWhole()
{
    QTemporaryDir dir;
    const QByteArray onDisk = sample(3 << 20, 1); // more than one read block
    QFile file(dir.filePath("layer.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(onDisk);
    file.close();
    const QByteArray streamed = sample(200000, 2);
    const QByteArray ahead = sample(150000, 3);

    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::ReadWrite));
    TevkZipWriter zip(&buffer);
    QVERIFY(zip.open());
    TevkZipWriter::Deflate best;
    best.level = 9;
    QIODevice* entry = zip.beginEntry("scene.info", best);
    QVERIFY(entry);
    // Written in pieces, as the project writer's XML stream does.
    for (int at = 0; at < streamed.size(); at += 4093)
        QCOMPARE(entry->write(streamed.mid(at, 4093)), qint64(qMin(4093, streamed.size() - at)));
    QVERIFY(zip.endEntry());
    QVERIFY(zip.addFile("layer.bin", file.fileName(), {}));
    QVERIFY(zip.addDeflated("1.png", file.fileName(), rawDeflate(ahead), TevkCrc32::of(ahead), ahead.size(), {}));
    QVERIFY(zip.close());
    QVERIFY(zip.errorString().isEmpty());
    QVERIFY(buffer.isOpen()); // the caller's device stays open for it to sync and close

    buffer.seek(0);
    const QMap<QString, QByteArray> back = readBack(&buffer);
    QCOMPARE(back.keys(), QStringList({"1.png", "layer.bin", "scene.info"}));
    QVERIFY(back["scene.info"] == streamed);
    QVERIFY(back["layer.bin"] == onDisk);
    QVERIFY(back["1.png"] == ahead);
}

void TestZipWriter::fileOnDiskIsReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("job.zip");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();

    {
        TevkZipWriter zip(path);
        QVERIFY(zip.open());
        QIODevice* entry = zip.beginEntry("task.xml", {});
        QVERIFY(entry);
        entry->write("<Print/>");
        QVERIFY(zip.close());
    }
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.size() < 1000);
    const QMap<QString, QByteArray> back = readBack(&written);
    QCOMPARE(back.value("task.xml"), QByteArray("<Print/>"));
}

void TestZipWriter::failureFailsTheArchive_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("disk full in an entry") << "full entry";
    QTest::newRow("disk full in the directory") << "full directory";
    QTest::newRow("second entry while one is open") << "nested";
    QTest::newRow("end without an entry") << "unmatched end";
}

void TestZipWriter::failureFailsTheArchive()
{
    QFETCH(QString, fault);
    const QByteArray bytes = sample(300000, 4);
    // Where the entry ends: a run with room for everything, stopped before the directory.
    qint64 entryEnd = 0;
    {
        FullDevice roomy(1 << 30);
        QVERIFY(roomy.open(QIODevice::ReadWrite));
        TevkZipWriter dry(&roomy);
        QVERIFY(dry.open());
        dry.beginEntry("scene.info", {})->write(bytes);
        QVERIFY(dry.endEntry());
        entryEnd = roomy.size();
        QVERIFY(entryEnd > 4096);
    }
    FullDevice device(fault == "full entry" ? 4096 : fault == "full directory" ? entryEnd + 10 : 1 << 30);
    QVERIFY(device.open(QIODevice::ReadWrite));
    TevkZipWriter zip(&device);
    QVERIFY(zip.open());

    if (fault == "missing") {
        QVERIFY(!zip.addFile("a.png", "/nonexistent/a.png", {}));
    } else if (fault == "nested") {
        QVERIFY(zip.beginEntry("a", {}));
        QVERIFY(!zip.beginEntry("b", {}));
        QVERIFY(!zip.addDeflated("c", {}, rawDeflate(bytes), TevkCrc32::of(bytes), bytes.size(), {}));
    } else if (fault == "unmatched end") {
        QVERIFY(!zip.endEntry());
    } else {
        QIODevice* entry = zip.beginEntry("scene.info", {});
        QVERIFY(entry);
        entry->write(bytes);
        zip.endEntry();
    }
    // Whatever went wrong, and wherever, the archive as a whole is refused and says why.
    QVERIFY(!zip.close());
    QVERIFY(!zip.errorString().isEmpty());
}

TEVK_TEST_MAIN(TestZipWriter)
#include "tst_zip_writer.moc"
