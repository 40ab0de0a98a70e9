// The numeric line edit: stepping at the ends of the range, the step switch, the range rewrite and
// the fixed size.
#include "TevkLineEdit.h"

#include "TevkPushButton.h"
#include "TevkTestEnv.h"
#include "helper_widgets.h"
#include <QApplication>
#include <QClipboard>

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QToolTip>
#include <QValidator>

using namespace WidgetsTestHelper;

// Drives a numeric line edit with Qt Test and checks the text it holds, the number it records and
// what it shows once the focus leaves. Qt Test pairs each slot ending in _data with the slot of
// the same name and runs that slot once per row. Each test function builds its own fields, so no
// field passes from one test to the next. The stepping tests mostly call the arrow slots directly
// and need no window. The tests about leaving a field need an active window with real focus,
// because the loss of focus is what they examine.
class TestLineEdit : public QObject
{
    Q_OBJECT
private slots:
    void stepping_data();
    void stepping();
    void arrowsAreWired();
    void stepSwitchOffStillRecordsValue();
    void disconnectedArrowsDoNothing();
    void doubleRangeRewritesText_data();
    void doubleRangeRewritesText();
    void fixedSizeFromBackground();
    void leftFieldShowsTheValueInUse_data();
    void leftFieldShowsTheValueInUse();
    void numberRangeKeepsEveryDigitShown_data();
    void numberRangeKeepsEveryDigitShown();
    void valueInUseGoesWithItsContext_data();
    void valueInUseGoesWithItsContext();
    void judgedFieldDeletedWhileTyping();
    void screenshot();
};

// Each row gives a start text, a string of presses and the text expected after each press. With
// ranged false the range is never set, so the zeros under min and max are mere fillers and the
// field's own default range applies.
void TestLineEdit::stepping_data()
{
    QTest::addColumn<bool>("ranged");
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<float>("step");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("arrows"); // one letter per press: u up, d down
    QTest::addColumn<QStringList>("texts");

    // 1.99 + 0.01 lands on the bound, which is allowed. The second press would give 2.01, so the
    // text stays at 2.
    QTest::newRow("up lands on max, then stays") << true << 0.f << 2.f << 0.01f << "1.99"
                                                 << "uu" << QStringList{"2", "2"};
    QTest::newRow("down lands on zero, then stays") << true << 0.f << 2.f << 0.01f << "0.01"
                                                    << "dd" << QStringList{"0", "0"};
    // 0.01 has no exact float form, so repeated steps carry a small error. The texts must still be
    // the short forms, down to a plain 0 at the end rather than a tiny remainder.
    QTest::newRow("float step hidden by formatting") << true << 0.f << 2.f << 0.01f << "0.02"
                                                     << "uddd" << QStringList{"0.03", "0.02", "0.01", "0"};
    // -95 - 5 is -100, below -99. The whole step is dropped; the field does not move to the bound
    // instead.
    QTest::newRow("below min: no move") << true << -99.f << 99.f << 5.f << "-95"
                                        << "d" << QStringList{"-95"};
    // -94 - 5 is exactly -99, so the first press counts. The second would give -104 and changes
    // nothing.
    QTest::newRow("down to min exactly") << true << -99.f << 99.f << 5.f << "-94"
                                         << "dd" << QStringList{"-99", "-99"};
    // 301 is refused, and the following press down gives 299. That shows the refused press left
    // 300 behind as the number to step from.
    QTest::newRow("up past max: no move") << true << 100.f << 300.f << 1.f << "300"
                                          << "ud" << QStringList{"300", "299"};
    // A tenth is inexact in binary, yet the step from 25.4 must still count as landing on 25.5 and
    // not as passing it.
    QTest::newRow("tenths of a second") << true << 0.1f << 25.5f << 0.1f << "25.4"
                                        << "uu" << QStringList{"25.5", "25.5"};
    QTest::newRow("tenths to the bottom") << true << 0.1f << 25.5f << 0.1f << "0.2"
                                          << "dd" << QStringList{"0.1", "0.1"};
    // An empty text counts as 0 for a step, so one press up gives 1. The next row gives -1, which
    // also shows that the default range reaches below zero.
    QTest::newRow("empty text, default range, up") << false << 0.f << 0.f << 1.f << ""
                                                   << "u" << QStringList{"1"};
    QTest::newRow("empty text, default range, down") << false << 0.f << 0.f << 1.f << ""
                                                     << "d" << QStringList{"-1"};
    // 359.5 + 1 is 360.5, past the default end of 360, so this press is dropped just as with a
    // range that was set.
    QTest::newRow("default range ends at 360") << false << 0.f << 0.f << 1.f << "359.5"
                                               << "u" << QStringList{"359.5"};
}

