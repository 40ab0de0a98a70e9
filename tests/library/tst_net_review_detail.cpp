// The details view of an uploaded model: fetched when shown, texts, licence icons and sentence,
// comments, and the carousel that all views share.
#include "ReviewDetailUI.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreImpl.h"
#include "TevkStoreUploadModel.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "helper_libmodels.h"
#include "ui_ReviewDetailUI.h"

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

namespace {
// A label without a picture gives an invalid colour, so tests can poll this with isValid() until a
// download has landed; the fixtures are plain one-colour images, so one pixel in the middle tells
// which picture is shown.
QColor centre(QLabel* label)
{
    const QImage image = label->pixmap(Qt::ReturnByValue).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}
} // namespace

class TestNetReviewDetail : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test. The service has to be started before its base address is
    // handed to TevkCloudAddress, because the dialogs take their request address from there. The
    // picture answers set here stay in place for the later tests, while the detail answer is set
    // by each test that fetches it.
    void initTestCase()
    {
        QVERIFY(m_service.start());
        TevkCloudAddress::setBase(m_service.baseAddress());
        m_service.setAnswer("GET", "/red.png", {200, LibModels::png(Qt::red), "image/png"});
        m_service.setAnswer("GET", "/green.png", {200, LibModels::png(Qt::green), "image/png", false, 200});
        m_service.setAnswer("GET", "/blue.png", {200, LibModels::png(Qt::blue), "image/png"});
    }
    // Runs before each test and each data row. The carousel position is static and outlives a
    // dialog, so it goes back to -1, meaning no picture shown yet; the request list is emptied
    // because tests count from zero, and the model is new so that a licence number set by one row
    // cannot reach the next.
    void init()
    {
        m_service.clearRequests();
        m_model.reset(new TevkStore::UploadModel);
        m_model->setId(8);
        m_model->setPrinterType("TORVU 2");
        ReviewDetailUI::setCarouselPosition(-1);
    }

    void fetchedAndShownWhenOpened()
    {
        const QString b = m_service.baseAddress();
        // The cover is listed last by the service and arrives last: it still leads the strip.
        const QByteArray data = QString("{\"id\":8,\"model_name\":\"<b>gear</b>\",\"created_at\":\"2026-01-02\","
                                        "\"model_price\":0.99,\"model_description\":\"<i>plain</i>\","
                                        "\"resin_type\":\"grey\",\"resin_consumption\":\"12.5\",\"model_width\":\"25\","
                                        "\"model_length\":\"30\",\"model_height\":\"12.7\",\"print_time\":\"3725\","
                                        "\"lic\":6,\"cover_img\":\"%1/green.png\",\"imgs_path\":[\"%1/red.png\","
                                        "\"%1/blue.png\",\"%1/green.png\"],\"suggestion\":[{\"comment\":\"first "
                                        "<b>note</b>\",\"date\":\"d1\"},{\"comment\":\"second\",\"date\":\"d2\"}]}")
                                    .arg(b)
                                    .toUtf8();
        // The answer must be in place before show(), since showing the dialog is what sends the
        // request.
        m_service.setAnswer("POST", "/operate/detail", {200, LibModels::reply(1, "100000", data)});
        ReviewDetailUI dlg("Model Details");
        dlg.init(m_model.get());
        dlg.show();
        // Polls while the event loop runs; once the name is there the answer has been parsed, so
        // the other texts can be compared directly.
        QTRY_COMPARE(dlg.form()->m_pLabelModelName->text(), QString("<b>gear</b>"));
        // Picture requests may already have followed, hence first() and not last().
        QCOMPARE(m_service.requests().first().path, QByteArray("/operate/detail"));
        QCOMPARE(TevkFakeHttpService::formMap(m_service.requests().first().body).value("modelId"), QString("8"));
        Ui_ReviewDetailUI* f = dlg.form();
        // Names, descriptions and comments come from the service, so their markup must appear as
        // typed characters and not be rendered.
        QCOMPARE(f->m_pLabelModelName->textFormat(), Qt::PlainText);
        QCOMPARE(f->m_pLabelUploadDate->text(), QString("2026-01-02"));
        QCOMPARE(f->m_pLabelModelPrice->text(), QString("$0.99"));
        QCOMPARE(f->m_pplainTextEditSummaryContent->toPlainText(), QString("<i>plain</i>"));
        QCOMPARE(f->m_pLabelResinTypeValue->text(), QString("grey"));
        // The answer holds no printer type; this text comes from the model, where init() put it.
        QCOMPARE(f->m_pLabelPrinterTypeValue->text(), QString("TORVU 2"));
        QCOMPARE(f->m_pLabelResinConsumptionValue->text(), QString("12.50mL"));
        // The height of 12.7 is cut to 12, not rounded to 13.
        QCOMPARE(f->m_pLabelDimensionValue->text(), QString("25*30*12mm"));
        // 3725 seconds are 1 * 3600 + 2 * 60 + 5.
        QCOMPARE(f->m_pLabelPrinterTimeValue->text(), QString("01:02:05"));

        // Comments top to bottom: comment, line, comment, line; shown as plain text.
        QLayout* list = f->m_pScrollAreaWidgetReview->layout();
        // Two comments, each followed by its own line, make four layout items, so comments sit at
        // the even indexes and lines at the odd ones.
        QCOMPARE(list->count(), 4);
        auto* c1 = qobject_cast<QLabel*>(list->itemAt(0)->widget());
        auto* c2 = qobject_cast<QLabel*>(list->itemAt(2)->widget());
        QVERIFY(c1 && c2);
        QCOMPARE(c1->text(), QString("first <b>note</b>"));
        QCOMPARE(c1->textFormat(), Qt::PlainText);
        QCOMPARE(c2->text(), QString("second"));
        QCOMPARE(list->itemAt(1)->widget()->objectName(), QString("m_pLine2ModelDetailWidget"));
        QCOMPARE(list->itemAt(3)->widget()->objectName(), QString("m_pLine2ModelDetailWidget"));

        // Pictures: the strip follows the list, the cover first.
        QCOMPARE(dlg.thumbnails().size(), 3);
        QTRY_VERIFY(centre(dlg.thumbnails()[0]).isValid());
        QTRY_VERIFY(centre(dlg.thumbnails()[2]).isValid());
        QCOMPARE(centre(dlg.thumbnails()[0]), QColor(Qt::green));
        QCOMPARE(centre(dlg.thumbnails()[1]), QColor(Qt::red));
        QCOMPARE(centre(dlg.thumbnails()[2]), QColor(Qt::blue));
        QVERIFY(dlg.carouselTimer()->isActive());
        QCOMPARE(dlg.carouselTimer()->interval(), 3000);
        // Called without an argument it steps forward, here from -1 to 0, which is the cover.
        dlg.onChangeImg();
        QCOMPARE(ReviewDetailUI::carouselPosition(), 0);
        QCOMPARE(centre(f->m_pLabelBigPixmap), QColor(Qt::green));
        TevkTestScreens::saveScreenshot(&dlg, "library-model-details");
    }

    // The dialog closed while a thumbnail is still on the way: its download stops and its reply
    // does not stay behind in the program's connection.
    void closedBeforeThePicturesArrive()
    {
        // A silent answer keeps the picture's reply unfinished, so the dialog is certain to be
        // deleted in the middle of a download.
        TevkFakeHttpService::Answer never;
        never.silent = true;
        m_service.setAnswer("GET", "/never.png", never);
        const QByteArray data =
            QString("{\"id\":8,\"imgs_path\":[\"%1/never.png\"]}").arg(m_service.baseAddress()).toUtf8();
        m_service.setAnswer("POST", "/operate/detail", {200, LibModels::reply(1, "100000", data)});
        // On the heap, because the test has to destroy it before its own scope ends.
        auto* dlg = new ReviewDetailUI("Model Details");
        dlg->init(m_model.get());
        dlg->show();
        // The two requests are the details and then the picture; waiting for the second proves
        // that the download has begun.
        QTRY_COMPARE(m_service.requests().size(), 2);
        QCOMPARE(m_service.requests().last().path, QByteArray("/never.png"));
        // QPointer turns null when the reply is destroyed, which is how the end of the test sees
        // it go.
        QPointer<QNetworkReply> reply;
        // The network manager belongs to the shared HttpOper instance and outlives the dialog.
        // Replies are its children by default, so one left behind would stay there after the
        // dialog has gone.
        for (QNetworkReply* each :
             TevkStore::HttpOper::getInstance()->impl()->manager()->findChildren<QNetworkReply*>())
            if (each->url().path() == "/never.png")
                reply = each;
        QVERIFY(reply);
        delete dlg;
        // Polled, not checked at once, because a reply released with deleteLater() goes when the
        // event loop next runs.
        QTRY_VERIFY(!reply);
    }

    void failedDetailsKeepTheDefaults()
    {
        // The first argument is 0 here, where the successful answers have 1.
        m_service.setAnswer("POST", "/operate/detail", {200, LibModels::reply(0, "")});
        ReviewDetailUI dlg("Model Details");
        dlg.init(m_model.get());
        dlg.show();
        QTRY_COMPARE(m_service.requests().size(), 1);
        // A refused answer changes nothing that could be polled for, so the test gives the dialog
        // a moment to handle it before looking.
        QTest::qWait(100);
        // These are the texts the form starts with; finding them shows that the failed answer did
        // not overwrite them with empty values.
        QCOMPARE(dlg.form()->m_pLabelModelName->text(), QString("TextLabel"));
        QCOMPARE(dlg.form()->m_pLabelModelPrice->text(), QString("Price"));
        QVERIFY(dlg.thumbnails().isEmpty());
        const QImage big = dlg.form()->m_pLabelBigPixmap->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!big.isNull()); // the placeholder
        // With no thumbnails there is no index to move to, so both directions must return without
        // touching the position or reading the empty list.
        dlg.onChangeImg(true);
        dlg.onChangeImg(false);
        QCOMPARE(ReviewDetailUI::carouselPosition(), -1);
    }

    // 90000 seconds are 25 * 3600, so the hours must run past 24 instead of starting a new day as
    // a clock time would. Text that is no number counts as zero.
    void printTime_data()
    {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("3725") << "3725"
                              << "01:02:05";
        QTest::newRow("a day and an hour, no wrap") << "90000"
                                                    << "25:00:00";
        QTest::newRow("not a number") << "abc"
                                      << "00:00:00";
        QTest::newRow("zero") << "0"
                              << "00:00:00";
    }
    void printTime()
    {
        QFETCH(QString, seconds);
        QTEST(ReviewDetailUI::printTimeText(seconds), "shown");
    }

    // Two decimals in each case: 12.5 is padded to 12.50 and 3.456 is rounded up to 3.46, unlike
    // the dimensions, which are cut.
    void resin_data()
    {
        QTest::addColumn<QString>("ml");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12.5") << "12.5"
                              << "12.50mL";
        QTest::newRow("not a number") << "x"
                                      << "0.00mL";
        QTest::newRow("rounded") << "3.456"
                                 << "3.46mL";
    }
    void resin()
    {
        QFETCH(QString, ml);
        QTEST(ReviewDetailUI::resinText(ml), "shown");
    }

    // The price is a float, and the default number format of six significant digits would turn
    // 12345.67 into 12345.7 and 2500000 into 2.5e+06. A fixed format with two decimals keeps both
    // whole.
    void price_data()
    {
        QTest::addColumn<float>("price");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cents") << 0.99f << "$0.99";
        QTest::newRow("whole dollars keep their cents") << 10.0f << "$10.00";
        QTest::newRow("large price keeps its last cent") << 12345.67f << "$12345.67";
        QTest::newRow("millions without an exponent") << 2500000.0f << "$2500000.00";
        QTest::newRow("nothing") << 0.0f << "$0.00";
    }
    void price()
    {
        QFETCH(float, price);
        QTEST(ReviewDetailUI::priceText(price), "shown");
    }

    // Icons are numbered from 1, as in the button names. Numbers 0 and 9 both show no icon and no
    // link, but their text differs: 0 reads "Unknown", while 9 still gets the licence sentence.
    void licence_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QList<int>>("icons");
        QTest::addColumn<QString>("deed"); // part of the link, empty: no link at all
        QTest::newRow("0 unknown") << 0 << QList<int>{} << QString();
        QTest::newRow("1") << 1 << QList<int>{1, 2} << "/licenses/by/4.0/";
        QTest::newRow("6") << 6 << QList<int>{1, 2, 3, 6} << "/licenses/by-nc-nd/4.0/";
        QTest::newRow("7") << 7 << QList<int>{1, 5} << "/publicdomain/zero/1.0/";
        QTest::newRow("9 outside") << 9 << QList<int>{} << QString();
    }
    void licence()
    {
        QFETCH(int, number);
        QFETCH(QList<int>, icons);
        QFETCH(QString, deed);
        ReviewDetailUI dlg("Model Details");
        m_model->setLicenstContents(number);
        // Called directly on a dialog that is never shown, so no details are fetched and the
        // number set above is what gets displayed.
        dlg.displayLicenseInfo(m_model.get());
        QPushButton* buttons[] = {dlg.form()->pushButton_icon1, dlg.form()->pushButton_icon2,
                                  dlg.form()->pushButton_icon3, dlg.form()->pushButton_icon4,
                                  dlg.form()->pushButton_icon5, dlg.form()->pushButton_icon6};
        QList<int> shown;
        // isHidden() reports the button's own flag; isVisible() would be false for all six,
        // because the dialog itself is not on screen.
        for (int i = 0; i < 6; ++i)
            if (!buttons[i]->isHidden())
                shown << i + 1;
        QCOMPARE(shown, icons);
        const QString html = dlg.form()->textBrowser_License->toHtml();
        if (number == 0) {
            QCOMPARE(dlg.form()->textBrowser_License->toPlainText(), QString("Unknown"));
        } else {
            if (deed.isEmpty()) // no licence to name: the sentence links nowhere
                QVERIFY2(!html.contains("creativecommons"), qPrintable(html));
            else
                QVERIFY2(html.contains("https://creativecommons.org" + deed), qPrintable(html));
            QVERIFY(
                dlg.form()->textBrowser_License->toPlainText().startsWith("This production is licensed under the "));
        }
    }

    // With three pictures the valid positions are 0 to 2. A position outside that range, such as
    // -1 or a leftover 7, goes to 0 on next and to 2 on back, so it never serves as an index.
    void carousel_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("end");
        QTest::newRow("fresh, next") << -1 << true << 0;
        QTest::newRow("fresh, back shows the last") << -1 << false << 2;
        QTest::newRow("next wraps") << 2 << true << 0;
        QTest::newRow("back from the first") << 0 << false << 2;
        // Left by an earlier view with more pictures.
        QTest::newRow("past the end, next") << 7 << true << 0;
        QTest::newRow("past the end, back") << 7 << false << 2;
    }
    void carousel()
    {
        QFETCH(int, start);
        QFETCH(bool, next);
        ReviewDetailUI dlg("Model Details");
        for (const char* p : {"/red.png", "/blue.png", "/red.png"})
            dlg.addSmallImg(m_service.baseAddress() + p);
        // The big picture is compared with a thumbnail below, so the pictures have to be there
        // before the step.
        QTRY_VERIFY(centre(dlg.thumbnails()[2]).isValid());
        // Set by hand to stand for what an earlier dialog left behind, since the position is
        // shared by all of them.
        ReviewDetailUI::setCarouselPosition(start);
        dlg.onChangeImg(next);
        QTEST(ReviewDetailUI::carouselPosition(), "end");
        QCOMPARE(centre(dlg.form()->m_pLabelBigPixmap), centre(dlg.thumbnails()[ReviewDetailUI::carouselPosition()]));
    }

    void pressingAThumbnailShowsIt()
    {
        ReviewDetailUI dlg("Model Details");
        dlg.show();
        dlg.addSmallImg(m_service.baseAddress() + "/red.png");
        dlg.addSmallImg(m_service.baseAddress() + "/blue.png");
        QTRY_VERIFY(centre(dlg.thumbnails()[1]).isValid());
        QTest::mouseClick(dlg.thumbnails()[1], Qt::LeftButton);
        QCOMPARE(centre(dlg.form()->m_pLabelBigPixmap), QColor(Qt::blue));
        // A press shows the picture but leaves the shared position where init() put it, so the
        // carousel does not continue from the pressed thumbnail.
        QCOMPARE(ReviewDetailUI::carouselPosition(), -1);
    }

private:
    TevkFakeHttpService m_service;
    std::unique_ptr<TevkStore::UploadModel> m_model;
};

// The .moc include has to follow the class, because Q_OBJECT is used in a source file and not in a
// header.
TEVK_TEST_MAIN(TestNetReviewDetail)
#include "tst_net_review_detail.moc"
