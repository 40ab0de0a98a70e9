// The detail page and its review rows against the fake service: the texts it writes, stars and
// licence, review paging, the carousel, picture loading (newest model wins, at most four at once,
// refused addresses and oversized pictures keep the placeholder), the heart and the cart button.
#include "CommentWidget.h"
#include "DownloadImg.h"
#include "ModelDetailWidget.h"
#include "PageWidget.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkPictureLimits.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreComment.h"
#include "TevkStoreDetailModel.h"
#include "TevkStoreHttpOper.h"
#include "TevkStoreSignInPrompt.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "WaitWidget.h"
#include "helper_store.h"

#include <QApplication>
#include <QBitmap>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>

// Lets the rows for refused pictures carry a whole Answer through addColumn and QFETCH.
Q_DECLARE_METATYPE(TevkFakeHttpService::Answer)

namespace {
// A picture of one plain colour, encoded as PNG in memory. With the colour known, the middle pixel
// of a label is enough to tell which picture it shows. The default of 64 x 48 has a ratio of 4 to
// 3, which the size check of the carousel relies on.
QByteArray png(QColor colour, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Entry i is the colour of the fake's "/p<i>.png", so a test can compare a label with kColours[i].
// The colours must differ from one another, or a wrong picture would pass.
const QColor kColours[] = {Qt::red,     Qt::green, Qt::blue,    Qt::yellow,   Qt::cyan,
                           Qt::magenta, Qt::gray,  Qt::darkRed, Qt::darkGreen};
} // namespace

// Each case gets a fresh page in a visible window, hands it a model through displayModel or plays
// the dispatcher by calling the page's setters, and then reads the child widgets by object name.
// The server, the sign-in prompt, the user and the loader counts outlive a case, so init and
// cleanup bring them back to a known state.
class TestNetStoreDetail : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void texts_data();
    void texts();
    void reviewPages_data();
    void reviewPages();
    void score_data();
    void score();
    void licence_data();
    void licence();
    void summaryAndNamesArePlainText();
    void titlePicturesComeFromTheStyleSheet_data();
    void titlePicturesComeFromTheStyleSheet();
    void reviewsArePagedFromTheFirst();
    void reviewRowsArePooledAndPlain();
    void rowDropsAPictureWhileHidden();
    void carouselWrapsBothWays();
    void timerTurnsAndThumbnailPressDoesNotMove();
    void laterModelKeepsItsPicture();
    void fewerPicturesHideTheSurplus();
    void atMostFourLoadersAtOnce();
    void largePicturesArriveAtTheSizeShown();
    void refusedOrOversizedPicturesKeepThePlaceholder_data();
    void refusedOrOversizedPicturesKeepThePlaceholder();
    void heartAndCartSignedOutAndDeclinedSendNothing();
    void heartAddsAndRemoves();
    void refusedAdditionLeavesTheHeartEmpty();
    void addPostsTheCartLine();

private:
    // Picture paths are relative to the fake's address. The tests pass the model on to
    // displayModel and do not delete it.
    TevkStore::DetailModel* makeModel(int id, const QStringList& pictures = {}, int licence = 1);
    QLabel* big() { return m_page->findChild<QLabel*>("m_pLabelBigPixmap"); }
    // The name must be that of a QLabel on the page, as the result of findChild is used unchecked.
    QString text(const char* name) { return m_page->findChild<QLabel*>(name)->text(); }
    // True when no loader is running or queued. That covers all loaders in the process, those for
    // author and reviewer pictures included, and says nothing of whether a label has been painted
    // yet.
    bool allPicturesIn();

    TevkFakeHttpService m_service;
    // Stands in for the sign-in dialog: it counts how often it was asked and gives the answer in
    // accept, which init() sets to false.
    AnsweringSignIn m_prompt;
    QWidget* m_window = nullptr;
    // A child of m_window, which deletes it.
    ModelDetailWidget* m_page = nullptr;
};

void TestNetStoreDetail::initTestCase()
{
    // Lets queued signals and QSignalSpy carry QLabel pointers as arguments.
    qRegisterMetaType<QLabel*>();
    QVERIFY(m_service.start());
    TevkCloudAddress::setBase(m_service.baseAddress());
    // Nine paths, "/p0.png" to "/p8.png", one for each entry of kColours. The bound has to match
    // the array's length.
    for (int i = 0; i < 9; ++i)
        m_service.setAnswer("GET", QByteArray("/p") + QByteArray::number(i) + ".png",
                            {200, png(kColours[i]), "image/png"});
    // Held back by the last value, so that a reply asked for first arrives after a later one.
    // "/fast.png" below is its counterpart and answers without delay.
    m_service.setAnswer("GET", "/slow.png", {200, png(Qt::red), "image/png", false, 900});
    m_service.setAnswer("GET", "/fast.png", {200, png(Qt::green), "image/png"});
    TevkStore::SignInPrompt::install(&m_prompt);
    // Answers each message box at once, as an open box would wait for a user.
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return 1; });
}

void TestNetStoreDetail::cleanupTestCase()
{
    // The store keeps a pointer to a member of this object, so it is taken out before the object
    // goes.
    TevkStore::SignInPrompt::install(nullptr);
    TevkMessageBox::setAnswerHook(nullptr);
}