void TestLineEdit::stepping()
{
    QFETCH(bool, ranged);
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(float, step);
    QFETCH(QString, start);
    QFETCH(QString, arrows);
    QFETCH(QStringList, texts);
    TevkLineEdit edit;
    // The range goes in before the text because setDoubleRange rewrites what the field holds, for
    // example 1.50 to 1.5. In this order the start text reaches the first press as the row gives
    // it.
    if (ranged)
        edit.setDoubleRange(min, max);
    edit.setN(step);
    // The arrows change the text only with this switch on; stepSwitchOffStillRecordsValue covers a
    // field where it is left alone.
    edit.b_stepEnabled = true;
    edit.setText(start);
    // QLineEdit emits textEdited for changes made by the user and not for setText, so the count
    // stays at zero as long as the arrows set the text by program.
    QSignalSpy edited(&edit, &QLineEdit::textEdited);
    QStringList seen;
    for (QChar arrow : arrows) {
        if (arrow == 'u')
            edit.on_upbtn_clicked();
        else
            edit.on_downbtn_clicked();
        // The text is kept after each press and the lists are compared whole, so a wrong step in
        // the middle fails even when the last text is right.
        seen << edit.text();
    }
    QCOMPARE(seen, texts);
    // A step is not an edit by the user.
    QCOMPARE(edited.count(), 0);
}

void TestLineEdit::arrowsAreWired()
{
    TevkLineEdit edit;
    edit.setDoubleRange(0, 2);
    edit.setN(0.01f);
    edit.b_stepEnabled = true;
    edit.setText("1");
    edit.show();
    // The clicks below go to real child buttons, whose places and sizes are settled once the
    // window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QList<TevkPushButton*> arrows = edit.findChildren<TevkPushButton*>();
    QCOMPARE(arrows.size(), 2);
    // findChildren says nothing about the place on screen. Sorting by y puts the upper arrow at
    // index 0 and the lower one at index 1, which the clicks rely on.
    std::sort(arrows.begin(), arrows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    // The expected button has a quarter of the picture's width and its full height: a picture 80
    // wide would give a button 20 wide.
    QCOMPARE(arrows[0]->size(),
             QSize(QPixmap(":/image/lineedit_up").width() / 4, QPixmap(":/image/lineedit_up").height()));
    // The spy starts after setText, so it counts the clicks alone. The text goes 1, 1.01, 1, 0.99,
    // which makes three changes, one for each click.
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    QTest::mouseClick(arrows[0], Qt::LeftButton);
    QCOMPARE(edit.text(), QString("1.01"));
    QTest::mouseClick(arrows[1], Qt::LeftButton);
    QTest::mouseClick(arrows[1], Qt::LeftButton);
    QCOMPARE(edit.text(), QString("0.99"));
    QCOMPARE(changed.count(), 3);
}

// The switch keeps its initial state here. Both presses leave the text alone, but the number in
// the field is still recorded: getReset_value gives 1.5, while it stays at 0 in
// disconnectedArrowsDoNothing.
void TestLineEdit::stepSwitchOffStillRecordsValue()
{
    TevkLineEdit edit;
    edit.setDoubleRange(0, 10);
    edit.setText("1.5");
    edit.on_upbtn_clicked();
    edit.on_downbtn_clicked();
    QCOMPARE(edit.text(), QString("1.5"));
    QCOMPARE(edit.getReset_value(), 1.5f);
}

void TestLineEdit::disconnectedArrowsDoNothing()
{
    TevkLineEdit edit;
    edit.b_stepEnabled = true;
    // Stepping is on, so it is this setting alone that stops the press. It stops more than the
    // step: the recorded value stays 0 instead of becoming 4.
    edit.setB_disconnect(true);
    edit.setText("4");
    edit.on_upbtn_clicked();
    QCOMPARE(edit.text(), QString("4"));
    QCOMPARE(edit.getReset_value(), 0.0f);
}

void TestLineEdit::doubleRangeRewritesText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("not a number") << "abc"
                                  << "0";
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("trailing zero") << "1.50"
                                   << "1.5";
    // Setting the range 0 to 2 brings the text into number form but does not pull it into the
    // range, so 7 survives. Text that is no number, or is empty, becomes 0.
    QTest::newRow("out of range kept") << "7"
                                       << "7";
}

