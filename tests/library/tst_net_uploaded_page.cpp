// The uploaded models list of the library page: the review state asked per category, the rows
// and their states, the service's sort orders, deleting, and the row a double click opens.
#include "EditModelUI.h"
#include "LibraryUI.h"
#include "ReviewDetailUI.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkModalAnswerer.h"
#include "TevkStoreImpl.h"
#include "TevkStoreUploadModel.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "TevkUploadedPage.h"
#include "UploadModelItem.h"
#include "UploadModelStateUI.h"
#include "helper_libmodels.h"
#include "helper_library.h"
#include "ui_ReviewDetailUI.h"
#include "ui_TevkUploadModelWin.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>

namespace {
// An index reply of the given (name, level) entries and total.
QByteArray listReply(const QList<QPair<QString, QString>>& entries, int total)
{
    // Ids and dates follow the position: the second entry has id 101 and the date 2026-03-02.
    // Names go in unescaped, so a quote would break the JSON, and from the tenth entry on the date
    // would be malformed, as in 2026-03-010.
    QStringList data;
    for (int i = 0; i < entries.size(); ++i)
        data << QString("{\"id\":%1,\"model_name\":\"%2\",\"level\":\"%3\",\"created_at\":\"2026-03-0%4\"}")
                    .arg(100 + i)
                    .arg(entries[i].first, entries[i].second)
                    .arg(i + 1);
    // The total is independent of the number of entries, so a test can claim more models than it
    // sends and get a second page.
    return QString("{\"code\":1,\"msg\":\"ok\",\"total\":%1,\"data\":[%2]}").arg(total).arg(data.join(',')).toUtf8();
}

QList<QMap<QString, QString>> indexRequests(const TevkFakeHttpService& service)
{
    // Only list requests are kept, in the order they were recorded, so deletes, updates and detail
    // requests do not disturb the counts the tests compare.
    QList<QMap<QString, QString>> out;
    for (const auto& r : service.requests())
        if (r.path == "/operate/index")
            out << TevkFakeHttpService::formMap(r.body);
    return out;
}
} // namespace

// One service serves all tests here, while the signed-in user, the sort order and the recorded
// boxes live outside the page. init() resets those, and each test that loads a list sets its
// answer before clicking a category.
class TestNetUploadedPage : public QObject
{
    Q_OBJECT
private:
    TevkFakeHttpService m_service;
    // The email it holds is the one a list request has to carry.
    FakeSignIn m_signIn;

    static void click(LibraryUI& page, const char* text)
    {
        // The tree's signal is emitted directly, so the page need not be shown for a click. If the
        // item is missing, only this helper returns and the test goes on, marked as failed.
        QTreeWidgetItem* item = page.treeItem(text);
        QVERIFY(item);
        emit page.tree()->itemClicked(item, 0);
    }
    // Replaces the answer for the requests that follow, so a test can load one list and then have
    // the next one differ or fail.
    void answerIndex(const QByteArray& body) { m_service.setAnswer("POST", "/operate/index", {200, body}); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        TevkCloudAddress::setBase(m_service.baseAddress());
        TevkStore::Impl::setGuardScaleForTests(0.05);
    }
    void init()
    {
        TevkStore::User::getInstance().clear();
        m_service.clearRequests();
        m_signIn.accept = true;
        // The order is static and outlives a page; without this reset the data1 left by one test
        // would go into the first request of the next.
        TevkUploadedPage::setSortOrder(QString());
        LibModels::recordBoxes();
    }
    void cleanup()
    {
        LibModels::stopRecordingBoxes();
        // Waits until no request is under way, so a late reply cannot reach the next test.
        QTRY_COMPARE(TevkStore::HttpOper::getInstance()->impl()->pendingCount(), 0);
    }