void TestNetStoreDetail::init()
{
    m_window = new QWidget;
    m_window->resize(1200, 830);
    m_page = new ModelDetailWidget(m_window);
    m_page->resize(1200, 830);
    m_window->show();
    // Many checks need a page that is really showing: isVisible() is false for children of a
    // hidden window, and the page ignores some updates while hidden.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The carousel would otherwise turn on its own and change the picture index under a test.
    // Cases that want turns start the timer again themselves.
    m_page->carouselTimer()->stop();
    // Building the page comes first, so requests it may have sent are dropped here. The prompt is
    // reset as well, because one object serves all cases.
    m_service.clearRequests();
    m_prompt.accept = false;
    m_prompt.asked = 0;
}

void TestNetStoreDetail::cleanup()
{
    // Loaders still running finish before the next case counts them.
    QTRY_COMPARE_WITH_TIMEOUT(DownloadImg::runningCount() + DownloadImg::queuedCount(), 0, 10000);
    // Takes the page with it; both pointers are then nulled so that nothing reaches the old page
    // between cases.
    delete m_window;
    m_window = nullptr;
    m_page = nullptr;
    WaitWidget::getInstance()->hide();
    // Without this, a customer id, token or cart set by one case would leave the next one signed
    // in, and the signed-out case would no longer see its prompt.
    TevkStore::User::getInstance().clear();
    // Widgets passed to deleteLater are destroyed now and not in the middle of the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TevkStore::DetailModel* TestNetStoreDetail::makeModel(int id, const QStringList& pictures, int licence)
{
    // The SKU is derived from the id, so id 77 gives "SKU-77" and requests can be matched to their
    // model. The price of 2.5 and the four wishes set below are defaults that single cases
    // override or count from.
    auto* model =
        new TevkStore::DetailModel(id, "lamp", QStringLiteral("SKU-%1").arg(id), QString(), 2.5f, 0, "A lamp");
    QStringList addresses;
    for (const QString& picture : pictures)
        addresses << m_service.baseAddress() + picture;
    model->setImgList(addresses);
    model->setLicenstContents(licence);
    model->setWishNum(4);
    return model;
}

bool TestNetStoreDetail::allPicturesIn()
{
    return DownloadImg::runningCount() == 0 && DownloadImg::queuedCount() == 0;
}

void TestNetStoreDetail::texts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // 3725 = 1 x 3600 + 2 x 60 + 5, each part padded to two digits.
    QTest::newRow("time 3725 s") << "time"
                                 << "3725"
                                 << "01:02:05";
    // 90000 / 3600 = 25 hours. A time-of-day type would wrap this to 01:00:00.
    QTest::newRow("time past a day does not wrap") << "time"
                                                   << "90000"
                                                   << "25:00:00";
    QTest::newRow("time 0") << "time"
                            << "0"
                            << "00:00:00";
    QTest::newRow("time text") << "time"
                               << "soon"
                               << "00:00:00";
    // Text, negative numbers and fractions all fall back to zero: the value must be a whole number
    // of seconds, and "12.5" is not cut down to 12.
    QTest::newRow("time negative") << "time"
                                   << "-5"
                                   << "00:00:00";
    QTest::newRow("time fraction is not whole") << "time"
                                                << "12.5"
                                                << "00:00:00";
    // Two digits are the least for the hours, not the most: 360000 / 3600 = 100 is written in
    // full.
    QTest::newRow("time of 100 hours") << "time"
                                       << "360000"
                                       << "100:00:00";
    QTest::newRow("resin 7.5") << "resin"
                               << "7.5"
                               << "7.50mL";
    QTest::newRow("resin text") << "resin"
                                << "text"
                                << "0.00mL";
    QTest::newRow("resin empty") << "resin"
                                 << ""
                                 << "0.00mL";
    // Exponent notation is accepted: 1.005e1 is 10.05. Text that is no number, and an empty
    // string, give 0.00 in the rows above.
    QTest::newRow("resin rounds") << "resin"
                                  << "1.005e1"
                                  << "10.05mL";
    QTest::newRow("price 0") << "price"
                             << "0"
                             << "FREE";
    // Anything not above zero is shown as free, so a negative price does not appear with a minus
    // sign.
    QTest::newRow("price negative") << "price"
                                    << "-3"
                                    << "FREE";
    // Prices are not padded to two decimals: 0.5 stays "$0.5" and 10 stays "$10". This differs
    // from the resin text, which has two decimals throughout.
    QTest::newRow("price 0.5") << "price"
                               << "0.5"
                               << "$0.5";
    QTest::newRow("price 9.99") << "price"
                                << "9.99"
                                << "$9.99";
    QTest::newRow("price 10") << "price"
                              << "10"
                              << "$10";
}