void TestLineEdit::doubleRangeRewritesText()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    TevkLineEdit edit;
    // The text goes in first, the reverse of the order in stepping, because the rewriting of text
    // already present is the subject.
    edit.setText(before);
    edit.setDoubleRange(0, 2);
    QCOMPARE(edit.text(), after);
    // Typing is limited to the range with two decimals.
    int pos = 0;
    QString typed = "2.5";
    // 2.5 lies above the top of 2. Both Intermediate and Invalid pass this check, since a
    // validator may let a user go on typing towards a valid number.
    QVERIFY(edit.validator()->validate(typed, pos) != QValidator::Acceptable);
    typed = "1.25";
    QCOMPARE(edit.validator()->validate(typed, pos), QValidator::Acceptable);
    // 1.255 lies within 0 to 2, so the third decimal is the one thing that can keep it from being
    // acceptable.
    typed = "1.255";
    QVERIFY(edit.validator()->validate(typed, pos) != QValidator::Acceptable);
}

void TestLineEdit::fixedSizeFromBackground()
{
    const QSize background = QPixmap(":/image/lineedit_bg.png").size();
    // A picture that failed to load has an empty size, and the comparison below would then say
    // nothing about the field.
    QVERIFY(!background.isEmpty());
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    auto* edit = new TevkLineEdit;
    // The stretch factor and a host 500 wide invite the layout to widen the field. It must keep
    // the size of its background all the same.
    row->addWidget(edit, 1);
    host.resize(500, 120);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(edit->size(), background);
    QCOMPARE(edit->objectName(), QString("tevklineEdit"));
}

void TestLineEdit::leftFieldShowsTheValueInUse_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QString>("shown");
    QTest::newRow("emptied, focus leaves") << QString() << false << QString("4.100");
    QTest::newRow("emptied, Return") << QString() << true << QString("4.100");
    QTest::newRow("half typed") << QString(".") << false << QString("4.100");
    // 4.1 and 4.100 are the same number, so the text stays as typed. In the next row 2 differs
    // from the value in use, which this test never changes, so 4.100 comes back.
    QTest::newRow("the same number") << QString("4.1") << false << QString("4.1");
    QTest::newRow("another number") << QString("2") << false << QString("4.100");
}

void TestLineEdit::leftFieldShowsTheValueInUse()
{
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(QString, shown);
    QWidget window;
    auto* field = new TevkLineEdit(&window);
    auto* next = new QLineEdit(&window);
    next->move(0, 40);
    field->setValueInUse(field, [] { return QStringLiteral("4.100"); });
    // The start text is written differently from the value in use, so the coming back of 4.100 can
    // be told from a text that was simply left alone.
    field->setText(QStringLiteral("4.1"));
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Selecting all and pressing Backspace empties the field as a user would. For the rows with an
    // empty text keyClicks sends nothing, and the field stays empty.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);
    if (byReturn)
        QTest::keyClick(field, Qt::Key_Return);
    else
        next->setFocus();
    // The check is repeated for a while because a change of focus may take effect later, through
    // the event loop.
    QTRY_COMPARE(field->text(), shown);

    // A field without a value in use keeps what was typed.
    auto* plain = new TevkLineEdit(&window);
    plain->move(0, 80);
    // A child created after its window was shown stays hidden until it is shown itself, and a
    // hidden widget cannot take the focus.
    plain->show();
    plain->setFocus();
    QTRY_VERIFY(plain->hasFocus());
    next->setFocus();
    QTRY_VERIFY(next->hasFocus());
    QCOMPARE(plain->text(), QString());
}

// A field of 0.1 to 25.5 with three decimals whose owner takes what the field shows (as the
// slicing panel does): the text typed is taken whole when the field is left, or refused whole with
// a word that stands beside the field; never a number made of the keys left over.
void TestLineEdit::numberRangeKeepsEveryDigitShown_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("shown"); // once the field is left, and what the owner goes on with
    QTest::addColumn<QString>("word");
    // An accepted number is rewritten with three decimals once the field is left, so 7.25 becomes
    // 7.250.
    QTest::newRow("7.25") << "7.25" << false << "7.250" << QString();
    QTest::newRow("7.125") << "7.125" << false << "7.125" << QString();
    QTest::newRow("the top") << "25.5" << false << "25.500" << QString();
    QTest::newRow("a comma") << "2,5" << false << "2.500" << QString();
    QTest::newRow("1.0") << "1.0" << false << "1.000" << QString();
    QTest::newRow("0.05, below the bottom") << "0.05" << false << "4.100"
                                            << "0.05 is not taken: the smallest value here is 0.1.";
    QTest::newRow("a fourth decimal") << "7.1255" << false << "4.100"
                                      << "7.1255 is not taken: this field keeps 3 decimals.";
    // Pasted text takes another way into the field than keys do, and must end in the same refusal
    // with the same word.
    QTest::newRow("a fourth decimal pasted") << "7.1255" << true << "4.100"
                                             << "7.1255 is not taken: this field keeps 3 decimals.";
    QTest::newRow("above the top") << "25.55" << false << "4.100"
                                   << "25.55 is not taken: the largest value here is 25.5.";
    QTest::newRow("30, its 3 within the range") << "30" << false << "4.100"
                                                << "30 is not taken: the largest value here is 25.5.";
    // 1e1 would be 10, well within the range. It is refused for its form, so a check of the range
    // alone would not do.
    QTest::newRow("an exponent") << "1e1" << false << "4.100"
                                 << "\"1e1\" is not taken: only a number is.";
    QTest::newRow("a letter") << "7a" << false << "4.100"
                              << "\"7a\" is not taken: only a number is.";
    QTest::newRow("emptied") << QString() << false << "4.100"
                             << "No number was typed: the value before is kept.";
}

