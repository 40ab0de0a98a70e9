// The purchased list against the fake service: the requests of the category, the pager and
// Reload, the rows and their cells, the licence request of a download, failures, printing a
// downloaded job, and a picture of the list with a row in each download state.
#include "CommitWidget.h"
#include "DownLoadBtnUI.h"
#include "DownloadPurchasedImgThread.h"
#include "LabelUI.h"
#include "LibraryUI.h"
#include "LicenseShowUI.h"
#include "PurchasedItem.h"
#include "TevkAlertClearDialog.h"
#include "TevkCloudAddress.h"
#include "TevkDeviceInformationBar.h"
#include "TevkFakeHttpService.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPictureLimits.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkPurchasedPage.h"
#include "TevkStoreImpl.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "TevkUtils.h"
#include "helper_libmodels.h"
#include "helper_library.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// answerList and listRequests both go by this path, so a list request sent elsewhere would be
// neither answered nor counted.
const QByteArray kList = "/product/purchased";

} // namespace

class TestNetPurchased : public QObject
{
    Q_OBJECT
private:
    TevkFakeHttpService m_service;

    // A page of purchases numbered from first, count entries, total on the service.
    QByteArray page(int first, int count, int total, const QString& printerType = "TORVU PRO") const
    {
        QJsonArray data;
        // The first entry of each page has no author and no purchase time, which gives rows() its
        // fallback texts to check. Entry 2, for example, gets id 102, name model2, licence 2 and a
        // job address ending in j_2_x, so its key is 2 and its file model2_2.kstl.
        for (int i = first; i < first + count; ++i) {
            QJsonObject author{{"printer_type", printerType}, {"author_info", i == first ? "" : "ann"}};
            data.append(QJsonObject{{"entity_id", 100 + i},
                                    {"name", QString("model%1").arg(i)},
                                    {"img", ""},
                                    {"kstl", m_service.baseAddress() + QString("/jobs/j_%1_x").arg(i)},
                                    {"purchased_time", i == first ? "" : "2026-01-02 03:04:05"},
                                    {"lic", i % 8},
                                    {"author_infos", author}});
        }
        return QJsonDocument(QJsonObject{{"code", 1}, {"msg", "ok"}, {"total", total}, {"data", data}})
            .toJson(QJsonDocument::Compact);
    }
    void answerList(const QByteArray& body)
    {
        TevkFakeHttpService::Answer answer;
        answer.body = body;
        m_service.setAnswer("POST", kList, answer);
    }
    QList<QMap<QString, QString>> listRequests() const
    {
        QList<QMap<QString, QString>> forms;
        // Pictures and jobs come from the same service; only requests for the list count here.
        for (const auto& request : m_service.requests())
            if (request.path == kList)
                forms << TevkFakeHttpService::formMap(request.body);
        return forms;
    }
    // Waits until the n-th list request has its answer handled.
    bool waitForRequests(int n)
    {
        // Two conditions, because the service has recorded a request before the program has dealt
        // with its answer. The count alone would let checks run against the old table. It runs
        // from init(), so n grows through a test.
        QElapsedTimer clock;
        clock.start();
        while ((listRequests().size() < n || TevkStore::HttpOper::getInstance()->impl()->pendingCount() > 0) &&
               clock.elapsed() < 5000)
            QTest::qWait(5);
        // Equality, not at least: a request too many fails just as one that did not come.
        return listRequests().size() == n;
    }
    // Opens the purchased category with body as the service's list.
    bool showList(LibraryUI& library, const QByteArray& body)
    {
        // The answer has to be in place before the click sends the request. The 1 below holds
        // because init() cleared the requests, so call this before any other list request of a
        // test.
        answerList(body);
        click(library, LibraryUI::kPurchased);
        return waitForRequests(1);
    }
    static void click(LibraryUI& library, const char* text)
    {
        emit library.tree()->itemClicked(library.treeItem(text), 0);
    }
    static QString pageLabels(LibraryUI& library)
    {
        return library.currentPageLabel()->text() + "/" + library.totalPageLabel()->text();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        TevkCloudAddress::setBase(m_service.baseAddress());
        TevkStore::Impl::setGuardScaleForTests(0.1);
    }
    void init()
    {
        // clear() goes first, or it would wipe the customer just set. The id returns in the
        // request form, and the mail address, without its dots and at sign, names the folder of
        // the jobs.
        TevkStore::User::getInstance().clear();
        TevkStore::User::getInstance().setCustomer_id(42);
        TevkStore::User::getInstance().setEmail("first.last@example.org");
        m_service.clearRequests();
    }
    void cleanup()
    {
        // An answer still on its way would otherwise reach the next test and be mixed up with its
        // requests.
        QTRY_COMPARE(TevkStore::HttpOper::getInstance()->impl()->pendingCount(), 0);
        // Takes back the hook of printDownloadedJob, so that no later test has its dialogs
        // answered for it.
        TevkAlertClearDialog::setAnswerHook(nullptr);
    }