void TestNetStoreDetail::texts()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // First the static helper alone, then the same value through a whole model, so a failure shows
    // whether the formatting or the page is at fault.
    if (kind == "time")
        QCOMPARE(ModelDetailWidget::printTimeText(value), expected);
    else if (kind == "resin")
        QCOMPARE(ModelDetailWidget::resinText(value), expected);
    else
        QCOMPARE(ModelDetailWidget::priceText(value.toFloat()), expected);

    // The same texts on the page.
    TevkStore::DetailModel* model = makeModel(3);
    TevkStore::ModelSummary summary;
    // The kinds not under test get plain valid values, so that just the label picked further down
    // depends on the row.
    summary.setModel_print_time(kind == "time" ? value : "0");
    summary.setGlue_quantity(kind == "resin" ? value : "0");
    summary.setModel_size(TevkStore::ModelSize(30, 20, 10));
    model->setSummary(summary);
    model->setPrice(kind == "price" ? value.toFloat() : 1.0f);
    m_page->displayModel(model, false);
    // The label must match the kind chosen above; whatever is neither time nor resin is a price.
    const char* label = kind == "time"    ? "m_pLabelPrinterTimeValue"
                        : kind == "resin" ? "m_pLabelResinConsumptionValue"
                                          : "m_pLabelModelPrice";
    QCOMPARE(text(label), expected);
    // The page writes the three numbers in the reverse of the constructor's order: ModelSize(30,
    // 20, 10) reads 10*20*30mm.
    QCOMPARE(text("m_pLabelDimensionValue"), QStringLiteral("10*20*30mm"));
}

void TestNetStoreDetail::reviewPages_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("pages");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("10") << 10 << 1;
    // Ten reviews make a page and a started page counts: 25 gives 3, 30 still gives 3, 31 gives 4.
    // Zero and negative totals give no page at all.
    QTest::newRow("25") << 25 << 3;
    QTest::newRow("30") << 30 << 3;
    QTest::newRow("31") << 31 << 4;
    QTest::newRow("negative") << -4 << 0;
}

void TestNetStoreDetail::reviewPages()
{
    QFETCH(int, total);
    QFETCH(int, pages);
    QCOMPARE(ModelDetailWidget::reviewPages(total), pages);
    // The same number has to reach the pager's own label when the total is set on the page.
    m_page->setCommitTotal(total);
    QCOMPARE(m_page->pager()->findChild<QLabel*>("m_pLabelTotalPage")->text().toInt(), pages);
}

void TestNetStoreDetail::score_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("checked");
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("5") << 5 << 5;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("0") << 0 << 0;
    // A score outside 1 to 5 lights no star. It is not brought to the nearest limit, so 6 does not
    // show as five stars.
    QTest::newRow("6") << 6 << 0;
    QTest::newRow("-1") << -1 << 0;
}

void TestNetStoreDetail::score()
{
    QFETCH(int, score);
    QFETCH(int, checked);
    m_page->displayModelScore(5); // what an earlier model left
    m_page->displayModelScore(score);
    for (int i = 1; i <= 5; ++i) {
        auto* star = m_page->findChild<QPushButton*>(QStringLiteral("m_pBtnStar%1").arg(i));
        // Stars fill from the left: for a score of 3, stars 1 to 3 are checked and 4 and 5 are
        // not. With five lit beforehand, the page must also clear stars and not just set them.
        QCOMPARE(star->isChecked(), i <= checked);
        // The stars show a score and take no input, so they stay disabled at any score.
        QVERIFY(!star->isEnabled());
    }
}

void TestNetStoreDetail::licence_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QVector<int>>("icons");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("link");
    const QString pre = QStringLiteral("This production is licensed under the ");
    // Number 0 stands apart: just "Unknown", without the opening sentence that the other numbers
    // get.
    QTest::newRow("0") << 0 << QVector<int>{} << "Unknown" << QString();
    QTest::newRow("1") << 1 << QVector<int>{1, 2} << pre + "Creative Commons - Attribution license"
                       << "https://creativecommons.org/licenses/by/4.0/";
    // The icons are button numbers and need not be consecutive: this licence shows 1, 2, 3 and 6.
    // A row's list also says which buttons must stay hidden.
    QTest::newRow("6") << 6 << QVector<int>{1, 2, 3, 6}
                       << pre + "Creative Commons - Attribution - Non-commercial - No Derivatives license"
                       << "https://creativecommons.org/licenses/by-nc-nd/4.0/";
    QTest::newRow("7") << 7 << QVector<int>{1, 5} << pre + "Creative Commons - Public Domain Dedication license"
                       << "https://creativecommons.org/publicdomain/zero/1.0/deed.en";
    // An empty name: the page's HTML shows the two spaces around it as one.
    QTest::newRow("8") << 8 << QVector<int>{} << pre + "license" << QString();
    // Numbers outside the known licences, on either side, keep the sentence but have no name, icon
    // or link.
    QTest::newRow("-1") << -1 << QVector<int>{} << pre + "license" << QString();
}

void TestNetStoreDetail::licence()
{
    QFETCH(int, number);
    QFETCH(QVector<int>, icons);
    QFETCH(QString, plain);
    QFETCH(QString, link);
    // Shown just before the licence under test, so icons left over from it would turn up in the
    // list collected below.
    m_page->displayModel(makeModel(1, {}, 5), false); // a licence with four icons first
    m_page->displayModel(makeModel(2, {}, number), false);
    // Gathers the numbers of the visible icons in rising order, which makes one comparison cover
    // missing and surplus icons alike.
    QVector<int> shown;
    for (int i = 1; i <= 6; ++i)
        if (m_page->findChild<QPushButton*>(QStringLiteral("pushButton_icon%1").arg(i))->isVisible())
            shown << i;
    QCOMPARE(shown, icons);
    auto* browser = m_page->findChild<QTextBrowser*>("textBrowser_License");
    QCOMPARE(browser->toPlainText(), plain);
    const QString html = browser->toHtml();
    // toPlainText drops link targets, so the address is looked for in the HTML. With no link
    // expected, the licence site must not appear there at all, not even from the model shown
    // before.
    if (link.isEmpty())
        QVERIFY(!html.contains("creativecommons.org"));
    else
        QVERIFY2(html.contains(QStringLiteral("href=\"%1\"").arg(link)), qPrintable(html));
}

