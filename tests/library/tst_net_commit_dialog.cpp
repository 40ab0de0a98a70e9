// The rating dialog of a purchased model against the fake service: the stars, the review it
// posts, and what a refusal and a success do to the dialog.
#include "CommitDialog.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreImpl.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "helper_library.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

// Most tests press the dialog's own Post button, wait in settle() until the HTTP layer has no open
// request, then compare the bodies recorded by the service with the boxes and the dialog's state.
// The service is shared by the whole class, so init() puts both its request log and its answer
// back before a test runs.
class TestNetCommitDialog : public QObject
{
    Q_OBJECT
private:
    TevkFakeHttpService m_service;

    void answer(const QByteArray& body)
    {
        TevkFakeHttpService::Answer a;
        a.body = body;
        m_service.setAnswer("POST", "/review/add", a);
    }
    // Filtering by path keeps any other request to the service out of the counts and the body
    // comparisons.
    QByteArrayList bodies() const
    {
        QByteArrayList list;
        for (const auto& request : m_service.requests())
            if (request.path == "/review/add")
                list << request.body;
        return list;
    }
    // Runs the event loop in 5 ms steps until nothing is pending, for at most about 5 seconds. The
    // count is read again at the end, so a timeout, or a request still open after the last wait,
    // returns false and fails the caller's QVERIFY.
    static bool settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (TevkStore::HttpOper::getInstance()->impl()->pendingCount() > 0 && clock.elapsed() < 5000)
            QTest::qWait(5);
        // Leaves the event loop a little more time for work queued behind the last reply, such as
        // closing the dialog.
        QTest::qWait(10);
        return TevkStore::HttpOper::getInstance()->impl()->pendingCount() == 0;
    }
    // Star buttons are numbered from 1, while the list starts at 0: star 3 is entry 2.
    static QList<bool> lit(const CommitDialog& dialog)
    {
        QList<bool> stars;
        for (int n = 1; n <= 5; ++n)
            stars << dialog.starButton(n)->isChecked();
        return stars;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        TevkCloudAddress::setBase(m_service.baseAddress());
        TevkStore::Impl::setGuardScaleForTests(0.1);
        // This number comes back as customer_id=42 in the expected body.
        TevkStore::User::getInstance().setCustomer_id(42);
    }
    void init()
    {
        m_service.clearRequests();
        answer(R"({"code":1,"msg":"Thank you for the review.","data":{}})");
    }

    void untouchedStarsPostFive()
    {
        // Declared before the dialog, the recorder is destroyed after it and so covers its whole
        // life.
        BoxRecorder boxes;
        CommitDialog dialog(77);
        dialog.show();
        QCOMPARE(lit(dialog), QList<bool>({true, true, true, true, true}));
        QCOMPARE(dialog.rate(), 5);
        dialog.textEdit()->setPlainText("x");
        dialog.postButton()->click();
        // No event loop has run since the click, so the reply cannot have been handled yet and the
        // label must still be showing.
        QVERIFY(dialog.waitingLabel()->isVisible());
        QVERIFY(settle());
        // Comparing the raw body also fixes the field order and the empty title, which is sent
        // rather than left out.
        QCOMPARE(bodies(), QByteArrayList{"entity_id=77&customer_id=42&title=&detail=x&score=5"});
        QCOMPARE(boxes.texts(), QStringList{"Thank you for the review."});
        QVERIFY(!dialog.isVisible());
    }

    void stars_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<bool>>("lit");
        QTest::newRow("third") << QList<int>{3} << QList<bool>{true, true, true, false, false};
        // The stars are checkable buttons, so a second click would by itself switch star 3 off.
        // The rating has to stay at 3.
        QTest::newRow("third twice") << QList<int>{3, 3} << QList<bool>{true, true, true, false, false};
        QTest::newRow("first") << QList<int>{1} << QList<bool>{true, false, false, false, false};
        QTest::newRow("down and up") << QList<int>{2, 4} << QList<bool>{true, true, true, true, false};
    }
    void stars()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QList<bool>, lit);
        BoxRecorder boxes;
        CommitDialog dialog(5);
        for (int n : clicks)
            dialog.starButton(n)->click();
        // The fetched column named lit hides the static function, hence the qualified call.
        QCOMPARE(TestNetCommitDialog::lit(dialog), lit);
        QCOMPARE(dialog.rate(), clicks.last());
        dialog.textEdit()->setPlainText("y");
        dialog.postButton()->click();
        QVERIFY(settle());
        // value(0) gives an empty body when nothing was posted, so the comparison fails instead of
        // the list access asserting.
        QCOMPARE(TevkFakeHttpService::formMap(bodies().value(0)).value("score"), QString::number(clicks.last()));
    }

    void text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("posts");
        QTest::newRow("empty") << "" << 0;
        // The text is not trimmed before the check: one space or one line break is enough to post.
        QTest::newRow("one space") << " " << 1;
        QTest::newRow("line break") << "\n" << 1;
        // Unescaped, this text would split the body into six fields with a second score. Encoded
        // properly, it stays within detail and the count is five.
        QTest::newRow("field separators in the text") << "a&score=1" << 1;
    }
    void text()
    {
        QFETCH(QString, text);
        QFETCH(int, posts);
        BoxRecorder boxes;
        CommitDialog dialog(5);
        dialog.show();
        dialog.textEdit()->setPlainText(text);
        dialog.postButton()->click();
        QVERIFY(settle());
        QCOMPARE(bodies().size(), posts);
        // A posted review shows one box, the service's message. The empty text sends nothing and
        // shows no box.
        QCOMPARE(boxes.boxes().size(), posts);
        if (posts) {
            const auto form = TevkFakeHttpService::formFields(bodies().first());
            QCOMPARE(form.size(), 5);
            QCOMPARE(form.at(3).second, text);
            QCOMPARE(form.at(4).second, QString("5"));
        } else {
            QVERIFY(dialog.isVisible());
            QVERIFY(!dialog.waitingLabel()->isVisible());
        }
    }

    void refusalKeepsTheDialog()
    {
        BoxRecorder boxes;
        answer(R"({"code":0,"msg":"You have reviewed this model already.","data":{}})");
        CommitDialog dialog(5);
        dialog.show();
        // Two stars differ from the initial five, so a dialog that reset itself after the refusal
        // would be noticed.
        dialog.starButton(2)->click();
        dialog.textEdit()->setPlainText("good print");
        dialog.postButton()->click();
        QVERIFY(settle());
        QCOMPARE(boxes.texts(), QStringList{"You have reviewed this model already."});
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.waitingLabel()->isVisible());
        QCOMPARE(dialog.textEdit()->toPlainText(), QString("good print"));
        QCOMPARE(lit(dialog), QList<bool>({true, true, false, false, false}));
        // The second attempt succeeds and closes the dialog.
        answer(R"({"code":1,"msg":"Thanks.","data":{}})");
        dialog.postButton()->click();
        QVERIFY(settle());
        QCOMPARE(boxes.texts().last(), QString("Thanks."));
        QVERIFY(!dialog.isVisible());
    }

    // An answer of another type is not this dialog's.
    void otherRepliesIgnored()
    {
        BoxRecorder boxes;
        CommitDialog dialog(5);
        dialog.show();
        // The body is a success answer on purpose. If the handler skipped the type check, it would
        // show "x" and close the dialog.
        dialog.httpRequireResult(TevkStore::HttpOper::UpdateComment, R"({"code":1,"msg":"x","data":{}})");
        QVERIFY(boxes.boxes().isEmpty());
        QVERIFY(dialog.isVisible());
    }

    void twoPressesPostTwice()
    {
        BoxRecorder boxes;
        TevkFakeHttpService::Answer slow;
        // A refusal keeps the dialog open after the first reply, and the delay keeps the first
        // request open while the second press is made.
        slow.body = R"({"code":0,"msg":"no","data":{}})";
        slow.delayMs = 50;
        m_service.setAnswer("POST", "/review/add", slow);
        CommitDialog dialog(5);
        dialog.show();
        dialog.textEdit()->setPlainText("z");
        dialog.postButton()->click();
        dialog.postButton()->click();
        QVERIFY(settle());
        // The Post button is not blocked while a reply is awaited, so each press sends its own
        // review.
        QCOMPARE(bodies().size(), 2);
    }
};

TEVK_TEST_MAIN(TestNetCommitDialog)
#include "tst_net_commit_dialog.moc"
