// The printer-type choice dialog: the type it hands back and its drag zone.
#include "TevkPrintSettings.h"
#include "TevkPushButton.h"
#include "TevkTestEnv.h"
#include "TevkTextButton.h"
#include "helper_widgets.h"

#include <QComboBox>

using namespace WidgetsTestHelper;

namespace {
void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}
} // namespace

class TestPrintSettings : public QObject
{
    Q_OBJECT
private slots:
    void nothingChosenBeforeAnswer();
    void chosenType_data();
    void chosenType();
    void dragZone_data();
    void dragZone();
    void headerBandPainted();
};

void TestPrintSettings::nothingChosenBeforeAnswer()
{
    TevkPrintSettings dialog;
    QCOMPARE(dialog.getDeviceType(), QString());
    QCOMPARE(dialog.size(), QSize(320, 210));
    // The frameless hint alone replaces a dialog's flags (a parentless one is still a window).
    QCOMPARE(dialog.windowFlags() & ~Qt::WindowType_Mask, Qt::WindowFlags(Qt::FramelessWindowHint));
}

void TestPrintSettings::chosenType_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("cross");
    QTest::addColumn<QString>("type");
    QTest::newRow("OK, first item") << 0 << false << "TORVU";
    // The shown text is "TORVU+", the type it stands for "TORVU PLUS".
    QTest::newRow("OK, second item") << 1 << false << "TORVU PLUS";
    QTest::newRow("cross, second item current") << 1 << true << "TORVU";
}

void TestPrintSettings::chosenType()
{
    QFETCH(int, item);
    QFETCH(bool, cross);
    QFETCH(QString, type);
    TevkPrintSettings dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* box = dialog.findChild<QComboBox*>();
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(1), QString("TORVU+"));
    box->setCurrentIndex(item);
    if (cross)
        QTest::mouseClick(dialog.findChild<TevkPushButton*>(), Qt::LeftButton);
    else
        QTest::mouseClick(dialog.findChild<TevkTextButton*>(), Qt::LeftButton);
    QCOMPARE(dialog.getDeviceType(), type);
    QVERIFY(!dialog.isVisible());
    // Both close the ordinary way: the result does not tell OK from the cross.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestPrintSettings::dragZone_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("moves");
    QTest::newRow("top row") << 0 << true;
    QTest::newRow("last row of the zone") << 30 << true;
    QTest::newRow("below the zone, still in the blue band") << 31 << false;
}

void TestPrintSettings::dragZone()
{
    QFETCH(int, pressY);
    QFETCH(bool, moves);
    TevkPrintSettings dialog;
    dialog.move(200, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(150, pressY), Qt::LeftButton, Qt::LeftButton);
    // The drag goes on below the zone as long as the left button is held.
    sendMouse(&dialog, QEvent::MouseMove, QPoint(170, pressY + 60), Qt::NoButton, Qt::LeftButton);
    const QPoint moved = moves ? start + QPoint(20, 60) : start;
    QCOMPARE(dialog.pos(), moved);
    sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(170, pressY + 60), Qt::LeftButton, Qt::NoButton);
    sendMouse(&dialog, QEvent::MouseMove, QPoint(190, pressY + 90), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog.pos(), moved);
}

void TestPrintSettings::headerBandPainted()
{
    TevkPrintSettings dialog;
    const QImage image = renderOver(&dialog, Qt::black);
    // Below the header label, inside the 50-row band; and the white body under it.
    QCOMPARE(image.pixel(160, 45), qRgb(0, 161, 222));
    QCOMPARE(image.pixel(160, 51), qRgb(255, 255, 255));
    applyTheme();
    saveScreenshot(&dialog, "printer_type_dialog");
    qApp->setStyleSheet(QString());
}

TEVK_TEST_MAIN(TestPrintSettings)
#include "tst_print_settings.moc"
