// The printer bar against its real neighbours: the USB registry on the fake backend, the network
// finder with the discovery responder on loopback, and its own paging.
#include "LibUsbManager.h"
#include "TevkAdvanceSettingModel.h"
#include "TevkAlertClearDialog.h"
#include "TevkDeviceInformationBar.h"
#include "TevkFakeDiscoveryResponder.h"
#include "TevkFakeUsbBackend.h"
#include "TevkLogManager.h"
#include "TevkMessageBox.h"
#include "TevkMessageCollection.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterBtn.h"
#include "TevkPrinterFinder.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "TevkUtils.h"
#include "USBDevice.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>

namespace {

// Builds one discovery answer as the bar receives it, with no socket involved. The address
// defaults to loopback, so a panel opened on it has no reason to dial another machine.
PrinterSettings answer(const QString& sn, const QString& type, const char* address = "127.0.0.1")
{
    PrinterSettings s;
    s.address = QHostAddress(QString::fromLatin1(address));
    s.sn = sn;
    s.printerType = type;
    return s;
}

// Looks each button up backwards in the bar's serial-to-button map. The result keeps the order of
// the list passed in, not the sorted order of the map, which is what lets the paging test check
// arrival order. A button missing from the map yields an empty string.
QStringList serialsOf(const QList<QPushButton*>& buttons, const TevkDeviceInformationBar& bar)
{
    QStringList serials;
    for (QPushButton* button : buttons)
        serials << bar.printerButtons().key(button);
    return serials;
}

// "12/04": a frame's class and command as the simulator logged it.
QString frameName(const TevkPrinterSimulator::Frame& f)
{
    // Both numbers are padded to two hex digits, with the letters in lower case: class 0x12 and
    // command 0x0F give "12/0f". Expected names in the tests must be written the same way.
    return QStringLiteral("%1/%2")
        .arg(f.commandClass(), 2, 16, QLatin1Char('0'))
        .arg(f.command(), 2, 16, QLatin1Char('0'));
}

// Counts over the whole log, which keeps growing until the engine is cleared. The comparison adds
// 1 for a match and 0 otherwise.
int countFrames(const TevkPrinterSimulator& engine, const QString& name)
{
    int n = 0;
    for (const auto& f : engine.frames())
        n += frameName(f) == name;
    return n;
}

// A status report of a printer that is idle and ready, firmware 3.14.
QByteArray idleStatus()
{
    // Bytes not set below stay zero. The version is split over two offsets, 3 at byte 54 and 14 at
    // byte 52. A panel that receives this block is expected to end up in kStateFinished.
    QByteArray b(168, '\0');
    b[0] = 1;
    b[52] = 14;
    b[54] = 3;
    return b;
}

} // namespace

// Drives a real bar and real panels, and fakes just what lies beyond them. Tests inject discovery
// answers directly, go through a loopback responder, or plug fake USB printers into a registry;
// panel states are often set by hand to avoid needing a live link.
class TestPrinterBar : public QObject
{
    Q_OBJECT
private:
    // One simulator stands behind each fake USB printer and outlives the single test, so its
    // frames and replies carry over. It is declared before the printers that point to it and is
    // therefore destroyed after them.
    TevkPrinterSimulator engine;
    // Keeps the printers alive while the backend and the test body use them through raw pointers.
    QList<std::shared_ptr<TevkFakeUsbPrinter>> usbPrinters;

    // Makes a printer with the given identity but does not attach it: the test still has to plug
    // it into its backend. The returned pointer is borrowed and valid until cleanup().
    TevkFakeUsbPrinter* usbPrinter(const QByteArray& serial, const QByteArray& product)
    {
        // When the list grows it moves the shared pointers, not the printers, so pointers handed
        // out earlier stay good.
        usbPrinters.append(std::make_shared<TevkFakeUsbPrinter>(&engine));
        usbPrinters.last()->setSerial(serial);
        usbPrinters.last()->setProduct(product);
        return usbPrinters.last().get();
    }

private slots:
    // Qt Test calls this after each test function and each data row. By then the test's local
    // backend and manager are gone, so nothing there still refers to the printers being released.
    void cleanup() { usbPrinters.clear(); }

    // Qt Test runs a slot ending in _data first and then calls its namesake once for each row that
    // slot added, so the two names must stay in step.
    void deviceType_data();
    void deviceType();
    void paging();
    void pageSizeFromHeight_data();
    void pageSizeFromHeight();
    void serialNumberShown_data();
    void serialNumberShown();
    void discoveryAnswers();
    void discoveryOverLoopback();
    void rescanKeepsOnlyLivePrinters();
    void usbAndNetworkMerge();
    void mergedPrinterAnnouncedAgainKeepsNewChannel();
    void usbPanelTalksThroughItsDevice();
    void usbOnlyPrinterUnpluggedWhileOpen();
    void attachedBeforeStartListedAfterRemoveAll();
    void lastJobOnlyForItsType();
    void jobCarriesWhatTheSlicerKnew();
    void startPrintOpensLowerSerial();
    void startPrintWaitsForAState();
    void replacedPrintRequestIgnoresEarlierReport();
};

