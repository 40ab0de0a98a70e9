// The firmware updater against the fake service (the download) and the printer simulator (the
// transfer): the header record, the chunks and the end command as the printer gets them, the
// redirects it follows and those it refuses, every failure before a chunk goes out, a stop, the
// progress and the file name that keeps the download in the temporary folder.
#include "PrinterUpdateObject.h"
#include "SendFileThread.h"
#include "TevkDefaltProgressHandler.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkPayload.h"
#include "TevkPrintProcessWid.h"
#include "TevkTestEnv.h"
#include "helper_settings_rig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QString kSerial = QStringLiteral("TV2P00000000000000001");

// Makes test data that shows lost or swapped chunks. The term i * 31 alone repeats after 256
// bytes; i / 251 shifts it, so byte 0 is 0 but byte 256 is 1, and the second chunk, at 3000,
// starts with 83.
QByteArray pattern(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + i / 251) & 0xFF);
    return data;
}

// Writes the number with its high byte first, as the header record carries the size: 6000 is
// 0x1770 and gives 00 00 17 70.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

} // namespace

// The fake service hands out the image, PrinterUpdateObject downloads it into the temporary
// folder, and the simulator collects what is sent. Command 0x12/0x10 is the header, 0x11 a chunk
// and 0x17 the end. The chunks wait for the printer's answer to the header, so a test that sets no
// such answer stops there with the downloaded file still in place. The start pause and the chunk
// pace are static, so a test that changes them has to put them back.
class TestNetFirmware : public QObject
{
    Q_OBJECT
private:
    TevkFakeHttpService web;
    // Stands in for the system's temporary folder during the whole run and is deleted with the
    // test object.
    QTemporaryDir temp;
    int blocksAtStart = 0;