    void pager()
    {
        BoxRecorder boxes;
        LibraryUI library;
        library.show();
        // 25 purchases at ten to a page make three pages, the last with five.
        QVERIFY(showList(library, page(1, 10, 25)));
        // start is the number of the first row, counted from 1, and not a page number: page 2
        // begins at (2 - 1) * 10 + 1 = 11, page 3 at 21.
        QCOMPARE(listRequests().first(),
                 (QMap<QString, QString>{{"start", "1"}, {"num", "10"}, {"customer_id", "42"}}));
        QCOMPARE(pageLabels(library), QString("1/3"));
        QVERIFY(library.nextButton()->isEnabled());
        QVERIFY(!library.previousButton()->isEnabled());
        QCOMPARE(library.purchasedPage()->items().size(), 10);

        answerList(page(11, 10, 25));
        library.nextButton()->click();
        QVERIFY(waitForRequests(2));
        QCOMPARE(listRequests().last().value("start"), QString("11"));
        QCOMPARE(pageLabels(library), QString("2/3"));
        QCOMPARE(library.purchasedTable()->item(0, 1)->text(), QString("model11"));

        answerList(page(21, 5, 25));
        library.nextButton()->click();
        QVERIFY(waitForRequests(3));
        QCOMPARE(listRequests().last().value("start"), QString("21"));
        QCOMPARE(pageLabels(library), QString("3/3"));
        QVERIFY(!library.nextButton()->isEnabled());
        QVERIFY(library.previousButton()->isEnabled());
        // The last page does not hold ten rows: next asks for nothing.
        library.purchasedPage()->nextPage(LibraryUI::TreePurchased, 3);
        // A request that must not come gives nothing to wait for, so it is only given time to show
        // up.
        QTest::qWait(30);
        QCOMPARE(listRequests().size(), 3);
        QCOMPARE(pageLabels(library), QString("3/3"));

        answerList(page(11, 10, 25));
        library.previousButton()->click();
        QVERIFY(waitForRequests(4));
        QCOMPARE(listRequests().last().value("start"), QString("11"));
        QCOMPARE(pageLabels(library), QString("2/3"));
        answerList(page(1, 10, 25));
        library.previousButton()->click();
        QVERIFY(waitForRequests(5));
        QCOMPARE(listRequests().last().value("start"), QString("1"));
        QCOMPARE(pageLabels(library), QString("1/3"));
        QVERIFY(boxes.boxes().isEmpty());

        // Reload shows the first page as a category click does.
        answerList(page(11, 10, 25));
        // Moves off page 1 first; from there a Reload that merely kept the page would look the
        // same as one that returns to the start.
        library.nextButton()->click();
        QVERIFY(waitForRequests(6));
        QCOMPARE(pageLabels(library), QString("2/3"));
        answerList(page(1, 10, 25));
        library.purchasedPage()->onReloadBuyedModel();
        QVERIFY(waitForRequests(7));
        QCOMPARE(listRequests().last().value("start"), QString("1"));
        QCOMPARE(pageLabels(library), QString("1/3"));
    }