// Covers the spellings a printer may report. The lower-case "torvu-plus" matches as a prefix and
// with its case, while "TORVU DJ" must match whole: treated as a prefix it would also catch "TORVU
// DJ2".
void TestPrinterBar::deviceType_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::newRow("torvu-plus and more") << "torvu-plus2"
                                         << "TORVU PLUS";
    QTest::newRow("torvu-plus exactly") << "torvu-plus"
                                        << "TORVU PLUS";
    QTest::newRow("torvu-w8") << "torvu-w8"
                              << "TORVU";
    QTest::newRow("TORVU+") << "TORVU+"
                            << "TORVU PLUS";
    QTest::newRow("TORVU DJ") << "TORVU DJ"
                              << "TORVU DJ2";
    QTest::newRow("TORVU DJ2 stays") << "TORVU DJ2"
                                     << "TORVU DJ2";
    QTest::newRow("other type unchanged") << "TORVU PRO"
                                          << "TORVU PRO";
    QTest::newRow("prefix in other case unchanged") << "TORVU-PLUS2"
                                                    << "TORVU-PLUS2";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPrinterBar::deviceType()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QCOMPARE(TevkDeviceInformationBar::getDeviceType(text), type);
}

// Walks the page count through growth and shrinkage with the default page size: 16 printers make
// two pages, and losing one brings the bar back to a single page.
void TestPrinterBar::paging()
{
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    // An empty bar still counts as one page, so the label never reads "1/0" here.
    QCOMPARE(bar.pageLabel()->text(), QString("1/1"));
    QVERIFY(!bar.previousButton()->isEnabled());
    QVERIFY(!bar.nextButton()->isEnabled());

    QCOMPARE(bar.pageSize(), 15u);
    // The numbers are zero-padded, P01 to P16, so that arrival order and the sorted order of the
    // serials agree for now. P00 breaks that agreement further down.
    for (int i = 1; i <= 16; ++i)
        bar.addDevice(QString("P%1").arg(i, 2, 10, QChar('0')), "TORVU");
    QCOMPARE(bar.pageLabel()->text(), QString("1/2"));
    QVERIFY(!bar.previousButton()->isEnabled());
    QVERIFY(bar.nextButton()->isEnabled());
    QCOMPARE(bar.pageButtons().size(), 15);
    // A button that is off the current page stays in the map but has no parent widget, so it is
    // not part of the bar's layout.
    QVERIFY(!bar.printerButtons().value("P16")->parent());

    bar.nextButton()->click();
    QCOMPARE(bar.pageLabel()->text(), QString("2/2"));
    QCOMPARE(serialsOf(bar.pageButtons(), bar), QStringList{"P16"});
    QVERIFY(bar.previousButton()->isEnabled());
    QVERIFY(!bar.nextButton()->isEnabled());

    // The only printer of page 2 goes: back to page 1, all of it.
    bar.removeDevice("P16");
    QCOMPARE(bar.pageLabel()->text(), QString("1/1"));
    QCOMPARE(bar.pageButtons().size(), 15);
    QVERIFY(!bar.nextButton()->isEnabled());

    // A printer leaving page 1 pulls the next one up, in arrival order.
    bar.addDevice("P00", "TORVU"); // arrives last though it sorts first
    // P00 made it 16 printers again, and this removal leaves 15, a single page. P00 must come last
    // on it; had the page been filled in serial order it would come first.
    bar.removeDevice("P03");
    QCOMPARE(bar.pageLabel()->text(), QString("1/1"));
    QCOMPARE(serialsOf(bar.pageButtons(), bar).last(), QString("P00"));
}

// The expected sizes fit (height - 140) / 34 rounded down, with a minimum of 1. So 650 gives 510 /
// 34 = 15, 750 gives 17.9 and thus 17, and 208 gives exactly 2. At 173 the quotient drops below 1,
// and at 106 it reaches -1, where a missing minimum or an unsigned calculation would show.
void TestPrinterBar::pageSizeFromHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("750") << 750 << 17;
    QTest::newRow("650") << 650 << 15;
    QTest::newRow("208") << 208 << 2;
    QTest::newRow("174") << 174 << 1;
    QTest::newRow("173") << 173 << 1;
    QTest::newRow("107") << 107 << 1;
    QTest::newRow("106, below the range") << 106 << 1;
    QTest::newRow("20") << 20 << 1;
}

