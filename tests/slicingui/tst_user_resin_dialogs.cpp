// The user resin list and the resin parameter dialog: adding, editing and removing user resins,
// the name rule and the field ranges, the thickness table with its choice boxes, the four
// refusals of OK, and what reaches the user resin file.
#include "Dialog.h"
#include "TevkSelfDefineResin.h"
#include "ThicknessEditDialog.h"
#include "helper_slicingui.h"

#include "TevkModalAnswerer.h"
#include "TevkSliceConfigureModel.h"
#include "TevkTestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeView>

using SlicingUiTestHelper::MessageLog;

namespace {
// These strings are matched whole against the log, so a change of wording in the dialog has to be
// made here too.
const QString kEmptyName = "Warning|Resin Name is Null or empty. Please try again.";
const QString kBadName =
    "Warning|Resin Name contains invalid characters or starts with the occupied letter k. Please try again.";
const QString kTakenName = "Warning|Resin Name already exists. Please enter a different Resin Name.";
const QString kNoThickness = "Warning|Layer Thickness Settings must contain at least one layer thickness.";

// A missing widget ends the whole test program with its name, so callers can use the result
// without a check, also inside the answer lambdas. T has to fit the widget's class, or the lookup
// finds nothing.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(name);
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

// Fills the next thickness editor and presses its OK.
void answerThickness(TevkModalAnswerer& answerer, const QString& thickness, double others, double firstThree)
{
    // The values are captured by copy because the lambda runs later, after this function has
    // returned and the editor is open.
    answerer.act([=](QWidget* w) {
        auto* editor = qobject_cast<ThicknessEditDialog*>(w);
        // A window of another kind is closed, so that a wrong dialog cannot keep the click that
        // opened it waiting.
        if (!editor) {
            w->close();
            return;
        }
        child<QLineEdit>(editor, "thicknessLineEdit")->setText(thickness);
        editor->setExposure(others);
        editor->setFirstThreeExposure(firstThree);
        child<QPushButton>(editor, "ok")->click();
    });
}

// The answer is set up before the click, since the editor is modal and the click does not return
// until it is closed. The last two arguments are the exposure of the other layers and that of the
// first three, in that order.
void addThickness(Dialog& d, const QString& thickness, double others, double firstThree)
{
    TevkModalAnswerer answerer;
    answerThickness(answerer, thickness, others, firstThree);
    child<QPushButton>(&d, "add")->click();
    // In a helper QVERIFY records the failure and leaves only the helper; the calling test runs
    // on.
    QVERIFY(answerer.answered());
}

// Types the name as a user would and finishes the edit with Enter.
void typeName(Dialog& d, const QString& name)
{
    QLineEdit* edit = child<QLineEdit>(&d, "resinLineEdit");
    // Clearing first lets the typed name replace a loaded one. The keys then pass through the
    // field's validator, which setText() would not do.
    edit->clear();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The spy is set before the click and read right after it. A refused OK leaves the dialog usable,
// so a test can correct its input and press again on the same object.
bool pressOk(Dialog& d)
{
    QSignalSpy accepted(&d, &QDialog::accepted);
    child<QPushButton>(&d, "ok")->click();
    return accepted.count() == 1;
}

// Gives one string per row: thickness, exposure of the other layers, exposure of the first three.
// addThickness(d, "0.05", 2.5, 12.0) thus reads back as "0.050 mm|2.5 s|12 s". The view has to be
// backed by a QStandardItemModel.
QStringList tableTexts(Dialog& d)
{
    auto* model = qobject_cast<QStandardItemModel*>(child<QTreeView>(&d, "treeView")->model());
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->item(r, 0)->text() + "|" + model->item(r, 1)->text() + "|" + model->item(r, 2)->text();
    return rows;
}

// The texts keep the order of the box, so comparing the lists also pins the position that
// setCurrentIndex() relies on.
QStringList boxTexts(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// A complete resin for the loading tests. The two groups choose different thicknesses and differ
// in most other values, so mixing up the groups shows in a comparison.
ResinSetting storedResin(const QString& name)
{
    ResinSetting r;
    r.name = name;
    r.userDefine = true;
    r.bindPrinter = "0";
    // Each entry holds thickness, exposure, first-three exposure, flickerValue and flickerRatio,
    // filled by position. The exposures agree with the groups below: 0.05 gives the first three 12
    // s, 0.1 gives the others 4 s.
    r.thicknessSetting = {{"0.05", "2.5", "12", "0.8", "0.3"}, {"0.1", "4", "15", "1", "0"}};
    r.firstThree = {"firstThree", "Default", {}};
    r.firstThree.parameter.thickness = 0.05;
    r.firstThree.parameter.exposure = 12.0f;
    r.firstThree.parameter.cooldown = 4; // not in the list
    r.firstThree.parameter.speed = 10;
    r.firstThree.parameter.liftHeight = 8;
    r.firstThree.parameter.ledPower = 280;
    r.firstThree.parameter.offsetX = 0.95f;
    r.firstThree.parameter.offsetY = 1.0f;
    r.firstThree.parameter.infill = 10;
    r.others = {"others", "Default", {}};
    // This names the second list entry, while the first-three group names the first.
    r.others.parameter.thickness = 0.1;
    r.others.parameter.exposure = 4.0f;
    r.others.parameter.cooldown = 2;
    r.others.parameter.speed = -1;
    r.others.parameter.liftHeight = 15;
    r.others.parameter.ledPower = 200;
    r.others.parameter.pixelShrink = 0.05f;
    r.others.parameter.flicker = true;
    r.others.parameter.offsetX = 1.0f;
    r.others.parameter.offsetY = 1.05f;
    r.others.parameter.infill = 10;
    return r;
}

QStringList builtInNames()
{
    TevkSliceConfigureModel model;
    QStringList names;
    for (const auto& p : model.getResinNamePairList())
        names << p.first;
    return names;
}
} // namespace

// The tests work the dialogs through their widgets, found by object name, and then read the record
// or the resin file. Modal windows are answered by a TevkModalAnswerer that must be told what to
// do before the click or double click that opens them. The user resin file on disk is the one
// state that outlives a test, which is why init() removes it.
class TestUserResinDialogs : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init() before every test function and every data row. With the file gone, a
    // resin stored by an earlier test is not loaded again and the ids start over at 1000. If there
    // is no file, remove() just returns false.
    void init() { QFile::remove(TevkSliceConfigureModel::userResinFilePath()); }

    void blankDialogStartsWithItsDefaults()
    {
        Dialog d;
        QCOMPARE(d.size(), QSize(477, 704));
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
        // Auto in these boxes is -1 in the record, as the loop over both groups checks further
        // down.
        for (const char* box : {"cooldownFirstThree", "cooldownOthers", "speedFirstThree", "speedOthers",
                                "heightFirstThree", "heightOthers"})
            QCOMPARE(child<QComboBox>(&d, box)->currentText(), QString("Auto"));
        QCOMPARE(boxTexts(child<QComboBox>(&d, "cooldownOthers")),
                 (QStringList{"Auto", "0 s", "1 s", "2 s", "3 s", "5 s", "10 s", "15 s", "20 s"}));
        QCOMPARE(boxTexts(child<QComboBox>(&d, "speedOthers")), (QStringList{"Auto", "High", "Medium", "Low"}));
        QCOMPARE(boxTexts(child<QComboBox>(&d, "heightOthers")), (QStringList{"Auto", "3 mm", "8 mm", "15 mm"}));
        QCOMPARE(child<QSpinBox>(&d, "powerFirstThree")->value(), 250);
        QCOMPARE(child<QSpinBox>(&d, "powerOthers")->value(), 250);
        // The thickness boxes offer what the table holds, so they are empty together with it,
        // although the record already carries 0.1 as its thickness.
        QCOMPARE(child<QComboBox>(&d, "thicknessFirstThree")->count(), 0);
        QCOMPARE(child<QComboBox>(&d, "ThicknessOthers")->count(), 0);
        QVERIFY(tableTexts(d).isEmpty());
        // The exposure is not typed here; it comes from the thickness chosen for the group.
        QVERIFY(child<QLineEdit>(&d, "exposureFirstThree")->isReadOnly());

        const ResinSetting& r = d.getResinSetting();
        QCOMPARE(r.id, 0);
        QVERIFY(r.userDefine);
        QCOMPARE(r.bindPrinter, QString("0"));
        // Both groups start with the same values and differ only in their type, which is checked
        // after the loop.
        for (const SlicePreference* p : {&r.firstThree, &r.others}) {
            QCOMPARE(p->name, QString("Default"));
            QCOMPARE(p->parameter.thickness, 0.1);
            QCOMPARE(p->parameter.exposure, 3.0f);
            QCOMPARE(p->parameter.cooldown, -1);
            QCOMPARE(p->parameter.speed, -1);
            QCOMPARE(p->parameter.liftHeight, -1);
            QCOMPARE(p->parameter.ledPower, 250);
            QCOMPARE(p->parameter.infill, 10);
            QCOMPARE(p->parameter.offsetX, 1.0f);
            QCOMPARE(p->parameter.flickerValue, 1.0f);
        }
        QCOMPARE(r.firstThree.type, QString("firstThree"));
        QCOMPARE(r.others.type, QString("others"));

        MessageLog log;
        // Name and thickness are both missing, yet a single message comes: the name is checked
        // first and ends the attempt.
        QVERIFY(!pressOk(d));
        QCOMPARE(log.only(), kEmptyName);

        // A single character may be typed but never reaches the record.
        typeName(d, "A");
        QCOMPARE(child<QLineEdit>(&d, "resinLineEdit")->text(), QString("A"));
        log.clear();
        QVERIFY(!pressOk(d));
        // The message is the one for an empty name because the record still has none. A loaded "A"
        // does reach the check and gets the invalid-name message in okChecksTheName().
        QCOMPARE(log.only(), kEmptyName);
    }

    void typingKeepsTheNameRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "My Resin"
                               << "My Resin";
        QTest::newRow("capital K") << "Kestrel"
                                   << "Kestrel";
        // The first k is refused, which leaves the field empty; e then becomes the first character
        // and the rest follows.
        QTest::newRow("leading k") << "kestrel"
                                   << "estrel";
        QTest::newRow("inner k") << "Ak"
                                 << "Ak";
        // The limit is 49 characters, so the fiftieth key has no effect.
        QTest::newRow("50 characters") << QString(50, 'x') << QString(49, 'x');
        // One row for each forbidden character. Only that key is dropped and typing goes on, so
        // a%b becomes ab.
        for (QChar c : QString("%&',;=?$*/\\<>|:\""))
            QTest::newRow(qPrintable(QString("with ") + c)) << QString("a") + c + "b"
                                                            << "ab";
    }
    void typingKeepsTheNameRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Dialog d;
        typeName(d, typed);
        QCOMPARE(child<QLineEdit>(&d, "resinLineEdit")->text(), shown);
        // Once Enter has finished the edit, the record holds the name as shown, provided it has at
        // least two characters.
        QCOMPARE(d.getResinSetting().name, shown.size() >= 2 ? shown : QString());
    }

    void okChecksTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("two characters") << "AB"
                                        << "";
        // Together with the row above this marks both ends of the allowed length, 2 and 49.
        QTest::newRow("49 characters") << QString(49, 'x') << "";
        QTest::newRow("50 characters") << QString(50, 'x') << kBadName;
        QTest::newRow("one character") << "A" << kBadName;
        QTest::newRow("leading k") << "kMine" << kBadName;
        // Only the small k is reserved at the start.
        QTest::newRow("leading K") << "KMine"
                                   << "";
        QTest::newRow("taken user name") << "Other" << kTakenName;
        // Blanks at both ends are cut before the name is compared with the taken ones.
        QTest::newRow("taken name with blanks") << " Other " << kTakenName;
        // This name is also in the taken list, but the name rule is checked first, on the text
        // without its blanks, so the leading k decides the message.
        QTest::newRow("built-in name with a blank") << " kABS WHITE" << kBadName;
        // The comparison with taken names respects case: OTHER and Other are two names.
        QTest::newRow("taken in other case") << "OTHER"
                                             << "";
        // Nothing is left after cutting the blanks, so this counts as empty and not as invalid.
        QTest::newRow("blanks only") << "   " << kEmptyName;
        for (QChar c : QString("%&',;=?$*/\\<>|:\""))
            QTest::newRow(qPrintable(QString("with ") + c)) << QString("a") + c + "b" << kBadName;
    }
    void okChecksTheName()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Loaded names skip the field's validator, as a name from the resin file does.
        Dialog d;
        d.setExistedResinNameList({"kABS WHITE", "Other"});
        // The stored resin brings two thicknesses, so a refusal here can come only from the name.
        d.setResinSetting(storedResin(name));
        // Loading shows the name whole, even with 50 characters or outer blanks; nothing is cut
        // before OK judges it.
        QCOMPARE(child<QLineEdit>(&d, "resinLineEdit")->text(), name);
        MessageLog log;
        QCOMPARE(pressOk(d), message.isEmpty());
        QCOMPARE(log.messages().join(";"), message);
    }

    void okWantsAThickness()
    {
        Dialog d;
        // A valid name comes first, because OK would otherwise stop at the name and never reach
        // the thickness check.
        typeName(d, "Mine");
        MessageLog log;
        QVERIFY(!pressOk(d));
        QCOMPARE(log.only(), kNoThickness);
        addThickness(d, "0.05", 2.5, 12.0);
        // The log still holds the refusal; clearing it makes the later check speak for the second
        // OK alone.
        log.clear();
        QVERIFY(pressOk(d));
        QVERIFY(log.messages().isEmpty());
        QCOMPARE(d.getResinSetting().name, QString("Mine"));
    }

    void thicknessesAreSortedAndGroupsFollowTheFirst()
    {
        Dialog d;
        QComboBox* first = child<QComboBox>(&d, "thicknessFirstThree");
        QComboBox* others = child<QComboBox>(&d, "ThicknessOthers");
        addThickness(d, "0.1", 4.0, 15.0);
        // Both groups take the first thickness at once.
        QCOMPARE(child<QLineEdit>(&d, "exposureFirstThree")->text(), QString("15 s"));
        QCOMPARE(child<QLineEdit>(&d, "exposureOthers")->text(), QString("4 s"));
        QCOMPARE(d.getResinSetting().firstThree.parameter.exposure, 15.0f);
        QCOMPARE(d.getResinSetting().others.parameter.exposure, 4.0f);

        // The smaller value is added second to show the sorting: it goes to index 0 and moves 0.1
        // to index 1.
        addThickness(d, "0.05", 2.5, 12.0);
        QCOMPARE(tableTexts(d), (QStringList{"0.050 mm|2.5 s|12 s", "0.100 mm|4 s|15 s"}));
        // The boxes write the shortest form, 0.05 mm, where the table pads to three decimals,
        // 0.050 mm.
        QCOMPARE(boxTexts(first), (QStringList{"0.05 mm", "0.1 mm"}));
        QCOMPARE(boxTexts(others), (QStringList{"0.05 mm", "0.1 mm"}));
        // The choice follows the thickness and not the index: 0.1 stays chosen although it moved
        // from 0 to 1.
        QCOMPARE(first->currentText(), QString("0.1 mm"));
        const ThicknessSetting& list = d.getResinSetting().thicknessSetting;
        QCOMPARE(list.size(), 2);
        // The record stores plain numbers as text, without the unit and the padding of the table.
        QCOMPARE(list.at(0).thickness, QString("0.05"));
        QCOMPARE(list.at(0).exposure, QString("2.5"));
        QCOMPARE(list.at(0).firstThreeExposure, QString("12"));

        // A taken thickness is refused by the editor, which stays open until cancelled.
        {
            MessageLog log;
            // The answer has to be set before the click on add, which waits for the editor.
            TevkModalAnswerer answerer;
            answerer.act([](QWidget* w) {
                child<QLineEdit>(w, "thicknessLineEdit")->setText("0.050");
                child<QPushButton>(w, "ok")->click();
                // The refusal leaves the editor open, so without this cancel the click on add
                // would not return.
                child<QPushButton>(w, "cancel")->click();
            });
            child<QPushButton>(&d, "add")->click();
            QCOMPARE(log.only(), QString("Warning|Layer Thickness already exists. Please enter a different Layer "
                                         "Thickness."));
            QCOMPARE(tableTexts(d).size(), 2);
        }

        // Choosing in one box changes that group only.
        others->setCurrentIndex(0);
        // The others group now has 0.05 with its 2.5 s, while the first-three group stays at 0.1.
        QCOMPARE(d.getResinSetting().others.parameter.thickness, 0.05);
        QCOMPARE(d.getResinSetting().others.parameter.exposure, 2.5f);
        QCOMPARE(d.getResinSetting().firstThree.parameter.thickness, 0.1);
    }

    void changingTheExposuresOfAChosenThickness()
    {
        Dialog d;
        addThickness(d, "0.05", 2.5, 12.0);
        addThickness(d, "0.1", 4.0, 15.0);
        // Both groups had taken 0.05, the first thickness added. Moving the others to 0.1 makes
        // the groups differ, so the edit of 0.05 below may touch only the first three.
        child<QComboBox>(&d, "ThicknessOthers")->setCurrentIndex(1);
        QTreeView* view = child<QTreeView>(&d, "treeView");

        // Same thickness: only the exposures change, in the row, the list and the groups that chose it.
        TevkModalAnswerer answerer;
        answerer.act([](QWidget* w) {
            // The editor opens with the row's own thickness, and OK takes it unchanged, so that
            // value cannot be among the taken ones handed to the editor.
            QCOMPARE(child<QLineEdit>(w, "thicknessLineEdit")->text(), QString("0.050"));
            auto* editor = qobject_cast<ThicknessEditDialog*>(w);
            editor->setExposure(3.3);
            editor->setFirstThreeExposure(11.5);
            child<QPushButton>(w, "ok")->click();
        });
        // Emitting the signal directly needs no visible view and no mouse position. The column
        // does not matter: this one is 1, the later ones are 0, and the editor opens each time.
        emit view->doubleClicked(view->model()->index(0, 1));
        QVERIFY(answerer.answered());
        QCOMPARE(tableTexts(d), (QStringList{"0.050 mm|3.3 s|11.5 s", "0.100 mm|4 s|15 s"}));
        const ResinSetting& r = d.getResinSetting();
        QCOMPARE(r.thicknessSetting.at(0).exposure, QString("3.3"));
        QCOMPARE(r.thicknessSetting.at(0).firstThreeExposure, QString("11.5"));
        // The first-three group had chosen 0.05, so its field and its record both follow to 11.5.
        QCOMPARE(child<QLineEdit>(&d, "exposureFirstThree")->text(), QString("11.5 s"));
        QCOMPARE(r.firstThree.parameter.exposure, 11.5f);
        // The others chose 0.1, so their 4 s must not move.
        QCOMPARE(child<QLineEdit>(&d, "exposureOthers")->text(), QString("4 s"));
        QCOMPARE(r.others.parameter.exposure, 4.0f);

        // A new thickness: the row moves into order and the boxes follow.
        answerer.act([](QWidget* w) {
            child<QLineEdit>(w, "thicknessLineEdit")->setText("0.2");
            child<QPushButton>(w, "ok")->click();
        });
        emit view->doubleClicked(view->model()->index(0, 0));
        QVERIFY(answerer.answered());
        // The edited row keeps its exposures, 3.3 s and 11.5 s, and goes behind 0.100 because 0.2
        // is larger.
        QCOMPARE(tableTexts(d), (QStringList{"0.100 mm|4 s|15 s", "0.200 mm|3.3 s|11.5 s"}));
        QCOMPARE(boxTexts(child<QComboBox>(&d, "thicknessFirstThree")), (QStringList{"0.1 mm", "0.2 mm"}));
        // The first-three group had 0.05, which is gone: it moves to the thickness now in its place.
        QCOMPARE(d.getResinSetting().firstThree.parameter.thickness, 0.1);
        // The exposure comes along with the new choice: 15 s belongs to 0.1, while 11.5 s went
        // with the row that is now 0.2.
        QCOMPARE(d.getResinSetting().firstThree.parameter.exposure, 15.0f);

        // Cancel changes nothing.
        answerer.clickButton("Cancel");
        emit view->doubleClicked(view->model()->index(1, 0));
        QVERIFY(answerer.answered());
        // The same two rows as before the cancelled edit, in the same order.
        QCOMPARE(tableTexts(d), (QStringList{"0.100 mm|4 s|15 s", "0.200 mm|3.3 s|11.5 s"}));
    }

    void removingTheChosenThicknessMovesToItsNeighbour()
    {
        Dialog d;
        addThickness(d, "0.05", 2.5, 12.0);
        addThickness(d, "0.1", 4.0, 15.0);
        addThickness(d, "0.2", 6.0, 20.0);
        QComboBox* others = child<QComboBox>(&d, "ThicknessOthers");
        // Index 1 is 0.1, the middle of three, so there is a neighbour on either side when it
        // goes.
        others->setCurrentIndex(1);
        QTreeView* view = child<QTreeView>(&d, "treeView");
        QPushButton* remove = child<QPushButton>(&d, "pushButton_2");

        // Choosing 0.1 in the box selects no row in the table, so there is nothing to remove yet.
        remove->click(); // nothing selected
        QCOMPARE(tableTexts(d).size(), 3);

        // The Rows flag widens the selection from the one cell to its whole row.
        view->selectionModel()->select(view->model()->index(1, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        remove->click();
        QCOMPARE(tableTexts(d), (QStringList{"0.050 mm|2.5 s|12 s", "0.200 mm|6 s|20 s"}));
        QCOMPARE(boxTexts(others), (QStringList{"0.05 mm", "0.2 mm"}));
        // 0.2 has moved up from index 2 to index 1, the place of the removed 0.1, and becomes the
        // choice.
        QCOMPARE(others->currentText(), QString("0.2 mm"));
        QCOMPARE(child<QLineEdit>(&d, "exposureOthers")->text(), QString("6 s"));
        // The record follows the box: thickness 0.2 and its 6 s replace 0.1 and 4 s without
        // further input.
        QCOMPARE(d.getResinSetting().others.parameter.thickness, 0.2);
        QCOMPARE(d.getResinSetting().others.parameter.exposure, 6.0f);
        QCOMPARE(d.getResinSetting().thicknessSetting.size(), 2);
    }

    void loadingShowsTheResin()
    {
        Dialog d;
        // No taken names are set, since this test never presses OK.
        d.setResinSetting(storedResin("Mine"));
        QCOMPARE(child<QLineEdit>(&d, "resinLineEdit")->text(), QString("Mine"));
        QCOMPARE(tableTexts(d), (QStringList{"0.050 mm|2.5 s|12 s", "0.100 mm|4 s|15 s"}));
        QCOMPARE(child<QComboBox>(&d, "thicknessFirstThree")->currentText(), QString("0.05 mm"));
        QCOMPARE(child<QComboBox>(&d, "ThicknessOthers")->currentText(), QString("0.1 mm"));
        QCOMPARE(child<QLineEdit>(&d, "exposureFirstThree")->text(), QString("12 s"));
        QCOMPARE(child<QLineEdit>(&d, "exposureOthers")->text(), QString("4 s"));
        // 4 s is no cooldown of the list: the box has no item and the record keeps 4.
        QCOMPARE(child<QComboBox>(&d, "cooldownFirstThree")->currentIndex(), -1);
        // Showing a resin must not write back: a box without a fitting item leaves the stored
        // value alone.
        QCOMPARE(d.getResinSetting().firstThree.parameter.cooldown, 4);
        QCOMPARE(child<QComboBox>(&d, "cooldownOthers")->currentText(), QString("2 s"));
        // The record holds 10 for Low and -1 for Auto; the box shows names in place of these
        // numbers.
        QCOMPARE(child<QComboBox>(&d, "speedFirstThree")->currentText(), QString("Low"));
        QCOMPARE(child<QComboBox>(&d, "speedOthers")->currentText(), QString("Auto"));
        QCOMPARE(child<QComboBox>(&d, "heightOthers")->currentText(), QString("15 mm"));
        QCOMPARE(child<QSpinBox>(&d, "powerFirstThree")->value(), 280);
        // The record keeps a float, which misses 0.95 by about 1e-8. The spin box rounds to its
        // decimals, so the comparison as double holds.
        QCOMPARE(child<QDoubleSpinBox>(&d, "offsetXFirstThree")->value(), 0.95);
        QVERIFY(child<QCheckBox>(&d, "flickeringOthers")->isChecked());
        QVERIFY(!child<QCheckBox>(&d, "flickeringFirstThree")->isChecked());

        d.show();
        SlicingUiTestHelper::applyTheme();
        SlicingUiTestHelper::saveScreenshot(&d, "resin_parameter_dialog");
        // Takes the theme off the whole application again, so the next test starts without it.
        qApp->setStyleSheet(QString());
    }

    void fieldsWriteTheirGroupWithinRange_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("stored");
        // The rows probe the limits of each field: shrink from -3 to 3, offset from 0.9 to 1.1,
        // power from 100 to 300. A value outside is moved to the nearer limit, so -5 is stored as
        // -3.
        QTest::newRow("shrink first three") << "shrinkFirstThree" << 0.25 << 0.25;
        QTest::newRow("shrink others below") << "shrinkOthers" << -5.0 << -3.0;
        QTest::newRow("shrink above") << "shrinkFirstThree" << 3.5 << 3.0;
        // The offset keeps four decimals; rounding to two or three would change 1.0525.
        QTest::newRow("offset X") << "offsetXOthers" << 1.0525 << 1.0525;
        QTest::newRow("offset X below") << "offsetXFirstThree" << 0.5 << 0.9;
        QTest::newRow("offset Y above") << "offsetYOthers" << 1.5 << 1.1;
        QTest::newRow("power") << "powerOthers" << 120.0 << 120.0;
        QTest::newRow("power below") << "powerFirstThree" << 50.0 << 100.0;
        QTest::newRow("power above") << "powerOthers" << 400.0 << 300.0;
    }
    void fieldsWriteTheirGroupWithinRange()
    {
        QFETCH(QString, widget);
        QFETCH(double, value);
        QFETCH(double, stored);
        Dialog d;
        // This has to be a copy, so that the change made below cannot reach the values kept for
        // comparison.
        const ResinSetting before = d.getResinSetting();
        QAbstractSpinBox* box = d.findChild<QAbstractSpinBox*>(widget);
        QVERIFY(box);
        // setValue() belongs to the two concrete spin box classes and not to their common base,
        // hence the cast. The power boxes are whole-numbered and take the row's value as int.
        if (auto* dbl = qobject_cast<QDoubleSpinBox*>(box))
            dbl->setValue(value);
        else
            qobject_cast<QSpinBox*>(box)->setValue(int(value));
        // setValue() does not emit editingFinished as leaving the field or pressing Enter would,
        // so the test emits it.
        emit box->editingFinished();

        // The end of the widget name tells the group: shrinkFirstThree belongs to the first three,
        // shrinkOthers to the others.
        const bool firstThree = widget.endsWith("FirstThree");
        const SliceParameter& changed =
            firstThree ? d.getResinSetting().firstThree.parameter : d.getResinSetting().others.parameter;
        // The other group is compared with the copy, which catches a field that writes to the
        // wrong group or to both.
        const SliceParameter& untouched =
            firstThree ? d.getResinSetting().others.parameter : d.getResinSetting().firstThree.parameter;
        const SliceParameter& untouchedBefore = firstThree ? before.others.parameter : before.firstThree.parameter;
        double got = 0.0;
        if (widget.startsWith("shrink"))
            got = changed.pixelShrink;
        else if (widget.startsWith("offsetX"))
            got = changed.offsetX;
        else if (widget.startsWith("offsetY"))
            got = changed.offsetY;
        else
            got = changed.ledPower;
        // The record stores floats; 1.0525 as a float is off by less than 1e-7, so an exact
        // comparison with the double would fail.
        QVERIFY2(qAbs(got - stored) < 1e-6, qPrintable(QString::number(got)));
        QCOMPARE(untouched.pixelShrink, untouchedBefore.pixelShrink);
        QCOMPARE(untouched.offsetX, untouchedBefore.offsetX);
        QCOMPARE(untouched.offsetY, untouchedBefore.offsetY);
        QCOMPARE(untouched.ledPower, untouchedBefore.ledPower);
    }

    void choiceBoxesAndFlickerWriteAtOnce()
    {
        Dialog d;
        // The index counts Auto as 0, so 15 s is at 7. A new entry ahead of it in the list would
        // shift this number.
        child<QComboBox>(&d, "cooldownOthers")->setCurrentIndex(7);   // 15 s
        child<QComboBox>(&d, "speedFirstThree")->setCurrentIndex(2);  // Medium
        child<QComboBox>(&d, "heightFirstThree")->setCurrentIndex(3); // 15 mm
        child<QCheckBox>(&d, "flickeringFirstThree")->click();
        const ResinSetting& r = d.getResinSetting();
        // The record gets the seconds, 15, and not the index 7. Unlike the spin boxes, no
        // editingFinished is emitted here: the change of index is enough.
        QCOMPARE(r.others.parameter.cooldown, 15);
        QCOMPARE(r.firstThree.parameter.cooldown, -1);
        // Medium is stored as 5; together with Low, stored as 10, this shows that the record holds
        // neither the index nor the text.
        QCOMPARE(r.firstThree.parameter.speed, 5);
        QCOMPARE(r.firstThree.parameter.liftHeight, 15);
        QVERIFY(r.firstThree.parameter.flicker);
        QVERIFY(!r.others.parameter.flicker);
    }

    void listAddsEditsAndRemovesUserResins()
    {
        // The model is declared before the list that uses it, so it is destroyed after it.
        TevkSliceConfigureModel model;
        TevkSelfDefineResin list;
        list.setSliceConfigModel(&model);
        QCOMPARE(list.itemModel()->rowCount(), 0);
        QCOMPARE(list.size(), QSize(400, 300));

        // Add: a built-in name is refused, then a free one with two thicknesses is stored.
        TevkModalAnswerer outer;
        MessageLog log;
        // This answers the resin dialog. While it runs, addThickness() opens the thickness editor
        // on top and answers it with an answerer of its own, so the two modal windows are nested.
        outer.act([](QWidget* w) {
            auto* d = qobject_cast<Dialog*>(w);
            QVERIFY(d);
            // With a capital K the name keeps the rule, and as it differs in case from kABS WHITE
            // it counts as free.
            typeName(*d, "KABS WHITE");
            // Adding 0.1 first makes both groups choose it; the later 0.05 is sorted ahead of it
            // but does not take over the choice.
            addThickness(*d, "0.1", 4.0, 15.0);
            addThickness(*d, "0.05", 2.5, 12.0);
            child<QComboBox>(d, "cooldownOthers")->setCurrentIndex(4); // 3 s
            auto* shrink = child<QDoubleSpinBox>(d, "shrinkOthers");
            shrink->setValue(0.125);
            // Without this signal the spin box would show 0.125 while the edit was never finished.
            emit shrink->editingFinished();
            child<QPushButton>(d, "ok")->click();
        });
        child<QPushButton>(&list, "add")->click();
        QVERIFY(outer.answered());
        QVERIFY(log.messages().isEmpty());
        QCOMPARE(list.itemModel()->rowCount(), 1);
        QCOMPARE(list.itemModel()->item(0)->text(), QString("KABS WHITE"));
        // The row carries the resin's id in Qt::UserRole. The first user resin gets 1000.
        QCOMPARE(list.itemModel()->item(0)->data(Qt::UserRole).toInt(), 1000);
        const ResinSetting added = model.getResinSetting(1000);
        QCOMPARE(added.name, QString("KABS WHITE"));
        QVERIFY(added.userDefine);
        QCOMPARE(added.thicknessSetting.size(), 2);
        QCOMPARE(added.others.parameter.cooldown, 3);
        // 0.125 has an exact float value, so it can be compared directly.
        QCOMPARE(added.others.parameter.pixelShrink, 0.125f);
        // Still 0.1, the first thickness added, although 0.05 now stands before it in the list.
        QCOMPARE(added.firstThree.parameter.thickness, 0.1);

        // Add with a built-in name: refused, and cancelling stores nothing.
        outer.act([](QWidget* w) {
            auto* d = qobject_cast<Dialog*>(w);
            d->setResinSetting(storedResin("kABS WHITE"));
            child<QPushButton>(d, "ok")->click();
            child<QPushButton>(d, "cancel")->click();
        });
        child<QPushButton>(&list, "add")->click();
        // The leading k could not be typed, so the name was loaded through setResinSetting(); OK
        // then refuses it. This entry stays in the log for the later count.
        QCOMPARE(log.only(), kBadName);
        QCOMPARE(model.getUserDefineResinNamePairList().size(), 1);

        // Edit by double click: the own name is free, the id stays, the list text follows.
        outer.act([](QWidget* w) {
            auto* d = qobject_cast<Dialog*>(w);
            QCOMPARE(child<QLineEdit>(d, "resinLineEdit")->text(), QString("KABS WHITE"));
            QCOMPARE(d->getResinSetting().others.parameter.cooldown, 3);
            typeName(*d, "Grey Tough");
            child<QPushButton>(d, "ok")->click();
        });
        QListView* view = child<QListView>(&list, "listView");
        // As with the table, the signal is emitted directly with the index of the row to edit.
        emit view->doubleClicked(list.itemModel()->index(0, 0));
        QVERIFY(outer.answered());
        QCOMPARE(list.itemModel()->item(0)->text(), QString("Grey Tough"));
        // The name is checked in the model as well as in the list, since an edit has to reach
        // both.
        QCOMPARE(model.getResinSetting(1000).name, QString("Grey Tough"));
        QCOMPARE(model.getResinSetting(1000).id, 1000);

        // Keeping the own name is accepted; cancelling changes nothing.
        outer.clickButton("OK");
        emit view->doubleClicked(list.itemModel()->index(0, 0));
        // The one entry is the earlier refusal of kABS WHITE. Keeping the own name added none, so
        // that name was not treated as taken.
        QCOMPARE(log.messages().size(), 1);
        outer.act([](QWidget* w) {
            typeName(*qobject_cast<Dialog*>(w), "Never");
            // The name had already been typed and finished with Enter; cancelling must still keep
            // it from the model.
            child<QPushButton>(w, "cancel")->click();
        });
        emit view->doubleClicked(list.itemModel()->index(0, 0));
        QCOMPARE(list.itemModel()->item(0)->text(), QString("Grey Tough"));
        QCOMPARE(model.getResinSetting(1000).name, QString("Grey Tough"));

        // The file holds the resin; a new model reads it back.
        {
            // A second model knows only what it reads from the file, so this shows that the edits
            // were written and not just held in memory.
            TevkSliceConfigureModel reread;
            const auto users = reread.getUserDefineResinNamePairList();
            QCOMPARE(users.size(), 1);
            QCOMPARE(users.first(), qMakePair(QString("Grey Tough"), 1000));
            const ResinSetting r = reread.getResinSetting(1000);
            QCOMPARE(r.others.parameter.pixelShrink, 0.125f);
            // The thicknesses were added as 0.1 and 0.05; the file gives them back sorted.
            QCOMPARE(r.thicknessSetting.at(0).thickness, QString("0.05"));
        }

        list.show();
        SlicingUiTestHelper::applyTheme();
        SlicingUiTestHelper::saveScreenshot(&list, "user_resin_list");
        qApp->setStyleSheet(QString());

        // Remove: nothing selected does nothing; the selected resin goes at once.
        child<QPushButton>(&list, "remove")->click();
        QCOMPARE(list.itemModel()->rowCount(), 1);
        // The remove button acts on the view's selection, and the double clicks emitted above
        // selected nothing.
        view->selectionModel()->select(list.itemModel()->index(0, 0), QItemSelectionModel::ClearAndSelect);
        child<QPushButton>(&list, "remove")->click();
        QCOMPARE(list.itemModel()->rowCount(), 0);
        QVERIFY(!model.containsResinSetting(1000));
        // Read from the file again: the removal has to be stored too, or the resin would return
        // with the next model.
        TevkSliceConfigureModel reread;
        QVERIFY(reread.getUserDefineResinNamePairList().isEmpty());
    }

    void listShowsStoredUserResinsInFileOrder()
    {
        {
            TevkSliceConfigureModel model;
            model.addResinSetting(storedResin("First"));
            model.addResinSetting(storedResin("Second"));
        }
        TevkSliceConfigureModel model;
        TevkSelfDefineResin list;
        // The list gets its rows from the model handed over here, which has already loaded both
        // resins from the file.
        list.setSliceConfigModel(&model);
        QCOMPARE(list.itemModel()->rowCount(), 2);
        QCOMPARE(list.itemModel()->item(0)->text(), QString("First"));
        QCOMPARE(list.itemModel()->item(1)->text(), QString("Second"));
        // Ids are given in the order of adding, 1000 and then 1001, and survive the reading back.
        QCOMPARE(list.itemModel()->item(1)->data(Qt::UserRole).toInt(), 1001);
        QVERIFY(!builtInNames().isEmpty());

        QSignalSpy rejected(&list, &QDialog::rejected);
        // The close button of the frameless window ends the dialog the same way as a cancel, with
        // rejected().
        child<QPushButton>(&list, "m_pBtnAboutusClose")->click();
        QCOMPARE(rejected.count(), 1);
    }

    void editingKeepsThicknessFlickerTexts()
    {
        // A stored item's edge-flicker texts survive adding another thickness.
        Dialog d;
        d.setResinSetting(storedResin("Mine"));
        // 0.025 is sorted to the front, so the loaded 0.05 moves from index 0 to index 1.
        addThickness(d, "0.025", 2.0, 10.0);
        const ThicknessSetting& list = d.getResinSetting().thicknessSetting;
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).thickness, QString("0.025"));
        // The table shows only thickness and exposures, so a list rebuilt from its rows alone
        // would lose these two texts. They have to move along with their own entry.
        QCOMPARE(list.at(1).flickerValue, QString("0.8"));
        QCOMPARE(list.at(1).flickerRatio, QString("0.3"));
    }
};

// The class with Q_OBJECT lives in this .cpp file, so its .moc has to be included at the end.
TEVK_TEST_MAIN(TestUserResinDialogs)
#include "tst_user_resin_dialogs.moc"
