// The title bar: what each control sends, the control set of each view, the search guard, the
// price bounds and the sign-in gate of the cart.
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkStoreSignInPrompt.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "TitleUI.h"
#include "WaitWidget.h"
#include "helper_store.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTranslator>

namespace {
using Fields = QMap<QString, QString>;

// Gives the title bar's sort entries other words, as a translation does.
class SortTranslator : public QTranslator
{
public:
    // Qt asks here for each text looked up while the translator is installed. A null QString means
    // "no translation", so texts of other contexts, and TitleUI texts not in the table, keep their
    // source words.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "TitleUI") != 0)
            return QString();
        // The keys are source texts and must match the sort entries of the title bar letter for
        // letter. An entry that differs stays in English, and translatedSortSendsItsKey then does
        // not find its label.
        static const QMap<QString, QString> words{{"Newest", QString::fromUtf8("Neueste")},
                                                  {"Popular", QString::fromUtf8("Beliebt")},
                                                  {"Best Rated", QString::fromUtf8("Beste Bewertung")},
                                                  {"Price", QString::fromUtf8("Preis")}};
        return words.value(QString::fromLatin1(source));
    }
    // A QTranslator with no file loaded counts as empty, and installTranslator() returns false for
    // an empty one. Without this override the QVERIFY on the installation would fail.
    bool isEmpty() const override { return false; }
};

// Stands in for the sign-in dialog: it counts how often it is asked and refuses, so the cart test
// runs without a user and can tell that the gate asked exactly once.
class Declining : public TevkStore::SignInPrompt
{
public:
    int asked = 0;
    bool signIn() override
    {
        ++asked;
        return false;
    }
};
} // namespace

// Each test works a control of a fresh TitleUI and then reads back the form fields that the local
// HTTP service recorded. The service and the prompt last for the whole run, and so do the overlay
// and the store user, which are single instances. What a test leaves in them is therefore reset in
// init and cleanup.
class TestNetStoreTitle : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase and cleanupTestCase once around the run, but init and cleanup
    // around each test and each data row, so a row starts with its own title bar. A slot ending in
    // _data fills the table for the slot of the same name.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void categoryAskForItsFirstPage();
    void aChoiceFromTheKeyboardAsksOnce_data();
    void aChoiceFromTheKeyboardAsksOnce();
    void allWhileSortingByPriceSendsTwice_data();
    void allWhileSortingByPriceSendsTwice();
    void crossingPriceBoundsMovesTheOther_data();
    void crossingPriceBoundsMovesTheOther();
    void searchOfSpacesIsRefused();
    void returnInTheSearchFieldSearches();
    void controlSets_data();
    void controlSets();
    void translatedSortSendsItsKey_data();
    void translatedSortSendsItsKey();
    void signOutRepeatsTheFiltersAsASearch();
    void cartSignedOutAndDeclinedChangesNothing();

private:
    // The requests to path that arrive within a short while.
    QList<Fields> requestsTo(const QByteArray& path, int expected);
    // Looks a control up by objectName and type at any depth below the title bar. Both must fit,
    // since findChild gives null otherwise; a control renamed in TitleUI has to be renamed in
    // these tests too.
    template <typename T> T* child(const char* name) { return m_title->findChild<T*>(name); }

    TevkFakeHttpService m_service;
    // Installed by address, so it has to stay alive until cleanupTestCase installs nullptr in its
    // place.
    Declining m_prompt;
    // The title bar is built with this page as its parent, so only the page is deleted and the two
    // pointers are replaced together.
    QWidget* m_page = nullptr;
    TitleUI* m_title = nullptr;
    // Label texts of the message boxes answered since init.
    QStringList m_boxes;
};

void TestNetStoreTitle::initTestCase()
{
    // QVERIFY leaves the function when it fails, so the base address below is only taken from a
    // service that has started.
    QVERIFY(m_service.start());
    TevkCloudAddress::setBase(m_service.baseAddress());
    TevkStore::SignInPrompt::install(&m_prompt);
    // The hook answers a box at once, so no test hangs waiting for a click, and it keeps the texts
    // for later checks.
    TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
        m_boxes << labelTexts(box);
        return 1;
    });
}