// Checks the page size at one height, then pages to the end and grows the bar, which must pull the
// current page back into range.
void TestPrinterBar::pageSizeFromHeight()
{
    QFETCH(int, height);
    QFETCH(int, pageSize);
    QWidget container;
    container.resize(1200, 800);
    // The container is shown because the last check asks isVisible(), which is false for a child
    // of a hidden window.
    container.show();
    TevkDeviceInformationBar bar(&container);
    bar.show();
    for (int i = 1; i <= 3; ++i)
        bar.addDevice(QString("P%1").arg(i), "TORVU");
    // Fixing the height overrides the minimum the content would ask for; a plain resize to 20
    // could be held at that minimum.
    bar.setFixedHeight(height);
    bar.resize(50, height);
    // Delivers the layout and resize work that is still queued, so the checks below see the
    // settled bar.
    QApplication::sendPostedEvents();
    // Guards the row itself: if the height had not been taken, the page size would be checked
    // against the wrong number.
    QCOMPARE(bar.height(), height);
    QCOMPARE(int(bar.pageSize()), pageSize);
    // Division rounded up: three printers at size 2 give (3 + 1) / 2 = 2 pages, at size 1 three
    // pages, and at size 17 one page.
    const int pages = (3 + pageSize - 1) / pageSize;
    QCOMPARE(bar.pageLabel()->text(), QString("1/%1").arg(pages));
    QCOMPARE(bar.pageButtons().size(), std::min(3, pageSize));
    // Paging to the last page and growing again keeps the page within the count.
    while (bar.nextButton()->isEnabled())
        bar.nextButton()->click();
    // At 750 there is room for 17, so the three printers need one page. A row that had paged to
    // 3/3 has to return to 1/1.
    bar.setFixedHeight(750);
    bar.resize(50, 750);
    QApplication::sendPostedEvents();
    QCOMPARE(bar.pageLabel()->text(), QString("1/1"));
    QCOMPARE(bar.pageButtons().size(), 3);
    // Buttons that were off the page stand visible again once back on it.
    for (QPushButton* button : bar.pageButtons())
        QTRY_VERIFY(button->isVisible());
}

void TestPrinterBar::serialNumberShown_data()
{
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QString>("name"); // in the panel's name field
    // The name field shows the first 12 characters followed by three dots; a number of exactly 12
    // is the longest that is shown unchanged.
    QTest::newRow("26 characters") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   << "ABCDEFGHIJKL...";
    QTest::newRow("12 characters") << "LAN001122334"
                                   << "LAN001122334";
    QTest::newRow("8 characters") << "SN123456"
                                  << "SN123456";
}

// The same number is shown under two rules: the button shortens by pixel width and ends in the
// ellipsis character, the panel's field shortens by character count and ends in three dots.
void TestPrinterBar::serialNumberShown()
{
    QFETCH(QString, sn);
    QFETCH(QString, name);
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    bar.onPrinterDetected({answer(sn, "TORVU 2")});
    auto* button = qobject_cast<TevkPrinterBtn*>(bar.printerButtons().value(sn));
    QVERIFY(button);
    // The button draws what fits of the number, its end elided, never a silent cut; the tool
    // tip holds it whole.
    const QString drawn = button->shownName();
    QCOMPARE(button->getBtnName(), sn);
    // Accepts the whole number, or a true prefix of it followed by U+2026. The size check rejects
    // a lone ellipsis, and chopped(1) takes the ellipsis off before the prefix is compared.
    QVERIFY2(drawn == sn || (drawn.endsWith(QChar(0x2026)) && drawn.size() > 1 && sn.startsWith(drawn.chopped(1))),
             qPrintable(drawn));
    // The drawn text is measured at 7 points and must fit the button's width. A change of the
    // button's font size has to be followed here.
    QFont font;
    font.setPointSize(7);
    QVERIFY(QFontMetrics(font).horizontalAdvance(drawn) <= button->width());
    QCOMPARE(button->toolTip(), sn);
    QCOMPARE(bar.getDevicePanel(sn)->findChild<QLineEdit*>("printerAlias_edit")->text(), name);
    QCOMPARE(button->objectName(), QString("printerBtn"));
    QCOMPARE(bar.getDevicePanel(sn)->getDeviceSerialNumber(), sn);
    // The alias the printer reports names its button too, beside the number.
    bar.getDevicePanel(sn)->onReceiveMessage(42, QStringLiteral("Lab 1"));
    QCOMPARE(button->toolTip(), "Lab 1\n" + sn);
}

