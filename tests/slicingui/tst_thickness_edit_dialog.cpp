// The thickness editor: its start values, the thickness form while typing and on OK, the taken
// thicknesses, the exposure ranges and the three refusals.
#include "TevkNumberField.h"
#include "ThicknessEditDialog.h"
#include "helper_slicingui.h"

#include "TevkTestEnv.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using SlicingUiTestHelper::MessageLog;

namespace {
// Log entries are compared as whole strings, so the level before the bar and the exact wording are
// both under test.
const QString kEmpty = "Warning|Layer Thickness is Null or empty. Please try again.";
const QString kInvalid = "Warning|Please enter a valid Layer Thickness.";
const QString kTaken = "Warning|Layer Thickness already exists. Please enter a different Layer Thickness.";

// The lookup goes by object name, so renaming the widget in the dialog has to be followed here.
QLineEdit* field(ThicknessEditDialog& d)
{
    return d.findChild<QLineEdit*>("thicknessLineEdit");
}

// Presses OK; true when the dialog accepted.
bool pressOk(ThicknessEditDialog& d)
{
    // The spy counts only what is emitted after its construction, so it has to exist before the
    // click.
    QSignalSpy accepted(&d, &QDialog::accepted);
    d.findChild<QPushButton*>("ok")->click();
    return accepted.count() == 1;
}
} // namespace

// QtTest runs the private slots as tests and feeds each one the rows of the slot with the same
// name plus _data. Each test builds its own dialog, so no thickness or taken list carries over.
class TestThicknessEditDialog : public QObject
{
    Q_OBJECT
private slots:
    void startsWithFormDefaults()
    {
        ThicknessEditDialog d;
        QCOMPARE(field(d)->text(), QString("0.100"));
        QCOMPARE(d.getThickness(), 0.1);
        QCOMPARE(d.getFirstThreeExposure(), 10.0);
        QCOMPARE(d.getExposure(), 3.0);
        QCOMPARE(d.size(), QSize(380, 182));
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);

        // 0.1 already taken: the unchanged default is refused.
        MessageLog log;
        // The taken values are numbers while the field holds "0.100", so the match goes by value
        // and not by text.
        d.setExistedThickness({0.05, 0.1});
        QVERIFY(!pressOk(d));
        QCOMPARE(log.only(), kTaken);