void TestNetStoreDetail::titlePicturesComeFromTheStyleSheet_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("summary") << "m_pLabelSummaryTitleImg";
    QTest::newRow("print information") << "m_pLabelPrinterInfoTitleImg";
    QTest::newRow("licence") << "m_pLabelModelLicenseImg";
    QTest::newRow("comments") << "m_pLabelCommentTitleImg";
}

void TestNetStoreDetail::titlePicturesComeFromTheStyleSheet()
{
    QFETCH(QString, name);
    auto* picture = m_page->findChild<QLabel*>(name);
    QVERIFY(picture);
    // grab() paints the label as it would appear on screen, style sheet included. Asking for the
    // label's pixmap would miss a picture that comes from the sheet.
    const QImage drawn = picture->grab().toImage();
    int coloured = 0;
    // Greys have equal red and blue, so a background without colour counts nothing. A difference
    // above 60 in more than ten pixels is taken as proof that a coloured picture was drawn.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qAbs(qRed(drawn.pixel(x, y)) - qBlue(drawn.pixel(x, y))) > 60)
                ++coloured;
    QVERIFY2(coloured > 10, qPrintable(QString::number(coloured)));
}

void TestNetStoreDetail::summaryAndNamesArePlainText()
{
    TevkStore::DetailModel* model = makeModel(3);
    model->setDescription("<b>bold</b> & <i>x</i>");
    TevkStore::ModelSummary summary;
    summary.setUser_information("<img src=x>Ann");
    model->setSummary(summary);
    m_page->displayModel(model, false);
    auto* content = m_page->findChild<QLabel*>("m_pLabelSummaryContent");
    QCOMPARE(content->text(), QStringLiteral("<b>bold</b> & <i>x</i>"));
    // text() returns the same string however it is displayed, so comparing it proves little. The
    // format must be PlainText, because a QLabel on its default setting would treat these tags as
    // markup.
    QCOMPARE(content->textFormat(), Qt::PlainText);
    QCOMPARE(m_page->findChild<QLabel*>("m_pLabelAuthorName")->textFormat(), Qt::PlainText);
}

void TestNetStoreDetail::reviewsArePagedFromTheFirst()
{
    m_page->displayModel(makeModel(77), false);
    // Only this model's requests count: an earlier case's may still come in.
    auto reviews = [this] {
        QList<QMap<QString, QString>> forms;
        for (const TevkFakeHttpService::Request& request : requestsTo(m_service, "/review/index")) {
            const auto form = TevkFakeHttpService::formMap(request.body);
            if (form.value("entity_id") == "77" || form.value("entity_id") == "78")
                forms << form;
        }
        return forms;
    };
    // at() needs the request to be there, so each use follows a QTRY_COMPARE on the number of
    // requests.
    auto form = [&reviews](int i) { return reviews().at(i); };
    QTRY_COMPARE(reviews().size(), 1);
    QCOMPARE(form(0).value("entity_id"), QStringLiteral("77"));
    // start is the number of the first review wanted, counted from 1: page p begins at (p - 1) x
    // 10 + 1, which gives 1, 11 and 21 for the three pages.
    QCOMPARE(form(0).value("start"), QStringLiteral("1"));
    QCOMPARE(form(0).value("num"), QStringLiteral("10"));
    QCOMPARE(form(0).value("sku"), QStringLiteral("SKU-77"));

    // The dispatcher's part, by hand: 25 reviews make three pages.
    QList<TevkStore::Comment*> ten;
    TevkStore::Comment comment;
    // The same comment ten times over will do, since only the number of rows matters here.
    for (int i = 0; i < 10; ++i)
        ten << &comment;
    m_page->setCommitTotal(25);
    m_page->displayComment(ten);
    PageWidget* pager = m_page->pager();
    QVERIFY(pager->isVisible());
    QTest::mouseClick(pager->findChild<QPushButton*>("m_pBtnNext"), Qt::LeftButton);
    QTRY_COMPARE(reviews().size(), 2);
    QCOMPARE(form(1).value("start"), QStringLiteral("11"));
    // The reply to page 2 keeps the pager on page 2.
    m_page->setCommitTotal(25);
    QCOMPARE(pager->findChild<QLineEdit*>("m_pLineeditCurrentPage")->text(), QStringLiteral("2"));
    auto* field = pager->findChild<QLineEdit*>("m_pLineeditCurrentPage");
    field->setText("3");
    // Typing alone asks for nothing; the page number is taken when Return is pressed. This jumps
    // from page 2 to page 3, which starts at 21.
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(reviews().size(), 3);
    QCOMPARE(form(2).value("start"), QStringLiteral("21"));
    m_page->setCommitTotal(25);
    // Page 3 of 3 is the end, so there is no going further.
    QVERIFY(!pager->findChild<QPushButton*>("m_pBtnNext")->isEnabled());
    // This button goes back by one page, from 3 to 2, so the request starts at 11 again.
    QTest::mouseClick(pager->findChild<QPushButton*>("m_pBtnLast"), Qt::LeftButton);
    QTRY_COMPARE(reviews().size(), 4);
    QCOMPARE(form(3).value("start"), QStringLiteral("11"));
    // A new model starts at the first page again.
    m_page->displayModel(makeModel(78), false);
    // Model 78 is shown while the pager stands on page 2. Its request must start at 1, or its
    // first reviews would be skipped.
    QTRY_COMPARE(reviews().size(), 5);
    QCOMPARE(form(4).value("start"), QStringLiteral("1"));
    QCOMPARE(m_page->reviewPage(), 1);
}

