// The printer panel's maintenance buttons: which user commands and usage statistics each sends
// for each answer and firmware version, the Z reset's second step under repeated reports, the
// automatic pump state and the resin indicators of the status report.
#include "TevkLineEdit.h"
#include "TevkMessageBox.h"
#include "TevkPanelMaintenanceDialogs.h"
#include "TevkPrintProcessWid.h"
#include "TevkTestEnv.h"
#include "TevkTextButton.h"
#include "helper_panel.h"
#include "tevkInputTime.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// The user commands and statistics of a panel, as "0", "3:30"; statistics as numbers.
struct UserLog : QObject
{
    // Both overloads of the command signal write to this one list, so the order between plain and
    // two-argument commands can be checked too.
    QStringList commands;
    QList<int> statistics;
    // Create it after the version message when only later commands matter. The connections use
    // this object as context and end with it.
    explicit UserLog(TevkPrintProcessWid* panel)
    {
        using P = TevkPrintProcessWid;
        connect(panel, qOverload<int>(&P::sendUserCommand), this, [this](int c) { commands << QString::number(c); });
        connect(panel, qOverload<int, int>(&P::sendUserCommand), this,
                [this](int c, int a) { commands << QStringLiteral("%1:%2").arg(c).arg(a); });
        connect(panel, &P::statisticReported, this, [this](int operation, int) { statistics << operation; });
    }
};

// Answers every box with `answer` and records "title|text".
struct Answers
{
    QStringList seen;
    std::function<void()> during; // runs inside the first box, once
    // The hook is a single static slot that captures this object. A second instance replaces the
    // first, and whichever is destroyed first clears the slot for both, so their lifetimes must
    // not overlap.
    explicit Answers(int answer)
    {
        TevkMessageBox::setAnswerHook([this, answer](TevkMessageBox& box) {
            QStringList texts;
            for (QLabel* label : box.findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            seen << texts.join('|');
            if (during) {
                // Cleared before the call: the action may cause another box, which comes back into
                // this hook and must not start the action again.
                auto once = std::move(during);
                during = nullptr;
                once();
            }
            return answer;
        });
    }
    ~Answers() { TevkMessageBox::setAnswerHook(nullptr); }
};

// Answers the next duration dialog: types `text` and presses OK, or Cancel when `text` is null.
// Counts the dialogs it saw. Its polling ends with it: a row without a dialog leaves no timer
// behind to answer, or write into, a later row.
struct DurationAnswer : QObject
{
    int shown = 0;
    QString text;
    explicit DurationAnswer(QString typed) : text(std::move(typed)) { arm(); }
    // Must be armed before the click that opens the dialog, because that click does not return
    // until the dialog closes. The timer fires in the dialog's own event loop. Passing `this` as
    // context cancels a pending shot when the object is destroyed.
    void arm()
    {
        QTimer::singleShot(10, this, [this] {
            auto* dialog = qobject_cast<tevkInputTime*>(QApplication::activeModalWidget());
            // No modal window yet, or one of another type: try again in 10 ms. After the first
            // duration dialog the polling stops, so a second one would stay open and block the
            // test.
            if (!dialog) {
                arm();
                return;
            }
            ++shown;
            // Null and empty differ here: QString() presses Cancel, while "" empties the field and
            // presses OK, which is how the empty-field warning is reached.
            if (text.isNull()) {
                dialog->cancelButton()->click();
            } else {
                // The field may hold a preset value, and typed keys would be added to it.
                dialog->valueEdit()->clear();
                QTest::keyClicks(dialog->valueEdit(), text);
                dialog->okButton()->click();
            }
        });
    }
};

// Installs itself in place of the real maintenance dialogs for its lifetime, so the panel's calls
// are counted and answered without opening a window that would block the test.
struct FakeDialogs : TevkPanelMaintenanceDialogs
{
    int resetRuns = 0;
    std::function<void()> during;
    FakeDialogs() { install(this); }
    ~FakeDialogs() override { install(nullptr); }
    // Unlike the hook in Answers, `during` stays set and runs on every call. The count is raised
    // first, so a run started from inside another one shows up in it.
    int runResetZ(TevkPrintProcessWid*, const QString&) override
    {
        ++resetRuns;
        if (during)
            during();
        return 1;
    }
    int runFineAdjustZ(TevkPrintProcessWid*, const QString&) override { return 5; }
    int runResinLevel(TevkPrintProcessWid*, const QString&, const QString&) override { return 1; }
};

// Gives null when no button has that object name; the tests use the result unchecked, so the names
// must follow the panel's.
QPushButton* button(TevkPrintProcessWid& panel, const char* name)
{
    return panel.findChild<QPushButton*>(QString::fromLatin1(name));
}

QLabel* label(TevkPrintProcessWid& panel, const char* name)
{
    return panel.findChild<QLabel*>(QString::fromLatin1(name));
}

// A null path asks for a label without a picture. Otherwise the pictures are compared as QImage,
// which compares pixels, since QPixmap has no such comparison. A path that fails to load gives a
// null image and so false.
bool shows(QLabel* label, const char* path)
{
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    if (!path)
        return shown.isNull();
    return !shown.isNull() && shown.toImage() == QPixmap(QString::fromLatin1(path)).toImage();
}

} // namespace

