// The printer settings dialog as its panel opens, places, shows and hides it: which firmware opens
// it, where it sits, which rows each printer type and firmware shows, the Wi-Fi or Ethernet row,
// click routing, sign-out and the release of a running firmware updater.
#include "PrinterUpdateObject.h"
#include "SettingDialog.h"
#include "SettingDialogForm.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "WifiItemWidget.h"
#include "helper_settings_rig.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

namespace {

// The lookup goes by object name, so the string must match the name the panel gives its button.
// Callers use the result without a null check.
QPushButton* settingsButton(TevkPrintProcessWid& panel)
{
    return panel.findChild<QPushButton*>("m_pBtnPrinterSetting");
}

// Writes the label directly, so the opening test can feed text such as "x" or an empty string,
// which two integers passed to setFirmWareVersion could not express.
void setVersionText(TevkPrintProcessWid& panel, const QString& text)
{
    panel.findChild<QLabel*>("printerVersion_lbl")->setText(text);
}

// A bare panel (no link) with the factory installed, shown and idle.
struct Bare
{
    // Declared before the panel, so it is destroyed after it: members go in reverse order.
    TevkPrinterSettingsFactory factory;
    TevkPrintProcessWid panel;
    explicit Bare(const QString& type = QStringLiteral("TORVU 2"))
        : panel(QStringLiteral("TV2P00000000000000001"), type, nullptr)
    {
        TevkPanelSettingsFactory::install(&factory);
        panel.setIntervals(100000, 100000);
        panel.show();
        // Code 32 puts the panel in the idle state; notReadyDisablesWifi sends 31 afterwards to
        // leave it again.
        panel.onReceiveMessage(32);
        // click() does nothing on a disabled button, so without this line open() would return null
        // in every test.
        settingsButton(panel)->setEnabled(true);
    }
    // The destructor body runs before the members are destroyed, so the installed pointer is
    // cleared while the factory still exists, and no later test sees a dead one.
    ~Bare() { TevkPanelSettingsFactory::install(nullptr); }
    // This is a toggle, not a plain open: the first call checks the button, and a click on a
    // checked button closes the dialog. A refused opening comes back as nullptr, because the cast
    // of a null pointer is null.
    SettingDialog* open()
    {
        settingsButton(panel)->click();
        return dynamic_cast<SettingDialog*>(panel.settingDialog());
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot named with _data fills the rows for its
// namesake. The panels are built afresh per row, but the type manager, the user, the installed
// factory and the static timings outlive a test, so whatever changes them has to be put back.
class TestSettingsDialog : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row. The current type and the customer id live in
    // singletons, and rowsByTypeAndFirmware and signOutCloses change them.
    void init()
    {
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU 2"));
        TevkStore::User::getInstance().setCustomer_id(-1);
    }

    void opening_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<bool>("checkedAfter");
        // 3.12 is an exception to the limit: it is lower than 3.14 yet opens without a warning,
        // while 3.13 is refused.
        QTest::newRow("3.12") << "3.12" << true << false << true;
        QTest::newRow("3.14") << "3.14" << true << false << true;
        QTest::newRow("4.1") << "4.1" << true << false << true;
        QTest::newRow("3.13") << "3.13" << false << true << false;
        // Firmware numbers are decimals: 3.9 is newer than 3.14.
        QTest::newRow("3.9") << "3.9" << true << false << true;
        // Text that is no number is treated like firmware that is too old: same warning, button
        // unchecked again.
        QTest::newRow("not a number") << "x" << false << true << false;
        // A third outcome: with no version text there is neither dialog nor warning, and the
        // button stays checked.
        QTest::newRow("empty") << "" << false << false << true;
    }
    void opening()
    {
        QFETCH(QString, version);
        QFETCH(bool, opens);
        QFETCH(bool, warned);
        QFETCH(bool, checkedAfter);
        Bare rig;
        setVersionText(rig.panel, version);
        // Has to exist before the click, since the warning is raised while the click is being
        // handled. Each box is recorded as title, a bar, then text.
        BoxRecorder boxes;
        SettingDialog* dialog = rig.open();
        QCOMPARE(dialog != nullptr, opens);
        if (dialog)
            QVERIFY(dialog->isVisible());
        // A wrong count ends the test here, so first() below is never called on an empty list.
        QCOMPARE(boxes.seen.size(), warned ? 1 : 0);
        if (warned)
            QCOMPARE(boxes.seen.first(),
                     QString("Warning|Your Printer's firmware version is lower than 3.14, please update firmware to "
                             "the latest version in Printer Web Interface."));
        QCOMPARE(settingsButton(rig.panel)->isChecked(), checkedAfter);
    }