    void statusPerCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("status");
        // These status values are a different scale from the levels in menuActionsPerLevel():
        // passed is 4 here and 0 there.
        QTest::newRow("all") << LibraryUI::kUploaded << "0";
        QTest::newRow("passed") << LibraryUI::kPassed << "4";
        QTest::newRow("rejected") << LibraryUI::kRejected << "5";
        QTest::newRow("waiting") << LibraryUI::kWaitingForReview << "1";
        QTest::newRow("under review") << LibraryUI::kUnderReview << "3";
        QTest::newRow("revision") << LibraryUI::kRevisionNeeded << "2";
    }
    void statusPerCategory()
    {
        QFETCH(QString, category);
        // An empty list is enough, since only the request is examined.
        answerIndex(listReply({}, 0));
        LibraryUI page;
        click(page, qPrintable(category));
        QTRY_COMPARE(indexRequests(m_service).size(), 1);
        const auto form = indexRequests(m_service).first();
        QTEST(form.value("status"), "status");
        QCOMPARE(form.value("email"), m_signIn.email);
        // The start is the 1-based position of the page's first row and num the page size, so the
        // first page covers 1 to 10.
        QCOMPARE(form.value("start"), QString("1"));
        QCOMPARE(form.value("num"), QString("10"));
    }

    void rowsShowTheirReviewState()
    {
        // The last level is one the page does not know; it is expected to look like Passed, both
        // in text and picture.
        answerIndex(listReply({{"a", "pass"},
                               {"b", "not passed"},
                               {"c", "waiting to review"},
                               {"d", "in reviewing"},
                               {"e", "in revise"},
                               {"f", "something new"}},
                              12));
        LibraryUI page;
        // The category is Passed although the rows have various levels, which shows that the state
        // column follows each row's level and not the chosen category.
        click(page, LibraryUI::kPassed);
        TevkUploadedPage* uploaded = page.uploadedPage();
        QTRY_COMPARE(uploaded->items().size(), 6);
        QCOMPARE(page.currentPageLabel()->text(), QString("1"));
        // Twelve models at ten a page make two pages, although only six rows were sent.
        QCOMPARE(page.totalPageLabel()->text(), QString("2"));
        QVERIFY(page.nextButton()->isEnabled());
        const QStringList texts = {"Passed",       "Reject",          "Waiting For Review",
                                   "Under Review", "Revision Needed", "Passed"};
        const QStringList pictures = {":/img/image/passed_review.png", ":/img/image/not_passed.png",
                                      ":/img/image/not_review.png",    ":/img/image/in_reviewing.png",
                                      ":/img/image/wait_change.png",   ":/img/image/passed_review.png"};
        QTableWidget* table = page.uploadTable();
        for (int row = 0; row < 6; ++row) {
            // The state column holds a widget and not a table item, so it is read with
            // cellWidget().
            auto* state = qobject_cast<UploadModelStateUI*>(table->cellWidget(row, 3));
            QVERIFY(state);
            QCOMPARE(state->text(), texts[row]);
            QCOMPARE(state->picturePath(), pictures[row]);
            // The names were given as a to f, so row 2 has to show c.
            QCOMPARE(table->item(row, 1)->text(), QString(QChar('a' + row)));
            QCOMPARE(table->item(row, 2)->text(), QString("2026-03-0%1").arg(row + 1));
        }
        page.resize(1100, 650);
        page.show();
        // The window has to be on screen before its picture is taken.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        TevkTestScreens::saveScreenshot(&page, "library-uploaded-list");

        // The next page starts at 11, with the same state.
        page.nextButton()->click();
        QTRY_COMPARE(indexRequests(m_service).size(), 2);
        QCOMPARE(indexRequests(m_service).last().value("start"), QString("11"));
        QCOMPARE(indexRequests(m_service).last().value("status"), QString("4"));
    }

    void failedListEmptiesTheTable()
    {
        answerIndex(listReply({{"a", "pass"}}, 1));
        LibraryUI page;
        click(page, LibraryUI::kUploaded);
        QTRY_COMPARE(page.uploadedPage()->items().size(), 1);
        // The code 0 refuses the second request, and the row loaded by the first must not remain
        // on view.
        answerIndex("{\"code\":0,\"msg\":\"no\"}");
        click(page, LibraryUI::kUploaded);
        QTRY_VERIFY(page.uploadedPage()->items().isEmpty());
        // item() gives null both for a row that is gone and for a cell without an item, so either
        // way of emptying the table passes.
        QCOMPARE(page.uploadTable()->item(0, 1), nullptr);
        QCOMPARE(page.totalPageLabel()->text(), QString("0"));
        QVERIFY(!page.nextButton()->isEnabled());
        // A list that fails to load shows no box; the empty table is the only sign.
        QVERIFY(LibModels::boxes().isEmpty());
    }

    void menuActionsPerLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("0 passed") << 0 << QStringList{"View", "", "Delete"};
        QTest::newRow("1 rejected") << 1 << QStringList{"View", "", "Delete"};
        // Edit is offered for levels 2 and 4 alone, and level 3 is the one level without Delete.
        QTest::newRow("2 waiting") << 2 << QStringList{"View", "", "Edit", "Delete"};
        QTest::newRow("3 in review") << 3 << QStringList{"View", ""};
        QTest::newRow("4 revise") << 4 << QStringList{"View", "", "Edit", "Delete"};
    }
    void menuActionsPerLevel()
    {
        QFETCH(int, level);
        // The actions come from a static function of the level, so neither a page nor a request is
        // needed.
        QTEST(TevkUploadedPage::actionsOf(level), "actions");
    }

    void headerOrders()
    {
        // The same answer serves each reload: the test reads the order in the requests, not the
        // order of the rows.
        answerIndex(listReply({{"a", "pass"}}, 1));
        LibraryUI page;
        click(page, LibraryUI::kUploaded);
        QTRY_COMPARE(page.uploadedPage()->items().size(), 1);
        QHeaderView* header = page.uploadTable()->horizontalHeader();
        // One click at a time: requests sent together may reach the fake in any order.
        int sent = 1;
        for (int section : {1, 1, 1, 2, 2}) {
            emit header->sectionClicked(section);
            ++sent;
            // Waiting for the request and then for the row ensures that the request is recorded
            // before the next click.
            QTRY_COMPARE(indexRequests(m_service).size(), sent);
            QTRY_COMPARE(page.uploadedPage()->items().size(), 1);
        }
        emit header->sectionClicked(0); // no order of its own: the list is not asked again
        QTest::qWait(50);
        // One request from the category click and five from the header clicks make six.
        QCOMPARE(indexRequests(m_service).size(), 6);
        QStringList orders;
        for (const auto& f : indexRequests(m_service))
            orders << f.value("order");
        // Clicks on column 1 alternate alpha0 and alpha1. The first click on column 2 drops the
        // order and the second gives data1, so the five clicks yield the last five entries.
        QCOMPARE(orders, (QStringList{"", "alpha0", "alpha1", "alpha0", "", "data1"}));
        // A new order starts again at the first row.
        QCOMPARE(indexRequests(m_service).last().value("start"), QString("1"));
    }

    void headerSignedOutSendsNothingButChangesTheOrder()
    {
        // init() has cleared the user and no category is clicked, so nothing signs in before the
        // header is used.
        LibraryUI page;
        TevkUploadedPage* uploaded = page.uploadedPage();
        uploaded->headerClicked(LibraryUI::TreeUploaded, 1);
        uploaded->headerClicked(LibraryUI::TreeUploaded, 2);
        uploaded->headerClicked(LibraryUI::TreeUploaded, 2);
        QTest::qWait(50);
        QVERIFY(indexRequests(m_service).isEmpty());
        // The three clicks go from alpha0 to no order to data1. Had the last one been ignored for
        // lack of a user, the order would be empty.
        QCOMPARE(TevkUploadedPage::sortOrder(), QString("data1"));
    }

    void deleteAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("reloads");
        // Only code 1 together with 100000 counts as deleted and asks for the list again; the
        // other answers leave the list as it is.
        QTest::newRow("deleted") << LibModels::reply(1, "100000") << "Message|Model is deleted successfully!" << true;
        QTest::newRow("90 days") << LibModels::reply(1, "011009")
                                 << "Error|Free models cannot be deleted within 90 days." << false;
        QTest::newRow("failed") << LibModels::reply(1, "011004") << "Error|Model is failed to delete, please try again!"
                                << false;
        QTest::newRow("unknown code") << LibModels::reply(1, "123456")
                                      << "Error|Failed to delete this item. Please try again." << false;
        // The code is decisive: with 0 the 100000 beside it must not be taken for success.
        QTest::newRow("code 0, whatever msg0")
            << LibModels::reply(0, "100000") << "Error|Failed to delete this item. Please try again." << false;
    }
    void deleteAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, reloads);
        answerIndex(listReply({{"a", "pass"}, {"b", "pass"}}, 2));
        m_service.setAnswer("POST", "/operate/delete", {200, answer});
        LibraryUI page;
        click(page, LibraryUI::kUploaded);
        TevkUploadedPage* uploaded = page.uploadedPage();
        QTRY_COMPARE(uploaded->items().size(), 2);
        // Row 1 is the second entry of listReply(), so its id is 101.
        uploaded->selectRow(1);
        uploaded->onDeleteUploadModel();
        // The question is asked before onDeleteUploadModel() returns, while the result box comes
        // only with the service's reply, hence the wait on the next line.
        QCOMPARE(LibModels::boxes(), QStringList{"Confirm|Are you sure you want to delete this item?"});
        QTRY_COMPARE(LibModels::boxes().size(), 2);
        QTEST(LibModels::boxes().last(), "box");
        QStringList deleted;
        for (const auto& r : m_service.requests())
            if (r.path == "/operate/delete")
                deleted << TevkFakeHttpService::formMap(r.body).value("modelId");
        QCOMPARE(deleted, QStringList{"101"});
        // Leaves time for an unwanted reload to arrive before the requests are counted.
        QTest::qWait(50);
        // The first load is one request, and a successful delete adds a second.
        QCOMPARE(indexRequests(m_service).size(), reloads ? 2 : 1);
    }

    void declinedDeleteSendsNothing()
    {
        answerIndex(listReply({{"a", "pass"}}, 1));
        LibraryUI page;
        click(page, LibraryUI::kUploaded);
        QTRY_COMPARE(page.uploadedPage()->items().size(), 1);
        // init() has already started the recorder, so this call changes its answer. It has to come
        // before the delete, which asks its question at once.
        LibModels::recordBoxes(2);
        page.uploadedPage()->selectRow(0);
        page.uploadedPage()->onDeleteUploadModel();
        QTest::qWait(50);
        for (const auto& r : m_service.requests())
            QVERIFY(r.path != "/operate/delete");
    }

    // A list reply while a model's dialog is open deletes the page's models: the dialog goes on
    // with the model it was opened for, and the detail answer it receives changes only its own.
    void dialogsOutliveAListReload_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("edit") << true;
        QTest::newRow("details") << false;
    }
    void dialogsOutliveAListReload()
    {
        QFETCH(bool, edit);
        answerIndex(listReply({{"first", "pass"}}, 1));
        // The edit dialog's submit is accepted, so the edit row goes through to the end.
        m_service.setAnswer("POST", "/operate/update", {200, LibModels::reply(1, "100000")});
        LibraryUI page;
        click(page, LibraryUI::kUploaded);
        TevkUploadedPage* uploaded = page.uploadedPage();
        QTRY_COMPARE(uploaded->items().size(), 1);
        uploaded->selectRow(0);
        // The new list has a different id and name, 300 and other against 100 and first, so any
        // mix-up of the two models shows in the checks below.
        const QByteArray reloaded = "{\"code\":1,\"msg\":\"ok\",\"total\":1,\"data\":[{\"id\":300,\"model_name\":"
                                    "\"other\",\"level\":\"pass\",\"created_at\":\"2026-04-01\"}]}";
        TevkModalAnswerer answerer;
        // A failed check inside the lambda leaves only the lambda, so this flag tells the test
        // whether the reload was reached.
        bool reloadSeen = false;
        // Registered before the dialog is opened, because the code below runs while the dialog is
        // up and the opening call has not returned.
        answerer.act([&](QWidget* w) {
            answerIndex(reloaded);
            click(page, LibraryUI::kUploaded);
            // The id 300 proves that the list has been replaced; from here the page no longer
            // lists the model the dialog was opened for.
            QTRY_VERIFY(uploaded->items().size() == 1 && uploaded->items().first()->model()->id() == 300);
            reloadSeen = true;
            const QByteArray detail = LibModels::reply(
                1, "100000", "{\"id\":100,\"model_name\":\"from details\",\"model_price\":3,\"lic\":2}");
            if (auto* editor = qobject_cast<EditModelUI*>(w)) {
                // The detail reply is handed straight to the dialog and does not pass through the
                // service, so it is certain to come after the reload.
                editor->httpRequireResult(TevkStore::HttpOper::UploadModelDetail, detail);
                Ui_TevkUploadModelWin* f = editor->form();
                f->description_lineedit->setPlainText("summary");
                f->agree_checkbox->setChecked(true);
                f->m_pBtnEditPicUISubmit->click();
                // The dialog is closed only after its update has reached the service.
                QTRY_VERIFY(std::any_of(m_service.requests().begin(), m_service.requests().end(),
                                        [](const auto& r) { return r.path == "/operate/update"; }));
            } else if (auto* details = qobject_cast<ReviewDetailUI*>(w)) {
                details->httpRequireResult(TevkStore::HttpOper::UploadModelDetail, detail);
                QCOMPARE(details->form()->m_pLabelModelName->text(), QString("from details"));
            }
            w->close();
        });
        if (edit)
            uploaded->onChangedUploadModel();
        else
            uploaded->onViewUploadModel();
        QVERIFY(answerer.answered());
        QVERIFY(reloadSeen);
        QTRY_COMPARE(uploaded->items().size(), 1);
        // Any further reload gets the same answer, so the page has to end with model 300 in each
        // case.
        QCOMPARE(uploaded->items().first()->model()->id(), 300);
        // The name from details belongs to the dialog's own model and must not appear on the one
        // in the list.
        QCOMPARE(uploaded->items().first()->model()->modelName(), QString("other"));
        if (!edit)
            return;
        QStringList updated;
        for (const auto& r : m_service.requests())
            if (r.path == "/operate/update")
                updated << TevkFakeHttpService::formMap(r.body).value("modelId");
        // The update has to name 100, the model the dialog was opened for, although the page now
        // lists only 300.
        QCOMPARE(updated, QStringList{"100"});
    }

    void doubleClickOpensThatRowsModel()
    {
        // Two models of one name: the second row opens the second model.
        answerIndex(listReply({{"twin", "pass"}, {"twin", "in reviewing"}}, 2));
        // The detail request is refused with code 0; this test needs only the request, not its
        // contents.
        m_service.setAnswer("POST", "/operate/detail", {200, LibModels::reply(0, "")});
        LibraryUI page;
        click(page, LibraryUI::kUploaded);
        TevkUploadedPage* uploaded = page.uploadedPage();
        QTRY_COMPARE(uploaded->items().size(), 2);
        TevkModalAnswerer answerer;
        QString title;
        answerer.act([&](QWidget* w) {
            if (auto* dialog = qobject_cast<ReviewDetailUI*>(w)) {
                title = dialog->windowTitle();
                dialog->close();
            }
        });
        // Row 1 is the second twin. The answerer has to be armed by now, since it closes the
        // dialog that this signal opens.
        emit page.uploadTable()->cellDoubleClicked(1, 1);
        QVERIFY(answerer.answered());
        QVERIFY(uploaded->selectedModel());
        // A lookup by name would find the first twin, 100; the row has to decide.
        QCOMPARE(uploaded->selectedModel()->id(), 101);
        QTRY_COMPARE(m_service.requests().last().path, QByteArray("/operate/detail"));
        QCOMPARE(TevkFakeHttpService::formMap(m_service.requests().last().body).value("modelId"), QString("101"));
    }
};

TEVK_TEST_MAIN(TestNetUploadedPage)
#include "tst_net_uploaded_page.moc"
