// The pager: button states after the owner sets the count and the page, clamping of next,
// previous and typed pages, and the one error box for a typed page out of range.
#include "PageWidget.h"
#include "TevkMessageBox.h"
#include "TevkTestEnv.h"
#include "helper_store.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// Pointers to the pager's controls, which the pager owns; they hold only as long as it lives. The
// "last" button is the one for the previous page, not for the final one.
struct Parts
{
    QPushButton* last;
    QPushButton* next;
    QLineEdit* field;
    QLabel* total;
};

// The values follow the order of the fields in Parts. Both buttons have the same type, so swapping
// them would still compile.
Parts parts(PageWidget& pager)
{
    return {pager.findChild<QPushButton*>("m_pBtnLast"), pager.findChild<QPushButton*>("m_pBtnNext"),
            pager.findChild<QLineEdit*>("m_pLineeditCurrentPage"), pager.findChild<QLabel*>("m_pLabelTotalPage")};
}

using Step = QPair<QString, int>; // "total" or "current", and the number
} // namespace
// Lets a test table hold a list of steps as a column. The macro specialises a Qt template and
// therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Step>)

class TestStorePager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void states_data();
    void states();
    void buttons_data();
    void buttons();
    void typedPage_data();
    void typedPage();
    void fieldTakesOnlyShortNumbers_data();
    void fieldTakesOnlyShortNumbers();

private:
    QStringList m_boxes; // the texts of every error box, answered at once
};

void TestStorePager::init()
{
    m_boxes.clear();
    // Runs for each data row, so m_boxes holds only that row's boxes. The answer comes at once, as
    // an open box would stop the test.
    TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
        m_boxes << labelTexts(box);
        return 1;
    });
}

void TestStorePager::cleanup()
{
    // The hook captures this, so it is taken out again after each row.
    TevkMessageBox::setAnswerHook({});
}

void TestStorePager::states_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("lastEnabled");
    QTest::addColumn<bool>("nextEnabled");

    QTest::newRow("new pager") << QList<Step>{} << "0"
                               << "0" << true << true;
    // Page 2 still lies below the new count of 3, so the field keeps its 2, but both buttons stay
    // off until the owner calls setCurrentPage(). The next row adds that call and gets both back.
    QTest::newRow("count below the page waits for the owner")
        << QList<Step>{{"total", 5}, {"current", 2}, {"total", 3}} << "2"
        << "3" << false << false;
    QTest::newRow("owner sets the page after the count")
        << QList<Step>{{"total", 5}, {"current", 2}, {"total", 3}, {"current", 2}} << "2"
        << "3" << true << true;
    QTest::newRow("count on a fresh field starts at 1") << QList<Step>{{"total", 5}} << "1"
                                                        << "5" << false << true;
    // Here page 5 is not below the new count of 5, so the pager goes back to page 1, where only
    // next is enabled.
    QTest::newRow("count at the page resets to 1") << QList<Step>{{"total", 9}, {"current", 5}, {"total", 5}} << "1"
                                                   << "5" << false << true;
    QTest::newRow("last page") << QList<Step>{{"total", 4}, {"current", 4}} << "4"
                               << "4" << true << false;
    QTest::newRow("one page of one") << QList<Step>{{"total", 1}} << "1"
                                     << "1" << false << false;
    // With no pages next is still enabled at first; the row "next with no pages" in buttons_data
    // covers the click that follows.
    QTest::newRow("no pages") << QList<Step>{{"total", 0}} << "1"
                              << "0" << false << true;
}

void TestStorePager::states()
{
    QFETCH(QList<Step>, steps);
    PageWidget pager;
    // The steps run in the order of the list, and that order matters: a count set after a page can
    // turn the buttons off or reset the page.
    for (const Step& step : steps) {
        if (step.first == "total")
            pager.setTotalPage(step.second);
        else
            pager.setCurrentPage(step.second);
    }
    const Parts p = parts(pager);
    QTEST(p.field->text(), "field");
    QTEST(p.total->text(), "total");
    QTEST(p.last->isEnabled(), "lastEnabled");
    QTEST(p.next->isEnabled(), "nextEnabled");
}

void TestStorePager::buttons_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("next"); // next or previous
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("fieldAfter");

    // sig_next and sig_last carry the page in the field, not the one to go to: next from 3 sends
    // 3. A number outside the range is clamped first and sent as sig_jumpPage instead, so 9 of 4
    // becomes a jump to 4.
    QTest::newRow("next from typed 3") << 4 << "3" << true << "next" << 3 << "3";
    QTest::newRow("next on the last typed page still asks") << 4 << "4" << true << "next" << 4 << "4";
    QTest::newRow("previous from 2") << 4 << "2" << false << "last" << 2 << "2";
    QTest::newRow("next past the end clamps") << 4 << "9" << true << "jump" << 4 << "4";
    QTest::newRow("previous from 0 clamps to 1") << 4 << "0" << false << "jump" << 1 << "1";
    // Clamping to a count of 0 gives page 0, not 1.
    QTest::newRow("next with no pages") << 0 << "1" << true << "jump" << 0 << "0";
}