    void rows()
    {
        BoxRecorder boxes;
        const QString folder = CROSS_OS_GetDirectoryFromLocationTag("PurchasedModelPath_DIR") + "/firstlastexampleorg";
        // Removed first, so that the folder found below is known to have been made by showing the
        // list.
        QDir(folder).removeRecursively();
        LibraryUI library;
        library.show();
        QVERIFY(showList(library, page(1, 3, 3, "")));
        QVERIFY(QFileInfo(folder).isDir());
        QTableWidget* table = library.purchasedTable();
        QCOMPARE(table->item(0, 1)->text(), QString("model1"));
        QCOMPARE(table->item(0, 3)->text(), QString("00-00-00 00:00:00"));
        QCOMPARE(table->item(0, 4)->text(), QString("TORVU"));
        QCOMPARE(table->item(0, 5)->text(), QString("Unknown"));
        QCOMPARE(table->item(1, 3)->text(), QString("2026-01-02 03:04:05"));
        QCOMPARE(table->item(1, 5)->text(), QString("ann"));
        QVERIFY(qobject_cast<DownLoadBtnUI*>(table->cellWidget(1, 2)));
        QVERIFY(qobject_cast<CommitWidget*>(table->cellWidget(1, 6)));
        QCOMPARE(library.purchasedPage()->items().at(1)->getFilePath(), folder + "/model2_2.kstl");
        QVERIFY(!table->item(3, 1));
        QCOMPARE(pageLabels(library), QString("1/1"));
        // A new list disposes of the old cells once; nothing of them is left in the table.
        QPointer<QWidget> oldCell = table->cellWidget(1, 2);
        // With one purchase in the new list row 1 must lose its cell. The QPointer above turns
        // null once the old cell is destroyed, which may take a turn of the event loop.
        answerList(page(1, 1, 1));
        library.purchasedPage()->onReloadBuyedModel();
        QVERIFY(waitForRequests(2));
        QTRY_VERIFY(!oldCell);
        QVERIFY(!table->cellWidget(1, 2));
        QVERIFY(boxes.boxes().isEmpty());
    }

    // Each row fetches its picture on a thread of its own; what cannot be decoded keeps the logo.
    void pictures()
    {
        TevkFakeHttpService::Answer image;
        image.body = LibModels::png(Qt::red, QSize(3, 2));
        image.contentType = "image/png";
        m_service.setAnswer("GET", "/pictures/good.png", image);
        TevkFakeHttpService::Answer junk;
        junk.body = "not a picture";
        m_service.setAnswer("GET", "/pictures/junk.png", junk);
        // page() leaves img empty, so the addresses are put in afterwards. QJson values are
        // copies: each object is taken out, changed and put back, up to the root, or the change
        // would be lost.
        QJsonDocument doc = QJsonDocument::fromJson(page(1, 2, 2));
        QJsonObject root = doc.object();
        QJsonArray data = root.value("data").toArray();
        QJsonObject first = data[0].toObject();
        first.insert("img", m_service.baseAddress() + "/pictures/good.png");
        data[0] = first;
        QJsonObject second = data[1].toObject();
        second.insert("img", m_service.baseAddress() + "/pictures/junk.png");
        data[1] = second;
        root.insert("data", data);
        BoxRecorder boxes;
        LibraryUI library;
        library.show();
        QVERIFY(showList(library, QJsonDocument(root).toJson(QJsonDocument::Compact)));
        // Column 0 holds the picture cell. A missing cell gives an empty size, so a wait goes on
        // instead of reading through a null pointer.
        const auto shownSize = [&](int row) {
            auto* cell = qobject_cast<LabelUI*>(library.purchasedTable()->cellWidget(row, 0));
            return cell ? cell->label()->pixmap(Qt::ReturnByValue).size() : QSize();
        };
        QTRY_COMPARE(shownSize(0), QSize(3, 2));
        // The logo must stay as it is, so there is no change to wait for; the failed decode is
        // only given time.
        QTest::qWait(100);
        QCOMPARE(shownSize(1), QPixmap(":/img/image/logo.png").size());
    }