// Feeds three batches of answers: a bad entry must cost just itself, and a repeated one must not
// add a second entry.
void TestPrinterBar::discoveryAnswers()
{
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    bar.updateType("TORVU 2");
    // The second answer has no serial number: it alone is skipped.
    bar.onPrinterDetected({answer("NET1", "torvu-plus2"), answer("", "TORVU 2"), answer("NET3", "TORVU 2")});
    // The type selected above does not filter the list: NET1 is listed although it is a "TORVU
    // PLUS". The keys come back sorted, so this compares content, not arrival order.
    QCOMPARE(bar.printerPanels().keys(), (QStringList{"NET1", "NET3"}));
    QCOMPARE(bar.getDevicePanel("NET1")->getPrinterType(), QString("TORVU PLUS"));
    QVERIFY(bar.getDevicePanel("NET1")->isWifiInit());
    // Nor does an answer without a type end the list.
    bar.onPrinterDetected({answer("NET4", ""), answer("NET5", "TORVU DJ")});
    QCOMPARE(bar.printerPanels().keys(), (QStringList{"NET1", "NET3", "NET5"}));
    QCOMPARE(bar.getDevicePanel("NET5")->getPrinterType(), QString("TORVU DJ2"));
    // A known printer answering again keeps its one entry.
    bar.onPrinterDetected({answer("NET1", "torvu-plus2", "127.0.0.2")});
    // The answer came from another address, yet the count stays at three because entries are keyed
    // by serial number.
    QCOMPARE(bar.printerButtons().size(), 3);
    QCOMPARE(bar.printerButtons().value("NET1")->styleSheet(), TevkUtils::loadStyleSheet(":/qss/wifi_button.qss"));
}

// Runs the whole path: the find button sends a request, the responder answers with JSON, and the
// bar makes a panel from it.
void TestPrinterBar::discoveryOverLoopback()
{
    TevkFakeDiscoveryResponder responder;
    // Port 0 lets the system pick a free one. The finder is given that port below, which is why
    // listening has to come first.
    QVERIFY(responder.listen(QHostAddress::LocalHost, 0));
    responder.setAnswers({R"({"sn":"LAN0001","printer_type":"TORVU 2"})"});
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    bar.printerFinder()->setLocalAddresses({QHostAddress::LocalHost});
    // Sends the broadcast to loopback, so the test neither reaches nor hears real printers on the
    // network.
    bar.printerFinder()->setBroadcastAddress(QHostAddress::LocalHost);
    bar.printerFinder()->setPorts(0, responder.port());
    bar.findButton()->click();
    QTRY_VERIFY(bar.getDevicePanel("LAN0001"));
    QCOMPARE(bar.getDevicePanel("LAN0001")->getPrinterType(), QString("TORVU 2"));
    QCOMPARE(responder.requests().size(), 1);
}

void TestPrinterBar::rescanKeepsOnlyLivePrinters()
{
    TevkFakeDiscoveryResponder responder;
    // No answers are set, so the rescan finds nothing and whatever is left in the list afterwards
    // was kept, not found again.
    QVERIFY(responder.listen(QHostAddress::LocalHost, 0));
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    bar.printerFinder()->setLocalAddresses({QHostAddress::LocalHost});
    bar.printerFinder()->setBroadcastAddress(QHostAddress::LocalHost);
    bar.printerFinder()->setPorts(0, responder.port());
    bar.onPrinterDetected({answer("NET1", "TORVU 2"), answer("NET2", "TORVU 2")});
    bar.printerButtons().value("NET1")->click(); // opened (its link is not up: nothing listens)
    QCOMPARE(bar.currentSerialNumber(), QString("NET1"));
    // The spy is made after NET1 was opened, so it records signals of the rescan alone.
    QSignalSpy changed(&bar, &TevkDeviceInformationBar::deviceChanged);
    bar.onFindPrinters();
    // Neither has a link up: both go, the open one too, without a deviceChanged.
    QVERIFY(bar.printerPanels().isEmpty());
    QVERIFY(bar.currentSerialNumber().isNull());
    QCOMPARE(bar.pageLabel()->text(), QString("1/1"));
    QCOMPARE(changed.size(), 0);
    // Dropping the old entries must not swallow the search itself: one request still goes out,
    // seen once the event loop has run.
    QTRY_COMPARE(responder.requests().size(), 1);
}