class TestPanelMaintenance : public QObject
{
    Q_OBJECT
private slots:
    void pumpButtons();
    void cleanAndMix_data();
    void cleanAndMix();
    void screenTestAndZRelease();
    void zResetSecondStep_data();
    void zResetSecondStep();
    void autoPump();
    void resinIndicators_data();
    void resinIndicators();
    void noResinWarningOncePerStart();
};

// Fill sends 0, Redraw sends 1 and releasing Fill sends 2. Statistics are reported for starting
// only: 2005 for Fill, 2006 for Redraw, nothing for the release.
void TestPanelMaintenance::pumpButtons()
{
    TevkPrintProcessWid panel("SN1", "TORVU", nullptr);
    UserLog log(&panel);
    // Enabled as with a printer connected.
    button(panel, "fillbtn")->setEnabled(true);
    button(panel, "redrawbtn")->setEnabled(true);
    // Sets the state without a click, so no command is logged. The click on Fill must then release
    // Redraw, and it sends just "0", with no stop command between the two.
    button(panel, "redrawbtn")->setChecked(true);
    button(panel, "fillbtn")->click(); // checks Fill
    QVERIFY(button(panel, "fillbtn")->isChecked());
    QVERIFY(!button(panel, "redrawbtn")->isChecked());
    QCOMPARE(log.commands, QStringList{"0"});
    QCOMPARE(log.statistics, QList<int>{2005});
    button(panel, "fillbtn")->click(); // releases it
    QCOMPARE(log.commands, (QStringList{"0", "2"}));
    QCOMPARE(log.statistics, QList<int>{2005});
    button(panel, "redrawbtn")->click();
    QVERIFY(!button(panel, "fillbtn")->isChecked());
    QCOMPARE(log.commands, (QStringList{"0", "2", "1"}));
    QCOMPARE(log.statistics, (QList<int>{2005, 2006}));
}

// From 4.3 on the user is asked for the duration; below it, or with version 0.0, a fixed 1 is
// sent. The clean statistic 2007 is reported once the confirmation is accepted, even if the
// duration is then cancelled. Mix reports no statistic.
void TestPanelMaintenance::cleanAndMix_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("answer");    // to the confirmation
    QTest::addColumn<QString>("typed"); // into the duration dialog; null: Cancel
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("statistics");
    const int yes = TevkMessageBox::Yes, no = TevkMessageBox::No;
    QTest::newRow("clean on 4.2: 1 s, no dialog")
        << "cleanbtn" << 4 << 2 << yes << QString() << 0 << QStringList{"3:1"} << QList<int>{2007};
    QTest::newRow("clean without version: 1 s")
        << "cleanbtn" << 0 << 0 << yes << QString() << 0 << QStringList{"3:1"} << QList<int>{2007};
    QTest::newRow("clean on 4.3: asked") << "cleanbtn" << 4 << 3 << yes << "30" << 1 << QStringList{"3:30"}
                                         << QList<int>{2007};
    // Guards against comparing versions as text, where "10" would sort before "4" and the dialog
    // would be skipped.
    QTest::newRow("clean on 10.0: asked")
        << "cleanbtn" << 10 << 0 << yes << "99" << 1 << QStringList{"3:99"} << QList<int>{2007};
    QTest::newRow("clean, duration cancelled: statistic only")
        << "cleanbtn" << 4 << 3 << yes << QString() << 1 << QStringList{} << QList<int>{2007};
    QTest::newRow("clean, empty duration: statistic only")
        << "cleanbtn" << 4 << 3 << yes << "" << 1 << QStringList{} << QList<int>{2007};
    // The typed "30" is never used: declining the confirmation ends the action before the duration
    // dialog, so there is no command and no statistic.
    QTest::newRow("clean declined") << "cleanbtn" << 4 << 3 << no << "30" << 0 << QStringList{} << QList<int>{};
    QTest::newRow("mix on 4.3") << "mixBtn" << 4 << 3 << yes << "45" << 1 << QStringList{"4:45"} << QList<int>{};
    QTest::newRow("mix on 4.2") << "mixBtn" << 4 << 2 << yes << QString() << 0 << QStringList{"4:1"} << QList<int>{};
    QTest::newRow("mix, duration cancelled")
        << "mixBtn" << 6 << 0 << yes << QString() << 1 << QStringList{} << QList<int>{};
}