void TestStorePager::buttons()
{
    QFETCH(int, total);
    QFETCH(QString, typed);
    QFETCH(bool, next);
    PageWidget pager;
    pager.setTotalPage(total);
    const Parts p = parts(pager);
    p.field->setText(typed);
    p.last->setEnabled(true); // the user reaches the button whatever the states say
    p.next->setEnabled(true);
    QSignalSpy lastSpy(&pager, &PageWidget::sig_last);
    QSignalSpy nextSpy(&pager, &PageWidget::sig_next);
    QSignalSpy jumpSpy(&pager, &PageWidget::sig_jumpPage);
    QTest::mouseClick(next ? p.next : p.last, Qt::LeftButton);

    QFETCH(QString, signal);
    QSignalSpy& fired = signal == "next" ? nextSpy : signal == "last" ? lastSpy : jumpSpy;
    // The sum over all three spies shows that one click emits one signal in total, so a clamped
    // click does not send next or last besides the jump.
    QCOMPARE(lastSpy.count() + nextSpy.count() + jumpSpy.count(), 1);
    QCOMPARE(fired.count(), 1);
    QTEST(fired.first().at(0).toInt(), "page");
    QCOMPARE(fired.first().at(1).toInt(), total);
    QTEST(p.field->text(), "fieldAfter");
    // Clamping after a button click is silent; the error box belongs to pages typed and confirmed
    // with Return.
    QVERIFY(m_boxes.isEmpty());
    if (total == 0) {
        QVERIFY(!p.last->isEnabled());
        QVERIFY(!p.next->isEnabled());
    }
}

void TestStorePager::typedPage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<bool>("box");

    // A page out of range goes to the nearest end, 7 of 4 to 4 and 0 to 1, and brings the box. A
    // page in range leaves the field untouched, so "  2" is read as 2 and keeps its spaces.
    QTest::newRow("7 of 4") << "7" << 4 << "4" << true;
    QTest::newRow("0") << "0" << 1 << "1" << true;
    QTest::newRow("3") << "3" << 3 << "3" << false;
    QTest::newRow("leading spaces") << "  2" << 2 << "  2" << false;
    QTest::newRow("five digits") << "99999" << 4 << "4" << true;
}

void TestStorePager::typedPage()
{
    QFETCH(QString, typed);
    QFETCH(bool, box);
    QFETCH(int, page);
    PageWidget pager;
    pager.setTotalPage(4);
    const Parts p = parts(pager);
    p.field->setText(typed);
    // The box comes before the signal, so the owner asks for the page after the user saw why.
    QStringList boxesAtSignal;
    QList<int> jumped;
    connect(&pager, &PageWidget::sig_jumpPage, this, [&](int page, int total) {
        // Copies the boxes seen so far at the moment of the signal. A box that came only
        // afterwards would be in m_boxes but not in this copy.
        boxesAtSignal = m_boxes;
        jumped << page << total;
    });
    QTest::keyClick(p.field, Qt::Key_Return);
    // Each signal adds two numbers, so the comparison also fails if the jump is sent twice or not
    // at all.
    QCOMPARE(jumped, (QList<int>{page, 4}));
    QTEST(p.field->text(), "fieldAfter");
    QCOMPARE(boxesAtSignal.size(), box ? 1 : 0);
    if (box) {
        QVERIFY2(m_boxes.first().contains("Invalid page number,please try again."), qPrintable(m_boxes.first()));
        QVERIFY(m_boxes.first().contains("Error"));
    }
}

void TestStorePager::fieldTakesOnlyShortNumbers_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("field");

    // The field takes at most five characters. A refused key is dropped and typing goes on, so
    // "1a2" ends as "12"; spaces are taken in front of the number but not behind it.
    QTest::newRow("six digits") << "123456"
                                << "12345";
    QTest::newRow("letter") << "1a2"
                            << "12";
    QTest::newRow("trailing space") << "12 "
                                    << "12";
    QTest::newRow("leading spaces") << "  12"
                                    << "  12";
}

void TestStorePager::fieldTakesOnlyShortNumbers()
{
    PageWidget pager;
    const Parts p = parts(pager);
    // A new pager shows "0", which would otherwise take up one of the five places.
    p.field->clear();
    QFETCH(QString, keys);
    // The keys are sent one at a time, as from a user, so each one passes the field's input check;
    // setText() would put in the whole text at once.
    QTest::keyClicks(p.field, keys);
    QTEST(p.field->text(), "field");
}

TEVK_TEST_MAIN(TestStorePager)
#include "tst_store_pager.moc"