// One printer reachable both ways must stay one entry with one panel. USB sets the button's look
// while it is plugged in, and unplugging falls back to the network instead of removing the
// printer.
void TestPrinterBar::usbAndNetworkMerge()
{
    TevkFakeUsbBackend backend;
    TevkFakeUsbPrinter* usb = usbPrinter("MERGE001", "TORVU 2");
    // Plugged in before the registry and the bar exist, so initUSB() has to pick up a device that
    // is already there.
    backend.plug(usb);
    LibUsbManager manager(&backend);
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    bar.initUSB(&manager);
    QCOMPARE(bar.printerPanels().keys(), QStringList{"MERGE001"});
    // Kept to compare identity later: the panel must be reused through the merge and the
    // unplugging, not replaced by a new one for the same serial.
    TevkPrintProcessWid* panel = bar.getDevicePanel("MERGE001");
    QVERIFY(panel->isUSBConnection());
    const QString usbStyle = TevkUtils::loadStyleSheet(":/qss/usb_button.qss");
    const QString wifiStyle = TevkUtils::loadStyleSheet(":/qss/wifi_button.qss");
    // Without this the style checks could prove nothing: two sheets that failed to load would be
    // equal.
    QVERIFY(usbStyle != wifiStyle);
    QCOMPARE(bar.printerButtons().value("MERGE001")->styleSheet(), usbStyle);

    bar.onPrinterDetected({answer("MERGE001", "TORVU 2")});
    QCOMPARE(bar.printerButtons().size(), 1);
    QCOMPARE(bar.getDevicePanel("MERGE001"), panel);
    QVERIFY(panel->isWifiInit());
    QCOMPARE(bar.printerButtons().value("MERGE001")->styleSheet(), usbStyle);

    QSignalSpy released(panel, &TevkPrintProcessWid::unbindUSBdeviceFinished);
    QSignalSpy changed(&bar, &TevkDeviceInformationBar::deviceChanged);
    backend.unplug(usb);
    // The unplugging takes effect through the event loop, hence the waiting form. The panel may be
    // touched afterwards because the network entry keeps it alive.
    QTRY_VERIFY(!panel->isUSBConnection());
    QCOMPARE(bar.getDevicePanel("MERGE001"), panel);
    QCOMPARE(bar.printerButtons().value("MERGE001")->styleSheet(), wifiStyle);
    QTRY_COMPARE(released.size(), 1);
    QTRY_VERIFY(manager.devices().isEmpty());
    // The printer is still listed, so there is nothing to announce; compare the USB-only printer,
    // whose loss raises the signal once.
    QCOMPARE(changed.size(), 0);
    // Stops event handling while the bar and the backend still exist. On return the locals go in
    // reverse order, the bar first and the backend last.
    manager.stopEvents();
}

// A printer also found on the network, whose USB arrival is raised again: the registry drops the
// old channel and opens a new one with the same serial number, which the panel binds. The panel's
// late report that it let go of the old one must leave the new channel alone.
void TestPrinterBar::mergedPrinterAnnouncedAgainKeepsNewChannel()
{
    TevkFakeUsbBackend backend;
    TevkFakeUsbPrinter* usb = usbPrinter("AGAIN001", "TORVU 2");
    backend.plug(usb);
    LibUsbManager manager(&backend);
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    bar.initUSB(&manager);
    bar.onPrinterDetected({answer("AGAIN001", "TORVU 2")});
    TevkPrintProcessWid* panel = bar.getDevicePanel("AGAIN001");
    QVERIFY(panel->isWifiInit());
    QVERIFY(panel->isUSBConnection());

    QSignalSpy released(panel, &TevkPrintProcessWid::unbindUSBdeviceFinished);
    backend.repeatArrival(usb);
    // The first opening happened when the registry found the printer; the second is the new
    // channel.
    QTRY_COMPARE(usb->opens(), 2);
    QTRY_COMPARE(released.size(), 1);
    QTest::qWait(50); // anything else queued behind the report
    QCOMPARE(manager.devices().size(), 1);
    // Exactly one close, that of the old channel. A second would mean the panel's late report had
    // taken the new channel down too.
    QCOMPARE(usb->closes(), 1);
    QVERIFY(panel->isUSBConnection());
    QCOMPARE(bar.printerButtons().value("AGAIN001")->styleSheet(), TevkUtils::loadStyleSheet(":/qss/usb_button.qss"));
    manager.stopEvents();
}

// The bar lends the registry's channel to the panel it makes: the panel's requests reach the
// printer over USB and the printer's answers come back through the same device.
void TestPrinterBar::usbPanelTalksThroughItsDevice()
{
    // The simulator is shared by the tests, and the check of the first frame below needs a log
    // without earlier traffic.
    engine.clear();
    engine.setReply(0x12, 0x04, idleStatus());
    TevkFakeUsbBackend backend;
    TevkFakeUsbPrinter* usb = usbPrinter("TALK0001", "TORVU 2");
    backend.plug(usb);
    LibUsbManager manager(&backend);
    QWidget container;
    container.show();
    TevkDeviceInformationBar bar(&container);
    bar.initUSB(&manager);
    TevkPrintProcessWid* panel = bar.getDevicePanel("TALK0001");
    QVERIFY(panel);
    QCOMPARE(panel->findChild<QLabel*>("m_pUSBValue")->text(), QString("USB"));
    // The short first interval lets the status request repeat within the 5 seconds allowed below;
    // the second is a thousand times longer.
    panel->setIntervals(100, 100000);
    bar.printerButtons().value("TALK0001")->click();
    // Two requests are awaited, not one, to show that the panel keeps polling after its first
    // question.
    QVERIFY(QTest::qWaitFor([&] { return countFrames(engine, "12/04") >= 2; }, 5000));
    // Something else precedes the polling: the first frame sent is a 12/0f carrying a block of
    // 4096 bytes.
    QCOMPARE(frameName(engine.frames().first()), QString("12/0f"));
    QCOMPARE(engine.frames().first().block.size(), 4096);
    // The idle report is read as kStateFinished, the state in which Start is enabled. This proves
    // the return path, since nothing here sets the state by hand.
    QTRY_COMPARE(panel->getPrinterStatus(), int(TevkPrintProcessWid::kStateFinished));
    QVERIFY(panel->startButton()->isEnabled());

    backend.unplug(usb);
    // The printer was never found on the network, so its entry goes with the cable. From here the
    // panel pointer must not be used.
    QTRY_VERIFY(bar.printerPanels().isEmpty());
    QVERIFY(manager.devices().isEmpty());
    manager.stopEvents();
}

