// A job announced, sent in chunks and started, through the command worker to the simulated
// printer over TCP: frame bytes, progress signals, cancel and failures.
#include "TevkFrameCodec.h"
#include "TevkPrinterWorker.h"
#include "TevkTestEnv.h"
#include "WinUSBCommand.h"
#include "helper_printer.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The four bytes as they stand in a frame, highest first: 3961 is 0x0f79 and gives 00 00 0f 79.
// The length is passed because zero bytes would end a string.
QByteArray be32(quint32 v)
{
    unsigned char b[4];
    TevkFrameCodec::writeBigEndian32(b, v);
    return QByteArray(reinterpret_cast<char*>(b), 4);
}

// Test data in which a misplaced chunk is noticed. i * 7 alone would repeat every 256 bytes;
// adding i / 251 shifts each round. Byte 0 is 0, byte 256 is 1, and byte 3960, where the second
// chunk starts, is 87.
QByteArray pattern(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

} // namespace

// Most tests run two worker requests in one job: general 0 announces a file with its size and
// digest, general 9 sends the chunks and then asks for the start. The second relies on what the
// first stored, so the order matters. Signals are collected by spies made before the job runs.
class TestJobTransfer : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<PrinterRig> rig;
    // Shared by all tests of the class, unlike the rig. Tests reuse file names such as job.kcode,
    // which works because writeFile() replaces the old content.
    QTemporaryDir dir;

    // The file is closed when f goes out of scope at the return, so the data is written out before
    // the caller hands the path to the worker.
    QString writeFile(const QString& name, const QByteArray& data)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return f.fileName();
    }

    bool settle(int count) { return waitForFrames(rig->tcpEngine, count); }

    QList<int> percents(const QSignalSpy& spy)
    {
        QList<int> out;
        for (const auto& args : spy)
            out.append(args.at(0).toInt());
        return out;
    }