    // Unchecking deletes the dialog; checking again makes a new one.
    void uncheckDeletes()
    {
        Bare rig;
        rig.panel.setFirmWareVersion(4, 1);
        // QPointer turns null when its object is destroyed. No event loop runs between the click
        // and the check, so the test also demands that the dialog is gone when click() returns,
        // not at some later deferred deletion.
        QPointer<SettingDialog> first = rig.open();
        QVERIFY(first);
        settingsButton(rig.panel)->click();
        QVERIFY(!first);
        QCOMPARE(rig.panel.settingDialog(), nullptr);
        QVERIFY(rig.open());
    }

    // Right edge 6 px left of the button, top level with it; the pointer on the last column, 8 px
    // below the top.
    void placement()
    {
        Bare rig;
        rig.panel.setFirmWareVersion(4, 1);
        rig.panel.move(600, 200);
        // The dialog is placed relative to the button, so the panel has to reach its final screen
        // position before it opens. The short wait after this gives the window system time to
        // finish the move.
        QVERIFY(QTest::qWaitForWindowExposed(&rig.panel));
        QTest::qWait(50);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        const QPoint button = settingsButton(rig.panel)->mapToGlobal(QPoint(0, 0));
        // QRect::right() is the last column inside the rectangle, x + width - 1. With the button
        // at x 1000 the dialog ends in column 994, leaving columns 995 to 999 free.
        QTRY_COMPARE(dialog->geometry().right(), button.x() - 6);
        QCOMPARE(dialog->geometry().top(), button.y());
        // A small shift is enough to prove that the pointer is placed again on a move, not just on
        // opening.
        dialog->move(dialog->pos() + QPoint(3, 4));
        const QRect g = dialog->geometry();
        QTRY_COMPARE(dialog->arrowLabel()->pos(), QPoint(g.x() + g.width() - 1, g.y() + 8));
    }