void TestLineEdit::numberRangeKeepsEveryDigitShown()
{
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, shown);
    QFETCH(QString, word);
    QWidget window;
    window.resize(300, 120);
    auto* field = new TevkLineEdit(&window);
    auto* next = new QLineEdit(&window);
    next->move(0, 60);
    field->setNumberRange(0.1, 25.5, 3);
    // This stands for the owner's setting. The slot below is its only writer, and the value-in-use
    // function reads it back as text with three decimals, so 4.1 becomes 4.100.
    double inUse = 4.1;
    QObject::connect(field, &QLineEdit::textChanged, [&] {
        // textChanged also comes for half-typed text. Without the question to holdsTakenValue the
        // owner would pick up 7 on the way to 7.25, and the check made before the Tab would fail.
        if (field->holdsTakenValue() && !field->text().isEmpty())
            inUse = field->text().toDouble();
    });
    field->setValueInUse(field, [&] { return QString::number(inUse, 'f', 3); });
    field->setText(QStringLiteral("4.100"));
    QSignalSpy refused(field, &TevkLineEdit::refused);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    if (pasted) {
        QApplication::clipboard()->setText(typed);
        field->paste();
    } else {
        QTest::keyClicks(field, typed);
    }
    // Nothing is taken or cut while typing.
    QCOMPARE(field->text(), typed);
    QCOMPARE(QString::number(inUse, 'f', 3), QStringLiteral("4.100"));
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_VERIFY(!field->hasFocus());
    QCOMPARE(field->text(), shown);
    QCOMPARE(QString::number(inUse, 'f', 3), shown);
    // A row with an empty word expects no refusal signal at all; otherwise the first argument of
    // the last signal must be the exact sentence.
    QCOMPARE(refused.isEmpty() ? QString() : refused.last().at(0).toString(), word);
    // The word stands beside the field after the Tab that left it, until the next key.
    QCoreApplication::processEvents();
    QCOMPARE(field->shownRefusal(), word);
    auto* note = window.findChild<QLabel*>(QStringLiteral("numberFieldRefusal"));
    // An accepted row passes whether the label is hidden or was never created. A refused row needs
    // it present and visible.
    QCOMPARE(note && note->isVisible(), !word.isEmpty());
    // The key goes to the other field, so the word must vanish although the refusing field itself
    // gets no input.
    QTest::keyClick(next, Qt::Key_A);
    QCOMPARE(field->shownRefusal(), QString());
}

namespace {
// Owns a field it puts its value in use into, and says (through flags outside it) whether the
// field asked for that value once its destructor had begun.
class FieldOwner : public QWidget
{
public:
    FieldOwner(QWidget* fieldParent, bool* dying, int* askedWhileDying) : m_dying(dying)
    {
        field = new TevkLineEdit(fieldParent ? fieldParent : this);
        // The context is a member, not the owner itself: a QObject that is the owner would be
        // destroyed later, in the base destructor. The function holds copies of the two pointers
        // and nothing of the owner, so it can count a late call without touching a half-destroyed
        // object.
        field->setValueInUse(&m_members, [dying, askedWhileDying] {
            if (*dying)
                ++*askedWhileDying;
            return QStringLiteral("1.000");
        });
    }
    // A destructor's body runs before the members and the base class are destroyed, so the flag is
    // already up when m_members goes and when QWidget deletes its children.
    ~FieldOwner() override { *m_dying = true; }
    TevkLineEdit* field = nullptr;

private:
    bool* m_dying;
    QObject m_members; // goes with the owner's members, before its base destructor runs
};
} // namespace