private slots:
    // A new rig for each row also means a new command object, so no announced job or cancel flag
    // is left from the row before.
    void init()
    {
        rig = std::make_unique<PrinterRig>();
        QVERIFY(rig->bindTcp());
    }
    void cleanup() { rig.reset(); }

    void announcementGolden()
    {
        const QString path = writeFile("job.kcode", "hello");
        rig->onWorker([&] { rig->worker->execGeneralCommand(0, path, QString("a")); });
        QVERIFY(settle(1));
        QCOMPARE(rig->tcpEngine.frames().first().bytes.toHex(' '), goldenFrame("announce_hello_as_a.hex").toHex(' '));
    }

    void announcementName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("sent");
        // Just the last suffix is cut off, so "a.b.kcode" gives "a.b" and not "a".
        QTest::newRow("empty name: base name") << "a.b.kcode" << QString() << QByteArray("a.b");
        QTest::newRow("utf-8 name") << "x.kcode" << QString::fromUtf8("r\xc3\xa9sine") << QByteArray("r\xc3\xa9sine");
    }
    void announcementName()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QByteArray, sent);
        // An empty file is enough here, since the announcement carries the size and digest and not
        // the content. Both have known values for it: 0 and the MD5 of no data.
        const QString path = writeFile(file, QByteArray());
        rig->onWorker([&] { rig->worker->execGeneralCommand(0, path, name); });
        QVERIFY(settle(1));
        const QByteArray payload = rig->tcpEngine.frames().first().payload();
        // 22 is one leading byte, 4 for the size, 16 for the digest and the zero after the name.
        // The name counts in UTF-8 bytes: the accented one has 6 letters but 7 bytes.
        QCOMPARE(payload.size(), 22 + sent.size());
        QCOMPARE(payload.mid(1, 4), be32(0));
        QCOMPARE(payload.mid(5, 16), QCryptographicHash::hash(QByteArray(), QCryptographicHash::Md5));
        QCOMPARE(payload.mid(21), sent + '\0');
    }

    // 3961 bytes: chunks of 3960 and 1 byte (frames of 4000 and 41), then the start request
    // with the announced digest, and 100 % at the end.
    void transferChunks()
    {
        const QByteArray data = pattern(3961);
        const QByteArray md5 = QCryptographicHash::hash(data, QCryptographicHash::Md5);
        const QString path = writeFile("job.kcode", data);
        QSignalSpy percent(rig->command, &WinUSBCommand::sendPercent);
        QSignalSpy failed(rig->command, &WinUSBCommand::sendFileFailed);
        QSignalSpy color(rig->command, &WinUSBCommand::changeProgressColor);
        rig->onWorker([&] {
            rig->worker->execGeneralCommand(0, path, QString("job"));
            rig->worker->execGeneralCommand(9);
        });
        // Four frames: the announcement, two chunks and the start request.
        QVERIFY(settle(4));
        const auto frames = rig->tcpEngine.frames();
        // A chunk frame has 16 header bytes, then 24 bytes of digest, offset and total size, then
        // the data: 16 + 24 + 3960 = 4000, and 16 + 24 + 1 = 41.
        QCOMPARE(frames[1].bytes.size(), 4000);
        QCOMPARE(frames[2].bytes.size(), 41);
        // Every chunk repeats the digest and the total size of the job, not its own length.
        for (int i : {1, 2}) {
            QCOMPARE(frames[i].command(), quint16(0x0A));
            QCOMPARE(frames[i].payload().left(16), md5);
            QCOMPARE(frames[i].payload().mid(20, 4), be32(3961));
        }
        QCOMPARE(frames[1].payload().mid(16, 4).toHex(' '), QByteArray("00 00 00 00"));
        // The offset counts bytes, not chunks: 0x0f78 is 3960, where the second chunk begins.
        QCOMPARE(frames[2].payload().mid(16, 4).toHex(' '), QByteArray("00 00 0f 78"));
        QCOMPARE(frames[1].payload().mid(20, 4).toHex(' '), QByteArray("00 00 0f 79"));
        QCOMPARE(frames[1].payload().mid(24) + frames[2].payload().mid(24), data);
        QCOMPARE(frames[3].command(), quint16(0x09));
        // The start request is the 16-byte header and the 16-byte digest.
        QCOMPARE(frames[3].bytes.size(), 32);
        QCOMPARE(frames[3].payload(), md5);
        QCOMPARE(color.size(), 1);
        QCOMPARE(percents(percent).last(), 100);
        QCOMPARE(failed.size(), 0);
    }

    // Chunks of longer jobs, also across the file reads of several chunks at a time: each at its
    // offset, 3960 bytes but the last, together exactly the file.
    void chunksReassemble_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("sixteen whole chunks") << 3960 * 16;
        QTest::newRow("one byte past sixteen chunks") << 3960 * 16 + 1;
        QTest::newRow("forty chunks and a bit") << 3960 * 40 + 123;
    }
    void chunksReassemble()
    {
        QFETCH(int, size);
        const QByteArray data = pattern(size);
        const QString path = writeFile("long.kcode", data);
        // Rounds up. 63360 bytes give 67319 / 3960 = 16 chunks, 63361 give 67320 / 3960 = 17.
        const int chunks = (size + 3959) / 3960;
        // The checks below read every frame, so the engine's log must not be cut short.
        rig->tcpEngine.setLogLimit(-1);
        rig->onWorker([&] {
            rig->worker->execGeneralCommand(0, path, QString());
            rig->worker->execGeneralCommand(9);
        });
        QVERIFY(settle(1 + chunks + 1));
        const auto frames = rig->tcpEngine.frames();
        QByteArray joined;
        // Frame 0 is the announcement, so the chunks are frames 1 to chunks and the start request
        // comes right after.
        for (int i = 1; i <= chunks; ++i) {
            QCOMPARE(frames[i].command(), quint16(0x0A));
            // The bytes joined so far are the offset this chunk must carry, so a gap, a repeat or
            // a swap fails at the first wrong chunk.
            QCOMPARE(frames[i].payload().mid(16, 4), be32(quint32(joined.size())));
            // The last frame has 40 bytes plus what is left: 41 for one byte past sixteen chunks,
            // 163 for the longest job, and a full 4000 when the size divides evenly.
            QCOMPARE(frames[i].bytes.size(), i < chunks ? 4000 : 40 + size - 3960 * (chunks - 1));
            joined += frames[i].payload().mid(24);
        }
        QCOMPARE(joined, data);
        QCOMPARE(frames[chunks + 1].command(), quint16(0x09));
    }

    // With no bytes there is no chunk: the start request follows the announcement directly, and
    // progress is a single 100.
    void emptyJob()
    {
        const QString path = writeFile("empty.kcode", QByteArray());
        QSignalSpy percent(rig->command, &WinUSBCommand::sendPercent);
        QSignalSpy transfering(rig->command, &WinUSBCommand::transferingFile);
        rig->onWorker([&] {
            rig->worker->execGeneralCommand(0, path, QString());
            rig->worker->execGeneralCommand(9);
        });
        QVERIFY(settle(2));
        QCOMPARE(rig->tcpEngine.frames()[1].command(), quint16(0x09));
        QCOMPARE(percents(percent), QList<int>{100});
        QCOMPARE(transfering.size(), 1);
    }

    // Progress grows in steps of at least one point and ends with 100.
    void progressSteps()
    {
        const QString path = writeFile("big.kcode", pattern(3960 * 300 + 17));
        rig->tcpEngine.setLogLimit(24);
        QSignalSpy percent(rig->command, &WinUSBCommand::sendPercent);
        rig->onWorker([&] {
            rig->worker->execGeneralCommand(0, path, QString());
            rig->worker->execGeneralCommand(9);
        });
        QVERIFY(settle(1 + 301 + 1));
        const QList<int> p = percents(percent);
        // The values 0 to 100 are 101 steps, and the limit leaves room for one more signal. One
        // signal per chunk would give about 300.
        QVERIFY(p.size() <= 102);
        for (int i = 1; i < p.size(); ++i)
            QVERIFY(p[i] >= p[i - 1]);
        QCOMPARE(p.last(), 100);
    }

    void cancelSendsOneChunk()
    {
        const QString path = writeFile("job.kcode", pattern(3960 * 5));
        QSignalSpy percent(rig->command, &WinUSBCommand::sendPercent);
        QSignalSpy failed(rig->command, &WinUSBCommand::sendFileFailed);
        // Set before the job is even announced. The test thus also shows that neither the
        // announcement nor the start of the transfer clears the flag.
        rig->command->setCancelTransferFile(true);
        rig->onWorker([&] {
            rig->worker->execGeneralCommand(0, path, QString());
            rig->worker->execGeneralCommand(9);
        });
        // The announcement and the first of five chunks. No start request follows, so the printer
        // does not begin an incomplete job.
        QVERIFY(settle(2));
        QCOMPARE(rig->tcpEngine.frames()[1].command(), quint16(0x0A));
        QCOMPARE(percents(percent), QList<int>{0});
        // A cancelled transfer is reported through the same signal as a failed one.
        QCOMPARE(failed.size(), 1);
    }

    // The printer closes the connection mid-transfer: the transfer fails, no start follows.
    void printerClosesMidTransfer()
    {
        // 8 MiB make more than 2000 chunks, so plenty are still unsent when the connection closes
        // after the third frame. A short job could already have been handed to the socket as a
        // whole.
        const QString path = writeFile("job.kcode", pattern(8 << 20));
        rig->tcpEngine.setLogLimit(24);
        rig->tcpEngine.setCloseAfter(3);
        QSignalSpy failed(rig->command, &WinUSBCommand::sendFileFailed);
        QSignalSpy percent(rig->command, &WinUSBCommand::sendPercent);
        rig->onWorker([&] {
            rig->worker->execGeneralCommand(0, path, QString());
            rig->worker->execGeneralCommand(9);
        });
        QCOMPARE(failed.size(), 1);
        // After a failure the progress goes back to 0, whatever was reached before.
        QCOMPARE(percents(percent).last(), 0);
        for (const auto& f : rig->tcpEngine.frames())
            QVERIFY(f.command() != 0x09);
    }

    // Nothing readable, nothing announced, or a file that no longer matches its announcement:
    // no chunk past the announced size and never a start.
    void failures_data()
    {
        // kind selects the steps in the switch of failures(); frames is how many frames may reach
        // the printer, the announcement included.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("frames");
        QTest::newRow("announced file missing") << 0 << 0;
        QTest::newRow("transfer without announcement") << 1 << 0;
        QTest::newRow("start without announcement") << 2 << 0;
        QTest::newRow("file gone before transfer") << 3 << 1;
        QTest::newRow("file shorter than announced") << 4 << 2;
    }
    void failures()
    {
        QFETCH(int, kind);
        QFETCH(int, frames);
        const QString path = writeFile("job.kcode", pattern(5000));
        QSignalSpy failed(rig->command, &WinUSBCommand::sendFileFailed);
        // A failing QCOMPARE inside the lambda leaves just the lambda, so the checks after it
        // still run.
        rig->onWorker([&] {
            WinUSBCommand* c = rig->command;
            switch (kind) {
            case 0:
                c->startPrintJob(dir.filePath("missing.kcode"), "x");
                break;
            case 1:
                QCOMPARE(c->sendFile(), -1);
                break;
            case 2:
                QCOMPARE(c->startPrint(), -1);
                break;
            case 3:
                c->startPrintJob(path, "x");
                QFile::remove(path);
                QCOMPARE(c->sendFile(), -1);
                break;
            case 4:
                c->startPrintJob(path, "x");
                // The announced 5000 bytes would need two chunks. The 3000 that remain fill one
                // short chunk, which still goes out before the shortage is found. sendFile()
                // returns 0 here, so the signal and the missing start request are what tell of the
                // failure.
                QFile(path).resize(3000);
                QCOMPARE(c->sendFile(), 0);
                break;
            }
        });
        QVERIFY(settle(frames));
        // A start without an announcement is refused by its return value alone; the other kinds
        // emit the signal once.
        QCOMPARE(failed.size(), kind == 2 ? 0 : 1);
        for (const auto& f : rig->tcpEngine.frames())
            QVERIFY(f.command() != 0x09);
    }

    // The announcement of a second job that cannot be read leaves the first one whole.
    void failedAnnouncementKeepsJob()
    {
        const QString path = writeFile("job.kcode", "hello");
        rig->onWorker([&] {
            rig->command->startPrintJob(path, "a");
            // The size and digest need the file's content, so a missing file must be noticed
            // before any stored value of the first job is replaced.
            rig->command->startPrintJob(dir.filePath("missing"), "b");
        });
        // Path, size and digest are checked together, because a mix of two jobs would send one
        // file under the other's digest.
        QCOMPARE(rig->command->jobPath(), path);
        QCOMPARE(rig->command->jobSize(), qint64(5));
        QCOMPARE(rig->command->jobDigest(), QCryptographicHash::hash("hello", QCryptographicHash::Md5));
    }
};

TEVK_TEST_MAIN(TestJobTransfer)
#include "tst_net_job_transfer.moc"