void TestPanelMaintenance::cleanAndMix()
{
    QFETCH(QString, button);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, answer);
    QFETCH(QString, typed);
    QFETCH(int, dialogs);
    QFETCH(QStringList, commands);
    QFETCH(QList<int>, statistics);
    TevkPrintProcessWid panel("SN1", "TORVU", nullptr);
    panel.onReceiveMessage(40, major, minor);
    UserLog log(&panel);
    Answers boxes(answer);
    // Created before the click, since the click blocks while the dialog is open and nothing after
    // it could answer.
    DurationAnswer duration(typed);
    // The fetched string `button` hides the helper function of that name, so the panel is searched
    // directly here.
    auto* b = panel.findChild<QPushButton*>(button);
    QVERIFY(b);
    // A disabled button ignores click(), and no printer is connected to enable it.
    b->setEnabled(true);
    b->click();
    QCOMPARE(duration.shown, dialogs);
    QCOMPARE(log.commands, commands);
    QCOMPARE(log.statistics, statistics);
    // The confirmation, and the empty-field warning when the field was emptied.
    QCOMPARE(boxes.seen.size(), (dialogs && typed.isEmpty() && !typed.isNull()) ? 2 : 1);
    // Two boxes occur only for the typed "". A cancelled dialog has a null text, which isEmpty()
    // also accepts, hence the extra isNull() test in the expected count above.
    if (boxes.seen.size() == 2)
        QVERIFY(boxes.seen.last().contains(button == "cleanbtn" ? "Exposure Time cannot be null or empty."
                                                                : "Mix Time cannot be null or empty."));
}

void TestPanelMaintenance::screenTestAndZRelease()
{
    TevkPrintProcessWid panel("SN1", "TORVU", nullptr);
    UserLog log(&panel);
    {
        // The block ends this instance before the next one is created; otherwise its destructor
        // would remove the later hook and the Yes answers would be lost.
        Answers boxes(TevkMessageBox::No);
        panel.on_detectbtn_clicked();
        panel.onResetbtn_clicked();
    }
    QVERIFY(log.commands.isEmpty());
    QVERIFY(log.statistics.isEmpty());
    Answers boxes(TevkMessageBox::Yes);
    panel.on_detectbtn_clicked();
    panel.onResetbtn_clicked();
    // Each accepted question sends one command, 12 for the screen test and 6 for the Z axis, but
    // the two together report a single statistic.
    QCOMPARE(log.commands, (QStringList{"12", "6"}));
    QCOMPARE(log.statistics, QList<int>{2008});
    QVERIFY(boxes.seen.at(0).startsWith("Screen Test|"));
    QVERIFY(boxes.seen.at(1).startsWith("Z-Axis Calibration|"));
}

// Below 5.4, or without a version, the step is a Yes/No box, and Yes sends command 5 with
// statistic 5001. From 5.4 on the reset dialog runs instead, and the panel itself sends and
// reports nothing.
void TestPanelMaintenance::zResetSecondStep_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("dialogRuns");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("statistics");
    QTest::newRow("5.3, Yes") << 5 << 3 << int(TevkMessageBox::Yes) << 1 << 0 << QStringList{"5"} << QList<int>{5001};
    QTest::newRow("5.3, No") << 5 << 3 << int(TevkMessageBox::No) << 1 << 0 << QStringList{} << QList<int>{};
    QTest::newRow("no version yet") << 0 << 0 << int(TevkMessageBox::Yes) << 1 << 0 << QStringList{"5"}
                                    << QList<int>{5001};
    QTest::newRow("5.4: the reset dialog")
        << 5 << 4 << int(TevkMessageBox::Yes) << 0 << 1 << QStringList{} << QList<int>{};
    QTest::newRow("6.0: the reset dialog")
        << 6 << 0 << int(TevkMessageBox::Yes) << 0 << 1 << QStringList{} << QList<int>{};
}