// Both the prompt and the hook refer to this test object, the hook through its captured this, so
// they are taken out before the object goes.
void TestNetStoreTitle::cleanupTestCase()
{
    TevkStore::SignInPrompt::install(nullptr);
    TevkMessageBox::setAnswerHook({});
}

void TestNetStoreTitle::init()
{
    m_boxes.clear();
    m_prompt.asked = 0;
    m_page = new QWidget;
    m_title = new TitleUI(m_page);
    m_page->resize(1200, 60);
    // isVisible() is true only when the parents are shown as well, so the visibility checks in the
    // tests depend on this call.
    m_page->show();
    // Comes last, so that requests recorded while the bar was built and shown are not counted as
    // the test's own.
    m_service.clearRequests();
}

// Several tests send a request that raises the overlay. Left up, it would break the later checks
// that a refused search and a declined cart do not show it.
void TestNetStoreTitle::cleanup()
{
    delete m_page;
    WaitWidget::getInstance()->hide();
    TevkStore::User::getInstance().clear();
}

// The requests expected are waited for as long as a loaded machine may take to deliver them; one
// too many would go out with them, so a short look after they came catches it.
QList<Fields> TestNetStoreTitle::requestsTo(const QByteArray& path, int expected)
{
    QList<Fields> out;
    // Rebuilds the list from all recorded requests on each call, so polling does not count a
    // request twice.
    const auto collect = [&] {
        out.clear();
        for (const auto& request : m_service.requests())
            if (request.path == path)
                out << TevkFakeHttpService::formMap(request.body);
    };
    // What it returns tells whether it waited in vain: the caller checks the list.
    (void)QTest::qWaitFor(
        [&] {
            collect();
            // Uses >= because two requests may arrive between two looks; an exact match could be
            // passed over and the wait would run to its end.
            return out.size() >= expected;
        },
        10000);
    // Looks on for up to 300 ms in steps of 10 and stops early once there is one too many. With
    // expected 0 the wait above ends at once, and this loop alone shows that nothing was sent.
    for (int waited = 0; waited < 300 && out.size() <= expected; waited += 10) {
        QTest::qWait(10);
        collect();
    }
    return out;
}

void TestNetStoreTitle::categoryAskForItsFirstPage()
{
    child<QLineEdit>("m_pLineEditSearch")->setText("lamp");
    QSignalSpy changed(m_title, &TitleUI::sig_ModelChanged);
    auto* combo = child<QComboBox>("m_pComboBoxCategory");
    combo->setCurrentText("ART");
    // Setting the current text from code is not a user's choice, so the combo does not emit
    // textActivated by itself. The test emits it by hand, and the single request below shows that
    // setCurrentText alone sent nothing.
    emit combo->textActivated(QString("ART"));
    const QList<Fields> sent = requestsTo("/product/category", 1);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("category_id"), QString("17"));
    QCOMPARE(sent.first().value("num"), QString("21"));
    QCOMPARE(sent.first().value("start"), QString("0"));
    // A null QString compares equal to an empty one, so this holds whether the field is sent empty
    // or left out.
    QCOMPARE(sent.first().value("model_name"), QString()); // the search is cleared first
    QVERIFY(child<QLineEdit>("m_pLineEditSearch")->text().isEmpty());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 17);
    QVERIFY(WaitWidget::getInstance()->isVisible());
}

void TestNetStoreTitle::aChoiceFromTheKeyboardAsksOnce_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("category") << "m_pComboBoxCategory"
                              << "category_id"
                              << "17";
    QTest::newRow("printer family") << "m_pComboBoxPrinterType"
                                    << "printer_type"
                                    << "2";
}