void TestNetStoreDetail::reviewRowsArePooledAndPlain()
{
    m_page->displayModel(makeModel(5), false);
    QList<TevkStore::Comment*> list;
    TevkStore::Comment a;
    a.setNickname("<b>x</b>");
    // No such date or time exists. The page must show the text as it came, so any attempt to parse
    // and reformat it would fail the check below.
    a.setCreatedAt("2024-02-30 25:61:00 whatever");
    a.setDetail("<i>fine</i> print");
    a.setUserPicturePath(m_service.baseAddress() + "/p1.png");
    TevkStore::Comment b;
    b.setNickname("Bo");
    // Three rows from two comments. Both live on the stack, so they have to outlast the
    // displayComment calls that are given their addresses.
    list << &a << &b << &b;
    m_page->displayComment(list);
    QCOMPARE(text("m_pLabelCommentTitle"), QStringLiteral("Comments"));
    QCOMPARE(m_page->commentRows().size(), 3);
    CommentWidget* first = m_page->commentRows().first();
    QCOMPARE(first->findChild<QLabel*>("m_pLabelCommentAuthor")->text(), QStringLiteral("<b>x</b>"));
    QCOMPARE(first->findChild<QLabel*>("m_pLabelCommentAuthor")->textFormat(), Qt::PlainText);
    QCOMPARE(first->findChild<QLabel*>("m_pLabelCommentTime")->text(), QStringLiteral("2024-02-30 25:61:00 whatever"));
    QCOMPARE(first->findChild<QLabel*>("m_pLabelCommentContent")->text(), QStringLiteral("<i>fine</i> print"));
    QCOMPARE(first->findChild<QLabel*>("m_pLabelCommentContent")->textFormat(), Qt::PlainText);
    // The reviewer's picture arrives round.
    QSignalSpy shown(first, &CommentWidget::headImageShown);
    QTRY_COMPARE(shown.count(), 1);
    // A round picture has transparent corners, which a pixmap may hold either as an alpha channel
    // or as a mask. Either one is accepted.
    QVERIFY(first->headLabel()->pixmap(Qt::ReturnByValue).hasAlpha() ||
            !first->headLabel()->pixmap(Qt::ReturnByValue).mask().isNull());

    // A shorter page reuses the pool and hides the rest; an empty one says so.
    m_page->displayComment({&b});
    // The pool does not shrink: three rows exist, of which one shows. The pointer first stays good
    // and now carries the second reviewer's name.
    QCOMPARE(m_page->commentRows().size(), 3);
    QVERIFY(m_page->commentRows().at(0)->isVisible());
    QVERIFY(!m_page->commentRows().at(1)->isVisible());
    QCOMPARE(first->findChild<QLabel*>("m_pLabelCommentAuthor")->text(), QStringLiteral("Bo"));
    m_page->displayComment({});
    QCOMPARE(text("m_pLabelCommentTitle"), QStringLiteral("No Comments"));
    QVERIFY(!m_page->findChild<QWidget*>("m_pWidgetPage")->isVisible());
}

void TestNetStoreDetail::rowDropsAPictureWhileHidden()
{
    CommentWidget row;
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The cache key changes when a label gets another pixmap, so comparing keys shows whether a
    // picture was taken without looking at pixels.
    const qint64 before = row.headLabel()->pixmap(Qt::ReturnByValue).cacheKey();
    // The row is not shown yet, so the picture must be dropped. The same call after show() has to
    // take effect, which proves that visibility makes the difference.
    row.onSetHeadImg(row.headLabel(), red);
    QCOMPARE(row.headLabel()->pixmap(Qt::ReturnByValue).cacheKey(), before);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    row.onSetHeadImg(row.headLabel(), red);
    QVERIFY(row.headLabel()->pixmap(Qt::ReturnByValue).cacheKey() != before);
    // Read in the middle, which making the picture round leaves untouched.
    QCOMPARE(centre(row.headLabel()), QColor(Qt::red));
}

void TestNetStoreDetail::carouselWrapsBothWays()
{
    m_page->displayModel(makeModel(9, {"/p0.png", "/p1.png", "/p2.png"}), false);
    QTRY_VERIFY(allPicturesIn());
    // The loaders may be done before their pictures are on the labels, so the test also waits
    // until the third thumbnail has its colour.
    QTRY_COMPARE(centre(m_page->shownThumbnails().at(2)), kColours[2]);
    auto* previous = m_page->findChild<QPushButton*>("m_pBtnLastPixmap");
    auto* next = m_page->findChild<QPushButton*>("m_pBtnNextPixmap");
    // Going back from index 0 lands on 2, the last of three, and the next click forward returns
    // from 2 to 0.
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(m_page->pictureIndex(), 2);
    QCOMPARE(centre(big()), kColours[2]);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(m_page->pictureIndex(), 0);
    QCOMPARE(centre(big()), kColours[0]);
    QTest::mouseClick(next, Qt::LeftButton);
    // The fake's 64 x 48 scaled to fit a 300 x 300 box: the width is the limit and the height
    // becomes 300 x 48 / 64 = 225.
    QCOMPARE(centre(big()), kColours[1]);
    // The big picture fits 300 x 300 with its aspect.
    QCOMPARE(big()->pixmap(Qt::ReturnByValue).size(), QSize(300, 225));
}

