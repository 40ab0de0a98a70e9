// The print log window against the fake cloud service and a real outbox file: the pager and the
// table, a search that fails said so in the window, records built from task-status messages,
// what a failure stores, the upload timing, and the messages that must not be recorded.
#include "TevkAdvanceSettingModel.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkLogDB.h"
#include "TevkLogDataStoreManager.h"
#include "TevkLogManager.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "TevkUploadingLogInfos.h"
#include "helper_print_history.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

using PrintHistoryTest::Peer;

namespace {

const QDateTime kNow(QDate(2026, 3, 4), QTime(12, 0, 0));

QByteArray searchReply(int taskNum, int entries)
{
    QJsonArray datas;
    for (int i = 0; i < entries; ++i)
        datas.append(QJsonObject{{"task_name", QStringLiteral("job%1").arg(i)},
                                 {"size", "1*2*3mm"},
                                 {"start_time", "2026-03-01 10:00:00"},
                                 {"time", i == 0 ? "360000" : "59"},
                                 {"resin_type", "Clear"},
                                 {"slice", "240"},
                                 {"real_slice", "120"},
                                 {"volumn", "12.345"},
                                 {"consumption", "6.1"},
                                 {"status", i == 0 ? 0 : 1}});
    const QJsonObject data{
        {"sum",
         QJsonObject{{"taskNum", taskNum}, {"consumptionNum", 18.456}, {"timeNum", 360059}, {"sliceionNum", 480}}},
        {"datas", datas}};
    return QJsonDocument(QJsonObject{{"code", 1}, {"msg", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

TevkPrintJobFacts facts()
{
    TevkPrintJobFacts f;
    f.taskName = "Bracket";
    f.sn = "SN01";
    f.resinType = "Clear";
    f.lengthMm = 10.5f;
    f.widthMm = 20.f;
    f.heightMm = 30.25f;
    f.printTimeS = 3600;
    f.layers = 240;
    f.volumeMl = 12.5;
    return f;
}

QString connectionName()
{
    static int counter = 0;
    return QStringLiteral("window%1").arg(++counter);
}

// A loopback port that nothing listens on: a service address there cannot be reached.
quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class TestNetPrintLogWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pager_data();
    void pager();
    void pageAfterNoRecords();
    void tableAndTotals();
    void searchFailureSaidInWindow_data();
    void searchFailureSaidInWindow();
    void keptRecordsShownWithoutService_data();
    void keptRecordsShownWithoutService();
    void recordFromStatus_data();
    void recordFromStatus();
    void notRecorded_data();
    void notRecorded();
    void cancelledPrint();
    void whatFailureStores();
    void storedRecordsGoOutQuickly();
    void lockedStoreKeepsFailedRecord();
    void windowsShareOneStore();
    void closedDuringSearch();
    void titleAndEscape();
    void sharedStoreInSettingsFolder();

private:
    TevkLogManager* makeWindow();
    QList<QJsonObject> saves() const;
    QTableWidget* table() const { return m_window->findChild<QTableWidget*>("tableWidget"); }
    QString labelText(const char* name) const { return m_window->findChild<QLabel*>(name)->text(); }

    TevkFakeHttpService m_fake;
    QScopedPointer<QTemporaryDir> m_dir;
    QSharedPointer<TevkLogDataStoreManager> m_store;
    QScopedPointer<TevkLogManager> m_window;
    QString path() const { return m_dir->filePath("PrintLogs.db"); }
};

void TestNetPrintLogWindow::initTestCase()
{
    QVERIFY(m_fake.start());
    TevkCloudAddress::setBase(m_fake.baseAddress());
}

void TestNetPrintLogWindow::init()
{
    m_dir.reset(new QTemporaryDir);
    m_fake.clearRequests();
    m_fake.setAnswer("POST", "/log/save", {200, R"({"code":1,"msg":"ok"})", "application/json", false});
    m_fake.setAnswer("POST", "/log/list", {200, searchReply(0, 0), "application/json", false});
    Singleton<TevkSliceSettingManager>::getInstance()->getSliceAdvanceSettingModel()->setPrintLogOn(true);
}

void TestNetPrintLogWindow::cleanup()
{
    m_window.reset();
    m_store.reset();
    QVERIFY(!TevkLogManager::quickUploadMode());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

TevkLogManager* TestNetPrintLogWindow::makeWindow()
{
    m_store.reset(new TevkLogDataStoreManager(connectionName(), path(), 100, 100));
    m_window.reset(new TevkLogManager(nullptr, m_store));
    m_window->setClock([] { return kNow; });
    m_window->setJobFacts(facts());
    m_window->setSupportPrinLogFunctionFlag(true);
    return m_window.data();
}

QList<QJsonObject> TestNetPrintLogWindow::saves() const
{
    QList<QJsonObject> out;
    for (const TevkFakeHttpService::Request& r : m_fake.requests())
        if (r.path == "/log/save")
            out << QJsonDocument::fromJson(r.body).object();
    return out;
}

void TestNetPrintLogWindow::pager_data()
{
    QTest::addColumn<int>("taskNum");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("nextOn");
    QTest::addColumn<bool>("previousOn");
    QTest::newRow("no records") << 0 << 1 << "0"
                                << "0" << false << false;
    QTest::newRow("20 records, page 1") << 20 << 1 << "1"
                                        << "2" << true << false;
    QTest::newRow("20 records, page 2") << 20 << 2 << "2"
                                        << "2" << false << true;
    QTest::newRow("15 records, one page") << 15 << 1 << "1"
                                          << "1" << false << false;
    QTest::newRow("page 0 with records") << 16 << 0 << "1"
                                         << "2" << true << false;
}

void TestNetPrintLogWindow::pager()
{
    QFETCH(int, taskNum);
    QFETCH(int, page);
    QFETCH(QString, current);
    QFETCH(QString, total);
    QFETCH(bool, nextOn);
    QFETCH(bool, previousOn);
    m_fake.setAnswer("POST", "/log/list", {200, searchReply(taskNum, qMin(taskNum, 15)), "application/json", false});
    TevkLogManager* w = makeWindow();
    w->serchDetailLogInfos(page);
    QVERIFY(!w->isEnabled()); // busy until the answer
    QTRY_VERIFY(w->isEnabled());
    QCOMPARE(labelText("m_pLabelCurrentpage"), current);
    QCOMPARE(labelText("m_pLabelTotalPage"), total);
    QCOMPARE(w->findChild<QPushButton*>("m_pBtnNext")->isEnabled(), nextOn);
    QCOMPARE(w->findChild<QPushButton*>("m_pBtnLast")->isEnabled(), previousOn);
    QCOMPARE(w->currentPage(), current.toInt());
    const QJsonObject sent = QJsonDocument::fromJson(m_fake.requests().last().body).object();
    QCOMPARE(sent.value("pageNum").toInt(), page);
    QCOMPARE(sent.value("pageSize").toInt(), 15);
    QCOMPARE(sent.value("printerSn").toString(), QString("SN01"));
    QVERIFY(!sent.contains("status")); // the status filter shows "All"
}

void TestNetPrintLogWindow::pageAfterNoRecords()
{
    TevkLogManager* w = makeWindow();
    w->showToUser();
    QTRY_VERIFY(w->isEnabled());
    QCOMPARE(w->currentPage(), 0);
    // Reopening asks for page 0; a date change asks for page 1 again.
    m_fake.setAnswer("POST", "/log/list", {200, searchReply(20, 15), "application/json", false});
    w->showToUser();
    QTRY_VERIFY(w->isEnabled());
    QCOMPARE(QJsonDocument::fromJson(m_fake.requests().last().body).object().value("pageNum").toInt(), 0);
    QCOMPARE(labelText("m_pLabelCurrentpage"), QString("1"));
    auto* start = w->findChild<QDateEdit*>("dateEdit_startTime");
    start->setDate(start->date().addDays(-1));
    QTRY_VERIFY(w->isEnabled());
    const QJsonObject sent = QJsonDocument::fromJson(m_fake.requests().last().body).object();
    QCOMPARE(sent.value("pageNum").toInt(), 1);
    QCOMPARE(sent.value("startTime").toString(), start->date().toString("yyyy-MM-dd") + " 00:00:00");
    // Next and previous move one page.
    w->findChild<QPushButton*>("m_pBtnNext")->click();
    QTRY_VERIFY(w->isEnabled());
    QCOMPARE(QJsonDocument::fromJson(m_fake.requests().last().body).object().value("pageNum").toInt(), 2);
    w->findChild<QPushButton*>("m_pBtnLast")->click();
    QTRY_VERIFY(w->isEnabled());
    QCOMPARE(QJsonDocument::fromJson(m_fake.requests().last().body).object().value("pageNum").toInt(), 1);
}

void TestNetPrintLogWindow::tableAndTotals()
{
    m_fake.setAnswer("POST", "/log/list", {200, searchReply(16, 16), "application/json", false});
    TevkLogManager* w = makeWindow();
    w->showToUser();
    QTRY_VERIFY(w->isEnabled());
    QTableWidget* t = table();
    QCOMPARE(t->rowCount(), 15);
    QVERIFY(t->item(14, 0));
    QCOMPARE(t->item(14, 0)->text(), QString("job14"));
    QCOMPARE(t->item(0, 3)->text(), QString("100:00:00"));
    QCOMPARE(t->item(1, 3)->text(), QString("00:00:59"));
    QCOMPARE(t->item(0, 5)->text(), QString("240"));
    QCOMPARE(t->item(0, 7)->text(), QString("12.35"));
    QCOMPARE(t->item(0, 9)->text(), QString("Cancelled"));
    QCOMPARE(t->item(1, 9)->text(), QString("Printed"));
    QCOMPARE(t->item(0, 0)->toolTip(), QString("job0"));
    QCOMPARE(t->item(0, 0)->textAlignment() & Qt::AlignHorizontal_Mask, int(Qt::AlignHCenter));
    QCOMPARE(w->findChild<QLineEdit*>("lineEdit_tasksNum")->text(), QString("16"));
    QCOMPARE(w->findChild<QLineEdit*>("lineEdit_consumeTime")->text(), QString("100:00:59"));
    QCOMPARE(w->findChild<QLineEdit*>("lineEdit_layersNum")->text(), QString("480"));
    QCOMPARE(w->findChild<QLineEdit*>("lineEdit_consumption")->text(), QString("18.46"));
    QVERIFY(w->isVisible());
    // An answered search says nothing of failure.
    QVERIFY(!w->findChild<QLabel*>("m_pLabelSearchFailed")->isVisible());
    QVERIFY(!labelText("m_pLabelSearchFailed").contains("could not"));
}

// Without the service the table shows this printer's records the outbox keeps, newest first and
// within the window's dates, under the word that the service was not reached; the totals and
// pages stay unknown.
void TestNetPrintLogWindow::keptRecordsShownWithoutService_data()
{
    QTest::addColumn<int>("kept"); // records of this printer within the dates
    QTest::addColumn<QString>("said");
    QTest::newRow("none") << 0 << "This computer keeps no print of this printer from these dates waiting to be sent.";
    QTest::newRow("two") << 2 << "Shown: the 2 print(s) this computer keeps until the service takes them.";
    QTest::newRow("more than a page")
        << 17 << "Shown: the newest 15 of the 17 prints this computer keeps until the service takes them.";
}

void TestNetPrintLogWindow::keptRecordsShownWithoutService()
{
    QFETCH(int, kept);
    QFETCH(QString, said);
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(8, 0, 0));
    {
        TevkLogDB db(connectionName(), path());
        for (int i = 0; i < kept; ++i) {
            PrintLogInfos r = PrintHistoryTest::record(QStringLiteral("T%1").arg(i), i % 2);
            r.taskName = QStringLiteral("kept%1").arg(i, 2, 10, QLatin1Char('0'));
            r.startTime = yesterday.addSecs(60 * i).toString("yyyy-MM-dd hh:mm:ss");
            r.realSlice = 100 + i;
            QVERIFY(db.insertPrintLogData(r));
        }
        // Another printer's record, and one of this printer's from before the dates: not shown.
        PrintLogInfos other = PrintHistoryTest::record("OTHER");
        other.sn = "SN02";
        other.startTime = yesterday.toString("yyyy-MM-dd hh:mm:ss");
        QVERIFY(db.insertPrintLogData(other));
        PrintLogInfos old = PrintHistoryTest::record("OLD");
        old.startTime = yesterday.addMonths(-3).toString("yyyy-MM-dd hh:mm:ss");
        QVERIFY(db.insertPrintLogData(old));
    }
    const quint16 port = closedPort();
    QVERIFY(port);
    TevkCloudAddress::setBase(QStringLiteral("http://127.0.0.1:%1").arg(port));
    struct RestoreBase
    {
        QString base;
        ~RestoreBase() { TevkCloudAddress::setBase(base); }
    } restore{m_fake.baseAddress()};

    TevkLogManager* w = makeWindow();
    w->showToUser();
    auto* failure = w->findChild<QLabel*>("m_pLabelSearchFailed");
    QTRY_COMPARE(failure->text(), TevkLogManager::searchFailureText() + "\n" + said);
    QVERIFY(failure->isVisible());
    TevkTestScreens::saveScreenshot(w, QStringLiteral("print_log_kept_%1").arg(kept));
    const int shown = qMin(kept, TevkLogManager::kPageSize);
    for (int row = 0; row < table()->rowCount(); ++row) {
        QTableWidgetItem* name = table()->item(row, 0);
        QCOMPARE(bool(name), row < shown);
        if (!name)
            continue;
        // Newest first, in the service's own texts.
        const int i = kept - 1 - row;
        QCOMPARE(name->text(), QStringLiteral("kept%1").arg(i, 2, 10, QLatin1Char('0')));
        QCOMPARE(table()->item(row, 2)->text(), yesterday.addSecs(60 * i).toString("yyyy-MM-dd hh:mm:ss"));
        QCOMPARE(table()->item(row, 3)->text(), QString("01:00:00"));
        QCOMPARE(table()->item(row, 6)->text(), QString::number(100 + i));
        QCOMPARE(table()->item(row, 9)->text(), QString(i % 2 ? "Printed" : "Cancelled"));
    }
    // What the service's history holds is not known: no totals, no pages.
    QVERIFY(w->findChild<QLineEdit*>("lineEdit_tasksNum")->text().isEmpty());
    QCOMPARE(labelText("m_pLabelTotalPage"), QString("-"));
}

// A search that fails says so in the window instead of showing an empty history ("0 / 0"), and
// touches none of the records that wait in the outbox file; once the service answers again, its
// results show and the failure text goes.
void TestNetPrintLogWindow::searchFailureSaidInWindow_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("no service (a closed loopback port)") << "closed";
    QTest::newRow("service error 500") << "500";
    QTest::newRow("no answer in time") << "silent";
}

void TestNetPrintLogWindow::searchFailureSaidInWindow()
{
    QFETCH(QString, cause);
    {
        TevkLogDB db(connectionName(), path());
        for (const char* id : {"S1", "S2"}) {
            PrintLogInfos r = PrintHistoryTest::record(id);
            QVERIFY(db.insertPrintLogData(r));
        }
    }
    const QString everything = "SELECT * FROM PrintLogInfos ORDER BY rowid";
    QStringList before;
    {
        Peer peer(path());
        before = peer.rows(everything);
    }
    QCOMPARE(before.size(), 2);
    if (cause == "closed") {
        const quint16 port = closedPort();
        QVERIFY(port);
        TevkCloudAddress::setBase(QStringLiteral("http://127.0.0.1:%1").arg(port));
    } else if (cause == "500") {
        m_fake.setAnswer("POST", "/log/list", {500, "", "text/plain", false});
    } else {
        TevkFakeHttpService::Answer silent;
        silent.silent = true;
        m_fake.setAnswer("POST", "/log/list", silent);
    }
    struct RestoreBase
    {
        QString base;
        ~RestoreBase() { TevkCloudAddress::setBase(base); }
    } restore{m_fake.baseAddress()};
    // Where the service is up, it refuses the outbox's posts: what happens to the rows is then
    // the search's doing alone.
    m_fake.setAnswer("POST", "/log/save", {200, R"({"code":0})", "application/json", false});

    TevkLogManager* w = makeWindow();
    w->uploader()->setReplyTimeout(300);
    w->showToUser();
    QTRY_VERIFY(w->isEnabled());
    auto* failure = w->findChild<QLabel*>("m_pLabelSearchFailed");
    QVERIFY(failure);
    QVERIFY(failure->isVisible());
    QCOMPARE(TevkLogManager::searchFailureText(),
             QString("The print log could not be searched: the service could not be reached."));
    QVERIFY2(failure->text().startsWith(TevkLogManager::searchFailureText()), qPrintable(failure->text()));
    // The two records kept here are older than the window's dates.
    QTRY_VERIFY2(failure->text().endsWith("keeps no print of this printer from these dates waiting to be sent."),
                 qPrintable(failure->text()));
    TevkTestScreens::saveScreenshot(w, QStringLiteral("print_log_search_failed_%1").arg(cause));
    // Not an empty history: no page count, no totals, no rows.
    QVERIFY(labelText("m_pLabelCurrentpage") != "0");
    QVERIFY(labelText("m_pLabelTotalPage") != "0");
    QCOMPARE(labelText("m_pLabelCurrentpage"), QString("-"));
    QCOMPARE(labelText("m_pLabelTotalPage"), QString("-"));
    QVERIFY(w->findChild<QLineEdit*>("lineEdit_tasksNum")->text().isEmpty());
    QVERIFY(w->findChild<QLineEdit*>("lineEdit_layersNum")->text().isEmpty());
    QVERIFY(!w->findChild<QPushButton*>("m_pBtnNext")->isEnabled());
    QVERIFY(!w->findChild<QPushButton*>("m_pBtnLast")->isEnabled());
    for (int row = 0; row < table()->rowCount(); ++row)
        QVERIFY(!table()->item(row, 0));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The records waiting for upload are untouched, whatever the hand-out's post met meanwhile.
    QTest::qWait(cause == "silent" ? 400 : 200);
    {
        Peer peer(path());
        QCOMPARE(peer.rows(everything), before);
    }

    // The service answers again: its results, and no failure text.
    TevkCloudAddress::setBase(m_fake.baseAddress());
    m_fake.setAnswer("POST", "/log/list", {200, searchReply(16, 15), "application/json", false});
    w->showToUser();
    QTRY_VERIFY(w->isEnabled());
    QTRY_COMPARE(labelText("m_pLabelTotalPage"), QString("2"));
    QVERIFY(!failure->isVisible());
    QVERIFY(failure->text().isEmpty());
    QCOMPARE(w->findChild<QLineEdit*>("lineEdit_tasksNum")->text(), QString("16"));
    QVERIFY(table()->item(0, 0));
    QCOMPARE(table()->item(0, 0)->text(), QString("job0"));
    TevkTestScreens::saveScreenshot(w, QStringLiteral("print_log_search_answered_%1").arg(cause));
}

void TestNetPrintLogWindow::recordFromStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("layers");
    QTest::addColumn<int>("printed");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("realSlice");
    QTest::addColumn<QString>("consumption");
    QTest::newRow("started") << 1 << 240 << 0 << "2026-03-04 12:00:00"
                             << "240"
                             << "12.5";
    QTest::newRow("stopped halfway") << 0 << 240 << 120 << "2026-03-04 11:30:00"
                                     << "120"
                                     << "6.25";
    QTest::newRow("stopped, one layer of three") << 0 << 3 << 1 << "2026-03-04 11:40:00"
                                                 << "1"
                                                 << "4.16667";
    QTest::newRow("stopped, no layers") << 0 << 0 << 0 << "2026-03-04 12:00:00"
                                        << "0"
                                        << "0";
}

void TestNetPrintLogWindow::recordFromStatus()
{
    QFETCH(int, status);
    QFETCH(int, layers);
    QFETCH(int, printed);
    QFETCH(QString, start);
    QFETCH(QString, realSlice);
    QFETCH(QString, consumption);
    TevkLogManager* w = makeWindow();
    TevkPrintJobFacts f = facts();
    f.layers = layers;
    f.printedLayers = printed;
    w->setJobFacts(f);
    w->procTaskStatusInfo("T1", qint8(status));
    QTRY_COMPARE(saves().size(), 1);
    const QJsonObject sent = saves().at(0);
    QCOMPARE(sent.value("taskId").toString(), QString("T1"));
    QCOMPARE(sent.value("startTime").toString(), start);
    QCOMPARE(sent.value("realSlice").toString(), realSlice);
    QCOMPARE(sent.value("slice").toString(), QString::number(layers));
    QCOMPARE(sent.value("consumption").toString(), consumption);
    QCOMPARE(sent.value("elapsedTime").toString(), QString("3600")); // the whole job's time
    QCOMPARE(sent.value("modelSize").toString(), QString("10.5*20*30.25mm"));
    QCOMPARE(sent.value("volumn").toString(), QString("12.5"));
    QVERIFY(sent.value("status").isDouble());
    QCOMPARE(sent.value("status").toInt(), status);
    QCOMPARE(sent.value("clientType"), QJsonValue(0));
}

void TestNetPrintLogWindow::notRecorded_data()
{
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("switchOn");
    QTest::newRow("firmware without print log") << false << true;
    QTest::newRow("print log switched off") << true << false;
}

void TestNetPrintLogWindow::notRecorded()
{
    QFETCH(bool, supported);
    QFETCH(bool, switchOn);
    m_fake.setAnswer("POST", "/log/save", {200, R"({"code":0})", "application/json", false});
    TevkLogManager* w = makeWindow();
    w->setSupportPrinLogFunctionFlag(supported);
    Singleton<TevkSliceSettingManager>::getInstance()->getSliceAdvanceSettingModel()->setPrintLogOn(switchOn);
    w->procTaskStatusInfo("T1", 1);
    w->procTaskStatusInfo("T1", 0);
    QTest::qWait(300);
    QVERIFY(saves().isEmpty());
    m_window.reset();
    m_store.reset();
    Peer peer(path());
    QCOMPARE(peer.rows("SELECT count(*) FROM PrintLogInfos"), QStringList{"0"});
}

void TestNetPrintLogWindow::cancelledPrint()
{
    TevkLogManager* w = makeWindow();
    // Cancelled before the print started: the printer's answer is not a print.
    w->setCancelFlag(true);
    w->procTaskStatusInfo("T0", 0);
    QTest::qWait(200);
    QVERIFY(saves().isEmpty());
    // The flag went with that message: the next stop is recorded.
    w->procTaskStatusInfo("T9", 0);
    QTRY_COMPARE(saves().size(), 1);

    // Cancelled while printing: recorded as stopped.
    TevkPrintJobFacts f = facts();
    f.printedLayers = 60;
    w->setJobFacts(f);
    w->procTaskStatusInfo("T1", 1);
    QTRY_COMPARE(saves().size(), 2);
    w->setCancelFlag(true);
    w->procTaskStatusInfo("T1", 0);
    QTRY_COMPARE(saves().size(), 3);
    QCOMPARE(saves().at(2).value("status").toInt(), 0);
    QCOMPARE(saves().at(2).value("realSlice").toString(), QString("60"));
}

void TestNetPrintLogWindow::whatFailureStores()
{
    const TevkFakeHttpService::Answer taken{200, R"({"code":1})", "application/json", false};
    const TevkFakeHttpService::Answer refused{200, R"({"code":0,"msg":"refused"})", "application/json", false};
    m_fake.setAnswer("POST", "/log/list", {500, "", "text/plain", false});
    TevkLogManager* w = makeWindow();
    Peer peer(path());
    const auto stored = [&peer] { return peer.rows("SELECT TASK_ID, STATUS FROM PrintLogInfos ORDER BY rowid"); };
    // A failed search before any print stores nothing (and needs no empty record).
    w->showToUser();
    QTRY_VERIFY(w->isEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // A taken post stores nothing; a failed search after it stores nothing either.
    m_fake.setAnswer("POST", "/log/save", taken);
    w->procTaskStatusInfo("T1", 1);
    QTRY_COMPARE(saves().size(), 1);
    w->showToUser();
    QTRY_VERIFY(w->isEnabled());
    QTest::qWait(200);
    QCOMPARE(stored(), QStringList());

    // A refused post of the current record stores it.
    m_fake.setAnswer("POST", "/log/save", refused);
    w->procTaskStatusInfo("T2", 1);
    QTRY_COMPARE(saves().size(), 2);
    QTRY_COMPARE(stored(), QStringList{"T2|1"});

    // A refused post of a handed-out record keeps its row and stores nothing new, although the
    // current record (T3) was never stored.
    m_fake.setAnswer("POST", "/log/save", taken);
    w->procTaskStatusInfo("T3", 1);
    QTRY_COMPARE(saves().size(), 3);
    m_fake.setAnswer("POST", "/log/save", refused);
    emit w->needUploadingPrintInfo();
    QTRY_COMPARE(saves().size(), 4);
    QCOMPARE(saves().at(3).value("taskId").toString(), QString("T2"));
    QTest::qWait(200);
    QCOMPARE(stored(), QStringList{"T2|1"});
}

void TestNetPrintLogWindow::storedRecordsGoOutQuickly()
{
    {
        TevkLogDB db(connectionName(), path());
        for (const char* id : {"S1", "S2", "S3"}) {
            PrintLogInfos r = PrintHistoryTest::record(id);
            QVERIFY(db.insertPrintLogData(r));
        }
    }
    m_store.reset(new TevkLogDataStoreManager(connectionName(), path(), 100, 100));
    m_window.reset(new TevkLogManager(nullptr, m_store));
    TevkLogManager* w = m_window.data();
    auto* quick = w->findChild<QTimer*>("quickTimer");
    auto* slow = w->findChild<QTimer*>("slowTimer");
    QCOMPARE(quick->interval(), 5000);
    QCOMPARE(slow->interval(), 3600000);
    QVERIFY(slow->isActive());
    w->setUploadIntervals(150, 3600000);
    // Construction asked for the first record: it goes out and the quick timer takes over.
    QTRY_COMPARE(saves().size(), 1);
    QTRY_VERIFY(quick->isActive());
    QVERIFY(!slow->isActive());
    QVERIFY(TevkLogManager::quickUploadMode());
    // One record per tick until the table is empty, then hourly again.
    QTRY_COMPARE(saves().size(), 3);
    QTRY_VERIFY(!quick->isActive());
    QVERIFY(slow->isActive());
    QVERIFY(!TevkLogManager::quickUploadMode());
    QStringList sent;
    for (const QJsonObject& o : saves())
        sent << o.value("taskId").toString();
    QCOMPARE(sent, (QStringList{"S1", "S2", "S3"}));
    QVERIFY(!saves().at(0).contains("exist"));
    Peer peer(path());
    QCOMPARE(peer.rows("SELECT count(*) FROM PrintLogInfos"), QStringList{"0"});
}

void TestNetPrintLogWindow::lockedStoreKeepsFailedRecord()
{
    m_fake.setAnswer("POST", "/log/save", {200, R"({"code":0})", "application/json", false});
    TevkLogManager* w = makeWindow();
    Peer other(path());
    QTRY_COMPARE(other.rows("SELECT count(*) FROM PrintLogInfos"), QStringList{"0"}); // the store made its table
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    w->procTaskStatusInfo("T1", 1);
    QTRY_COMPARE(saves().size(), 1);
    QTest::qWait(400); // the refusal's record meets the lock, and a few retries too
    QVERIFY(other.exec("ROLLBACK"));
    QTRY_COMPARE(other.rows("SELECT TASK_ID FROM PrintLogInfos"), QStringList{"T1"});
}

void TestNetPrintLogWindow::windowsShareOneStore()
{
    {
        TevkLogDB db(connectionName(), path());
        for (const char* id : {"S1", "S2"}) {
            PrintLogInfos r = PrintHistoryTest::record(id);
            QVERIFY(db.insertPrintLogData(r));
        }
    }
    // Posts stay unanswered, so both hand-outs are outstanding at once.
    TevkFakeHttpService::Answer silent;
    silent.silent = true;
    m_fake.setAnswer("POST", "/log/save", silent);
    m_store.reset(new TevkLogDataStoreManager(connectionName(), path(), 100, 100));
    QSignalSpy vacuums(m_store.data(), &TevkLogDataStoreManager::needUpdateDBSize);
    TevkLogManager first(nullptr, m_store);
    QTRY_COMPARE(saves().size(), 1);
    TevkLogManager second(nullptr, m_store);
    // The file is compacted once, not once per printer panel.
    QCOMPARE(vacuums.size(), 1);
    QTRY_COMPARE(saves().size(), 2);
    QTest::qWait(300);
    // Each hand-out reached only the window that asked, and each row went out once.
    QCOMPARE(saves().size(), 2);
    QCOMPARE(saves().at(0).value("taskId").toString(), QString("S1"));
    QCOMPARE(saves().at(1).value("taskId").toString(), QString("S2"));
    // One window drives the quick uploads.
    QVERIFY(first.findChild<QTimer*>("quickTimer")->isActive());
    QVERIFY(!second.findChild<QTimer*>("quickTimer")->isActive());
}

void TestNetPrintLogWindow::closedDuringSearch()
{
    // The panel goes (its printer unplugged) while a search is out: the busy cursor goes too.
    TevkFakeHttpService::Answer silent;
    silent.silent = true;
    m_fake.setAnswer("POST", "/log/list", silent);
    TevkLogManager* w = makeWindow();
    w->showToUser();
    QVERIFY(QApplication::overrideCursor());
    QTRY_COMPARE(m_fake.requests().size(), 1);
    m_window.reset();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestNetPrintLogWindow::titleAndEscape()
{
    QWidget main;
    main.setGeometry(200, 150, 1300, 900);
    auto* panel = new QWidget(&main);
    panel->setGeometry(900, 10, 300, 600); // the printer panel sits at the main window's side
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    m_store.reset(new TevkLogDataStoreManager(connectionName(), path(), 100, 100));
    auto* w = new TevkLogManager(panel, m_store);
    w->setSupportPrinLogFunctionFlag(true);
    w->showToUser();
    QTRY_VERIFY(w->isEnabled());
    QCOMPARE(w->windowTitle(), QString("Print Log"));
    // Where it opens (over the main window, whole on the screen) needs a screen larger than the
    // window: tst_window_placement checks it under a display. This screen is smaller than the log.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
}

void TestNetPrintLogWindow::sharedStoreInSettingsFolder()
{
    // Not the working folder: an installed program's folder is read-only.
    const QString file = TevkLogDB::defaultFilePath();
    QVERIFY2(file.startsWith(TevkTestEnv::home()), qPrintable(file));
    QVERIFY(file.endsWith("/Settings/PrintLogs.db"));
    QVERIFY(!QFile::exists(file));
    {
        TevkLogManager first;
        TevkLogManager second;
        QTRY_VERIFY(QFile::exists(file));
    }
    QVERIFY(!QFile::exists(QDir::current().filePath("PrintLogs.db")));
    Peer peer(file);
    QCOMPARE(peer.rows("SELECT count(*) FROM PrintLogInfos"), QStringList{"0"});
}

TEVK_TEST_MAIN(TestNetPrintLogWindow)
#include "tst_net_print_log_window.moc"
