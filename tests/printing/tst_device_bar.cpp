// The least printer bar: its printers in serial-number order, a finished job handed to the panels
// of its printer type only, the print request that picks an idle printer, and closing the panels
// of other types.
#include "TevkAlertClearDialog.h"
#include "TevkDeviceInformationBar.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// While alive, answers message boxes with Closed and keeps their texts, such as "Warning|No TORVU
// PRO found, ...". The hook captures this object, so the destructor has to clear it.
struct Boxes
{
    QStringList seen;
    Boxes()
    {
        TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
            QStringList texts;
            for (QLabel* label : box.findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            seen << texts.join('|');
            return int(TevkMessageBox::Closed);
        });
    }
    ~Boxes() { TevkMessageBox::setAnswerHook(nullptr); }
};

// "serial:type:state[:shown]"
void addPrinters(TevkDeviceInformationBar& bar, const QStringList& printers)
{
    for (const QString& printer : printers) {
        const QStringList p = printer.split(':');
        TevkPrintProcessWid* panel = bar.addDevice(p.at(0), p.at(1));
        panel->setPrinterStatus(p.at(2).toInt());
        // Any fourth field counts as shown; its text is not looked at. Button and panel are set
        // directly, because a click closes the other open panel and hidesPanelsOfOtherTypes()
        // needs two open at once.
        if (p.size() > 3) {
            bar.printerButtons().value(p.at(0))->setChecked(true);
            panel->show();
        }
    }
}

} // namespace

// Each test builds its own container and bar, so the static answer hooks are what could leak from
// one test into the next; a test that sets one must clear it.
class TestDeviceBar : public QObject
{
    Q_OBJECT
private slots:
    void listsBySerialNumber();
    void jobReachesPanelsOfItsType();
    // Qt Test calls the slot with the _data suffix first and then runs the slot of the same name
    // once for each row.
    void startPrintChoosesPrinter_data();
    void startPrintChoosesPrinter();
    void hidesPanelsOfOtherTypes();
    void removeAllDevices();
};

void TestDeviceBar::listsBySerialNumber()
{
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    // Added as SN3, SN1, SN2, so that the order of adding cannot pass for serial-number order.
    addPrinters(bar, {"SN3:TORVU:5", "SN1:TORVU PRO:5", "SN2:TORVU PRO:5"});
    QCOMPARE(bar.printerPanels().keys(), (QStringList{"SN1", "SN2", "SN3"}));
    QCOMPARE(bar.getCurrentTypePrinter("TORVU PRO").keys(), (QStringList{"SN1", "SN2"}));
    // An unlisted type gives nothing, even though its name begins with that of a listed one.
    QVERIFY(bar.getCurrentTypePrinter("TORVU 2").isEmpty());
    QCOMPARE(bar.getDevicePanel("SN3")->printerType(), QString("TORVU"));
    QCOMPARE(bar.getDevicePanel("SN9"), nullptr);
    // The panels float over the container, not inside the bar.
    QCOMPARE(bar.getDevicePanel("SN1")->parentWidget(), &container);
    // Listing a printer again keeps its panel.
    TevkPrintProcessWid* again = bar.addDevice("SN1", "TORVU PRO");
    QCOMPARE(again, bar.getDevicePanel("SN1"));
    QCOMPARE(bar.printerButtons().size(), 3);

    // Opening a panel by its button tells the printer's type and closes the other open one.
    QSignalSpy type(&bar, &TevkDeviceInformationBar::changeDeviceType);
    bar.printerButtons().value("SN3")->click();
    bar.printerButtons().value("SN1")->click();
    QCOMPARE(type.size(), 2);
    QCOMPARE(type.last().first().toString(), QString("TORVU PRO"));
    // The container is never shown in this test, so isVisible() would be false for an open panel
    // too; isVisibleTo() asks whether the panel itself was hidden.
    QVERIFY(!bar.getDevicePanel("SN3")->isVisibleTo(&container));
    QVERIFY(!bar.printerButtons().value("SN3")->isChecked());
}

void TestDeviceBar::jobReachesPanelsOfItsType()
{
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    addPrinters(bar, {"SN1:TORVU PRO:5", "SN2:TORVU:5", "SN3:TORVU PRO:32"});
    // A leftover path on the panel of the other type: without it, the last check could not tell a
    // cleared path from one that was never set.
    bar.getDevicePanel("SN2")->setSliceFilePath("/old/job");
    bar.onSliceFileNameChanged("/jobs/a.tevkjob", "TORVU PRO");
    QCOMPARE(bar.currentJobFile(), QString("/jobs/a.tevkjob"));
    QCOMPARE(bar.getDevicePanel("SN1")->sliceFilePath(), QString("/jobs/a.tevkjob"));
    QCOMPARE(bar.getDevicePanel("SN3")->sliceFilePath(), QString("/jobs/a.tevkjob"));
    QCOMPARE(bar.getDevicePanel("SN2")->sliceFilePath(), QString());
}