    void serve(const QByteArray& path, const QByteArray& body, int status = 200)
    {
        TevkFakeHttpService::Answer a;
        a.status = status;
        a.body = body;
        a.contentType = "application/octet-stream";
        web.setAnswer("GET", path, a);
    }
    // Answers with a Location header and no body; the target must be a complete address, usually
    // made with url().
    void redirect(const QByteArray& path, const QString& target, int status = 302)
    {
        TevkFakeHttpService::Answer a;
        a.status = status;
        a.headers = {qMakePair(QByteArray("Location"), target.toLatin1())};
        web.setAnswer("GET", path, a);
    }
    QString url(const QString& path) const { return web.baseAddress() + path; }
    // Every file under the temporary folder, by its name (an updater keeps its own folder there).
    QStringList tempFiles() const
    {
        QStringList names;
        // Hidden files are included so that a leftover cannot escape the check, while an empty
        // folder does not count as one.
        QDirIterator it(temp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QFileInfo(it.next()).fileName();
        return names;
    }

    // An updater the panel owns, as an accepted upgrade makes it.
    static PrinterUpdateObject* startUpdate(SettingsRig& rig, const QString& address)
    {
        TevkPrinterSettingsFactory factory;
        // The factory hands back a more general type; the cast is right only as long as it creates
        // a PrinterUpdateObject.
        auto* object = static_cast<PrinterUpdateObject*>(factory.createUpdateObject(address, rig.panel()));
        // From here the panel owns the updater, so the returned pointer is good only until the
        // panel drops or replaces it.
        rig.panel()->setUpdateObject(object);
        return object;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        // On Unix QDir::tempPath() follows TMPDIR, so this has to be set before the first updater
        // picks its folder.
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(temp.path()).canonicalPath());
        QVERIFY(web.start());
        // Short enough for quick tests, yet the updater starts after startUpdate() has returned,
        // which leaves time to attach the signal spies.
        PrinterUpdateObject::setStartPauseMs(20);
        SendFileThread::setPaceMs(2);
    }
    void init()
    {
        web.clearRequests();
        // Empties the folder before each row, so tempFiles() shows what that row alone has left.
        // Hidden entries go too, and folders need the recursive removal.
        for (const QString& f : QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            QFileInfo entry(temp.filePath(f));
            if (entry.isDir())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        blocksAtStart = TevkPayload::liveBlocks();
    }
    // The rig is a local of the test function and is gone by now; blocks still on their way back
    // are given time by polling.
    void cleanup()
    {
        // Every block handed to the link came back, whatever the row did.
        QTRY_COMPARE(TevkPayload::liveBlocks(), blocksAtStart);
    }

    // The header (size big-endian, the MD5 text, four zeros), the file in chunks of 3000, the end.
    void transfer_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("chunks");
        QTest::newRow("6000") << 6000 << QList<int>{3000, 3000};
        QTest::newRow("6001") << 6001 << QList<int>{3000, 3000, 1};
        QList<int> mib;
        // 1048576 bytes make 349 chunks of 3000 and a last one of 1576, 350 in all.
        for (int left = 1048576; left > 0; left -= 3000)
            mib << qMin(left, 3000);
        QTest::newRow("1 MiB") << 1048576 << mib;
    }
    void transfer()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, chunks);
        const QByteArray image = pattern(size);
        serve("/fw/image.bin", image);
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        // The byte 1 accepts the header and lets the chunks follow; headerRefused() sends 0
        // instead.
        rig.engine().setReply(0x12, 0x10, QByteArray(1, '\x01'));
        PrinterUpdateObject* object = startUpdate(rig, url("/fw/image.bin"));
        QSignalSpy errors(object, &PrinterUpdateObject::sig_hasError);
        QVERIFY(rig.waitFrames(0x12, 0x10, 1));
        const QByteArray md5 = QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex();
        // The record has 40 bytes: 4 for the size, 32 hex digits of the MD5 and 4 zeros.
        QCOMPARE(rig.payloads(0x12, 0x10).first(), be32(quint32(size)) + md5 + QByteArray(4, '\0'));
        // A fixed value beside be32(), so that a mistake in the helper cannot hide one in the
        // header. The length 4 is given because the text contains zero bytes.
        if (size == 1048576)
            QCOMPARE(rig.payloads(0x12, 0x10).first().left(4), QByteArray("\x00\x10\x00\x00", 4));
        QCOMPARE(object->md5(), QString::fromLatin1(md5));
        // The end command follows the last chunk, so the chunks read below are complete once it is
        // seen.
        QVERIFY(rig.waitFrames(0x12, 0x17, 1, 30000));
        QList<int> sizes;
        QByteArray sent;
        for (const QByteArray& chunk : rig.payloads(0x12, 0x11)) {
            sizes << chunk.size();
            sent += chunk;
        }
        QCOMPARE(sizes, chunks);
        QVERIFY(sent == image);
        // The end command comes after the last chunk, and the file is gone.
        QCOMPARE(rig.engine().frames().last().command(), quint16(0x17));
        QVERIFY(!QFile::exists(object->firmwarePath()));
        QCOMPARE(errors.size(), 0);
    }

    // A redirect: the download starts again from the new address, named after it.
    void redirects_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<int>("status");
        QTest::newRow("one 302") << 1 << 302;
        QTest::newRow("one 301") << 1 << 301;
        QTest::newRow("three 307") << 3 << 307;
        QTest::newRow("three 308") << 3 << 308;
    }
    void redirects()
    {
        QFETCH(int, hops);
        QFETCH(int, status);
        const QByteArray image = pattern(5000);
        serve("/new/fw2.bin", image);
        for (int i = 0; i < hops; ++i) {
            // The last hop points to the image and the others to the next hop: with three hops,
            // /hop0 leads to /hop1, /hop1 to /hop2 and /hop2 to /new/fw2.bin.
            const QString next = i + 1 < hops ? url(QStringLiteral("/hop%1").arg(i + 1)) : url("/new/fw2.bin");
            redirect(QStringLiteral("/hop%1").arg(i).toLatin1(), next, status);
        }
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        PrinterUpdateObject* object = startUpdate(rig, url("/hop0"));
        // No answer to the header is set, so the updater waits here and its file can still be
        // examined.
        QVERIFY(rig.waitFrames(0x12, 0x10, 1));
        QCOMPARE(object->fileName(), QString("fw2.bin"));
        QCOMPARE(object->downloadAddress(), url("/new/fw2.bin"));
        // One request for each hop and one for the image itself.
        QCOMPARE(web.requests().size(), hops + 1);
        QCOMPARE(web.requests().last().path, QByteArray("/new/fw2.bin"));
        // A single file, so the redirect answers left nothing behind under their own names.
        QCOMPARE(tempFiles(), QStringList{"fw2.bin"});
        QCOMPARE(QFileInfo(object->firmwarePath()).fileName(), QString("fw2.bin"));
        QCOMPARE(QFile(object->firmwarePath()).size(), qint64(image.size()));
    }

    // Anything but a whole image from an acceptable address: the error, no frame, no file; the
    // panel drops the updater.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("box");
        QTest::newRow("404") << "404"
                             << "Firmware Download";
        QTest::newRow("500") << "500"
                             << "Firmware Download";
        QTest::newRow("four redirects") << "hops"
                                        << "Firmware Download";
        QTest::newRow("redirect off loopback over http") << "foreign"
                                                         << "Firmware Download";
        QTest::newRow("redirect without target") << "nowhere"
                                                 << "Firmware Download";
        QTest::newRow("body cut at half") << "cut"
                                          << "Firmware Download";
        // The one row with another box title: here the download itself succeeds and the file turns
        // out to hold nothing.
        QTest::newRow("empty body") << "empty"
                                    << "File Download";
        QTest::newRow("no file name") << "noname"
                                      << "Firmware Download";
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, box);
        QString start = url("/fw/image.bin");
        if (kind == "404" || kind == "500") {
            serve("/fw/image.bin", "missing", kind.toInt());
        } else if (kind == "hops") {
            // /hop3 leads to /hop4, which would deliver a good image; the row fails because of the
            // number of redirects alone.
            for (int i = 0; i < 4; ++i)
                redirect(QStringLiteral("/hop%1").arg(i).toLatin1(), url(QStringLiteral("/hop%1").arg(i + 1)));
            serve("/hop4", pattern(100));
            start = url("/hop0");
        } else if (kind == "foreign") {
            // The target is in a range reserved for documentation, so no real host is meant by it.
            redirect("/fw/image.bin", QStringLiteral("http://192.0.2.10/fw.bin"));
        } else if (kind == "nowhere") {
            // Built by hand because redirect() adds a Location header in every case.
            TevkFakeHttpService::Answer a;
            a.status = 302;
            web.setAnswer("GET", "/fw/image.bin", a);
        } else if (kind == "cut") {
            TevkFakeHttpService::Answer a;
            a.body = pattern(40000);
            // The service breaks off after 20000 of 40000 bytes, so the updater has to notice the
            // missing half.
            a.cutAfterBytes = 20000;
            web.setAnswer("GET", "/fw/image.bin", a);
        } else if (kind == "empty") {
            serve("/fw/image.bin", QByteArray());
        } else if (kind == "noname") {
            // The body is fine, but a name of dots alone comes down to an empty file name.
            serve("/fw/...", pattern(100));
            start = url("/fw/...");
        }
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        // Must be in place before the update starts, so that the error box is recorded.
        BoxRecorder boxes;
        PrinterUpdateObject* object = startUpdate(rig, start);
        QSignalSpy errors(object, &PrinterUpdateObject::sig_hasError);
        // After the error the panel lets go of the updater, so the object pointer must not be used
        // from here on.
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen.first().startsWith(box + "|"), qPrintable(boxes.seen.first()));
        QTRY_COMPARE(rig.panel()->updateObject(), nullptr);
        // Gives a wrongly started transfer 100 ms to show itself before the checks that nothing
        // was sent.
        QTest::qWait(100);
        QVERIFY(rig.payloads(0x12, 0x10).isEmpty());
        QVERIFY(rig.payloads(0x12, 0x11).isEmpty());
        QVERIFY2(tempFiles().isEmpty(), qPrintable(tempFiles().join(',')));
        // /hop0 to /hop3 are asked for, while /hop4 is not.
        if (kind == "hops")
            QCOMPARE(web.requests().size(), 4); // the fourth redirect is not followed
        if (kind == "foreign")
            QCOMPARE(web.requests().size(), 1);
    }

    // The printer refuses the header: no chunk, no end command.
    void headerRefused()
    {
        // Would make three chunks, 3000, 3000 and 1000, if the header were accepted.
        serve("/fw/image.bin", pattern(7000));
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        rig.engine().setReply(0x12, 0x10, QByteArray(1, '\0'));
        BoxRecorder boxes;
        PrinterUpdateObject* object = startUpdate(rig, url("/fw/image.bin"));
        QSignalSpy errors(object, &PrinterUpdateObject::sig_hasError);
        QTRY_COMPARE(errors.size(), 1);
        QTest::qWait(100);
        QCOMPARE(rig.payloads(0x12, 0x10).size(), 1);
        QVERIFY(rig.payloads(0x12, 0x11).isEmpty());
        QVERIFY(rig.payloads(0x12, 0x17).isEmpty());
    }

    // A stop lets at most one more chunk go, sends no end command and leaves the file.
    void stopDuringTransfer()
    {
        // Forty chunks at 60 ms take about 2.4 seconds, so the transfer is still running when the
        // stop comes after the second.
        SendFileThread::setPaceMs(60);
        serve("/fw/image.bin", pattern(3000 * 40));
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        rig.engine().setReply(0x12, 0x10, QByteArray(1, '\x01'));
        PrinterUpdateObject* object = startUpdate(rig, url("/fw/image.bin"));
        QVERIFY(rig.waitFrames(0x12, 0x11, 2));
        // A chunk may go out between this count and the stop, hence the one extra that is allowed
        // below.
        const int before = rig.payloads(0x12, 0x11).size();
        object->stopTransfer();
        QTRY_VERIFY(!object->transferRunning());
        // Five times the pace: a sender that had not stopped would have sent several more chunks
        // by then.
        QTest::qWait(300);
        QVERIFY(rig.payloads(0x12, 0x11).size() <= before + 1);
        QVERIFY(rig.payloads(0x12, 0x17).isEmpty());
        QVERIFY(QFile::exists(object->firmwarePath()));
        SendFileThread::setPaceMs(2);
        QFile::remove(object->firmwarePath());
    }

    // Download progress is half the bar; the transfer fills the rest to just below the end.
    void progress()
    {
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        // The long pause keeps the updater from downloading while the test feeds it progress by
        // hand. It is restored as soon as the object is built.
        PrinterUpdateObject::setStartPauseMs(100000);
        // A local, not handed to the panel; declared after the rig, so it is destroyed before the
        // panel it refers to.
        PrinterUpdateObject object(url("/never"), rig.panel());
        PrinterUpdateObject::setStartPauseMs(20);
        QSignalSpy reports(object.progress(), &TevkDefaltProgressHandler::percentUpdate);
        object.updateDataReadProgress(500, 1000);
        // 500 of 1000 bytes is half the download and therefore a quarter of the bar.
        QCOMPARE(reports.last().at(0).toString(), QString("Updating:25%"));
        object.updateDataReadProgress(1000, 1000);
        object.sendfileprogress(500);
        // The finished download counts 1000 and the transfer 500, out of twice the size plus one:
        // 1500 / 2001 is 74.96 percent, rounded up to 75.
        QCOMPARE(reports.last().at(1).toInt(), int(std::ceil(100.0 * 1500 / 2001)));
        const int count = reports.size();
        // Qt reports -1 as the total when the server gives no length.
        object.updateDataReadProgress(10, -1); // no total: nothing to show
        QCOMPARE(reports.size(), count);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "http://127.0.0.1/a/fw.bin"
                               << "fw.bin";
        // The %2F is decoded before the name is cut, so "../x" yields the part behind the last
        // separator.
        QTest::newRow("encoded separator") << "http://127.0.0.1/fw/..%2Fx"
                                           << "x";
        // A backslash separates as well, although it is an ordinary character in Unix file names.
        QTest::newRow("encoded backslash") << "http://127.0.0.1/fw/..%5C..%5Cy"
                                           << "y";
        // Leading dots are stripped, so a download cannot become a hidden file.
        QTest::newRow("leading dots") << "http://127.0.0.1/fw/..hidden"
                                      << "hidden";
        QTest::newRow("decoded name") << "http://127.0.0.1/fw/a%20b.bin"
                                      << "a b.bin";
        // An empty name makes the updater refuse the address, as the "no file name" row of
        // failures() shows.
        QTest::newRow("directory") << "http://127.0.0.1/fw/"
                                   << "";
        QTest::newRow("dots only") << "http://127.0.0.1/fw/.."
                                   << "";
    }
    void fileName()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(PrinterUpdateObject::fileNameOf(QUrl(address)), name);
    }

    // A name that would climb out of the folder lands in the temporary folder all the same.
    void staysInTemporaryFolder()
    {
        serve("/fw/..%2Fx", pattern(3100));
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        PrinterUpdateObject* object = startUpdate(rig, url("/fw/..%2Fx"));
        QVERIFY(rig.waitFrames(0x12, 0x10, 1));
        const QFileInfo file(object->firmwarePath());
        QCOMPARE(file.fileName(), QString("x"));
        // The added slash matters: without it a neighbouring folder whose name merely begins the
        // same way would pass.
        QVERIFY(file.absoluteFilePath().startsWith(QDir(QDir::tempPath()).absolutePath() + "/"));
        QCOMPARE(tempFiles(), QStringList{"x"});
    }

    // Two printers updated at once from images of the same name: each gets its own image whole,
    // and each updater's files go with it.
    void twoPrintersSameFileName()
    {
        const QByteArray first = pattern(3000 * 20);
        QByteArray second = pattern(3000 * 20 + 7);
        // pattern() depends on the position alone, so the two images would agree in their first
        // 60000 bytes. Byte 0 turns from 0 to 255, and with the 7 extra bytes a mix-up is seen at
        // both ends.
        second[0] = char(~second[0]);
        serve("/a/fw.bin", first);
        serve("/b/fw.bin", second);
        // Twenty chunks at 10 ms take about 200 ms, long enough for the two transfers to overlap.
        SendFileThread::setPaceMs(10);
        SettingsRig rigA(kSerial, "TORVU 2");
        SettingsRig rigB(QStringLiteral("TV2P00000000000000002"), "TORVU 2");
        QVERIFY(rigA.ready());
        QVERIFY(rigB.ready());
        rigA.engine().setReply(0x12, 0x10, QByteArray(1, '\x01'));
        rigB.engine().setReply(0x12, 0x10, QByteArray(1, '\x01'));
        BoxRecorder boxes;
        PrinterUpdateObject* a = startUpdate(rigA, url("/a/fw.bin"));
        PrinterUpdateObject* b = startUpdate(rigB, url("/b/fw.bin"));
        QSignalSpy errorsA(a, &PrinterUpdateObject::sig_hasError);
        QSignalSpy errorsB(b, &PrinterUpdateObject::sig_hasError);
        // Both files are called fw.bin, so the paths can differ only in the folder of each
        // updater.
        QVERIFY(a->firmwarePath() != b->firmwarePath());
        // The outcomes are kept and checked later, so the pace is restored even when a wait fails.
        const bool endA = rigA.waitFrames(0x12, 0x17, 1, 20000);
        const bool endB = rigB.waitFrames(0x12, 0x17, 1, 20000);
        SendFileThread::setPaceMs(2);
        QCOMPARE(errorsA.size() + errorsB.size(), 0);
        QVERIFY(endA && endB);
        const auto joined = [](const QList<QByteArray>& chunks) {
            QByteArray all;
            for (const QByteArray& c : chunks)
                all += c;
            return all;
        };
        QVERIFY(joined(rigA.payloads(0x12, 0x11)) == first);
        QVERIFY(joined(rigB.payloads(0x12, 0x11)) == second);
        // Dropping the updaters must remove their folders too, so this looks at entries and not
        // just at files.
        rigA.panel()->setUpdateObject(nullptr);
        rigB.panel()->setUpdateObject(nullptr);
        QTRY_VERIFY2(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(),
                     qPrintable(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(',')));
    }
};

TEVK_TEST_MAIN(TestNetFirmware)
#include "tst_net_firmware.moc"