// The open panel loses its printer: entry, button, current serial and widget must all go, with one
// deviceChanged.
void TestPrinterBar::usbOnlyPrinterUnpluggedWhileOpen()
{
    TevkFakeUsbBackend backend;
    TevkFakeUsbPrinter* usb = usbPrinter("ONLYUSB1", "TORVU 2");
    backend.plug(usb);
    LibUsbManager manager(&backend);
    QWidget container;
    container.show();
    TevkDeviceInformationBar bar(&container);
    bar.initUSB(&manager);
    bar.printerButtons().value("ONLYUSB1")->click();
    QVERIFY(bar.getDevicePanel("ONLYUSB1")->isVisible());
    QSignalSpy changed(&bar, &TevkDeviceInformationBar::deviceChanged);
    backend.unplug(usb);
    QTRY_VERIFY(bar.printerPanels().isEmpty());
    QVERIFY(bar.printerButtons().isEmpty());
    QVERIFY(bar.currentSerialNumber().isNull());
    // Panels are children of the container, so an empty search shows the widget was deleted and
    // not merely dropped from the bar's map.
    QVERIFY(container.findChildren<TevkPrintProcessWid*>().isEmpty());
    QCOMPARE(changed.size(), 1);
    QVERIFY(manager.devices().isEmpty());
    QTRY_COMPARE(usb->closes(), 1);
    manager.stopEvents();
}

// Clearing the list drops the network printer, while a printer still on USB is listed afterwards,
// with its channel still held by the registry.
void TestPrinterBar::attachedBeforeStartListedAfterRemoveAll()
{
    TevkFakeUsbBackend backend;
    backend.plug(usbPrinter("EARLY001", "torvu-plus2"));
    LibUsbManager manager(&backend);
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    bar.initUSB(&manager);
    bar.onPrinterDetected({answer("NETONLY1", "TORVU 2")});
    QSignalSpy changed(&bar, &TevkDeviceInformationBar::deviceChanged);
    bar.removeAllDevices();
    // One signal for the whole clearing, although two printers were listed.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(bar.printerPanels().keys(), QStringList{"EARLY001"});
    QVERIFY(bar.getDevicePanel("EARLY001")->isUSBConnection());
    QCOMPARE(bar.getDevicePanel("EARLY001")->getPrinterType(), QString("TORVU PLUS"));
    QCOMPARE(manager.devices().size(), 1);
    manager.stopEvents();
}

void TestPrinterBar::lastJobOnlyForItsType()
{
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    // The job is announced before there is a printer. The bar has to remember it together with its
    // type and hand it to matching panels made later.
    bar.onSliceFileNameChanged("/jobs/a.job", "TORVU 2");
    bar.onPrinterDetected({answer("A1", "TORVU 2"), answer("C1", "TORVU C")});
    QCOMPARE(bar.getDevicePanel("A1")->sliceFilePath(), QString("/jobs/a.job"));
    QCOMPARE(bar.getDevicePanel("C1")->sliceFilePath(), QString());
}