void TestNetStoreDetail::timerTurnsAndThumbnailPressDoesNotMove()
{
    m_page->displayModel(makeModel(9, {"/p0.png", "/p1.png", "/p2.png"}), false);
    QTRY_VERIFY(allPicturesIn());
    QTRY_COMPARE(centre(m_page->shownThumbnails().at(2)), kColours[2]);
    // A model shown while the page is up keeps an empty big picture until the first turn.
    QVERIFY(big()->pixmap(Qt::ReturnByValue).isNull());
    // Pressing a thumbnail shows its picture but leaves the carousel's index at 0, so the next
    // turn goes on from where the carousel was.
    QTest::mouseClick(m_page->shownThumbnails().at(2), Qt::LeftButton);
    QCOMPARE(centre(big()), kColours[2]);
    QCOMPARE(m_page->pictureIndex(), 0);
    m_page->carouselTimer()->start(20);
    // At 20 ms a tick, several turns may pass before this check looks, so the index is only
    // required to have moved. The picture is then compared with whatever index the timer stopped
    // at.
    QTRY_VERIFY(m_page->pictureIndex() >= 1);
    m_page->carouselTimer()->stop();
    QCOMPARE(centre(big()), kColours[m_page->pictureIndex()]);
    // With no pictures, ticks and buttons do nothing.
    m_page->displayModel(makeModel(10), false);
    // Advancing by a remainder over the number of pictures would divide by zero here. With an
    // empty list the index has to stay 0 and the big picture empty.
    m_page->carouselTimer()->start(5);
    QTest::qWait(30);
    m_page->carouselTimer()->stop();
    QTest::mouseClick(m_page->findChild<QPushButton*>("m_pBtnNextPixmap"), Qt::LeftButton);
    QCOMPARE(m_page->pictureIndex(), 0);
    QVERIFY(big()->pixmap(Qt::ReturnByValue).isNull());
}

void TestNetStoreDetail::laterModelKeepsItsPicture()
{
    m_page->displayModel(makeModel(1, {"/slow.png"}), false);
    // The first loader must really have begun. One still in the queue would not test what happens
    // to a reply already under way.
    QTRY_VERIFY(DownloadImg::runningCount() > 0);
    QTest::qWait(100); // the slow request is on its way
    m_page->displayModel(makeModel(2, {"/fast.png"}), false);
    QLabel* thumbnail = m_page->shownThumbnails().first();
    QTRY_COMPARE(centre(thumbnail), QColor(Qt::green));
    // The slow red answer of the first model arrives afterwards and is dropped.
    QTRY_COMPARE_WITH_TIMEOUT(DownloadImg::runningCount(), 0, 5000);
    // A loader that is no longer counted may still have its result waiting in the event queue.
    // This gives a wrong red picture the time to appear before the last check.
    QTest::qWait(50);
    QCOMPARE(centre(thumbnail), QColor(Qt::green));
}

void TestNetStoreDetail::fewerPicturesHideTheSurplus()
{
    m_page->displayModel(makeModel(1, {"/p0.png", "/p1.png", "/p2.png", "/p3.png"}), false);
    // Follows at once, with the first model's pictures still loading, so their late arrival must
    // not bring the hidden labels back.
    m_page->displayModel(makeModel(2, {"/p4.png"}), false);
    QCOMPARE(m_page->shownThumbnails().size(), 1);
    int visible = 0;
    // Thumbnails are recognised by their maximum size of 70 x 70. Looking through all labels finds
    // surplus ones that shownThumbnails no longer lists.
    for (QLabel* label : m_page->findChildren<QLabel*>())
        if (label->maximumSize() == QSize(70, 70) && label->isVisible())
            ++visible;
    QCOMPARE(visible, 1);
    QTRY_COMPARE(centre(m_page->shownThumbnails().first()), kColours[4]);
}

void TestNetStoreDetail::atMostFourLoadersAtOnce()
{
    int most = 0;
    QTimer probe;
    // Samples the count every millisecond while the loaders run and keeps the highest value. The
    // probe is declared after the counter and so is destroyed before it.
    connect(&probe, &QTimer::timeout, [&most] { most = qMax(most, DownloadImg::runningCount()); });
    probe.start(1);
    m_page->displayModel(makeModel(1, {"/slow.png", "/slow.png", "/slow.png", "/slow.png", "/slow.png", "/p5.png"}),
                         false);
    // Read before the event loop runs: of six pictures, four start within displayModel and two
    // must wait.
    QCOMPARE(DownloadImg::runningCount(), 4);
    QVERIFY(DownloadImg::queuedCount() >= 2); // the author's picture is refused at once (no address)
    QTRY_VERIFY_WITH_TIMEOUT(allPicturesIn(), 10000);
    // Four exactly: the limit was reached, and no sample found it exceeded when queued loaders
    // took over from finished ones.
    QCOMPARE(most, 4);
    // The sixth picture had to queue and is quick, while the fifth is slow. Each must still land
    // in its own thumbnail, whatever the order of arrival.
    QCOMPARE(centre(m_page->shownThumbnails().at(5)), kColours[5]);
    QCOMPARE(centre(m_page->shownThumbnails().at(4)), QColor(Qt::red));
}

