// Where the printer panel's questions open: the panel stands at the right edge of a maximised
// main window, as the printer bar places it, and each question must open whole on the screen,
// centred over that window rather than at a corner of the page it belongs to.
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkTestEnv.h"
#include "TevkTextButton.h"
#include "helper_panel.h"
#include "tevkInputTime.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// A question as it was asked: its title and where it stood.
struct Asked
{
    QString title;
    QRect at;
};

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestPanelQuestions : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void wholeOnScreenOverTheWindow_data();
    void wholeOnScreenOverTheWindow();
};

void TestPanelQuestions::cleanup()
{
    TevkMessageBox::setAnswerHook(nullptr);
}

void TestPanelQuestions::wholeOnScreenOverTheWindow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::newRow("Full Screen Clean") << "cleanbtn"
                                       << "Full Screen Clean";
    QTest::newRow("its duration") << "cleanbtn duration"
                                  << "Full Screen Clean";
    QTest::newRow("Mixing") << "mixBtn"
                            << "Mixing";
    QTest::newRow("Screen Test") << "detectbtn"
                                 << "Screen Test";
    QTest::newRow("Z-Axis Calibration") << "resetZ"
                                        << "Z-Axis Calibration";
    QTest::newRow("Reset Z-Axis Zero Position") << "report 25"
                                                << "Reset Z-Axis Zero Position";
    QTest::newRow("No Resin Warning") << "report 37"
                                      << "No Resin Warning";
}

void TestPanelQuestions::wholeOnScreenOverTheWindow()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

    // The main window over the whole screen, its workspace page below the tool bar, and the panel
    // at the page's right edge.
    QWidget window;
    window.setGeometry(available);
    auto* page = new QWidget(&window);
    page->setGeometry(0, 60, available.width(), available.height() - 60);
    RecordingHost host;
    host.page = page;
    host.visible = true;
    auto* panel = new TevkPrintProcessWid("SN1", "TORVU", page);
    panel->move(page->width() - 10 - panel->width(), 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect over = window.frameGeometry().intersected(available);

    QList<Asked> asked;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        asked.append({box.findChild<QLabel*>("m_pMessageboxLabelTitle")->text(), box.geometry()});
        return int(action.endsWith("duration") ? TevkMessageBox::Yes : TevkMessageBox::No);
    });
    // The duration dialog is a real one: cancelled once seen.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<tevkInputTime*>(QApplication::activeModalWidget())) {
            asked.append({title, dialog->frameGeometry()});
            dialog->cancelButton()->click();
        }
    });
    poll.start();

    if (action == "report 25") {
        panel->onReceiveMessage(40, 5, 3); // this firmware asks for the second step itself
        panel->onReceiveMessage(25);
    } else if (action == "report 37") {
        panel->onResumebtn_clicked(); // arms the reminder
        panel->onReceiveMessage(37, 159, 10000);
    } else if (action == "resetZ") {
        panel->onResetbtn_clicked();
    } else {
        panel->onReceiveMessage(40, 4, 3); // asks for a duration
        auto* b = panel->findChild<QPushButton*>(action.section(' ', 0, 0));
        QVERIFY(b);
        b->setEnabled(true);
        b->click();
    }
    poll.stop();

    // The duration, where asked for, is the second window.
    const int index = action.endsWith("duration") ? 1 : 0;
    QVERIFY2(asked.size() > index, qPrintable(QString::number(asked.size())));
    const Asked& box = asked.at(index);
    QCOMPARE(box.title, title);
    const QString where = QStringLiteral("%1 on %2 over %3").arg(describe(box.at), describe(available), describe(over));
    QVERIFY2(available.contains(box.at), qPrintable(where));
    const QPoint offset = box.at.center() - over.center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1, qPrintable(where));
}

TEVK_TEST_MAIN(TestPanelQuestions)
#include "tst_panel_questions.moc"
