// The tank question: the result of each way out (only "Continue" goes on), ask() with and without
// its test seam, and dragging the frameless dialog.
#include "TevkAlertClearDialog.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

class TestAlertClearDialog : public QObject
{
    Q_OBJECT
private slots:
    void form()
    {
        TevkAlertClearDialog dialog;
        QCOMPARE(dialog.size(), QSize(424, 324));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog.findChild<QPushButton*>("About_OK")->text(), QString("Continue"));
        // The way out names what it does: the print is not started; no job runs that it could cancel.
        auto* notStart = dialog.findChild<QPushButton*>("m_pMessageboxBtnCancel");
        QCOMPARE(notStart->text(), QString("Do not start"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(notStart->width() >= notStart->sizeHint().width(), "the words fit on the button");
        QVERIFY(dialog.findChild<QLabel*>("label_content")->movie());
    }

    // Each way out of the modal loop, worked while exec() runs: "Continue" alone gives Continue;
    // Escape and closing the window are "Do not start", as the close button is.
    void results_data()
    {
        QTest::addColumn<QString>("way"); // a button's name, "escape" or "window"
        QTest::addColumn<int>("result");
        QTest::newRow("continue") << "About_OK" << int(TevkAlertClearDialog::Continue);
        QTest::newRow("cancel job") << "m_pMessageboxBtnCancel" << int(TevkAlertClearDialog::CancelJob);
        QTest::newRow("close button") << "m_pBtnAboutusClose" << int(TevkAlertClearDialog::CancelJob);
        QTest::newRow("escape") << "escape" << int(TevkAlertClearDialog::CancelJob);
        QTest::newRow("window closed") << "window" << int(TevkAlertClearDialog::CancelJob);
    }
    void results()
    {
        QFETCH(QString, way);
        QFETCH(int, result);
        TevkAlertClearDialog dialog;
        QTimer::singleShot(50, &dialog, [&] {
            if (way == "escape") {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus && dialog.isAncestorOf(focus) ? focus : &dialog, Qt::Key_Escape);
            } else if (way == "window") {
                dialog.close();
            } else {
                QTest::mouseClick(dialog.findChild<QPushButton*>(way), Qt::LeftButton);
            }
        });
        QTimer::singleShot(3000, &dialog, [&] { dialog.done(99); }); // never hang
        QCOMPARE(dialog.exec(), result);
        QVERIFY(!dialog.isVisible());
    }

    // ask() runs the real modal loop when no seam is set: Escape there answers "Do not start".
    void askEscapeWithoutSeam()
    {
        TevkAlertClearDialog::setAnswerHook(nullptr);
        bool shown = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TevkAlertClearDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            shown = true;
            TevkTestScreens::saveScreenshot(dialog, "tank_question");
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_Escape);
        });
        poll.start();
        QTimer::singleShot(5000, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close(); // never hang
        });
        QCOMPARE(TevkAlertClearDialog::ask(), int(TevkAlertClearDialog::CancelJob));
        QVERIFY(shown);
    }

    // Through the test seam: whatever the seam does with the dialog, ask() gives what the dialog
    // ended with, and only Continue continues.
    void askThroughSeam_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("continue") << "About_OK" << true;
        QTest::newRow("escape") << "escape" << false;
        QTest::newRow("window closed") << "window" << false;
        QTest::newRow("nothing pressed") << "" << false;
    }
    void askThroughSeam()
    {
        QFETCH(QString, way);
        QFETCH(bool, goesOn);
        TevkAlertClearDialog::setAnswerHook([way](TevkAlertClearDialog& dialog) {
            if (way == "escape")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (way == "window")
                dialog.close();
            else if (!way.isEmpty())
                QTest::mouseClick(dialog.findChild<QPushButton*>(way), Qt::LeftButton);
            return dialog.result();
        });
        QCOMPARE(TevkAlertClearDialog::askContinue(), goesOn);
        TevkAlertClearDialog::setAnswerHook(nullptr);
    }

    void drag_data()
    {
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::LeftButton) << true;
        QTest::newRow("right") << int(Qt::RightButton) << int(Qt::RightButton) << false;
        QTest::newRow("left with right held") << int(Qt::LeftButton) << int(Qt::LeftButton | Qt::RightButton) << false;
    }
    void drag()
    {
        QFETCH(int, press);
        QFETCH(int, held);
        QFETCH(bool, moves);
        TevkAlertClearDialog dialog;
        dialog.move(100, 100);
        const QPoint start = dialog.pos();
        const QPoint at(20, 20);
        QMouseEvent down(QEvent::MouseButtonPress, at, dialog.mapToGlobal(at), Qt::MouseButton(press),
                         Qt::MouseButtons(press), Qt::NoModifier);
        QApplication::sendEvent(&dialog, &down);
        const QPoint to = at + QPoint(30, 40);
        QMouseEvent move(QEvent::MouseMove, to, dialog.mapToGlobal(to), Qt::NoButton, Qt::MouseButtons(held),
                         Qt::NoModifier);
        QApplication::sendEvent(&dialog, &move);
        QCOMPARE(dialog.pos(), moves ? start + QPoint(30, 40) : start);
    }
};

TEVK_TEST_MAIN(TestAlertClearDialog)
#include "tst_alert_clear_dialog.moc"