        d.show();
        SlicingUiTestHelper::applyTheme();
        SlicingUiTestHelper::saveScreenshot(&d, "thickness_edit_dialog");
        // The style sheet belongs to the whole application; clearing it keeps it from the tests
        // that follow.
        qApp->setStyleSheet(QString());
    }

    void okChecksTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: accepted
        // Accepted are steps of 0.005 from 0.01 to 0.5 with one to three decimals: 0.015 is 3
        // steps, 0.495 is 99.
        for (const char* ok :
             {"0.01", "0.015", "0.095", "0.1", "0.125", "0.25", "0.4", "0.495", "0.5", "0.50", "0.500"})
            QTest::newRow(ok) << ok << "";
        // Each breaks one part of the rule: 0.012 is off the steps, 0.005 below and 0.51 above the
        // range, and 0.0100 has the value of 0.01 but four decimals.
        for (const char* bad :
             {"0.012", "0.0", "0.", "0", "0.51", "0.6", "0.005", "0.55", ".1", "0,1", "1", "0.1 ", "0.0100", "0.499"})
            QTest::newRow(bad) << bad << kInvalid;
        QTest::newRow("empty") << "" << kEmpty;
        QTest::newRow("taken, written longer") << "0.050" << kTaken;
        QTest::newRow("taken") << "0.2" << kTaken;
    }
    void okChecksTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        ThicknessEditDialog d;
        d.setExistedThickness({0.05, 0.2});
        // setText() is not held back by a validator, so OK meets the text exactly as written in
        // the row.
        field(d)->setText(text);
        MessageLog log;
        const bool accepted = pressOk(d);
        QCOMPARE(accepted, message.isEmpty());
        // One comparison serves both outcomes: an accepted row expects no message at all, and a
        // second message would add a ";" and fail.
        QCOMPARE(log.messages().join(";"), message);
        if (accepted)
            QCOMPARE(d.getThickness(), text.toDouble());
    }

    void typingKeepsOnlyWhatCanBecomeAThickness_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("taken");
        // Taken whole when the field is left, in the field's form, or refused whole: the field then
        // shows what it showed before (the form's 0.100).
        QTest::newRow("0.125") << "0.125"
                               << "0.125" << true;
        QTest::newRow("0.500") << "0.500"
                               << "0.500" << true;
        QTest::newRow("0.05") << "0.05"
                              << "0.050" << true;
        QTest::newRow("off the steps of 0.005") << "0.012"
                                                << "0.100" << false;
        QTest::newRow("0.51") << "0.51"
                              << "0.100" << false;
        QTest::newRow("0.6") << "0.6"
                             << "0.100" << false;
        QTest::newRow("four decimals") << "0.1255"
                                       << "0.100" << false;
        // 0.100 is also what a refusal would show, so only the true in the last column tells that
        // .1 was taken.
        QTest::newRow("no leading zero") << ".1"
                                         << "0.100" << true;
        QTest::newRow("comma") << "0,1"
                               << "0.100" << true;
        QTest::newRow("below the range") << "0.0"
                                         << "0.100" << false;
        QTest::newRow("a letter") << "0.1a"
                                  << "0.100" << false;
    }
    void typingKeepsOnlyWhatCanBecomeAThickness()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, taken);
        ThicknessEditDialog d;
        QLineEdit* edit = field(d);
        // Without this the typed keys would be appended to the start value 0.100.
        edit->clear();
        QTest::keyClicks(edit, typed);
        // Even 0.1a stands in the field as typed; the decision falls in judge(), which then leaves
        // either the three-decimal form or the earlier text.
        QCOMPARE(edit->text(), typed);
        QCOMPARE(TevkNumberField::of(edit)->judge(), taken);
        QCOMPARE(edit->text(), shown);
    }

    void modifyingKeepsItsOwnThickness()
    {
        // The caller leaves the row's own thickness out of the taken ones.
        ThicknessEditDialog d;
        d.setThickness(0.05);
        d.setExposure(2.5);
        d.setFirstThreeExposure(12.0);
        // 0.05 is missing from this list, so OK accepts it unchanged, where
        // startsWithFormDefaults() sees its unchanged 0.1 refused.
        d.setExistedThickness({0.1});
        QCOMPARE(field(d)->text(), QString("0.050"));
        MessageLog log;
        QVERIFY(pressOk(d));
        QVERIFY(log.messages().isEmpty());
        QCOMPARE(d.getThickness(), 0.05);
        QCOMPARE(d.getExposure(), 2.5);
        QCOMPARE(d.getFirstThreeExposure(), 12.0);
    }

    void exposuresStayInTheirRange_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("kept");
        QTest::newRow("below") << 0.05 << 0.1;
        QTest::newRow("lowest") << 0.1 << 0.1;
        QTest::newRow("inside") << 7.3 << 7.3;
        QTest::newRow("highest") << 25.5 << 25.5;
        QTest::newRow("above") << 30.0 << 25.5;
        // The value is rounded to one decimal, 4.44 to 4.4, besides being held between 0.1 and
        // 25.5.
        QTest::newRow("two decimals") << 4.44 << 4.4;
    }
    void exposuresStayInTheirRange()
    {
        QFETCH(double, value);
        QFETCH(double, kept);
        ThicknessEditDialog d;
        // Both exposures get the same value because they share one range and one rounding.
        d.setExposure(value);
        d.setFirstThreeExposure(value);
        QCOMPARE(d.getExposure(), kept);
        QCOMPARE(d.getFirstThreeExposure(), kept);
    }

    void cancelAndCloseReject()
    {
        for (const char* button : {"cancel", "m_pBtnAboutusClose"}) {
            // A new dialog for each button keeps the expected count at exactly one.
            ThicknessEditDialog d;
            QSignalSpy rejected(&d, &QDialog::rejected);
            d.findChild<QPushButton*>(button)->click();
            QCOMPARE(rejected.count(), 1);
        }
    }
};

// The .moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
TEVK_TEST_MAIN(TestThicknessEditDialog)
#include "tst_thickness_edit_dialog.moc"