// A job goes to its panels with what the slicer knew of it when it was announced (resin, model
// size, time, volume), and the print log describes that job once it is sent. A job handed in
// without them (from the library) carries none of the last slice's.
void TestPrinterBar::jobCarriesWhatTheSlicerKnew()
{
    // Sending a job can also write a PDF report; that is switched off here because the test is
    // about the print log.
    TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel()->setOutReports(false);
    // The collector is a singleton, so what is set here outlives the test.
    TevkMessageCollection* collector = TevkMessageCollection::getInstance();
    collector->setResinType("Clear Resin");
    collector->setModelLength(10.5f);
    collector->setModelWidth(20.f);
    collector->setModelHeight(30.25f);
    collector->setPrintTime(3600);
    collector->setVolume(12.5f);
    QWidget container;
    TevkDeviceInformationBar bar(&container);
    bar.onPrinterDetected({answer("A1", "TORVU 2"), answer("C1", "TORVU C")});
    bar.onSliceFileNameChanged("/jobs/cube.job", "TORVU 2");
    // The workspace moves on; the job keeps what it was sliced with.
    collector->setResinType("Grey");
    collector->setModelLength(99.f);
    // A2 arrives after the workspace changed. It must get the facts stored with the announcement,
    // such as length 10.5, not the collector's present 99.
    bar.onPrinterDetected({answer("A2", "TORVU 2")});

    for (const char* sn : {"A1", "A2"}) {
        const TevkPrintJobFacts& f = bar.getDevicePanel(sn)->slicedFacts();
        QCOMPARE(f.resinType, QString("Clear Resin"));
        QCOMPARE(f.lengthMm, 10.5f);
        QCOMPARE(f.widthMm, 20.f);
        QCOMPARE(f.heightMm, 30.25f);
        QCOMPARE(f.printTimeS, 3600);
        QCOMPARE(f.volumeMl, 12.5);
    }
    // A panel of another type gets neither the job nor its facts.
    QVERIFY(bar.getDevicePanel("C1")->slicedFacts().resinType.isNull());

    TevkPrintProcessWid* panel = bar.getDevicePanel("A1");
    panel->setPrinterStatus(TevkPrintProcessWid::kStateFinished);
    panel->startPrinterTask(QString(), 1, "Cube");
    // Taken as a copy, so the values stay put when the log moves on to the next job; it is filled
    // afresh further down.
    TevkPrintJobFacts sent = panel->logManager()->jobFacts();
    QCOMPARE(sent.sn, QString("A1"));
    QCOMPARE(sent.taskName, QString("Cube"));
    QCOMPARE(sent.resinType, QString("Clear Resin"));
    QCOMPARE(sent.heightMm, 30.25f);
    QCOMPARE(sent.volumeMl, 12.5);

    panel->setSliceFilePath("/library/part.job");
    // Passes through printing and back to finished, so that the second Start again finds a printer
    // ready for a job.
    panel->setPrinterStatus(TevkPrintProcessWid::kStatePrinting);
    panel->setPrinterStatus(TevkPrintProcessWid::kStateFinished);
    panel->startPrinterTask(QString(), 1, "Part");
    sent = panel->logManager()->jobFacts();
    QCOMPARE(sent.taskName, QString("Part"));
    // Neither the first job's "Clear Resin" nor the collector's "Grey" may appear: unknown facts
    // stay empty or zero.
    QVERIFY(sent.resinType.isEmpty());
    QCOMPARE(sent.lengthMm, 0.f);
    QCOMPARE(sent.printTimeS, 0);
}

// SN1 is the lowest serial but of the wrong type, and SN9 arrived before SN2. SN2 being chosen
// shows that type is matched first and serial order then decides, not arrival.
void TestPrinterBar::startPrintOpensLowerSerial()
{
    QWidget container;
    container.show();
    TevkDeviceInformationBar bar(&container);
    bar.updateType("TORVU 2");
    bar.onPrinterDetected({answer("SN9", "TORVU 2"), answer("SN2", "TORVU 2"), answer("SN1", "TORVU C")});
    for (const char* sn : {"SN9", "SN2", "SN1"})
        bar.getDevicePanel(sn)->setPrinterStatus(TevkPrintProcessWid::kStateFinished);
    // The chosen panel runs its Start path without a job: its box is answered.
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return int(TevkMessageBox::Closed); });
    TevkAlertClearDialog::setAnswerHook([](TevkAlertClearDialog&) { return 2; });
    QStringList pressed;
    for (const QString& sn : bar.printerPanels().keys())
        connect(bar.getDevicePanel(sn)->startButton(), &QPushButton::clicked, this, [&pressed, sn] { pressed << sn; });
    QSignalSpy type(&bar, &TevkDeviceInformationBar::changeDeviceType);
    bar.onStartPrint(0);
    // The hooks are static and would answer boxes in later tests. They are reset before the checks
    // because a failing QCOMPARE leaves the function at once.
    TevkMessageBox::setAnswerHook(nullptr);
    TevkAlertClearDialog::setAnswerHook(nullptr);
    QCOMPARE(pressed, QStringList{"SN2"});
    QVERIFY(bar.getDevicePanel("SN2")->isVisible());
    QVERIFY(bar.printerButtons().value("SN2")->isChecked());
    QCOMPARE(bar.currentSerialNumber(), QString("SN2"));
    QCOMPARE(type.size(), 1);
}

