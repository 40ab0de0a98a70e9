// The purchased job download against the fake service: what is asked for, what is written, when the
// job takes its final name, and what a cancel, a cut, a sign-out or a wrong answer leave behind.
#include "DownLoadBtnUI.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPurchasedPaths.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "helper_library.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <memory>

namespace {

// The text between the first two underscores, here b, becomes the key in the file name, so model M
// is stored as M_b.kstl.
const QByteArray kPath = "/jobs/a_b_c";

// Gives the same empty array for a missing file and for an empty one; tests that need to know the
// difference ask QFile::exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestNetJobDownload : public QObject
{
    Q_OBJECT
private:
    TevkFakeHttpService m_service;
    QByteArray m_job;
    QString m_folder;

    // The name comes last because the file path is put together from the folder, the model name
    // and the key in the address. A job that must count as already on disk has to be written
    // before this call.
    std::unique_ptr<DownLoadBtnUI> makeCell(const QString& model = "M", const QByteArray& path = kPath)
    {
        auto cell = std::make_unique<DownLoadBtnUI>();
        cell->setSaveFilePath(m_folder);
        cell->setLicenseContents(3);
        cell->setKStlFileUrl(m_service.baseAddress() + QString::fromLatin1(path));
        cell->setDownfileName(model);
        return cell;
    }
    // The click only asks for the licence and leaves the cell Waiting; the second call stands for
    // the user's agreement. It does nothing unless a click came first, so the order matters.
    static void start(DownLoadBtnUI& cell)
    {
        cell.downloadButton()->click();
        cell.on_stareDownload();
    }
    // Keeps the event loop running, as the download makes no headway without it, and gives up
    // after 10 seconds with false.
    static bool waitDone(DownLoadBtnUI& cell)
    {
        QElapsedTimer clock;
        clock.start();
        while (cell.getIsDownloading() && clock.elapsed() < 10000)
            QTest::qWait(5);
        return !cell.getIsDownloading();
    }
    // One entry per recorded request. A request without the header adds an empty entry, so it
    // cannot go unnoticed in a compare.
    QByteArrayList ranges() const
    {
        QByteArrayList list;
        for (const auto& request : m_service.requests())
            list << request.headers.value("range");
        return list;
    }
    // Calling it again swaps the answer for the next request, which is how the resume tests let an
    // interrupted download go on.
    void serve(const TevkFakeHttpService::Answer& answer) { m_service.setAnswer("GET", kPath, answer); }
    static TevkFakeHttpService::Answer fileAnswer(const QByteArray& body)
    {
        TevkFakeHttpService::Answer answer;
        answer.body = body;
        answer.contentType = "application/octet-stream";
        answer.servesRanges = true;
        return answer;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        TevkCloudAddress::setBase(m_service.baseAddress());
        // 200 * 1024 = 204800 bytes, filled at random so that a piece written at the wrong offset
        // does not pass for the right one.
        m_job.resize(200 * 1024);
        for (char& c : m_job)
            c = char(QRandomGenerator::global()->bounded(256));
        m_folder = CROSS_OS_GetDirectoryFromLocationTag("PurchasedModelPath_DIR") + "/buyer";
        QVERIFY(QDir().mkpath(m_folder));
    }
    void init()
    {
        m_service.clearRequests();
        serve(fileAnswer(m_job));
        // Files of the row before would turn a fresh start into a resume or occupy the final name,
        // so the folder is emptied before each row.
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            QFile::remove(m_folder + "/" + name);
    }

    void freshAndResumed_data()
    {
        QTest::addColumn<int>("partial");
        QTest::addColumn<QByteArray>("range");
        QTest::newRow("fresh") << 0 << QByteArray("bytes=0-");
        // The 4096 bytes on disk are numbered 0 to 4095, so the first missing byte is 4096.
        QTest::newRow("resumed") << 4096 << QByteArray("bytes=4096-");
    }
    void freshAndResumed()
    {
        QFETCH(int, partial);
        QFETCH(QByteArray, range);
        BoxRecorder boxes;
        auto cell = makeCell();
        QCOMPARE(cell->getFilePath(), m_folder + "/M_b.kstl");
        if (partial > 0)
            QVERIFY(writeFile(m_folder, "M_b.kstl_tmp", m_job.left(partial)));
        QSignalSpy progress(cell->download(), &TevkJobDownload::progress);
        QSignalSpy started(cell.get(), &DownLoadBtnUI::sig_downLoad);
        start(*cell);
        QCOMPARE(started.count(), 1);
        QCOMPARE(cell->state(), DownLoadBtnUI::State::Downloading);
        QVERIFY(waitDone(*cell));
        QCOMPARE(ranges(), QByteArrayList{range});
        QVERIFY(boxes.boxes().isEmpty());
        QCOMPARE(readAll(cell->getFilePath()), m_job);
        QVERIFY(!QFile::exists(cell->partialFilePath()));
        QCOMPARE(cell->state(), DownLoadBtnUI::State::Downloaded);
        // The bar counts the whole file, the part on disk included.
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.first().at(0).toLongLong(), qint64(partial));
        QCOMPARE(progress.first().at(1).toLongLong(), qint64(m_job.size()));
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(m_job.size()));
    }

    // A service that ignores the range sends the whole file: it replaces the partial file.
    void wholeFileAnsweringAResume()
    {
        TevkFakeHttpService::Answer answer = fileAnswer(m_job);
        answer.servesRanges = false;
        serve(answer);
        // Filled with z, unlike the job, so any part of the old file that survived would show in
        // the final compare.
        QVERIFY(writeFile(m_folder, "M_b.kstl_tmp", QByteArray(4096, 'z')));
        auto cell = makeCell();
        start(*cell);
        QVERIFY(waitDone(*cell));
        QCOMPARE(ranges(), QByteArrayList{"bytes=4096-"});
        QCOMPARE(readAll(cell->getFilePath()), m_job);
    }

    void wrongAnswersWriteNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<QByteArray>("location");
        // The 100 bytes of the body and the total of 204800 both fit; only the start, 0 in place
        // of the 4096 asked for, is wrong.
        QTest::newRow("206 from elsewhere") << 206 << QByteArray("bytes 0-99/204800") << QByteArray();
        QTest::newRow("206 without a range") << 206 << QByteArray() << QByteArray();
        // The range and the length of the body disagree.
        QTest::newRow("206 longer range than body") << 206 << QByteArray("bytes 4096-300000/300001") << QByteArray();
        QTest::newRow("302") << 302 << QByteArray() << QByteArray("http://127.0.0.1:1/elsewhere_b");
        QTest::newRow("404") << 404 << QByteArray() << QByteArray();
        QTest::newRow("500") << 500 << QByteArray() << QByteArray();
    }
    void wrongAnswersWriteNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(QByteArray, location);
        TevkFakeHttpService::Answer answer;
        answer.status = status;
        // The same 100 bytes for every row. A range of 4096-300000 announces 300000 - 4096 + 1 =
        // 295905 bytes, so with this body the row with the longer range contradicts itself.
        answer.body = QByteArray(100, 'w');
        if (!contentRange.isEmpty())
            answer.headers.append(qMakePair(QByteArray("Content-Range"), contentRange));
        if (!location.isEmpty())
            answer.headers.append(qMakePair(QByteArray("Location"), location));
        serve(answer);
        const QByteArray partial = m_job.left(4096);
        QVERIFY(writeFile(m_folder, "M_b.kstl_tmp", partial));
        BoxRecorder boxes;
        auto cell = makeCell();
        start(*cell);
        QVERIFY(waitDone(*cell));
        QCOMPARE(boxes.titles(), QStringList{"HTTP"});
        QVERIFY(boxes.texts().first().startsWith("Failed to download slice file: "));
        // The bytes of an earlier start must survive: a refused answer costs the user nothing that
        // was already downloaded.
        QCOMPARE(readAll(cell->partialFilePath()), partial);
        QVERIFY(!QFile::exists(cell->getFilePath()));
        QCOMPARE(cell->state(), DownLoadBtnUI::State::Ready);
        QCOMPARE(m_service.requests().size(), 1);
    }

    // A 206 that announces the whole file correctly but sends more than it announced.
    void bodyPastTheAnnouncedTotal()
    {
        TevkFakeHttpService::Answer answer;
        answer.status = 206;
        // 64 bytes follow a header that names bytes 0 to 31 of 32, twice what was announced.
        answer.body = QByteArray(64, 'o');
        answer.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray("bytes 0-31/32")));
        serve(answer);
        BoxRecorder boxes;
        auto cell = makeCell();
        start(*cell);
        QVERIFY(waitDone(*cell));
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY(!QFile::exists(cell->getFilePath()));
        // A missing file has size 0 here, so two outcomes pass: nothing kept, or at most the 32
        // announced bytes.
        QVERIFY(QFileInfo(cell->partialFilePath()).size() <= 32);
    }

    // A cut leaves exactly what arrived, and the next start asks for the rest.
    void cutAndResume()
    {
        TevkFakeHttpService::Answer cut = fileAnswer(m_job);
        // Half of 204800 is 102400, so the second start has to ask for bytes=102400-.
        cut.cutAfterBytes = m_job.size() / 2;
        serve(cut);
        BoxRecorder boxes;
        auto cell = makeCell();
        start(*cell);
        QVERIFY(waitDone(*cell));
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(readAll(cell->partialFilePath()), m_job.left(m_job.size() / 2));
        QVERIFY(!QFile::exists(cell->getFilePath()));
        serve(fileAnswer(m_job));
        start(*cell);
        QVERIFY(waitDone(*cell));
        QCOMPARE(ranges(), QByteArrayList({"bytes=0-", "bytes=" + QByteArray::number(m_job.size() / 2) + "-"}));
        QCOMPARE(readAll(cell->getFilePath()), m_job);
        QCOMPARE(boxes.boxes().size(), 1);
    }

    void cancelDeletesThePartialFile()
    {
        TevkFakeHttpService::Answer hang = fileAnswer(m_job);
        // The body stops short, so the download is still running when the button is clicked.
        hang.stallAfterBytes = 10000;
        serve(hang);
        QVERIFY(writeFile(m_folder, "M_b.kstl_tmp", m_job.left(4096)));
        BoxRecorder boxes;
        auto cell = makeCell();
        start(*cell);
        // More than 4096 means that new bytes have joined the old partial file, so the cancel has
        // both to throw away.
        QTRY_VERIFY(QFileInfo(cell->partialFilePath()).size() > 4096);
        cell->cancelButton()->click();
        // No wait before these checks: the cancel must have done its work by the time the click
        // returns.
        QVERIFY(!cell->getIsDownloading());
        QVERIFY(!QFile::exists(cell->partialFilePath()));
        QCOMPARE(cell->state(), DownLoadBtnUI::State::Ready);
        // Gives data still on its way time to arrive; it must not create the file again.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(cell->partialFilePath()));
        QVERIFY(boxes.boxes().isEmpty());
        serve(fileAnswer(m_job));
        start(*cell);
        QVERIFY(waitDone(*cell));
        // The first start resumed after 4096 bytes, the second begins at 0 since the cancel left
        // nothing to resume.
        QCOMPARE(ranges(), QByteArrayList({"bytes=4096-", "bytes=0-"}));
        QCOMPARE(readAll(cell->getFilePath()), m_job);
    }

    void signOutKeepsThePartialFile()
    {
        TevkStore::User::getInstance().setCustomer_id(5);
        TevkFakeHttpService::Answer hang = fileAnswer(m_job);
        hang.stallAfterBytes = 10000;
        serve(hang);
        BoxRecorder boxes;
        auto cell = makeCell();
        start(*cell);
        // Waiting for the exact size fixes the state at sign-out: what the service sent is on
        // disk, and the resume below must begin at 10000.
        QTRY_COMPARE(QFileInfo(cell->partialFilePath()).size(), qint64(10000));
        TevkStore::User::getInstance().Logout();
        QVERIFY(!cell->getIsDownloading());
        QCOMPARE(cell->state(), DownLoadBtnUI::State::Ready);
        QVERIFY(boxes.boxes().isEmpty());
        QCOMPARE(readAll(cell->partialFilePath()), m_job.left(10000));
        serve(fileAnswer(m_job));
        start(*cell);
        QVERIFY(waitDone(*cell));
        QCOMPARE(ranges().last(), QByteArray("bytes=10000-"));
        QCOMPARE(readAll(cell->getFilePath()), m_job);
    }

    void destroyedCellKeepsThePartialFile()
    {
        TevkFakeHttpService::Answer hang = fileAnswer(m_job);
        hang.stallAfterBytes = 5000;
        serve(hang);
        auto cell = makeCell();
        // Taken now because the cell cannot be asked after the reset.
        const QString partial = cell->partialFilePath();
        start(*cell);
        QTRY_COMPARE(QFileInfo(partial).size(), qint64(5000));
        cell.reset();
        QTest::qWait(20);
        QCOMPARE(readAll(partial), m_job.left(5000));
    }

    void jobOnDiskShowsPrint()
    {
        QVERIFY(writeFile(m_folder, "M_b.kstl", "job"));
        auto cell = makeCell();
        QCOMPARE(cell->state(), DownLoadBtnUI::State::Downloaded);
        QSignalSpy print(cell.get(), &DownLoadBtnUI::sig_startPrint);
        cell->printButton()->click();
        QCOMPARE(print.count(), 1);
        QCOMPARE(print.first().at(0).toInt(), 0);
    }

    // The final name is taken meanwhile: the job stays partial, the user is told.
    void failedRenameShowsTheDownloadPage()
    {
        BoxRecorder boxes;
        auto cell = makeCell();
        QSignalSpy finished(cell->download(), &TevkJobDownload::finished);
        start(*cell);
        // start() has returned but the event loop has not run since, so this file appears after
        // the download began and before it can finish.
        QVERIFY(writeFile(m_folder, "M_b.kstl", "someone else's"));
        QVERIFY(waitDone(*cell));
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(cell->state(), DownLoadBtnUI::State::Ready);
        // Neither side loses data: the other file keeps its content and the complete job stays
        // under its partial name.
        QCOMPARE(readAll(cell->getFilePath()), QByteArray("someone else's"));
        QCOMPARE(readAll(cell->partialFilePath()), m_job);
    }

    void agreementWithoutRequestDoesNothing()
    {
        auto cell = makeCell();
        cell->on_stareDownload();
        QCOMPARE(cell->state(), DownLoadBtnUI::State::Ready);
        QSignalSpy asked(cell.get(), &DownLoadBtnUI::sig_click);
        cell->downloadButton()->click();
        QCOMPARE(asked.count(), 1);
        // The 3 that makeCell set as the licence travels with the signal.
        QCOMPARE(asked.first().at(0).toInt(), 3);
        QCOMPARE(cell->state(), DownLoadBtnUI::State::Waiting);
        QTest::qWait(20);
        QVERIFY(m_service.requests().isEmpty());
    }

    void addressOffTheRulesIsNotFetched()
    {
        BoxRecorder boxes;
        // Built by hand, since makeCell would put the service's own address in front. This address
        // is outside the base set in initTestCase and must be turned down with a box.
        auto cell = std::make_unique<DownLoadBtnUI>();
        cell->setSaveFilePath(m_folder);
        cell->setKStlFileUrl("http://192.0.2.1/jobs/a_b_c");
        cell->setDownfileName("M");
        start(*cell);
        QVERIFY(waitDone(*cell));
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY(!QFile::exists(cell->partialFilePath()));
    }

    void names_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("key between the marks") << "M"
                                               << "http://h/a_b_c"
                                               << "M_b";
        // Without an underscore the key is empty, but the mark before it stays.
        QTest::newRow("no mark") << "M"
                                 << "http://h/abc"
                                 << "M_";
        // With a single underscore the key runs to the end of the address, here b. The model loses
        // its dots and slashes.
        QTest::newRow("climbing model") << "../../x"
                                        << "http://h/a_b"
                                        << "x_b";
        // The first two underscores enclose b/../c; without its slashes that is b..c, which cannot
        // climb as part of one name.
        QTest::newRow("separator in the key") << "M"
                                              << "http://h/a_b/../c_d"
                                              << "M_b..c";
        // Nothing is left of three dots, so job takes the place of the model.
        QTest::newRow("hidden model") << "..."
                                      << "http://h/a_b"
                                      << "job_b";
        QTest::newRow("control characters") << "M\n\t1"
                                            << "http://h/a_b"
                                            << "M1_b";
    }
    void names()
    {
        QFETCH(QString, model);
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(TevkPurchasedPaths::jobFileBaseName(model, url), name);
    }

    void userFolders_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("folder");
        QTest::newRow("dots and at") << "first.last@mail.example.org"
                                     << "firstlastmailexampleorg";
        QTest::newRow("separators") << "a/../../b@x.org"
                                    << "abxorg";
        QTest::newRow("backslash") << "a\\b@x"
                                   << "abx";
        // With an empty folder name the jobs would land in the root itself.
        QTest::newRow("empty") << ""
                               << "unknown";
    }
    void userFolders()
    {
        QFETCH(QString, email);
        QFETCH(QString, folder);
        QCOMPARE(TevkPurchasedPaths::userFolderName(email), folder);
        const QString root = CROSS_OS_GetDirectoryFromLocationTag("PurchasedModelPath_DIR");
        // A climbing model name joined to the folder of each user: together they must still end
        // below the root.
        const QString path = TevkPurchasedPaths::userFolder(root, email) + "/" +
                             TevkPurchasedPaths::jobFileBaseName("../../x", "http://h/a_b") + ".kstl";
        QVERIFY(TevkPurchasedPaths::isInside(path, root));
    }

    void inside_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("plain") << "/r/u/x.kstl" << true;
        // The text starts with /r/, yet the two steps up resolve to /x.kstl.
        QTest::newRow("climbs out") << "/r/u/../../x.kstl" << false;
        QTest::newRow("the folder itself") << "/r" << false;
        // A plain compare of the first characters would accept /rr; the match has to end at a
        // separator.
        QTest::newRow("a sibling with the same start") << "/rr/x.kstl" << false;
    }
    void inside()
    {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QCOMPARE(TevkPurchasedPaths::isInside(path, "/r"), inside);
    }
};

TEVK_TEST_MAIN(TestNetJobDownload)
#include "tst_net_job_download.moc"