    void rowPictureLimits_data()
    {
        const auto png = [](QSize size) { return LibModels::png(Qt::red, size); };
        // The limit itself is allowed: a side of exactly this length is shown, one pixel more in
        // either direction is not.
        const int side = TevkPictureLimits::maxSide();
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shown");
        QTest::newRow("widest allowed") << png(QSize(side, 1)) << true;
        QTest::newRow("one column too many") << png(QSize(side + 1, 1)) << false;
        QTest::newRow("one row too many") << png(QSize(1, side + 1)) << false;
        // The picture in front is small and valid. The zeros behind it push the body past
        // maxBytes() by the length of the PNG, so only the size of the body can refuse it.
        QTest::newRow("body over the limit")
            << png(QSize(3, 2)) + QByteArray(int(TevkPictureLimits::maxBytes()), '\0') << false;
    }
    void rowPictureLimits()
    {
        QFETCH(QByteArray, body);
        TevkFakeHttpService::Answer image;
        image.body = body;
        image.contentType = "image/png";
        m_service.setAnswer("GET", "/pictures/row.png", image);
        // Declared before the receiver, hence destroyed after it: when the function ends, the
        // connection is gone before the variables it writes to.
        bool delivered = false;
        QImage got;
        QObject receiver; // a late delivery after a failed wait finds no one to write to
        auto* thread = new DownloadPurchasedImgThread(m_service.baseAddress() + "/pictures/row.png");
        // Queued to a receiver that lives in the test's thread, the lambda runs in the test's own
        // event loop, so the two variables need no lock even if the signal comes from the worker.
        connect(
            thread, &DownloadPurchasedImgThread::sig_setPixmap, &receiver,
            [&](const QImage& picture) {
                got = picture;
                delivered = true;
            },
            Qt::QueuedConnection);
        thread->start();
        // A refused picture is delivered too, as a null image, so every row can wait for the same
        // flag.
        QTRY_VERIFY_WITH_TIMEOUT(delivered, 15000);
        QTEST(!got.isNull(), "shown");
    }