void TestNetStoreDetail::largePicturesArriveAtTheSizeShown()
{
    // The GUI thread gets no more pixels than the big picture shows; the author is made round at
    // twice the label's height.
    m_service.setAnswer("GET", "/large.png", {200, png(Qt::blue, QSize(1200, 600)), "image/png"});
    auto* model = makeModel(1, {"/large.png"});
    model->setAuthorImg(m_service.baseAddress() + "/large.png");
    QSignalSpy shown(m_page, &ModelDetailWidget::pictureShown);
    m_page->displayModel(model, false);
    // Two signals are due, one for the thumbnail and one for the author, as both use the same
    // large picture.
    QTRY_COMPARE(shown.count(), 2);
    // 1200 x 600 fitted into 300 x 300 gives 300 x 150. For the author the box is 100 x 100, which
    // gives 100 x 50.
    QCOMPARE(m_page->shownThumbnails().first()->pixmap(Qt::ReturnByValue).size(), QSize(300, 150));
    QCOMPARE(m_page->findChild<QLabel*>("m_pLabelAuthorImg")->pixmap(Qt::ReturnByValue).size(), QSize(100, 50));
}

void TestNetStoreDetail::refusedOrOversizedPicturesKeepThePlaceholder_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<TevkFakeHttpService::Answer>("answer");
    // Tells whether a request should reach the fake: refused addresses must be turned down before
    // anything is sent, the other rows only after the reply or the lack of one.
    QTest::addColumn<bool>("fetched");
    TevkFakeHttpService::Answer none;
    QTest::newRow("http off loopback") << "http://192.0.2.1/p.png" << none << false;
    QTest::newRow("not an address") << "::::" << none << false;
    TevkFakeHttpService::Answer big;
    // 9 x 1024 x 1024 bytes that the fake fills in itself, so the row need not hold a body of that
    // size.
    big.fillBytes = 9 * 1024 * 1024;
    big.contentType = "image/png";
    QTest::newRow("9 MiB body") << "/big.png" << big << true;
    // One column over the side limit (the header decides, before any pixel is decoded).
    TevkFakeHttpService::Answer wide{200, png(Qt::red, QSize(TevkPictureLimits::maxSide() + 1, 2)), "image/png"};
    QTest::newRow("a column over the side limit") << "/wide.png" << wide << true;
    // The content type claims a PNG. The loader must go by the bytes, which cannot be decoded.
    TevkFakeHttpService::Answer text{200, "not a picture", "image/png"};
    QTest::newRow("not a picture") << "/text.png" << text << true;
    TevkFakeHttpService::Answer late{200, png(Qt::red), "image/png", true};
    QTest::newRow("never answered") << "/silent.png" << late << true;
}

void TestNetStoreDetail::refusedOrOversizedPicturesKeepThePlaceholder()
{
    QFETCH(QString, address);
    QFETCH(TevkFakeHttpService::Answer, answer);
    QFETCH(bool, fetched);
    // Rows that begin with a slash are paths on the fake and need their answer set; the others are
    // used as complete addresses and keep the unused default answer.
    if (address.startsWith('/'))
        m_service.setAnswer("GET", address.toLatin1(), answer);
    auto* model = makeModel(1);
    model->setImgList({address.startsWith('/') ? m_service.baseAddress() + address : address});
    QSignalSpy shown(m_page, &ModelDetailWidget::pictureShown);
    QElapsedTimer clock;
    clock.start();
    m_page->displayModel(model, false);
    QTRY_VERIFY_WITH_TIMEOUT(allPicturesIn(), 10000);
    // Exactly one request where a fetch is expected, so a failed picture is not asked for a second
    // time.
    QCOMPARE(requestsTo(m_service, address.toLatin1()).size(), fetched ? 1 : 0);
    QCOMPARE(shown.count(), 0);
    // The placeholder the way the thumbnail got it, through a pixmap: then no conversion of one
    // processor or another stands between the two sides.
    const QImage placeholder = QPixmap(":/img/image/logo_old.png").toImage();
    QCOMPARE(m_page->shownThumbnails().first()->pixmap(Qt::ReturnByValue).toImage(), placeholder);
    // The silent row must last about as long as the loader's own time limit, less 100 ms of
    // tolerance. Ending sooner would mean that it failed for some other reason.
    if (QTest::currentDataTag() == QLatin1String("never answered"))
        QVERIFY2(clock.elapsed() >= DownloadImg::timeoutMs() - 100, qPrintable(QString::number(clock.elapsed())));
}

void TestNetStoreDetail::heartAndCartSignedOutAndDeclinedSendNothing()
{
    m_page->displayModel(makeModel(3), false);
    // Showing the model asks for its reviews. That request is awaited and then cleared, so the
    // empty list further down speaks for the two clicks alone.
    QTRY_COMPARE(requestsTo(m_service, "/review/index").size(), 1);
    m_service.clearRequests();
    QTest::mouseClick(m_page->findChild<QPushButton*>("m_pBtnAddFavorite"), Qt::LeftButton);
    QTest::mouseClick(m_page->findChild<QPushButton*>("m_pBtnAddModelToShopCar"), Qt::LeftButton);
    // One question for each button. Since the prompt declines, neither click may go on to send a
    // request or put up the wait widget.
    QCOMPARE(m_prompt.asked, 2);
    QTest::qWait(50);
    QVERIFY(m_service.requests().isEmpty());
    QVERIFY(!WaitWidget::getInstance()->isVisible());
}