void TestLineEdit::valueInUseGoesWithItsContext_data()
{
    QTest::addColumn<bool>("fieldInOwner");
    // The owner is a window: its base destructor closes it, which takes the focus from the field
    // while the owner's own members are gone.
    QTest::newRow("the field is the owner's child") << true;
    // The owner goes first; the field is left later.
    QTest::newRow("the field lives on after the owner") << false;
}

void TestLineEdit::valueInUseGoesWithItsContext()
{
    QFETCH(bool, fieldInOwner);
    QWidget window;
    auto* next = new QLineEdit(&window);
    next->move(0, 40);
    bool dying = false;
    int askedWhileDying = 0;
    auto* owner = new FieldOwner(fieldInOwner ? nullptr : &window, &dying, &askedWhileDying);
    TevkLineEdit* field = owner->field;
    // Focus needs the active window, which is the owner where the field is its child and the plain
    // window otherwise.
    QWidget* active = fieldInOwner ? static_cast<QWidget*>(owner) : &window;
    window.show();
    active->show();
    QApplication::setActiveWindow(active);
    QVERIFY(QTest::qWaitForWindowActive(active));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // The typed 2 differs from 1.000, so leaving the field while its context lived would be a
    // reason to ask for the value in use.
    QTest::keyClicks(field, "2");
    delete owner;
    QVERIFY(dying);
    // Where the field is the owner's child it has been deleted with it, and the pointer must not
    // be used any more. In the other row the field is still alive in the window.
    if (!fieldInOwner) {
        next->setFocus();
        QTRY_VERIFY(!field->hasFocus());
        // Nothing to put back: the text stays as typed.
        QCOMPARE(field->text(), QString("2"));
    }
    QCOMPARE(askedWhileDying, 0);
}

namespace {
// A judged field that says (through a flag outside it) when its destructor has begun.
class DyingField : public TevkLineEdit
{
public:
    DyingField(QWidget* parent, bool* dying) : TevkLineEdit(parent), m_dying(dying) {}
    // This body runs before the TevkLineEdit destructor, so a call made from the base destructor
    // finds the flag set and is counted.
    ~DyingField() override { *m_dying = true; }

private:
    bool* m_dying;
};
} // namespace

void TestLineEdit::judgedFieldDeletedWhileTyping()
{
    // The base destructor takes the focus from the field: what it holds typed is judged by nobody
    // then, and the value in use, read through the field's own members, is not asked for.
    QWidget window;
    window.resize(300, 120);
    auto* next = new QLineEdit(&window);
    next->move(0, 60);
    bool dying = false;
    int askedWhileDying = 0;
    // The context outlives the field here, so the end of the context cannot be what keeps the
    // function from being called. That sets this case apart from valueInUseGoesWithItsContext.
    QObject owner;
    auto* field = new DyingField(&window, &dying);
    field->setNumberRange(0.1, 25.5, 3);
    field->setValueInUse(&owner, [&dying, &askedWhileDying] {
        if (dying)
            ++askedWhileDying;
        return QStringLiteral("4.100");
    });
    field->setText(QStringLiteral("4.100"));
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, "x");
    // Makes sure the x arrived as an edit by the user. An untouched field would have nothing to
    // judge, and the zero count below would prove nothing.
    QVERIFY(field->isModified());
    delete field;
    QVERIFY(dying);
    QCOMPARE(askedWhileDying, 0);
}

void TestLineEdit::screenshot()
{
    applyTheme();
    QWidget host;
    host.setStyleSheet("background: white;");
    auto* rows = new QVBoxLayout(&host);
    struct Field
    {
        const char* label;
        const char* value;
        // A pointer to a member function lets one loop build all three rows, each calling its own
        // unit method on its own field.
        void (TevkLineEdit::*unit)();
    };
    const Field fields[] = {{"Lift height", "5.25", &TevkLineEdit::mmlabelshow},
                            {"Rotation", "90", &TevkLineEdit::degreelabelshow},
                            {"Exposure", "8.5", &TevkLineEdit::secondlabelshow}};
    TevkLineEdit* first = nullptr;
    for (const Field& f : fields) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(f.label));
        auto* edit = new TevkLineEdit;
        edit->setDoubleRange(0, 360);
        edit->setText(f.value);
        (edit->*f.unit)();
        row->addWidget(edit);
        rows->addLayout(row);
        if (!first)
            first = edit;
    }
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    saveScreenshot(&host, "line_edit");
    saveScreenshot(first, "line_edit_single");
    // The style sheet belongs to the application and outlives this function, so it is emptied
    // here.
    qApp->setStyleSheet(QString());
}

TEVK_TEST_MAIN(TestLineEdit)
#include "tst_line_edit.moc"
