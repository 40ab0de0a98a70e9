/*
 * Checks the two halves of a model upload. TevkPrepareUpload finds the job and its project, joins
 * them with the registered pictures in a map from entry name to device, and builds the JSON
 * description. TevkUploadWorker copies that map into a zip and reports through signals, which the
 * tests record with spies. The order of calls matters: the description comes first, then the
 * pictures, then prepareFile. The worker is called directly, so its signals have arrived when the
 * call returns, and the external unzip program reads the result back.
 */
#include "TevkMessageCollection.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrepareUpload.h"
#include "TevkTestEnv.h"
#include "TevkUploadWorker.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <functional>

namespace {
// Returns void because the QtTest macros leave a function with a plain return. An existing file is
// overwritten.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// unzip reads the package, not the library that wrote it.
QByteArray unzip(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("unzip"), arguments);
    // Waiting also fails when the program cannot be started. The error text is returned in place
    // of the output, so the comparison in the test fails and shows the cause.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QByteArray("unzip failed: ") + process.readAllStandardError();
    return process.readAllStandardOutput();
}

// With -Z1 unzip prints one entry name per line in the order of the archive. Skipping empty parts
// drops the piece after the last line break.
QStringList entryNames(const QString& zip)
{
    return QString::fromUtf8(unzip({QStringLiteral("-Z1"), zip})).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A device that opens or reads only as far as it is told to, and runs a hook on its first read.
class ScriptedDevice : public QIODevice
{
public:
    // With opens false each open is refused. failAt is the offset at which reading fails, and a
    // negative value means that it does not fail.
    ScriptedDevice(QByteArray bytes, bool opens, qint64 failAt)
        : m_bytes(std::move(bytes)), m_opens(opens), m_failAt(failAt)
    {
    }
    std::function<void()> onFirstRead;
    // m_opens is tested first, so a refused open never reaches the base class and isOpen() stays
    // false.
    bool open(OpenMode mode) override { return m_opens && QIODevice::open(mode); }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        if (onFirstRead) {
            // The hook is taken out and cleared before it runs, so it runs once even if it leads
            // to another read. The explicit nullptr is needed because a moved-from std::function
            // is not certain to be empty.
            auto hook = std::move(onFirstRead);
            onFirstRead = nullptr;
            hook();
        }
        const qint64 at = pos();
        if (m_failAt >= 0 && at >= m_failAt)
            return -1;
        // At the end of the bytes this gives 0. With failAt at ChunkBytes + 5 and calls asking for
        // ChunkBytes, the first gets a full chunk, the second is cut to 5 bytes by the limit
        // below, and the third returns -1.
        qint64 n = qMin(max, qint64(m_bytes.size()) - at);
        if (m_failAt >= 0)
            n = qMin(n, m_failAt - at);
        memcpy(data, m_bytes.constData() + at, size_t(n));
        return n;
    }
    // The device is for reading; a write is refused.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_opens;
    qint64 m_failAt;
};
} // namespace