void TestPanelMaintenance::zResetSecondStep()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, answer);
    QFETCH(int, boxes);
    QFETCH(int, dialogRuns);
    QFETCH(QStringList, commands);
    QFETCH(QList<int>, statistics);
    TevkPrintProcessWid panel("SN1", "TORVU", nullptr);
    panel.onReceiveMessage(40, major, minor);
    UserLog log(&panel);
    Answers answers(answer);
    FakeDialogs dialogs;
    // The printer repeats code 25 with each status report while the step is open: twenty here.
    const auto repeat = [&panel] {
        // Nineteen reports arrive inside the open step, plus the one below that opens it. They
        // re-enter the panel, which must not open a second box or dialog.
        for (int i = 0; i < 19; ++i)
            panel.onReceiveMessage(25);
    };
    // The version decides whether the box or the dialog opens, so both get the repeats; the other
    // one stays unused in that row.
    answers.during = repeat;
    dialogs.during = repeat;
    panel.onReceiveMessage(25);
    QCOMPARE(answers.seen.size(), boxes);
    QCOMPARE(dialogs.resetRuns, dialogRuns);
    QCOMPARE(log.commands, commands);
    QCOMPARE(log.statistics, statistics);
    if (boxes)
        QVERIFY(answers.seen.first().startsWith("Reset Z-Axis Zero Position|"));
    // Once closed, the next report opens the step again.
    dialogs.during = nullptr;
    panel.onReceiveMessage(25);
    // Adds both kinds, so one check fits all rows. For 5.3 the boxes go from 1 to 2 with no dialog
    // runs; for 5.4 the dialog runs go from 1 to 2 with no boxes.
    QCOMPARE(answers.seen.size() + dialogs.resetRuns, boxes + dialogRuns + 1);
}

// Switching on sends 11:1. Switching off sends 2, the command that releasing Fill also sends, and
// only then 11:0. The printer reports its own state with 28 for on and 29 for off, and the button
// must follow without echoing a command.
void TestPanelMaintenance::autoPump()
{
    TevkPrintProcessWid panel("SN1", "TORVU", nullptr);
    UserLog log(&panel);
    QPushButton* pump = button(panel, "autoPumpBtn");
    pump->setEnabled(true);
    pump->setChecked(false);
    pump->click();
    pump->click();
    QCOMPARE(log.commands, (QStringList{"11:1", "2", "11:0"}));
    QCOMPARE(log.statistics, (QList<int>{3001, 3002}));
    panel.onReceiveMessage(28);
    QVERIFY(pump->isChecked());
    QCOMPARE(pump->toolTip(), QString("Disable Auto Pump"));
    panel.onReceiveMessage(29);
    QVERIFY(!pump->isChecked());
    QCOMPARE(pump->toolTip(), QString("Enable Auto Pump"));
    QCOMPARE(log.commands.size(), 3); // the printer's report sends nothing back

    TevkPrintProcessWid pumpless("SN2", "TORVU C", nullptr);
    QPushButton* other = button(pumpless, "autoPumpBtn");
    const bool before = other->isChecked();
    const QString tip = other->toolTip();
    // Picks the report that would change the current state. Sending the one that matches it would
    // pass even if the panel did not ignore pump reports for this type.
    pumpless.onReceiveMessage(before ? 29 : 28);
    QCOMPARE(other->isChecked(), before);
    QCOMPARE(other->toolTip(), tip);
}