    void rowsByTypeAndFirmware_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("air");
        QTest::addColumn<bool>("resin");
        QTest::newRow("first series 4.5") << "TORVU" << 4 << 5 << true << true << true;
        QTest::newRow("first series 5.0") << "TORVU" << 5 << 0 << true << true << true;
        // One minor version below 4.5 the pump rows vanish but remote monitoring stays: that row
        // depends on the type alone here, the pumps on type and firmware.
        QTest::newRow("first series 4.4") << "TORVU" << 4 << 4 << true << false << false;
        // At the same 4.5 this type gets the resin pump but no air pump, so the two need separate
        // columns.
        QTest::newRow("TORVU 2 4.5") << "TORVU 2" << 4 << 5 << true << false << true;
        QTest::newRow("TORVU C 4.5") << "TORVU C" << 4 << 5 << false << false << false;
        QTest::newRow("TORVU B 5.0") << "TORVU B" << 5 << 0 << false << false << false;
        QTest::newRow("TORVU C BETA 4.5") << "TORVU C BETA" << 4 << 5 << false << false << false;
    }
    void rowsByTypeAndFirmware()
    {
        QFETCH(QString, type);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, remote);
        QFETCH(bool, air);
        QFETCH(bool, resin);
        // The application's current type decides, not the panel's printer.
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(type);
        // No data row uses this type. If the dialog followed the panel's own printer, the rows
        // with equal firmware could not differ as the table demands.
        Bare rig(QStringLiteral("TORVU 2 PRO"));
        rig.panel.setFirmWareVersion(major, minor);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        SettingDialogForm* f = dialog->form();
        // isHidden() reads the widget's own hidden state, whereas isVisible() would also turn
        // false because of a hidden parent.
        auto shown = [](QWidget* w) { return !w->isHidden(); };
        QCOMPARE(shown(f->m_pLabelRemoteMonitor), remote);
        QCOMPARE(shown(f->m_pLabelRemoteMonitorSwitch), remote);
        // The casts give the braced list a single element type; labels, sliders and lines would
        // otherwise prevent its deduction.
        for (QWidget* w :
             {static_cast<QWidget*>(f->mLabel_AirPump), static_cast<QWidget*>(f->mLabel_AirPump_Img),
              static_cast<QWidget*>(f->horizontalSlider_AirPump), static_cast<QWidget*>(f->m_pLineAirpump)})
            QCOMPARE(shown(w), air);
        for (QWidget* w :
             {static_cast<QWidget*>(f->mLabel_ResinPump), static_cast<QWidget*>(f->mLabel_ResinPump_Img),
              static_cast<QWidget*>(f->horizontalSlider_ResinPump), static_cast<QWidget*>(f->m_pLineResinpump)})
            QCOMPARE(shown(w), resin);
        // These rows stay hidden for each type and firmware in the table, so they need no column.
        for (QWidget* w :
             {static_cast<QWidget*>(f->mLabel_LED), static_cast<QWidget*>(f->horizontalSlider_LED),
              static_cast<QWidget*>(f->mLabel_LCD), static_cast<QWidget*>(f->horizontalSlider_LCD),
              static_cast<QWidget*>(f->mLabel_WaterPump), static_cast<QWidget*>(f->horizontalSlider_WaterPump),
              static_cast<QWidget*>(f->m_pLabelUpdate), static_cast<QWidget*>(f->m_pLabelUpdateImg)})
            QVERIFY2(!shown(w), qPrintable(w->objectName()));
    }

    // Ethernet: the fixed-address row with its query; otherwise the Wi-Fi row waits "Checking...".
    void wifiOrEthernetRow_data()
    {
        QTest::addColumn<bool>("ethernet");
        QTest::newRow("Wi-Fi") << false;
        QTest::newRow("Ethernet") << true;
    }
    void wifiOrEthernetRow()
    {
        QFETCH(bool, ethernet);
        Bare rig;
        rig.panel.setFirmWareVersion(4, 1);
        // The connection kind has to be known before opening, because the row and its query are
        // chosen then.
        if (ethernet)
            rig.panel.onReceiveMessage(47, 1);
        PanelRequests requests(&rig.panel);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        SettingDialogForm* f = dialog->form();
        QCOMPARE(f->m_pLabelFixedIP->isVisible(), ethernet);
        QCOMPARE(f->m_pLabelSetWifi->isVisible(), !ethernet);
        if (ethernet) {
            QCOMPARE(f->m_pLabelFixedIP->text(), QString("Ethernet Connected"));
            QCOMPARE(requests.commands, QStringList{"ethernet:0"});
        } else {
            QCOMPARE(f->m_pLabelSetWifi->text(), QString("Checking..."));
            QVERIFY(SettingDialog::isWaiting(f->m_pLabelSetwifiImg));
            QCOMPARE(requests.commands, QStringList{"wifi:0"});
        }
    }

    // A printer that is not ready leaves the Wi-Fi labels disabled; a click on them does nothing.
    void notReadyDisablesWifi()
    {
        Bare rig;
        rig.panel.setFirmWareVersion(4, 1);
        rig.panel.onReceiveMessage(31);
        PanelRequests requests(&rig.panel);
        BoxRecorder boxes;
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        QVERIFY(!dialog->form()->m_pLabelSetWifi->isEnabled());
        QTest::mousePress(dialog->form()->m_pLabelSetWifi, Qt::LeftButton);
        // The single entry is the status query sent by opening, which happens even when the
        // printer is not ready. The press adds nothing.
        QCOMPARE(requests.commands, QStringList{"wifi:0"});
        QVERIFY(boxes.seen.isEmpty());
    }

    // The switch ignores a right press, and a left press while it waits.
    void switchPresses()
    {
        Bare rig;
        rig.panel.setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        dialog->setReturnMonitored(2);
        QLabel* sw = dialog->form()->m_pLabelRemoteMonitorSwitch;
        // Makes sure the right press below is ignored because of its button, not because the label
        // is disabled.
        QVERIFY(sw->isEnabled());
        BoxRecorder boxes;
        QTest::mousePress(sw, Qt::RightButton);
        QVERIFY(boxes.seen.isEmpty());
        // Puts the switch into the waiting state. It is then enabled by hand, since a disabled
        // label would drop the press by itself and the waiting check would go untested.
        dialog->setLabelMovie(sw, nullptr, QString());
        sw->setEnabled(true); // even an enabled waiting switch takes no click
        QTest::mousePress(sw, Qt::LeftButton);
        QVERIFY(boxes.seen.isEmpty());
    }

    // Hiding: "Disconnected", the list deleted; showing again asks the printer again.
    void hideAndShowAgain()
    {
        Bare rig;
        rig.panel.setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        dialog->initWifiWidget();
        QPointer<WifiItemWidget> list = dialog->wifiItemWidget();
        QVERIFY(list);
        // Created after opening, so the query sent then is not counted and the one entry expected
        // below belongs to show().
        PanelRequests requests(&rig.panel);
        dialog->hide();
        QCOMPARE(dialog->form()->m_pLabelSetWifi->text(), QString("Disconnected"));
        QVERIFY(!list);
        dialog->show();
        QCOMPARE(requests.commands, QStringList{"wifi:0"});
    }

    // Signing out closes the dialog (and its list); it stays, and so does the checked button.
    void signOutCloses()
    {
        Bare rig;
        rig.panel.setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        // Gives Logout() a signed-in customer to sign out, as init() has reset the id to -1.
        TevkStore::User::getInstance().setCustomer_id(7);
        TevkStore::User::getInstance().Logout();
        QVERIFY(!dialog->isVisible());
        // Closed but not deleted: the panel still holds the same object. As the button is still
        // checked, the next click would uncheck it and delete the dialog, not show it.
        QCOMPARE(rig.panel.settingDialog(), dialog);
        QVERIFY(settingsButton(rig.panel)->isChecked());
    }

    // A running updater is stopped and released with the dialog; the bar reads "Ready" at 100.
    void deletionReleasesUpdater()
    {
        // Declared before the rig so that it outlives it and can still record progress sent while
        // the panel is torn down.
        RecordingPanelHost host;
        // Keeps the updater in its start pause for the whole test, so the release happens before
        // any download.
        PrinterUpdateObject::setStartPauseMs(100000);
        Bare rig;
        rig.panel.setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        dialog->setB_needUpdate(true);
        dialog->setFirmwareAddress(QStringLiteral("http://127.0.0.1:9/fw.bin"));
        dialog->on_m_pBtnUpdate_clicked();
        QPointer<PrinterUpdateObject> object = dialog->updateObject();
        QVERIFY(object);
        QVERIFY(dialog->isUpdating());
        // The second click unchecks the button, which deletes the dialog and, with it, the
        // updater.
        settingsButton(rig.panel)->click();
        QVERIFY(!object);
        QCOMPARE(host.progress, (QList<QPair<QString, int>>{qMakePair(QString("Ready"), 100)}));
        // The pause is static and would otherwise stay long for the tests that follow.
        PrinterUpdateObject::setStartPauseMs(1000);
    }
    // A Wi-Fi row still checking when the settle time runs out reads disconnected.
    void unansweredStatusSettles()
    {
        // Set before the dialog opens, so the wait started by showing it lasts 50 ms. The bare
        // panel has no link, so no answer can arrive first.
        SettingDialog::Timing timing;
        timing.showSettleMs = 50;
        SettingDialog::setTiming(timing);
        Bare rig;
        rig.panel.setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        QVERIFY(SettingDialog::isWaiting(dialog->form()->m_pLabelSetwifiImg));
        QTRY_COMPARE(dialog->form()->m_pLabelSetWifi->text(), QString("Wi-Fi Disconnected"));
        QVERIFY(!SettingDialog::isWaiting(dialog->form()->m_pLabelSetwifiImg));
        // The row becomes clickable again, so a silent printer does not lock the user out of the
        // Wi-Fi settings.
        QVERIFY(dialog->form()->m_pLabelSetWifi->isEnabled());
        SettingDialog::setTiming(SettingDialog::Timing());
    }

    // The state of each status report reaches a visible dialog only.
    void stateReportsToVisibleDialog()
    {
        Bare rig;
        rig.panel.setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        rig.panel.onReceiveMessage(44, 3);
        QCOMPARE(rig.panel.getRemoteMonitor(), 3);
        QCOMPARE(dialog->form()->m_pLabelRemoteMonitorSwitch->toolTip(), QString("ON"));
        dialog->hide();
        // While the dialog is hidden the panel still stores the new state, 2, but the switch keeps
        // showing the earlier "ON".
        rig.panel.onReceiveMessage(44, 2);
        QCOMPARE(rig.panel.getRemoteMonitor(), 2);
        QCOMPARE(dialog->form()->m_pLabelRemoteMonitorSwitch->toolTip(), QString("ON"));
        dialog->show();
        // The report is repeated because the one sent while hidden never reached the switch; "OFF"
        // is checked only after this new one.
        rig.panel.onReceiveMessage(44, 2);
        QCOMPARE(dialog->form()->m_pLabelRemoteMonitorSwitch->toolTip(), QString("OFF"));
    }

    // The printer's answers to the token (45) and to the switch (46), as the panel shows them.
    void monitorReplies_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("box"); // empty: none
        QTest::addColumn<QStringList>("commands");
        // The only answer here that makes the panel send something on: a user command follows the
        // success message.
        QTest::newRow("token taken") << 45 << 1 << "Remote Monitoring|Registration successful."
                                     << QStringList{"user:10:1"};
        QTest::newRow("token refused")
            << 45 << 0
            << "Remote Monitoring|Failed to register the printer in IoT. Please check network connection or "
               "restart your printer and try again."
            << QStringList{};
        QTest::newRow("switch failed")
            << 46 << 0 << "Error|Failed to  turn on/off remote monitoring.Please reset printer and try again later."
            << QStringList{};
        // Success is silent; only a failed switch raises a box.
        QTest::newRow("switch done") << 46 << 1 << "" << QStringList{};
    }
    void monitorReplies()
    {
        QFETCH(int, code);
        QFETCH(int, value);
        QFETCH(QString, box);
        QFETCH(QStringList, commands);
        // Built without the rig, so there is no dialog and the boxes and commands come from the
        // panel itself.
        TevkPrintProcessWid panel(QStringLiteral("TV2P00000000000000001"), QStringLiteral("TORVU 2"), nullptr);
        PanelRequests requests(&panel);
        BoxRecorder boxes;
        panel.onReceiveMessage(code, value);
        // An empty box text must become an empty list; a list holding one empty string would not
        // equal it.
        QCOMPARE(boxes.seen, box.isEmpty() ? QStringList{} : QStringList{box});
        QCOMPARE(requests.commands, commands);
    }

    // An accepted upgrade: the old updater stopped and dropped, a new one from the factory.
    void upgradeReplacesUpdater()
    {
        RecordingPanelHost host;
        PrinterUpdateObject::setStartPauseMs(100000);
        Bare rig;
        rig.panel.startFirmwareUpdate();
        // The cast also proves the class: the updater has to be the one the factory makes, not
        // just any object of the panel's base type.
        QPointer<PrinterUpdateObject> first = dynamic_cast<PrinterUpdateObject*>(rig.panel.updateObject());
        QVERIFY(first);
        rig.panel.startFirmwareUpdate();
        QVERIFY(!first);
        QVERIFY(dynamic_cast<PrinterUpdateObject*>(rig.panel.updateObject()));
        // Two updates were started but only the replaced one has reported, so there is exactly one
        // entry.
        QCOMPARE(host.progress, (QList<QPair<QString, int>>{qMakePair(QString("Ready"), 100)}));
        // With no factory the old updater is still dropped but nothing takes its place, so the
        // panel must return null, not a stale pointer.
        TevkPanelSettingsFactory::install(nullptr);
        rig.panel.startFirmwareUpdate();
        QCOMPARE(rig.panel.updateObject(), nullptr);
        PrinterUpdateObject::setStartPauseMs(1000);
    }
    // Moving the dialog takes the open Wi-Fi list along, its right edge 6 px left of the dialog.
    void listFollowsDialog()
    {
        Bare rig;
        rig.panel.setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        dialog->initWifiWidget();
        WifiItemWidget* list = dialog->wifiItemWidget();
        QVERIFY(list && list->isVisible());
        dialog->move(900, 300);
        QTRY_COMPARE(dialog->pos(), QPoint(900, 300));
        // The list's last column is 894 for a dialog at 900. The frame geometry is used so that a
        // window border counts as part of the list.
        QTRY_COMPARE(list->frameGeometry().right(), 900 - 6);
        QCOMPARE(list->frameGeometry().top(), 300);
    }
};

TEVK_TEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