void TestNetStoreTitle::aChoiceFromTheKeyboardAsksOnce()
{
    QFETCH(QString, combo);
    QFETCH(QString, field);
    QFETCH(QString, value);
    // A person's choice makes the combo emit every form of its activation signal.
    auto* box = child<QComboBox>(qPrintable(combo));
    box->setFocus();
    // One step down from the entry a fresh bar starts on. For the category combo that is the entry
    // with id 17, for the printer family the one sent as 2.
    QTest::keyClick(box, Qt::Key_Down);
    const QList<Fields> sent = requestsTo("/product/category", 1);
    // A bar that listened to two forms of the signal would send the same request twice and fail
    // here.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(field), value);
}

// Choosing ALL also puts the sort back to Newest. Coming from Price, that change sends a request
// of its own besides the one for the category, hence 2; if the sort is Newest already, nothing
// changes there and 1 is left.
void TestNetStoreTitle::allWhileSortingByPriceSendsTwice_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<int>("requests");
    QTest::newRow("sorting by price") << "Price" << 2;
    QTest::newRow("already newest") << "Newest" << 1;
}

void TestNetStoreTitle::allWhileSortingByPriceSendsTwice()
{
    QFETCH(QString, sort);
    QFETCH(int, requests);
    child<QComboBox>("m_pComboBoxSort")->setCurrentText(sort);
    requestsTo("/product/category", 1);
    // The request caused by choosing the sort belongs to the setup, so it is dropped before ALL is
    // chosen.
    m_service.clearRequests();
    emit child<QComboBox>("m_pComboBoxCategory")->textActivated(QString("ALL"));
    const QList<Fields> sent = requestsTo("/product/category", requests);
    QCOMPARE(sent.size(), requests);
    for (const Fields& fields : sent) {
        // Both requests have to be alike: sort and category must already be reset when the first
        // one goes out, or it would still carry the price condition.
        QCOMPARE(fields, sent.first());
        QCOMPARE(fields.value("condition"), QString());
        QCOMPARE(fields.value("category_id"), QString());
    }
    QCOMPARE(child<QComboBox>("m_pComboBoxSort")->currentText(), QString("Newest"));
    QVERIFY(!child<QSpinBox>("m_pSpinboxFrom")->isVisible());
}

// Both rows start from the bounds 10 and 20. Raising the lower one to 50 pulls the upper from 20
// up to 50; dropping the upper one to 5 pulls the lower from 10 down to 5.
void TestNetStoreTitle::crossingPriceBoundsMovesTheOther_data()
{
    QTest::addColumn<bool>("raiseLower");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::newRow("lower above upper") << true << 50 << 50;
    QTest::newRow("upper below lower") << false << 5 << 5;
}

void TestNetStoreTitle::crossingPriceBoundsMovesTheOther()
{
    QFETCH(bool, raiseLower);
    auto* from = child<QSpinBox>("m_pSpinboxFrom");
    auto* to = child<QSpinBox>("m_pSpinboxTo");
    child<QComboBox>("m_pComboBoxSort")->setCurrentText("Price");
    // The upper bound is set first, so that the range is already open to 20 when the lower one
    // becomes 10. The other way round, the lower bound could push the upper one during the setup.
    to->setValue(20);
    from->setValue(10);
    // The setup sends three requests: one for the sort and one for each bound.
    requestsTo("/product/category", 3);
    m_service.clearRequests();
    if (raiseLower)
        from->setValue(50);
    else
        to->setValue(5);
    const QList<Fields> sent = requestsTo("/product/category", 1);
    // The bound that is moved along changes its value too, but must not send a second request for
    // the same step.
    QCOMPARE(sent.size(), 1);
    QTEST(from->value(), "begin");
    QTEST(to->value(), "end");
    // The request has to carry the pair as it is after the move, for example 50 and 50, not the
    // crossed values 50 and 20.
    QCOMPARE(sent.first().value("begin"), QString::number(from->value()));
    QCOMPARE(sent.first().value("end"), QString::number(to->value()));
    QCOMPARE(sent.first().value("condition"), QString("price"));
}