// The package of a model upload: what is collected, the description, and the zip on disk.
class TestUploadPackage : public QObject
{
    Q_OBJECT

private slots:
    // In test mode QStandardPaths names separate folders for settings and application data instead
    // of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A missing job is reported before a missing project, so the "neither" row expects the same
    // text as "no job, project there".
    void prepareFile_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<bool>("jobExists");
        QTest::addColumn<bool>("projectExists");
        QTest::addColumn<QString>("error");
        QTest::newRow("vector job") << "plate.kstl" << true << true << QString();
        QTest::newRow("image job") << "plate.kcode" << true << true << QString();
        // Only the last ending is cut off: "gear.v2.kstl" has the base "gear.v2", so its project
        // is gear.v2.tevk and its package gear.v2.zip.
        QTest::newRow("dotted name") << "gear.v2.kstl" << true << true << QString();
        QTest::newRow("no job, project there")
            << "plate.kstl" << false << true << "Slice not found, please slice a model first";
        QTest::newRow("neither") << "plate.kstl" << false << false << "Slice not found, please slice a model first";
        QTest::newRow("no project") << "plate.kstl" << true << false << "Tevk not found, please add a model first";
        QTest::newRow("no slice yet") << "" << false << true << "Slice not found, please slice a model first";
    }
    void prepareFile()
    {
        QFETCH(QString, job);
        QFETCH(bool, jobExists);
        QFETCH(bool, projectExists);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString base = QFileInfo(job).completeBaseName();
        // A package of an earlier upload that a failed call must leave as it was.
        writeFile(dir.filePath("old.kstl"), "old job");
        writeFile(dir.filePath("old.tevk"), "old project");
        if (jobExists)
            writeFile(dir.filePath(job), "job");
        // For the row with an empty job this writes a file called just ".tevk", and the call must
        // still report the missing slice.
        if (projectExists)
            writeFile(dir.filePath(base + ".tevk"), "project");

        // The braces matter: with QString() in this place the line would declare a function
        // instead of an object.
        TevkPrepareUpload prepare(QString{});
        prepare.setFolder(dir.path());
        QBuffer top, front, all;
        prepare.preparePrintInfo("n", "a@b.c", "d", "7", "0", 1);
        prepare.prepareImageView("scene_top.png", top);
        prepare.prepareImageView("scene_front.png", front);
        prepare.prepareImageView("scene_all.png", all);
        // A first successful call, so that the failing rows have a package which they could spoil.
        QVERIFY(prepare.prepareFile(dir.filePath("old.kstl")));
        const auto oldPackage = prepare.getZipFiles();
        const QString oldZip = prepare.getZipFile();

        // The slice announces a full path; a bare name is looked for in the folder.
        const QString announced = job.isEmpty() || job.startsWith("gear") ? job : dir.filePath(job);
        const bool ok = prepare.prepareFile(announced);
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(prepare.getErrorInfo(), error);
        if (!ok) {
            // The map and the zip path are both compared, so a failed call may change neither of
            // them.
            QCOMPARE(prepare.getZipFiles(), oldPackage);
            QCOMPARE(prepare.getZipFile(), oldZip);
            return;
        }
        QCOMPARE(prepare.getZipFile(), dir.filePath(base + ".zip"));
        const auto package = prepare.getZipFiles();
        // QMap sorts its keys, and the full paths come before the picture names because '/' sorts
        // before 's'. Files are keyed by path and pictures by the bare name they were registered
        // under.
        QCOMPARE(package.keys(), (QStringList{dir.filePath(job), dir.filePath(base + ".tevk"), "scene_all.png",
                                              "scene_front.png", "scene_top.png"}));
        // The map holds the caller's own buffer and not a copy, so the buffers must live until the
        // packing is done.
        QCOMPARE(package.value("scene_top.png"), &top);
        QCOMPARE(qobject_cast<QFile*>(package.value(dir.filePath(job)))->fileName(), dir.filePath(job));
    }

    void folderAndSuffix()
    {
        // Without a folder of its own the package lives in the temporary folder of the printer type.
        const QString temp = CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("TEMP_DIR"));
        writeFile(temp + "/cube.kstl", "job");
        writeFile(temp + "/cube.tevk", "project");
        TevkPrepareUpload plain{QString()};
        QVERIFY(plain.prepareFile(temp + "/cube.kstl"));
        QCOMPARE(plain.getZipFile(), temp + "/cube.zip");
        // The suffix goes between the base name and .zip, giving cube_a.zip. The job and project
        // are still looked for as cube.kstl and cube.tevk.
        TevkPrepareUpload suffixed(QStringLiteral("_a"));
        QVERIFY(suffixed.prepareFile("cube.kstl"));
        QCOMPARE(suffixed.getZipFile(), temp + "/cube_a.zip");
        // This folder is not a QTemporaryDir that cleans up after itself. The zips were named but
        // never written, so the two inputs are what has to go.
        QFile::remove(temp + "/cube.kstl");
        QFile::remove(temp + "/cube.tevk");
    }

    void picturesBeforeTheDescriptionAreDropped()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("p.kstl"), "job");
        writeFile(dir.filePath("p.tevk"), "project");
        TevkPrepareUpload prepare(QString{});
        prepare.setFolder(dir.path());
        QBuffer early, late;
        prepare.prepareImageView("scene_top.png", early);
        prepare.prepareImageView("scene_front.png", early);
        // The description starts a new set of pictures, so the two registered above are gone and
        // must not turn up in the package.
        prepare.preparePrintInfo("n", "a", "d", "7", "0", 1);
        prepare.prepareImageView("scene_all.png", late);
        // Registering a name again replaces its device, so the map keeps one entry for the picture
        // and not two.
        prepare.prepareImageView("scene_all.png", early); // the later registration wins
        QVERIFY(prepare.prepareFile("p.kstl"));
        QCOMPARE(prepare.getZipFiles().keys(),
                 (QStringList{dir.filePath("p.kstl"), dir.filePath("p.tevk"), "scene_all.png"}));
        QCOMPARE(prepare.getZipFiles().value("scene_all.png"), &early);
    }

    // A null resin stands for a job whose resin was never recorded; the description then falls
    // back to "kABS".
    void description_data()
    {
        QTest::addColumn<QString>("resin"); // null: never recorded
        QTest::addColumn<QString>("expectedResin");
        QTest::newRow("no resin recorded") << QString() << "kABS";
        QTest::newRow("recorded resin") << "Tough Grey"
                                        << "Tough Grey";
    }
    void description()
    {
        QFETCH(QString, resin);
        QFETCH(QString, expectedResin);
        // The collection is a singleton that keeps its values between rows, so each row sets them
        // afresh, the null resin included.
        TevkMessageCollection* collection = TevkMessageCollection::getInstance();
        collection->setModelLength(12.3f);
        collection->setModelWidth(40.0f);
        collection->setModelHeight(0.1f);
        collection->setVolume(7.25f);
        collection->setPrintTime(3725);
        collection->setSN("SN-0042");
        collection->setPrinterType("TORVU 2");
        collection->setResinType(resin);

        TevkPrepareUpload prepare(QString{});
        // The quotes, the letter outside ASCII, the slash and the line break are there to show
        // that the values are escaped and read back unchanged.
        QVERIFY(prepare.preparePrintInfo(QString::fromUtf8("Gear \"Ω\" / 2"), "me@example.com", "line 1\nline 2", "13",
                                         "10.5", 4));
        const QByteArray text = prepare.getPrintInfo();
        // Compact: the only spaces and line breaks are those inside the values.
        QVERIFY2(!text.contains(": ") && !text.contains(", ") && !text.contains('\n'), text.constData());
        QJsonParseError error;
        const QJsonObject info = QJsonDocument::fromJson(text, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The count catches an extra key, which the checks of single keys below would pass over.
        QCOMPARE(info.size(), 15);
        QCOMPARE(info.value("model_name").toString(), QString::fromUtf8("Gear \"Ω\" / 2"));
        QCOMPARE(info.value("author_name").toString(), "me@example.com");
        QCOMPARE(info.value("model_description").toString(), "line 1\nline 2");
        // Category and price are JSON strings although they hold numbers, while lic is a real
        // number.
        QCOMPARE(info.value("model_category").toString(), "13");
        QCOMPARE(info.value("model_price").toString(), "10.5");
        QVERIFY(info.value("lic").isDouble());
        QCOMPARE(info.value("lic").toInt(), 4);
        // 12.3f widened to double is about 12.30000019, further from 12.3 than QCOMPARE tolerates.
        // The value must therefore be turned into its short decimal before it is written.
        QCOMPARE(info.value("model_length").toDouble(), 12.3);
        QCOMPARE(info.value("model_width").toDouble(), 40.0);
        QCOMPARE(info.value("model_height").toDouble(), 0.1);
        QCOMPARE(info.value("resin_consumption").toDouble(), 7.25);
        QCOMPARE(info.value("printer_sn").toString(), "SN-0042");
        QCOMPARE(info.value("printer_type").toString(), "TORVU 2");
        QCOMPARE(info.value("resin_type").toString(), expectedResin);
        QCOMPARE(info.value("print_time").toInt(), 3725);
        // toInt() also gives 0 for a missing key or a string, so the type has to be checked before
        // the expected 0 means anything.
        QVERIFY(info.value("slice_time").isDouble());
        QCOMPARE(info.value("slice_time").toInt(), 0);
        // The float sizes are written as the short decimals they stand for.
        QVERIFY2(text.contains("\"model_length\":12.3,"), text.constData());
    }

    void packs()
    {
        QTemporaryDir dir;
        // Larger than one read, so that the entry is copied in several chunks.
        QByteArray job(3 * TevkUploadWorker::ChunkBytes + 17, Qt::Uninitialized);
        // Fills the uninitialized array completely with changing bytes: index 1 gives 7919 >> 3 =
        // 989, of which the low byte, 221, is kept.
        for (int i = 0; i < job.size(); ++i)
            job[i] = char((i * 7919) >> 3);
        writeFile(dir.filePath("plate.kcode"), job);
        writeFile(dir.filePath("plate.tevk"), "project bytes");
        // A stale zip of an earlier upload is replaced, not appended to.
        writeFile(dir.filePath("plate.zip"), "stale");
        QBuffer top, front, all;
        top.setData("top png");
        front.setData("front png");
        all.setData("all png");

        TevkPrepareUpload prepare(QString{});
        prepare.setFolder(dir.path());
        prepare.preparePrintInfo("n", "a", "d", "7", "0", 1);
        prepare.prepareImageView("scene_top.png", top);
        prepare.prepareImageView("scene_front.png", front);
        prepare.prepareImageView("scene_all.png", all);
        QVERIFY(prepare.prepareFile("plate.kcode"));
        TevkUploadWorker worker;
        // The spies have to be connected before the call, since the signals are emitted while it
        // runs.
        QSignalSpy finished(&worker, &TevkUploadWorker::compressFinished);
        QSignalSpy failed(&worker, &TevkUploadWorker::compressFailed);
        QSignalSpy digest(&worker, &TevkUploadWorker::compressDigest);
        // The worker hands the description on in compressFinished byte for byte, so any content
        // will do here.
        const QByteArray info = "{\"any\":\"bytes\"}";
        worker.compressFromIoDeveice(prepare.getZipFiles(), prepare.getZipFile(), info);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toString(), dir.filePath("plate.zip"));
        QCOMPARE(finished.first().at(1).toByteArray(), info);

        const QString zip = dir.filePath("plate.zip");
        QCOMPARE(digest.count(), 1);
        QCOMPARE(digest.first().at(0).toString(), zip);
        QFile written(zip);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The digest is the MD5 of the finished zip in lower-case hex, so it has to cover the
        // bytes as they stand on disk, the closing directory of the archive included.
        QCOMPARE(digest.first().at(1).toByteArray(),
                 QCryptographicHash::hash(written.readAll(), QCryptographicHash::Md5).toHex());
        // The entries follow the sorted keys of the map, and the job and project have lost their
        // folder.
        QCOMPARE(entryNames(zip),
                 (QStringList{"plate.kcode", "plate.tevk", "scene_all.png", "scene_front.png", "scene_top.png"}));
        // zipinfo's short listing: "defN" is deflate at the normal level.
        const QStringList listing = QString::fromUtf8(unzip({"-Zs", zip})).split('\n', Qt::SkipEmptyParts);
        int deflated = 0;
        for (const QString& line : listing)
            deflated += line.contains(" defN ") ? 1 : 0;
        // One line per entry, so 5 means that the small pictures are deflated as well and not
        // merely stored.
        QCOMPARE(deflated, 5);
        QCOMPARE(unzip({"-p", zip, "plate.kcode"}), job);
        QCOMPARE(unzip({"-p", zip, "plate.tevk"}), QByteArray("project bytes"));
        QCOMPARE(unzip({"-p", zip, "scene_front.png"}), QByteArray("front png"));
        QCOMPARE(unzip({"-p", zip, "scene_top.png"}), QByteArray("top png"));
        // With -t unzip reads each entry and checks it against its stored checksum.
        QVERIFY(unzip({"-tq", zip}).startsWith("No errors"));
        // Nothing but the inputs and the zip: no temporary file stays beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"plate.kcode", "plate.tevk", "plate.zip"}));
        // The devices are closed again, so that the next upload can open them anew.
        QVERIFY(!top.isOpen());

        // A second packing of the same devices writes the same entries again.
        worker.compressFromIoDeveice(prepare.getZipFiles(), prepare.getZipFile(), info);
        // The spy keeps counting across both calls, hence 2.
        QCOMPARE(finished.count(), 2);
        // The picture is complete again, so the second packing has read the buffer from its start
        // and not from where the first one stopped.
        QCOMPARE(unzip({"-p", zip, "scene_all.png"}), QByteArray("all png"));
    }

    void entryNamesLoseFolders()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("a/b");
        writeFile(dir.filePath("a/b/deep.kstl"), "x");
        QFile deep(dir.filePath("a/b/deep.kstl"));
        QBuffer picture;
        picture.setData("p");
        TevkUploadWorker worker;
        QSignalSpy finished(&worker, &TevkUploadWorker::compressFinished);
        // One key is the path of a real file and the other exists nowhere on disk. In both cases
        // the part after the last slash becomes the entry's name.
        worker.compressFromIoDeveice({{deep.fileName(), &deep}, {"x/y/pic.png", &picture}}, dir.filePath("o.zip"), {});
        QCOMPARE(finished.count(), 1);
        QCOMPARE(entryNames(dir.filePath("o.zip")), (QStringList{"deep.kstl", "pic.png"}));
    }

    void failures_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<qint64>("failAt"); // -1: reads to the end
        QTest::addColumn<bool>("badFolder");
        QTest::newRow("picture does not open") << false << qint64(-1) << false;
        QTest::newRow("read fails at once") << true << qint64(0) << false;
        // The failure comes after a full chunk has been delivered, when part of the entry has
        // already been copied.
        QTest::newRow("read fails midway") << true << qint64(TevkUploadWorker::ChunkBytes + 5) << false;
        QTest::newRow("folder cannot hold files") << true << qint64(-1) << true;
    }
    void failures()
    {
        QFETCH(bool, opens);
        QFETCH(qint64, failAt);
        QFETCH(bool, badFolder);
        QTemporaryDir dir;
        writeFile(dir.filePath("a.kstl"), "first entry, written before the failure");
        // Its key is a full path, which sorts before "scene_top.png", so this entry is packed
        // before the picture fails.
        QFile job(dir.filePath("a.kstl"));
        // In the row with the bad folder the picture opens and reads to its end, so the folder is
        // the only cause of failure.
        ScriptedDevice picture(QByteArray(3 * TevkUploadWorker::ChunkBytes, 'p'), opens, failAt);
        // Under a regular file no folder can be made, whoever runs the test.
        const QString folder = badFolder ? dir.filePath("a.kstl") : dir.path();
        const QString zip = folder + "/z.zip";
        TevkUploadWorker worker;
        QSignalSpy finished(&worker, &TevkUploadWorker::compressFinished);
        QSignalSpy failed(&worker, &TevkUploadWorker::compressFailed);
        QSignalSpy canceled(&worker, &TevkUploadWorker::compressCanceled);
        worker.compressFromIoDeveice({{job.fileName(), &job}, {"scene_top.png", &picture}}, zip, "info");
        // compressFinished is emitted after a failure too, with an empty path and empty info. A
        // receiver has to look at the path before it takes the package as made.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toString(), QString());
        QCOMPARE(finished.first().at(1).toByteArray(), QByteArray());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!failed.first().at(0).toString().isEmpty());
        QCOMPARE(canceled.count(), 0);
        // Neither the zip nor a temporary file may remain, not even for the rows in which the
        // first entry was already written.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.kstl"});
        // Both devices must be closed after a failure, the job that was read to its end as well as
        // the picture.
        QVERIFY(!job.isOpen());
        QVERIFY(!picture.isOpen());
    }

    void cancel()
    {
        QTemporaryDir dir;
        TevkUploadWorker worker;
        // Four chunks long, so that plenty is left to read when the cancel comes.
        ScriptedDevice picture(QByteArray(4 * TevkUploadWorker::ChunkBytes, 'p'), true, -1);
        // Cancels from within the first read, on the same thread. The request thus lands in the
        // middle of the packing each time, with no timing involved.
        picture.onFirstRead = [&worker] { worker.cancel(); };
        QSignalSpy finished(&worker, &TevkUploadWorker::compressFinished);
        QSignalSpy failed(&worker, &TevkUploadWorker::compressFailed);
        QSignalSpy canceled(&worker, &TevkUploadWorker::compressCanceled);
        worker.compressFromIoDeveice({{"scene_top.png", &picture}}, dir.filePath("z.zip"), "info");
        // A cancel is reported by compressCanceled and compressFinished with an empty path, and
        // not as a failure.
        QCOMPARE(canceled.count(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toString(), QString());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // A cancel while nothing runs does not spoil the next packing.
        worker.cancel();
        ScriptedDevice next(QByteArray(10, 'n'), true, -1);
        worker.compressFromIoDeveice({{"scene_top.png", &next}}, dir.filePath("z.zip"), "info");
        QCOMPARE(finished.count(), 2);
        QCOMPARE(finished.last().at(0).toString(), dir.filePath("z.zip"));

        // Stopped for good, as when the window goes: a request still queued writes nothing.
        QFile::remove(dir.filePath("z.zip"));
        // Unlike cancel(), which the next packing does not remember, this holds for the requests
        // that come after it.
        worker.stopAll();
        ScriptedDevice queued(QByteArray(10, 'q'), true, -1);
        worker.compressFromIoDeveice({{"scene_top.png", &queued}}, dir.filePath("z.zip"), "info");
        // The second cancel comes from the stopped request: it still emits both signals, so
        // whoever waits for an answer gets one.
        QCOMPARE(canceled.count(), 2);
        QCOMPARE(finished.count(), 3);
        QCOMPARE(finished.last().at(0).toString(), QString());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(!queued.isOpen() && queued.pos() == 0);
    }
};

TEVK_TEST_MAIN(TestUploadPackage)
#include "tst_upload_package.moc"