// For TORVU the values are amounts. The bottle is red up to 159, yellow from 160 to 479 and green
// from 480. The tank is red up to 4999, yellow from 5000 to 9999 and green from 10000. The rows
// sit on both sides of these limits.
void TestPanelMaintenance::resinIndicators_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("bottle");
    QTest::addColumn<int>("tank");
    QTest::addColumn<QString>("bottleImage"); // empty: unchanged
    QTest::addColumn<QString>("tankImage");
    QTest::addColumn<int>("warnings"); // with the reminder armed
    QTest::newRow("amounts: 159 red") << "TORVU" << 159 << 10000 << "bottle_r"
                                      << "tank_g" << 1;
    QTest::newRow("amounts: 160 yellow") << "TORVU" << 160 << 9999 << "bottle_y"
                                         << "tank_y" << 0;
    QTest::newRow("amounts: 479 yellow") << "TORVU" << 479 << 5000 << "bottle_y"
                                         << "tank_y" << 0;
    QTest::newRow("amounts: 480 green") << "TORVU" << 480 << 4999 << "bottle_g"
                                        << "tank_r" << 0;
    // Read as amounts, 0 and 0 would turn both labels red, so empty labels prove that the report
    // was ignored. The VK5 row does the same with 100 and 100.
    QTest::newRow("TORVU C ignored") << "TORVU C" << 0 << 0 << ""
                                     << "" << 0;
    QTest::newRow("VK5 ignored") << "VK5" << 100 << 100 << ""
                                 << "" << 0;
    // The TORVU 2 types send codes instead. The bottle value is a set of bits, and 0x40 has only
    // bit 6, which selects no picture. The tank value is a plain code: 178 green, 177 yellow, 176
    // red.
    QTest::newRow("codes: bit 6 only leaves the bottle") << "TORVU 2" << 0x40 << 178 << ""
                                                         << "tank_g" << 0;
    QTest::newRow("codes: bits 0 and 1 red") << "TORVU 2" << 0x03 << 177 << "bottle_r"
                                             << "tank_y" << 1;
    // A value without bits is drawn red like bits 0 and 1, but it must not warn, so the warning
    // cannot be derived from the colour.
    QTest::newRow("codes: 0 red without warning") << "TORVU 2" << 0 << 176 << "bottle_r"
                                                  << "tank_r" << 0;
    // 0x21 is bit 5 plus bit 0; green wins and the armed reminder stays silent. Tank code 175 lies
    // outside 176 to 178 and leaves its label unchanged.
    QTest::newRow("codes: bit 5 wins over bit 0") << "TORVU 2 PRO" << 0x21 << 175 << "bottle_g"
                                                  << "" << 0;
    // 0x104 is bit 8 plus bit 2. The higher bit must not disturb the yellow of bit 2, so the value
    // has to be tested by bits and not compared as a whole.
    QTest::newRow("codes: bit 2 yellow") << "TORVU 2 PRO PLUS" << 0x104 << 178 << "bottle_y"
                                         << "tank_g" << 0;
}

void TestPanelMaintenance::resinIndicators()
{
    QFETCH(QString, type);
    QFETCH(int, bottle);
    QFETCH(int, tank);
    QFETCH(QString, bottleImage);
    QFETCH(QString, tankImage);
    QFETCH(int, warnings);
    TevkPrintProcessWid panel("SN1", type, nullptr);
    // Removes the initial pictures, so "unchanged" can be checked as a label that still has none.
    label(panel, "resin_bottle_value")->clear();
    label(panel, "resin_pool_value")->clear();
    panel.onResumebtn_clicked(); // arms the reminder
    Answers boxes(TevkMessageBox::Closed);
    panel.onReceiveMessage(37, bottle, tank);
    // Kept in named variables because the checks below use pointers into them. An empty name
    // becomes a null path, which shows() takes as "no picture expected".
    const QByteArray b = bottleImage.isEmpty() ? QByteArray() : (":/image/" + bottleImage + ".png").toLatin1();
    const QByteArray t = tankImage.isEmpty() ? QByteArray() : (":/image/" + tankImage + ".png").toLatin1();
    QVERIFY(shows(label(panel, "resin_bottle_value"), b.isEmpty() ? nullptr : b.constData()));
    QVERIFY(shows(label(panel, "resin_pool_value"), t.isEmpty() ? nullptr : t.constData()));
    QCOMPARE(boxes.seen.size(), warnings);
    if (warnings)
        QCOMPARE(boxes.seen.first(),
                 QString("No Resin Warning|Not enough resin in bottle. Please replace the bottle."));
}

// Resuming arms the reminder and the first low report uses it up. The report of 100 is therefore
// silent although it is lower than 159, and only another resume allows a second warning.
void TestPanelMaintenance::noResinWarningOncePerStart()
{
    TevkPrintProcessWid panel("SN1", "TORVU", nullptr);
    Answers boxes(TevkMessageBox::Closed);
    panel.onReceiveMessage(37, 159, 10000); // no start yet
    QCOMPARE(boxes.seen.size(), 0);
    panel.onResumebtn_clicked();
    panel.onReceiveMessage(37, 159, 10000);
    panel.onReceiveMessage(37, 100, 10000);
    QCOMPARE(boxes.seen.size(), 1);
    panel.onResumebtn_clicked();
    panel.onReceiveMessage(37, 159, 10000);
    QCOMPARE(boxes.seen.size(), 2);
}

TEVK_TEST_MAIN(TestPanelMaintenance)
#include "tst_panel_maintenance.moc"