void TestNetStoreTitle::searchOfSpacesIsRefused()
{
    child<QLineEdit>("m_pLineEditSearch")->setText("   ");
    QTest::mouseClick(child<QPushButton>("m_pBtnSearch"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    // The space before the full stop is part of the expected text, which is compared letter by
    // letter.
    QVERIFY(m_boxes.first().contains("Please input a valid value ."));
    QVERIFY(requestsTo("/product/category", 0).isEmpty());
    QVERIFY(!WaitWidget::getInstance()->isVisible());

    // A refused search must not block the next one. The space inside "red lamp" has to reach the
    // service unchanged, as only a text of nothing but spaces is refused here.
    child<QLineEdit>("m_pLineEditSearch")->setText("red lamp");
    QTest::mouseClick(child<QPushButton>("m_pBtnSearch"), Qt::LeftButton);
    const QList<Fields> sent = requestsTo("/product/category", 1);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("model_name"), QString("red lamp"));
}

// Return has to do the same as the search button, and only once.
void TestNetStoreTitle::returnInTheSearchFieldSearches()
{
    auto* field = child<QLineEdit>("m_pLineEditSearch");
    field->setText("cup");
    QTest::keyClick(field, Qt::Key_Return);
    const QList<Fields> sent = requestsTo("/product/category", 1);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("model_name"), QString("cup"));
}

// The types are the plain numbers of HttpOper::OperType, so the table also pins the values of the
// enum. List views get the browsing controls and no way back; the other three get the way back,
// and only the cart, 14, gets the pay button.
void TestNetStoreTitle::controlSets_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("browsing");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("pay");
    for (int type : {4, 5, 20, 38})
        QTest::addRow("list %d", type) << type << true << false << false;
    QTest::newRow("detail") << 6 << false << true << false;
    QTest::newRow("wish list") << 7 << false << true << false;
    QTest::newRow("cart") << 14 << false << true << true;
}

void TestNetStoreTitle::controlSets()
{
    QFETCH(int, type);
    QFETCH(bool, browsing);
    // The price fields show only while sorting by price, so without this step m_pSpinboxFrom would
    // stay hidden in the list views and fail the loop below.
    child<QComboBox>("m_pComboBoxSort")->setCurrentText("Price");
    // Start from the other kind of view, so that every control must change.
    m_title->updateUI(browsing ? TevkStore::HttpOper::ShopCarList : TevkStore::HttpOper::DiffTypeModel);
    m_title->updateUI(TevkStore::HttpOper::OperType(type));
    // The controls differ in class, so they are looked up as plain QWidget by name; the name is
    // also the failure message and tells which one was wrong.
    for (const char* name : {"m_pComboBoxCategory", "m_pComboBoxPrinterType", "m_pComboBoxSort", "m_pLineEditSearch",
                             "m_pBtnSearch", "m_pBtnMycar", "m_pBtn_title_Favorite", "m_pSpinboxFrom"})
        QVERIFY2(child<QWidget>(name)->isVisible() == browsing, name);
    QTEST(m_title->returnIsVisible(), "back");
    QTEST(child<QWidget>("m_pBtn_title_Pay")->isVisible(), "pay");
    // Any other type leaves the set as it is.
    m_title->updateUI(TevkStore::HttpOper::UserLogin);
    // In each row of the table "back" is the opposite of "browsing", so the state before the call
    // can be told from browsing alone.
    QCOMPARE(m_title->returnIsVisible(), !browsing);
}

// The label is what the user reads, the condition is what goes to the service. "Beliebt" must
// still be sent as "purchase", so the bar may not derive the key from the shown word.
void TestNetStoreTitle::translatedSortSendsItsKey_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("priceShown");
    QTest::newRow("popular") << QString::fromUtf8("Beliebt") << "purchase" << false;
    QTest::newRow("best rated") << QString::fromUtf8("Beste Bewertung") << "score" << false;
    QTest::newRow("price") << QString::fromUtf8("Preis") << "price" << true;
}