void TestNetStoreDetail::heartAddsAndRemoves()
{
    // A customer id is what makes the user count as signed in here; no prompt is involved.
    TevkStore::User::getInstance().setCustomer_id(5);
    m_page->displayModel(makeModel(3), false);
    auto* heart = m_page->findChild<QPushButton*>("m_pBtnAddFavorite");
    // The heart's text is the number of wishes, which makeModel sets to 4.
    QCOMPARE(heart->text(), QStringLiteral("4"));
    m_service.setAnswer("POST", "/wishlist/add", {200, R"({"code":1,"msg":"added"})"});
    m_service.setAnswer("POST", "/wishlist/delete", {200, R"({"code":1,"msg":"gone"})"});
    QSignalSpy added(m_page, &ModelDetailWidget::sig_addFavorite);
    QSignalSpy removed(m_page, &ModelDetailWidget::sig_delFavorite);
    heart->click();
    QVERIFY(WaitWidget::getInstance()->isVisible());
    QTRY_COMPARE(requestsTo(m_service, "/wishlist/add").size(), 1);
    const auto form = TevkFakeHttpService::formMap(requestsTo(m_service, "/wishlist/add").first().body);
    QCOMPARE(form.value("customer_id"), QStringLiteral("5"));
    QCOMPARE(form.value("entity_id"), QStringLiteral("3"));
    QTRY_VERIFY(m_page->isFavorite());
    // The store page ties the dispatcher's success to addFavorite; here the test calls it.
    m_page->addFavorite(true);
    QCOMPARE(heart->text(), QStringLiteral("5"));
    QCOMPARE(added.count(), 1);
    // The signal carries the model's id, so a listener knows which model became a favourite.
    QCOMPARE(added.first().first().toInt(), 3);
    // The heart is full now, so the same button sends the removal, and the number goes from 5 back
    // to 4.
    heart->click();
    QTRY_COMPARE(requestsTo(m_service, "/wishlist/delete").size(), 1);
    QTRY_VERIFY(!m_page->isFavorite());
    QCOMPARE(heart->text(), QStringLiteral("4"));
    QCOMPARE(removed.count(), 1);
    // Told while hidden, the page changes nothing.
    m_page->hide();
    m_page->addFavorite(true);
    QCOMPARE(heart->text(), QStringLiteral("4"));
    QCOMPARE(added.count(), 1);
}

void TestNetStoreDetail::refusedAdditionLeavesTheHeartEmpty()
{
    TevkStore::User::getInstance().setCustomer_id(5);
    m_page->displayModel(makeModel(3), false);
    m_service.setAnswer("POST", "/wishlist/add", {200, R"({"code":0,"msg":"no"})"});
    // Connected after the page, so once it has counted a reply the page has dealt with it too.
    // That makes the check that follows meaningful, as nothing visible changes after a refusal.
    ResultRecorder results; // hears each reply after the page
    m_page->findChild<QPushButton*>("m_pBtnAddFavorite")->click();
    QTRY_COMPARE(results.count(TevkStore::HttpOper::AddFavoriteList), 1);
    QVERIFY(!m_page->isFavorite());
    // A refused removal leaves it full.
    m_page->displayModel(makeModel(4), true);
    m_service.setAnswer("POST", "/wishlist/delete", {200, R"({"code":0,"msg":"no"})"});
    m_page->findChild<QPushButton*>("m_pBtnAddFavorite")->click();
    QTRY_COMPARE(results.count(TevkStore::HttpOper::DeleFavoriteList), 1);
    QVERIFY(m_page->isFavorite());
}

void TestNetStoreDetail::addPostsTheCartLine()
{
    TevkStore::User& user = TevkStore::User::getInstance();
    user.setCustomer_id(5);
    user.setToken("tok");
    // The cart's number is sent as quote_id. The value 314 appears nowhere else in this case, so
    // finding it in the form shows where it came from.
    user.setPUserCar(new TevkStore::BuyCar(314));
    m_page->displayModel(makeModel(3), false);
    m_page->findChild<QPushButton*>("m_pBtnAddModelToShopCar")->click();
    QTRY_COMPARE(requestsTo(m_service, "/cart/add").size(), 1);
    const auto form = TevkFakeHttpService::formMap(requestsTo(m_service, "/cart/add").first().body);
    QCOMPARE(form.value("token"), QStringLiteral("tok"));
    QCOMPARE(form.value("quote_id"), QStringLiteral("314"));
    QCOMPARE(form.value("qty"), QStringLiteral("1"));
    QCOMPARE(form.value("sku"), QStringLiteral("SKU-3"));
    // A signed-in user goes straight to the request without being asked to sign in.
    QCOMPARE(m_prompt.asked, 0);
}

// The .moc include after this line has to stay: the class with Q_OBJECT is defined in this source
// and not in a header, so its generated code must be compiled here.
TEVK_TEST_MAIN(TestNetStoreDetail)
#include "tst_net_store_detail.moc"
