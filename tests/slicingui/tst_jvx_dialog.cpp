// The fast-mode help dialog: its four pages and their pictures, the page buttons, previous and
// next round the ends, a fresh start on page 0 each time the panel opens it, and dragging.
#include "JvxDialog.h"
#include "TevkThicknessConfigWidget.h"
#include "helper_slicingui.h"

#include "TevkModalAnswerer.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>

namespace {
// Ends the whole test program through qFatal when the name is not found, so callers can use the
// result without a null check.
QPushButton* button(QWidget* w, const QString& name)
{
    auto* b = w->findChild<QPushButton*>(name);
    if (!b)
        qFatal("no button %s", qPrintable(name));
    return b;
}

// The page buttons' checked states, "1000" for page 0.
QString checkedPattern(QWidget* w)
{
    // Reads all four buttons rather than stopping at the first checked one, so two checked at once
    // would give a string such as "1100" and fail the comparison.
    QString s;
    for (int i = 0; i < 4; ++i)
        s += button(w, QString("pushButton_selected%1").arg(i))->isChecked() ? '1' : '0';
    return s;
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The local position is worked out from the global one at the time of sending, so it stays
    // right after an earlier event has moved the widget.
    QMouseEvent event(type, w->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
} // namespace

// Dialogs are built afresh in each test and their parts are looked up by object name, so renaming
// a button, label or page in the dialog breaks these tests.
class TestJvxDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, so every dialog is built with the theme
    // already applied.
    void initTestCase() { SlicingUiTestHelper::applyTheme(); }

    void pagesAndPictures()
    {
        JvxDialog dialog;
        QCOMPARE(dialog.size(), QSize(542, 413));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog.currentPage(), 0);
        QCOMPARE(checkedPattern(&dialog), QString("1000"));
        const QStringList titles = {"JVX Mode Requirements", "Suitable Models For JVX Printing",
                                    "Maximum Printing Height For Continuous Printing In The Same Spot",
                                    "Maximum Joined Wall Thickness"};
        const QList<QSize> pictureSizes = {{450, 150}, {400, 100}, {350, 200}, {380, 200}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(dialog.findChild<QLabel*>(QString("label_title%1").arg(i))->text(), titles.at(i));
            auto* picture = dialog.findChild<QLabel*>(QString("label_jvxdesign_role%1").arg(i));
            QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());
            QCOMPARE(picture->minimumSize(), pictureSizes.at(i));
            // Equal minimum and maximum sizes pin the picture label, so no layout can stretch or
            // shrink it.
            QCOMPARE(picture->maximumSize(), pictureSizes.at(i));
        }
        QVERIFY(dialog.findChild<QLabel*>("label_JVX_content0")->text().contains("such as kJVX GRAY"));
        QCOMPARE(dialog.findChild<QLabel*>("m_pLabelTitle")->text(), QString("JVX Mode"));
    }

    // Each row opens page `start`, clicks the button named `press` and expects `page`. With four
    // pages, previous on 0 wraps to 3 and next on 3 wraps to 0.
    void navigation_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("page");
        QTest::newRow("previous on the first") << 0 << "pushButton_pre" << 3;
        QTest::newRow("next on the last") << 3 << "pushButton_next" << 0;
        QTest::newRow("next") << 1 << "pushButton_next" << 2;
        QTest::newRow("previous") << 2 << "pushButton_pre" << 1;
        QTest::newRow("page button 3") << 0 << "pushButton_selected3" << 3;
        // Clicking the button that is already checked must leave it checked, so the pattern stays
        // "0010".
        QTest::newRow("page button of the shown page") << 2 << "pushButton_selected2" << 2;
        QTest::newRow("page button 0") << 2 << "pushButton_selected0" << 0;
    }
    void navigation()
    {
        QFETCH(int, start);
        QFETCH(QString, press);
        QFETCH(int, page);
        JvxDialog dialog;
        button(&dialog, QString("pushButton_selected%1").arg(start))->click();
        QCOMPARE(dialog.currentPage(), start);
        button(&dialog, press)->click();
        QCOMPARE(dialog.currentPage(), page);
        QCOMPARE(dialog.findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName(),
                 QString("page%1").arg(page));
        // The page number, the stacked widget and the buttons must all agree; for page 3 the
        // pattern is "0001".
        QString expected("0000");
        expected[page] = '1';
        QCOMPARE(checkedPattern(&dialog), expected);
    }

    void reopeningFromThePanelStartsOnPageZero()
    {
        TevkThicknessConfigWidget panel(nullptr, TevkSliceSettingManager::getInstance()->getSliceConfigModel(), true);
        // The first round leaves its dialog on page 2, so a dialog kept and shown again would
        // report 2 in the second round instead of 0.
        for (int round = 0; round < 2; ++round) {
            TevkModalAnswerer answerer;
            // Stays -1 if the answered window was not a JvxDialog, which fails the comparison with
            // 0 below.
            int opened = -1;
            answerer.act([&](QWidget* w) {
                auto* dialog = qobject_cast<JvxDialog*>(w);
                if (dialog) {
                    // The page has to be read before the clicks below change it.
                    opened = dialog->currentPage();
                    button(dialog, "pushButton_next")->click();
                    button(dialog, "pushButton_next")->click();
                    button(dialog, "m_pBtnAboutusClose")->click();
                } else {
                    w->close();
                }
            });
            panel.onJvxInfoBtnClicked();
            QVERIFY(answerer.answered());
            QCOMPARE(opened, 0);
        }
        QVERIFY(panel.findChildren<JvxDialog*>().isEmpty()); // each showing is destroyed after it
    }

    void dragging_data()
    {
        QTest::addColumn<int>("pressButton");
        QTest::addColumn<int>("heldWhileMoving");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::LeftButton) << true;
        // The left button must be the only one held: with the right one down as well, the move is
        // ignored although the press was a left one.
        QTest::newRow("right") << int(Qt::RightButton) << int(Qt::RightButton) << false;
        QTest::newRow("left with right held too")
            << int(Qt::LeftButton) << int(Qt::LeftButton | Qt::RightButton) << false;
    }
    void dragging()
    {
        QFETCH(int, pressButton);
        QFETCH(int, heldWhileMoving);
        QFETCH(bool, moves);
        JvxDialog dialog;
        dialog.move(100, 100);
        const QPoint start = dialog.pos();
        // Taken once in screen coordinates, so the later offsets are measured from a fixed point
        // while the dialog itself moves.
        const QPoint grab = dialog.mapToGlobal(QPoint(200, 200));
        const auto b = Qt::MouseButton(pressButton);
        sendMouse(&dialog, QEvent::MouseButtonPress, grab, b, b);
        sendMouse(&dialog, QEvent::MouseMove, grab + QPoint(30, 40), Qt::NoButton, Qt::MouseButtons(heldWhileMoving));
        sendMouse(&dialog, QEvent::MouseButtonRelease, grab + QPoint(30, 40), b, Qt::NoButton);
        // The dialog follows the cursor by the same offset: from (100, 100), a move of (30, 40)
        // ends at (130, 140).
        QCOMPARE(dialog.pos(), moves ? start + QPoint(30, 40) : start);
        // After the release a move with no button held goes nowhere.
        sendMouse(&dialog, QEvent::MouseMove, grab + QPoint(80, 80), Qt::NoButton, Qt::LeftButton);
        // The last move still reports the left button as held, so an unchanged position shows that
        // the release itself ended the drag.
        QCOMPARE(dialog.pos(), moves ? start + QPoint(30, 40) : start);
    }

    void screenshot()
    {
        JvxDialog dialog;
        dialog.show();
        SlicingUiTestHelper::saveScreenshot(&dialog, "jvx_dialog_page0");
        QCOMPARE(dialog.currentPage(), 0);
    }
};

// The .moc include after this is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
TEVK_TEST_MAIN(TestJvxDialog)
#include "tst_jvx_dialog.moc"