void TestNetStoreTitle::translatedSortSendsItsKey()
{
    QFETCH(QString, label);
    SortTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // The bar from init was built with the English words. A new one is built while the translator
    // is installed, so that its sort entries are filled with the German ones.
    delete m_page;
    m_page = new QWidget;
    m_title = new TitleUI(m_page);
    QCoreApplication::removeTranslator(&translator);
    m_page->show();
    QComboBox* sort = child<QComboBox>("m_pComboBoxSort");
    const int index = sort->findText(label);
    // findText() gives -1 for an unknown label. Index 0 is ruled out as well: it is the entry the
    // bar starts on, so selecting it would change nothing and send nothing.
    QVERIFY2(index > 0, qPrintable(label));
    // Requests of earlier tests may still be on their way: let them arrive before counting.
    for (int before = -1; before != m_service.requests().size();) {
        before = m_service.requests().size();
        QTest::qWait(100);
    }
    m_service.clearRequests();
    // Unlike the category combo, the sort combo reacts to a change made from code, so no signal
    // has to be emitted by hand.
    sort->setCurrentIndex(index);
    const QList<Fields> sent = requestsTo("/product/category", 1);
    QCOMPARE(sent.size(), 1);
    QTEST(sent.first().value("condition"), "condition");
    QTEST(child<QSpinBox>("m_pSpinboxFrom")->isVisible(), "priceShown");
    // Back to the first entry: newest sends no condition.
    m_service.clearRequests();
    sort->setCurrentIndex(0);
    const QList<Fields> newest = requestsTo("/product/category", 1);
    QCOMPARE(newest.size(), 1);
    QCOMPARE(newest.first().value("condition"), QString());
    QVERIFY(!child<QSpinBox>("m_pSpinboxFrom")->isVisible());
}

void TestNetStoreTitle::signOutRepeatsTheFiltersAsASearch()
{
    child<QComboBox>("m_pComboBoxSort")->setCurrentText("Popular");
    // The combo keeps its current entry here; the filter comes from the text the signal carries,
    // and "TORVU 2" shows up as printer_type 2 in the repeated search.
    emit child<QComboBox>("m_pComboBoxPrinterType")->textActivated(QString("TORVU 2"));
    child<QLineEdit>("m_pLineEditSearch")->setText("owl");
    QTest::mouseClick(child<QPushButton>("m_pBtnSearch"), Qt::LeftButton);
    // Sort, printer family and search button send one request each, so three are awaited before
    // the sign-out.
    requestsTo("/product/category", 3);
    TevkStore::User::getInstance().setCustomer_id(5);
    TevkStore::User::getInstance().Logout();
    const QList<Fields> sent = requestsTo("/product/search", 1);
    QCOMPARE(sent.size(), 1);
    // The whole map is compared, so a field too many fails as well as one left out. The search
    // goes to another path than the filters and names the text "name" instead of "model_name". The
    // outer parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(sent.first(), (Fields{{"name", "owl"},
                                   {"start", "0"},
                                   {"num", "21"},
                                   {"condition", "purchase"},
                                   {"begin", "0"},
                                   {"end", "0"},
                                   {"printer_type", "2"}}));
}

// The user is signed out because the tests before it cleared the store user. After the refusal the
// search text, the overlay and the service must all be as they were.
void TestNetStoreTitle::cartSignedOutAndDeclinedChangesNothing()
{
    child<QLineEdit>("m_pLineEditSearch")->setText("kept");
    QTest::mouseClick(child<QPushButton>("m_pBtnMycar"), Qt::LeftButton);
    QCOMPARE(m_prompt.asked, 1);
    QCOMPARE(child<QLineEdit>("m_pLineEditSearch")->text(), QString("kept"));
    QVERIFY(!WaitWidget::getInstance()->isVisible());
    // Gives a request sent by mistake time to arrive before the list is checked for being empty.
    QTest::qWait(50);
    QVERIFY(m_service.requests().isEmpty());
}

TEVK_TEST_MAIN(TestNetStoreTitle)
#include "tst_net_store_title.moc"
