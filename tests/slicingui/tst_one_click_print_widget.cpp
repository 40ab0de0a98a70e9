// The One Click Print panel: its resin and thickness lists per printer series, following the
// user's resins, the press that starts a run and the end that re-enables it, and the states in
// which the button may not start a run at all.
#include "TevkOneClickPrintWidget.h"
#include "helper_slicingui.h"

#include "TevkPrinterTypeMgr.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {
constexpr int kAbs = 3; // "kABS WHITE", not bound to a series

// The model comes from the settings singleton, so a resin added in one test is still there in the
// next until init() removes it.
TevkSliceConfigureModel* resins()
{
    return TevkSliceSettingManager::getInstance()->getSliceConfigModel();
}

void setType(const QString& type)
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(type);
}

// This and the two helpers below look the widgets up by object name. findChild returns null when
// the name is not found and the tests use the result unchecked, so renaming a widget in the form
// makes them crash instead of fail.
QComboBox* resinBox(QWidget* w)
{
    return w->findChild<QComboBox*>("comboBox_ResinType");
}

QComboBox* thicknessBox(QWidget* w)
{
    return w->findChild<QComboBox*>("comboBox_Thickness");
}

QPushButton* okButton(QWidget* w)
{
    return w->findChild<QPushButton*>("pushButton_OK");
}

// The resin box keeps the resin id as item data, so the result is the ids in list order. An entry
// without data would read as 0.
QList<int> ids(const QComboBox* b)
{
    QList<int> list;
    for (int i = 0; i < b->count(); ++i)
        list << b->itemData(i).toInt();
    return list;
}

QStringList texts(const QComboBox* b)
{
    QStringList list;
    for (int i = 0; i < b->count(); ++i)
        list << b->itemText(i);
    return list;
}

// Copies kAbs so that the fields not set here keep usable values, then replaces name and
// thicknesses. The returned id is what the resin box holds as item data. An empty list gives a
// resin without any thickness, which buttonStaysOffWithoutAThickness needs.
int addUserResin(const QString& name, const QStringList& thicknesses)
{
    ResinSetting setting = resins()->getResinSetting(kAbs);
    setting.name = name;
    setting.userDefine = true;
    // Since this is not "C", the resin gets into the bound-only lists of listsPerSeries through
    // its id alone, which has to be 1000 or higher.
    setting.bindPrinter = "0";
    setting.thicknessSetting.clear();
    for (const QString& t : thicknesses) {
        ThicknessItem item;
        item.thickness = t;
        item.exposure = "5.0";
        item.firstThreeExposure = "20.0";
        item.flickerValue = "1";
        item.flickerRatio = "0";
        setting.thicknessSetting << item;
    }
    return resins()->addResinSetting(setting);
}

// Picks an entry as the user does: the box's activated signal.
void pick(QComboBox* b, int id)
{
    // findData gives -1 for an id the box lacks, and setCurrentIndex(-1) would quietly clear the
    // choice, so the run is aborted instead.
    const int at = b->findData(id);
    if (at < 0)
        qFatal("no resin %d", id);
    // The index goes first, so that a slot reading the box's current data already sees the new
    // resin. Qt emits activated for user interaction only, hence the explicit emit.
    b->setCurrentIndex(at);
    emit b->activated(at);
}
} // namespace

class TestOneClickPrintWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SlicingUiTestHelper::applyTheme(); }
    // Runs before each test function and each data row. It drops the user resins left in the
    // shared model and goes back to TORVU 2, so no test depends on the order of the others.
    void init()
    {
        for (const auto& r : resins()->getUserDefineResinNamePairList())
            resins()->deleteResinSetting(r.second);
        setType("TORVU 2");
    }

    void formAsBuilt()
    {
        TevkOneClickPrintWidget panel(nullptr, resins());
        QCOMPARE(panel.objectName(), QString("TevkOnePrintWid"));
        QCOMPARE(panel.size(), QSize(224, 142));
        QVERIFY(panel.isHidden());
        QCOMPARE(panel.findChild<QLabel*>("title_label")->text(), QString("One Click Print"));
        QCOMPARE(okButton(&panel)->text(), QString("Quick Print"));
        QVERIFY(okButton(&panel)->isCheckable());
        QCOMPARE(panel.getType(), 0);
    }

    void listsPerSeries_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("boundOnly");
        QTest::newRow("TORVU C") << "TORVU C" << true;
        QTest::newRow("TORVU B") << "TORVU B" << true;
        QTest::newRow("TORVU 2") << "TORVU 2" << false;
        QTest::newRow("TORVU PLUS JVX") << "TORVU PLUS JVX" << false;
    }
    // The expected ids are worked out from the model, independently of the panel. With boundOnly a
    // resin counts if it is bound to "C" or its id is at least 1000; otherwise the whole list is
    // expected.
    void listsPerSeries()
    {
        QFETCH(QString, type);
        QFETCH(bool, boundOnly);
        const int mine = addUserResin("mine", {"0.05", "0.1"});
        QList<int> expected;
        for (const auto& r : resins()->getResinNamePairList())
            if (!boundOnly || resins()->getResinSetting(r.second).bindPrinter == "C" || r.second >= 1000)
                expected << r.second;
        // Guards the rows with boundOnly: the user resin must have been given an id in the range
        // that the condition above lets through.
        QVERIFY(expected.contains(mine));

        // Built with the type, and rebuilt for it later: the same lists, and no resin announced.
        setType(type);
        TevkOneClickPrintWidget built(nullptr, resins());
        QCOMPARE(ids(resinBox(&built)), expected);
        // The second panel has to start from another type, or setting the type under test would
        // change nothing. The TORVU 2 row starts from TORVU C, the other rows from TORVU 2.
        setType(type == "TORVU 2" ? "TORVU C" : "TORVU 2");
        TevkOneClickPrintWidget later(nullptr, resins());
        // Attached after construction, so it counts just what the rebuild for the new type emits.
        QSignalSpy announced(&later, &TevkOneClickPrintWidget::changeResinType);
        setType(type);
        QCOMPARE(ids(resinBox(&later)), expected);
        QCOMPARE(announced.count(), 0);
        // The first panel has by now gone to the other type and back, so it is checked after two
        // rebuilds. Both panels must stand on the first resin of the list, with that resin's
        // thicknesses.
        for (TevkOneClickPrintWidget* panel : {&built, &later}) {
            QCOMPARE(texts(thicknessBox(panel)), resins()->getThicknessList(expected.first()));
            QCOMPARE(panel->getUserSetThickness(), QString("0.1"));
            QCOMPARE(panel->getUserSetResintype(), resinBox(panel)->itemText(0));
        }
    }

    void pickingAResinAnnouncesItAndRefillsTheThicknesses()
    {
        const int fine = addUserResin("fine only", {"0.025", "0.05"});
        TevkOneClickPrintWidget panel(nullptr, resins());
        QSignalSpy announced(&panel, &TevkOneClickPrintWidget::changeResinType);
        // This resin offers no 0.1, so the choice has to fall on its first entry, 0.025. Going
        // back to kAbs must bring 0.1 again.
        pick(resinBox(&panel), fine);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.first().at(0).toInt(), fine);
        QCOMPARE(texts(thicknessBox(&panel)), QStringList({"0.025", "0.05"}));
        QCOMPARE(panel.getUserSetThickness(), QString("0.025"));
        pick(resinBox(&panel), kAbs);
        QCOMPARE(panel.getUserSetThickness(), QString("0.1"));
    }

    void followsTheUsersResins()
    {
        setType("TORVU C");
        TevkOneClickPrintWidget panel(nullptr, resins());
        // Added after the panel was built, so it can only appear if the panel follows the model.
        // It is expected as the last entry.
        const int mine = addUserResin("mine", {"0.05"});
        QCOMPARE(resinBox(&panel)->itemData(resinBox(&panel)->count() - 1).toInt(), mine);

        pick(resinBox(&panel), mine);
        const QStringList before = texts(thicknessBox(&panel));
        // A local copy is edited, and the panel learns of it through modifyResinSetting. The name
        // must follow at once, while the thickness box keeps its single 0.05.
        ResinSetting renamed = resins()->getResinSetting(mine);
        renamed.name = "yours";
        renamed.thicknessSetting << renamed.thicknessSetting.first();
        renamed.thicknessSetting.last().thickness = "0.1";
        resins()->modifyResinSetting(mine, renamed);
        QCOMPARE(panel.getUserSetResintype(), QString("yours"));
        QCOMPARE(texts(thicknessBox(&panel)), before); // until the user picks again

        // Removing the chosen resin makes the list choose another: the thicknesses become that
        // resin's, so a run never pairs it with the removed resin's thickness.
        resins()->deleteResinSetting(mine);
        QCOMPARE(resinBox(&panel)->findData(mine), -1);
        const int now = resinBox(&panel)->currentData().toInt();
        QCOMPARE(texts(thicknessBox(&panel)), resins()->getThicknessList(now));
        // Without this check, leftover thicknesses would pass unnoticed if the newly chosen resin
        // happened to offer the same list.
        QVERIFY(texts(thicknessBox(&panel)) != before);
    }

    // The first resin added to an empty list is chosen with its thicknesses.
    void firstResinAddedBringsItsThicknesses()
    {
        setType("TORVU C");
        // Just the two boxes are emptied here; the model keeps its resins. Adding an item to an
        // empty combo box makes it current without any activated signal, so the thicknesses have
        // to be filled without a pick.
        TevkOneClickPrintWidget panel(nullptr, resins());
        while (resinBox(&panel)->count() > 0)
            resinBox(&panel)->removeItem(0);
        thicknessBox(&panel)->clear();
        const int mine = addUserResin("only", {"0.05"});
        QCOMPARE(resinBox(&panel)->currentData().toInt(), mine);
        QCOMPARE(texts(thicknessBox(&panel)), QStringList({"0.05"}));
    }

    void pressStartsOneRunUntilItEnds()
    {
        TevkOneClickPrintWidget panel(nullptr, resins());
        pick(resinBox(&panel), kAbs);
        QSignalSpy started(&panel, &TevkOneClickPrintWidget::OkBtnClicked);
        QSignalSpy cancelled(&panel, &TevkOneClickPrintWidget::CancelLayout);
        QVERIFY(okButton(&panel)->isEnabled());
        // The press must hand over the resin id and the thickness as a number, here 3 and 0.1, and
        // disable the button until setOnePrintDone is called.
        okButton(&panel)->click();
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.first().at(0).toInt(), kAbs);
        QCOMPARE(started.first().at(1).toDouble(), 0.1);
        QVERIFY(!okButton(&panel)->isEnabled());
        QCOMPARE(okButton(&panel)->text(), QString("Quick Print"));

        // Neither a second press nor a change of the lists starts or re-enables anything.
        okButton(&panel)->click();
        setType("TORVU C");
        // Picks whatever comes first, because the rebuilt TORVU C list need not contain kAbs. The
        // pick refills the thicknesses, and even that must not enable the button during a run.
        pick(resinBox(&panel), resinBox(&panel)->itemData(0).toInt());
        QCOMPARE(started.count(), 1);
        QVERIFY(!okButton(&panel)->isEnabled());

        panel.setOnePrintDone(true);
        QVERIFY(okButton(&panel)->isEnabled());
        QCOMPARE(okButton(&panel)->text(), QString("Quick Print"));
        QCOMPARE(cancelled.count(), 0);
    }

    void buttonStaysOffWithoutAThickness()
    {
        const int none = addUserResin("no thickness", {});
        TevkOneClickPrintWidget panel(nullptr, resins());
        QSignalSpy started(&panel, &TevkOneClickPrintWidget::OkBtnClicked);
        pick(resinBox(&panel), none);
        QCOMPARE(thicknessBox(&panel)->count(), 0);
        QVERIFY(!okButton(&panel)->isEnabled());
        // The end of an earlier run does not enable it either.
        panel.setOnePrintDone(true);
        // The end of a run is not enough to enable the button: the thickness box must also have an
        // entry. Picking kAbs below fills it and enables the button without a further call.
        QVERIFY(!okButton(&panel)->isEnabled());
        okButton(&panel)->click();
        QCOMPARE(started.count(), 0);
        pick(resinBox(&panel), kAbs);
        QVERIFY(okButton(&panel)->isEnabled());
    }

    void usableOnlyWithAModel()
    {
        TevkOneClickPrintWidget panel(nullptr, resins());
        QVERIFY(panel.isEnabled());
        panel.onNotHaveModel();
        QVERIFY(!panel.isEnabled());
        // A Qt child widget reports itself disabled while its parent is, so the button follows the
        // panel. It comes back with the panel because the default resin has a thickness.
        QVERIFY(!okButton(&panel)->isEnabled());
        panel.onHaveModel();
        QVERIFY(panel.isEnabled());
        QVERIFY(okButton(&panel)->isEnabled());
    }

    void screenshot()
    {
        TevkOneClickPrintWidget panel(nullptr, resins());
        // The panel is built hidden, as formAsBuilt checks, so it has to be shown before the
        // picture is taken.
        panel.show();
        SlicingUiTestHelper::saveScreenshot(&panel, "one_click_print");
        QVERIFY(panel.isVisible());
    }
};

TEVK_TEST_MAIN(TestOneClickPrintWidget)
#include "tst_one_click_print_widget.moc"