    void failedReply_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::newRow("visible") << true;
        QTest::newRow("hidden") << false;
    }
    void failedReply()
    {
        QFETCH(bool, visible);
        BoxRecorder boxes;
        LibraryUI library;
        library.show();
        QVERIFY(showList(library, page(1, 10, 25)));
        answerList(R"({"code":0,"msg":"refused","data":[]})");
        if (!visible)
            library.hide();
        // click() works on a button in a hidden window too, so both rows send the request and
        // differ only in the box.
        library.nextButton()->click();
        QVERIFY(waitForRequests(2));
        QCOMPARE(boxes.titles(), visible ? QStringList{"Request Error"} : QStringList());
        QCOMPARE(pageLabels(library), QString("0/0"));
        // The rows stay.
        QCOMPARE(library.purchasedPage()->items().size(), 10);
    }

    // One agreement starts the row whose licence is shown, and only that one.
    void licenceStartsOnlyTheAskingRow()
    {
        BoxRecorder boxes;
        LibraryUI library;
        library.show();
        QSignalSpy shown(&library, &LibraryUI::licenceRequested);
        QVERIFY(showList(library, page(1, 3, 3)));
        TevkFakeHttpService::Answer job;
        job.body = "job bytes";
        job.servesRanges = true;
        for (int i = 1; i <= 3; ++i)
            m_service.setAnswer("GET", QString("/jobs/j_%1_x").arg(i).toLatin1(), job);
        const QList<PurchasedItem*> rows = library.purchasedPage()->items();
        // Jobs outlive a test on disk. One left under these names would stand in the way of the
        // finished download and spoil the exists check at the end.
        QFile::remove(rows[0]->getFilePath());
        QFile::remove(rows[1]->getFilePath());
        QFile::remove(rows[2]->getFilePath());
        rows[0]->pBtnDownload()->downloadButton()->click();
        // The second click comes while the first row still waits: the request moves to this row
        // and the first must fall back to Ready.
        rows[1]->pBtnDownload()->downloadButton()->click();
        QCOMPARE(shown.count(), 2);
        // The licence of model2: page() gives entry i the number i % 8.
        QCOMPARE(shown.last().at(0).toInt(), 2);
        QVERIFY(library.licenceWindow()->isVisible());
        library.licenceWindow()->on_m_BtnAgree_clicked();
        QVERIFY(!library.licenceWindow()->isVisible());
        QTRY_COMPARE(rows[1]->pBtnDownload()->state(), DownLoadBtnUI::State::Downloaded);
        QCOMPARE(rows[0]->pBtnDownload()->state(), DownLoadBtnUI::State::Ready);
        // A licence window closed without agreement forgets the request.
        rows[2]->pBtnDownload()->downloadButton()->click();
        QVERIFY(library.licenceWindow()->isVisible());
        library.licenceWindow()->close();
        QCOMPARE(rows[2]->pBtnDownload()->state(), DownLoadBtnUI::State::Ready);
        // The agreement comes after the window was closed; no row is asking any more, so nothing
        // may start.
        library.onLicenceAgreed();
        QTest::qWait(50);
        QCOMPARE(rows[2]->pBtnDownload()->state(), DownLoadBtnUI::State::Ready);
        QVERIFY(!QFile::exists(rows[2]->getFilePath()));
        QVERIFY(boxes.boxes().isEmpty());
    }

    // While a job downloads, neither the category nor the pager may drop its row.
    void downloadHoldsThePage()
    {
        BoxRecorder boxes;
        LibraryUI library;
        library.show();
        QVERIFY(showList(library, page(1, 10, 25)));
        TevkFakeHttpService::Answer hang;
        hang.body = QByteArray(100000, 'h');
        hang.servesRanges = true;
        hang.stallAfterBytes = 1000;
        m_service.setAnswer("GET", "/jobs/j_1_x", hang);
        PurchasedItem* row = library.purchasedPage()->items().first();
        // A partial file from before would be resumed, and its size would spoil the check for
        // exactly 1000 bytes.
        QFile::remove(row->getFilePath() + "_tmp");
        row->pBtnDownload()->downloadButton()->click();
        library.onLicenceAgreed();
        QVERIFY(row->isDownloading());
        click(library, LibraryUI::kPurchased);
        library.nextButton()->click();
        // Page 1 has this button disabled, and click() does nothing on a disabled button. It is
        // enabled by force so that the third refusal is tested too.
        library.previousButton()->setEnabled(true);
        library.previousButton()->click();
        const QString busy = "Slice file is downloading. Please try again later.";
        // One box each for the category, next and previous, and no further request to the service.
        QCOMPARE(boxes.texts(), QStringList({busy, busy, busy}));
        QCOMPARE(listRequests().size(), 1);
        QCOMPARE(library.purchasedPage()->items().first(), row);
        // Another category and back: the list is asked for, but the rows and their page stay.
        click(library, LibraryUI::kLocal);
        click(library, LibraryUI::kPurchased);
        QVERIFY(waitForRequests(2));
        // The same pointer as before: the row was kept and not made anew from the second answer.
        QCOMPARE(library.purchasedPage()->items().first(), row);
        QVERIFY(row->isDownloading());
        QCOMPARE(pageLabels(library), QString("1/3"));
        // Signing out stops it and keeps what arrived.
        const QString partial = row->getFilePath() + "_tmp";
        QTRY_COMPARE(QFileInfo(partial).size(), qint64(1000));
        TevkStore::User::getInstance().Logout();
        // The rows are gone with the sign-out, so row must not be used from here on; the path was
        // copied before for that reason.
        QVERIFY(library.purchasedPage()->items().isEmpty());
        QCOMPARE(QFileInfo(partial).size(), qint64(1000));
        QFile::remove(partial);
    }

    void printDownloadedJob_data()
    {
        QTest::addColumn<QString>("madeFor");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("box");
        // An empty box means that the job prints. A name that differs from the current printer's
        // is not in itself a reason to refuse, as this row shows.
        QTest::newRow("plus on pro jvx") << "TORVU PLUS"
                                         << "TORVU PRO JVX"
                                         << "";
        QTest::newRow("same name") << "TORVU 2 PRO"
                                   << "TORVU 2 PRO"
                                   << "";
        QTest::newRow("image series") << "TORVU C"
                                      << "TORVU PRO"
                                      << "The online model could not be printed by TORVU PRO";
    }
    void printDownloadedJob()
    {
        QFETCH(QString, madeFor);
        QFETCH(QString, current);
        QFETCH(QString, box);
        TevkUtils::setPrinterTypeName(current);
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(current);
        // Answers the dialogs with 1 instead of letting them wait for a user, which would hold up
        // the test.
        TevkAlertClearDialog::setAnswerHook([](TevkAlertClearDialog&) { return 1; });
        BoxRecorder boxes;
        QWidget window;
        // Library and bar are children of window, which destroys them at the end; neither is
        // deleted here.
        auto* library = new LibraryUI(&window);
        auto* bar = new TevkDeviceInformationBar(&window);
        library->setPrinterBar(bar);
        TevkPrintProcessWid* panel = bar->addDevice("SN1", current);
        window.show();
        panel->show();
        panel->setPrinterStatus(TevkPrintProcessWid::kStateFinished);
        // sendGeneralCommand is overloaded, so qOverload has to name the form each spy listens to:
        // one carries two texts, the other two numbers.
        QSignalSpy sent(panel, qOverload<int, QString, QString>(&TevkPrintProcessWid::sendGeneralCommand));
        QSignalSpy kind(panel, qOverload<int, int>(&TevkPrintProcessWid::sendGeneralCommand));
        QVERIFY(showList(*library, page(1, 2, 2, madeFor)));
        PurchasedItem* row = library->purchasedPage()->items().at(1);
        const QString folder = QFileInfo(row->getFilePath()).absolutePath();
        // Puts a file under the row's own final name, so no download is needed to get to the print
        // button.
        QVERIFY(writeFile(folder, QFileInfo(row->getFilePath()).fileName(), "job"));
        // The list made again finds the job on disk.
        library->purchasedPage()->onReloadBuyedModel();
        QVERIFY(waitForRequests(2));
        // Reload has made the rows again, so the old pointer is stale and the row has to be looked
        // up once more.
        row = library->purchasedPage()->items().at(1);
        QCOMPARE(row->pBtnDownload()->state(), DownLoadBtnUI::State::Downloaded);
        row->pBtnDownload()->printButton()->click();
        QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(sent.count(), box.isEmpty() ? 1 : 0);
        if (box.isEmpty()) {
            QCOMPARE(sent.first().at(1).toString(), row->getFilePath());
            QCOMPARE(sent.first().at(2).toString(), QString("model2"));
            QCOMPARE(kind.first().at(1).toInt(), 0);
        }
        QFile::remove(row->getFilePath());
    }

    // A picture for the report: the purchased list with a row in each download state.
    void pictureOfTheStates()
    {
        BoxRecorder boxes;
        LibraryUI library;
        library.resize(1200, 700);
        library.show();
        QVERIFY(showList(library, page(1, 4, 4)));
        const QList<PurchasedItem*> rows = library.purchasedPage()->items();
        for (PurchasedItem* row : rows)
            QFile::remove(row->getFilePath());
        TevkFakeHttpService::Answer hang;
        hang.body = QByteArray(100000, 'h');
        hang.servesRanges = true;
        hang.stallAfterBytes = 40000;
        m_service.setAnswer("GET", "/jobs/j_3_x", hang);
        QFile::remove(rows[2]->getFilePath() + "_tmp");
        rows[1]->pBtnDownload()->downloadButton()->click(); // waits for the licence
        // One agreement serves one row, the last that asked. This click takes the request from
        // rows[1], which is why rows[1] is clicked once more after the agreement.
        rows[2]->pBtnDownload()->downloadButton()->click();
        library.onLicenceAgreed();
        QVERIFY(writeFile(QFileInfo(rows[3]->getFilePath()).absolutePath(),
                          QFileInfo(rows[3]->getFilePath()).fileName(), "job"));
        // The file appeared after the row was made. Setting the same name again makes the cell
        // look at the disk, and it turns to Downloaded without a Reload.
        rows[3]->pBtnDownload()->setDownfileName("model4");
        rows[1]->pBtnDownload()->downloadButton()->click();
        // The body stops at 40000 of 100000 bytes, so the bar stands part of the way while the
        // picture is taken.
        QTRY_VERIFY(rows[2]->pBtnDownload()->progressBar()->value() > 0);
        QCOMPARE(rows[0]->pBtnDownload()->state(), DownLoadBtnUI::State::Ready);
        QCOMPARE(rows[1]->pBtnDownload()->state(), DownLoadBtnUI::State::Waiting);
        QCOMPARE(rows[2]->pBtnDownload()->state(), DownLoadBtnUI::State::Downloading);
        QCOMPARE(rows[3]->pBtnDownload()->state(), DownLoadBtnUI::State::Downloaded);
        // The picture is saved only if the variable names a file; otherwise the test checks the
        // states alone.
        const QString shot = qEnvironmentVariable("TEVK_LIBRARY_SHOT");
        if (!shot.isEmpty())
            QVERIFY(library.grab().save(shot));
        rows[2]->pBtnDownload()->cancelButton()->click();
        QFile::remove(rows[3]->getFilePath());
    }
};

TEVK_TEST_MAIN(TestNetPurchased)
#include "tst_net_purchased.moc"
