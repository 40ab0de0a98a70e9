// The tank question: the result of each way out, and dragging the frameless dialog.
#include "TevkAlertClearDialog.h"
#include "TevkTestEnv.h"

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
        QCOMPARE(dialog.findChild<QPushButton*>("m_pMessageboxBtnCancel")->text(), QString("Cancel Job"));
        QVERIFY(dialog.findChild<QLabel*>("label_content")->movie());
    }

    // Each way out of the modal loop, pressed while exec() runs.
    void results_data()
    {
        QTest::addColumn<QString>("button"); // empty: the Escape key
        QTest::addColumn<int>("result");
        QTest::newRow("continue") << "About_OK" << 1;
        QTest::newRow("cancel job") << "m_pMessageboxBtnCancel" << 2;
        QTest::newRow("close button") << "m_pBtnAboutusClose" << 2;
        QTest::newRow("escape") << "" << 0;
    }
    void results()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        TevkAlertClearDialog dialog;
        QTimer::singleShot(50, &dialog, [&] {
            if (button.isEmpty())
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
        });
        QTimer::singleShot(3000, &dialog, [&] { dialog.done(99); }); // never hang
        QCOMPARE(dialog.exec(), result);
        QVERIFY(!dialog.isVisible());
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