// The chosen printer has no state yet (its panel was closed): Start is pressed only once it
// reports one; a printer that never answers gets the no-idle warning instead of a Start.
void TestPrinterBar::startPrintWaitsForAState()
{
    // A port nobody listens on: the panel's connection attempt fails.
    quint16 deadPort = 0;
    {
        // Borrows a free port from the system and gives it back at the end of the block, so a
        // later connection to it is refused quickly.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        deadPort = probe.serverPort();
    }
    // Set before the panel is made, so its link attempt goes to the dead port and no state can
    // arrive except those the test sets.
    TevkPrintProcessWid::setLinkPorts(0, deadPort);
    QWidget container;
    container.show();
    TevkDeviceInformationBar bar(&container);
    bar.updateType("TORVU 2");
    // Short enough for the second half to run into the timeout, and shorter than the 400 ms pause
    // that checks the first half.
    bar.setStartWaitMs(300);
    bar.onSliceFileNameChanged("/jobs/a.job", "TORVU 2");
    bar.onPrinterDetected({answer("SN5", "TORVU 2")});
    TevkPrintProcessWid* panel = bar.getDevicePanel("SN5");
    QStringList boxes;
    // Records each box as its non-empty label texts joined by '|', then closes it, so no box
    // blocks the test and its wording can be compared.
    TevkMessageBox::setAnswerHook([&boxes](TevkMessageBox& box) {
        QStringList texts;
        for (QLabel* label : box.findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        boxes << texts.join('|');
        return int(TevkMessageBox::Closed);
    });
    TevkAlertClearDialog::setAnswerHook([](TevkAlertClearDialog&) { return 2; });
    int pressed = 0;
    connect(panel->startButton(), &QPushButton::clicked, this, [&pressed] { ++pressed; });

    bar.onStartPrint(0);
    QVERIFY(panel->isVisible());
    QCOMPARE(pressed, 0);
    panel->setPrinterStatus(TevkPrintProcessWid::kStateFinished);
    QCOMPARE(pressed, 0); // pressed from the event loop, not inside the report
    QTRY_COMPARE(pressed, 1);
    // Waits past the 300 ms limit: a wait that had not been ended by the state report would now
    // press again or raise the warning.
    QTest::qWait(400);
    QCOMPARE(pressed, 1);
    QVERIFY(boxes.isEmpty());

    // The next one never answers.
    bar.removeDevice("SN5");
    bar.onPrinterDetected({answer("SN6", "TORVU 2")});
    TevkPrintProcessWid* silent = bar.getDevicePanel("SN6");
    // Shares the counter with the first panel, so the final value of 1 says that this Start was
    // not pressed.
    connect(silent->startButton(), &QPushButton::clicked, this, [&pressed] { ++pressed; });
    bar.onStartPrint(0);
    QVERIFY(silent->isVisible());
    QTRY_COMPARE(boxes, QStringList{"Warning|No idle TORVU 2 found. Please check your printer or try again later."});
    QCOMPARE(pressed, 1);
    TevkMessageBox::setAnswerHook(nullptr);
    TevkAlertClearDialog::setAnswerHook(nullptr);
}

// A print request for one printer is replaced by one for another printer before the first
// printer's report has been acted on: that report does not start the second printer.
void TestPrinterBar::replacedPrintRequestIgnoresEarlierReport()
{
    quint16 deadPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        deadPort = probe.serverPort();
    }
    TevkPrintProcessWid::setLinkPorts(0, deadPort);
    QWidget container;
    container.show();
    TevkDeviceInformationBar bar(&container);
    // Long enough that the timeout cannot interfere; what happens below comes from the state
    // reports alone.
    bar.setStartWaitMs(100000);
    bar.onPrinterDetected({answer("SN2", "TORVU 2"), answer("SNC", "TORVU C")});
    // Counts presses per serial. An entry appears with the first press, so an empty map means that
    // no Start was pressed.
    QMap<QString, int> pressed;
    for (const QString& sn : bar.printerPanels().keys())
        connect(bar.getDevicePanel(sn)->startButton(), &QPushButton::clicked, this, [&pressed, sn] { ++pressed[sn]; });
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return int(TevkMessageBox::Closed); });
    TevkAlertClearDialog::setAnswerHook([](TevkAlertClearDialog&) { return 2; });

    bar.updateType("TORVU 2");
    bar.onStartPrint(0);
    bar.getDevicePanel("SN2")->setPrinterStatus(TevkPrintProcessWid::kStateFinished); // its press is queued
    bar.updateType("TORVU C");
    bar.onStartPrint(0); // now waits for the "TORVU C" printer
    QCOMPARE(bar.currentSerialNumber(), QString("SNC"));
    // Gives SN2's queued press time to run. It must find that its request has been replaced and
    // press nothing, on either panel.
    QTest::qWait(200);
    QVERIFY(pressed.isEmpty());
    // The replacement request is still alive: SNC's own report starts it, and once only.
    bar.getDevicePanel("SNC")->setPrinterStatus(TevkPrintProcessWid::kStateFinished);
    QTRY_COMPARE(pressed.value("SNC"), 1);
    QCOMPARE(pressed.value("SN2"), 0);
    TevkMessageBox::setAnswerHook(nullptr);
    TevkAlertClearDialog::setAnswerHook(nullptr);
}

// The include that follows brings in the meta-object code moc generates; a Q_OBJECT class defined
// in a .cpp file needs it to link.
TEVK_TEST_MAIN(TestPrinterBar)
#include "tst_printer_bar.moc"