void TestDeviceBar::startPrintChoosesPrinter_data()
{
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<QString>("started"); // empty: a warning instead
    QTest::addColumn<QString>("warning");
    QTest::newRow("none at all") << QStringList{} << ""
                                 << "Warning|No TORVU PRO found, please connect your printer via usb or LAN.";
    // SN1 has the right type but is busy (6), and SN2 is free (32) but of the wrong type, so
    // neither may be chosen.
    QTest::newRow("only busy") << QStringList{"SN1:TORVU PRO:6", "SN2:TORVU:32"} << ""
                               << "Warning|No idle TORVU PRO found. Please check your printer or try again later.";
    // SN1 is skipped for its type and SN2 for its state; SN3 comes before SN4 although it has not
    // reported a state yet.
    QTest::newRow("first idle of the type")
        << QStringList{"SN1:TORVU:5", "SN2:TORVU PRO:6", "SN3:TORVU PRO:5", "SN4:TORVU PRO:32"} << "SN3"
        << "";
    // SN1 would win by serial number, but the panel already open on SN2 takes precedence.
    QTest::newRow("shown finished one first") << QStringList{"SN1:TORVU PRO:5", "SN2:TORVU PRO:32:shown"} << "SN2"
                                              << "";
}

void TestDeviceBar::startPrintChoosesPrinter()
{
    QFETCH(QStringList, printers);
    QFETCH(QString, started);
    QFETCH(QString, warning);
    QWidget container;
    // Panels are children of the container, so their isVisible() checks at the end can hold only
    // if it is shown.
    container.show();
    TevkDeviceInformationBar bar(&container);
    bar.updateType("TORVU PRO");
    addPrinters(bar, printers);
    // The chosen panel runs its Start path: it has a job, and its tank question is answered with
    // "Do not start", so that nothing goes to a printer.
    bar.onSliceFileNameChanged("job.kstl", "TORVU PRO");
    TevkAlertClearDialog::setAnswerHook([](TevkAlertClearDialog&) { return 2; });
    // A list of serial numbers rather than a flag, so that a second start or a start on the wrong
    // printer fails the comparison.
    QStringList starts;
    for (TevkPrintProcessWid* panel : bar.printerPanels())
        connect(panel, &TevkPrintProcessWid::startRequested, this,
                [&starts, panel](const QString&) { starts << panel->serialNumber(); });
    Boxes boxes;
    bar.onStartPrint(0);
    // A chosen printer that has not reported a state yet (5) is started once it reports one.
    if (!started.isEmpty() && bar.getDevicePanel(started)->getPrinterStatus() == TevkPrintProcessWid::kStateUnknown) {
        QVERIFY(starts.isEmpty());
        bar.getDevicePanel(started)->setPrinterStatus(TevkPrintProcessWid::kStateFinished);
        // Waits with the event loop running, because the start may follow the state change only
        // later.
        QTRY_VERIFY(!starts.isEmpty());
    }
    // Cleared before the comparisons, since a failing one returns from the function at once and
    // would leave the hook set for later tests.
    TevkAlertClearDialog::setAnswerHook(nullptr);
    // Either one warning and no start, or one start and no warning.
    QCOMPARE(boxes.seen, warning.isEmpty() ? QStringList{} : QStringList{warning});
    QCOMPARE(starts, started.isEmpty() ? QStringList{} : QStringList{started});
    if (!started.isEmpty()) {
        QVERIFY(bar.getDevicePanel(started)->isVisible());
        QVERIFY(bar.printerButtons().value(started)->isChecked());
    }
}

void TestDeviceBar::hidesPanelsOfOtherTypes()
{
    QWidget container;
    container.show();
    TevkDeviceInformationBar bar(&container);
    addPrinters(bar, {"SN1:TORVU:5:shown", "SN2:TORVU PRO:5:shown", "SN3:TORVU:5"});
    bar.hideUnselectedPrinterView("TORVU PRO");
    QVERIFY(!bar.getDevicePanel("SN1")->isVisible());
    QVERIFY(!bar.printerButtons().value("SN1")->isChecked());
    QVERIFY(bar.getDevicePanel("SN2")->isVisible());
    QVERIFY(bar.printerButtons().value("SN2")->isChecked());
    // A hidden panel's button is left alone; showPrinterView opens the checked ones again.
    bar.printerButtons().value("SN3")->setChecked(true);
    // SN3 is checked but its panel is still hidden, unlike SN1 above, whose panel was open and
    // whose button was therefore unchecked.
    bar.hideUnselectedPrinterView("TORVU PRO");
    QVERIFY(bar.printerButtons().value("SN3")->isChecked());
    bar.showPrinterView();
    QVERIFY(bar.getDevicePanel("SN3")->isVisible());
}

void TestDeviceBar::removeAllDevices()
{
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    addPrinters(bar, {"SN1:TORVU:5", "SN2:TORVU PRO:5"});
    // Created after the printers are added, so that it counts the removal alone: one signal for
    // the whole list, not one for each of the two printers.
    QSignalSpy changed(&bar, &TevkDeviceInformationBar::deviceListChanged);
    bar.removeAllDevices();
    QVERIFY(bar.printerPanels().isEmpty());
    QVERIFY(bar.printerButtons().isEmpty());
    // Checked without returning to the event loop, so the panels must be gone from the container
    // by the time removeAllDevices() returns; deleteLater() alone would not pass.
    QVERIFY(container.findChildren<TevkPrintProcessWid*>().isEmpty());
    QCOMPARE(changed.size(), 1);
}

TEVK_TEST_MAIN(TestDeviceBar)
#include "tst_device_bar.moc"
