// The frameless titled dialog: how it ends, where it goes when shown, and dragging by its title bar.
#include "TevkDialog.h"
#include "TevkLineEdit.h"
#include "TevkModalAnswerer.h"
#include "TevkTestEnv.h"
#include "helper_widgets.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace WidgetsTestHelper;

namespace {
void sendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A dialog with a form of its own on the content area, as the derived dialogs build it.
class FixedIpDialog : public TevkDialog
{
public:
    explicit FixedIpDialog(QWidget* parent) : TevkDialog("Fixed IP", parent)
    {
        QWidget* area = contentWidget();
        area->setObjectName("FixedIPWidget");
        area->setMinimumSize(420, 160);
        auto* form = new QFormLayout(area);
        form->setContentsMargins(20, 20, 20, 20);
        form->addRow(new QLabel("IP address"), new QLabel("192.168.1.120"));
        form->addRow(new QLabel("Gateway"), new QLabel("192.168.1.1"));
        auto* save = new QPushButton("Save");
        save->setDefault(true);
        form->addRow(save);
    }
};
} // namespace

class TestDialog : public QObject
{
    Q_OBJECT
private slots:
    void closeButtonAndEscapeReject_data();
    void closeButtonAndEscapeReject();
    void centredOverParentOnEveryShow();
    void wholeOnScreenNearAnEdge_data();
    void wholeOnScreenNearAnEdge();
    void dragByTitleBar_data();
    void dragByTitleBar();
    void screenshot();

private:
    TevkModalAnswerer m_answerer;
};

void TestDialog::closeButtonAndEscapeReject_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("close button") << false;
    QTest::newRow("escape") << true;
}

void TestDialog::closeButtonAndEscapeReject()
{
    QFETCH(bool, escape);
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    FixedIpDialog dialog(&parent);
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    m_answerer.act([escape](QWidget* d) {
        if (escape)
            QTest::keyClick(d, Qt::Key_Escape);
        else
            QTest::mouseClick(d->findChild<QPushButton*>("m_pBtnTevkDialogClose"), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(m_answerer.answered());
}

void TestDialog::centredOverParentOnEveryShow()
{
    QWidget parent;
    parent.setGeometry(100, 80, 800, 600);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    FixedIpDialog dialog(&parent);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
    // Only the content area's size counts: the area is centred on the parent, so the whole dialog
    // is centred across (the area is as wide as the dialog) and sits lower by the title bar.
    const QSize content = dialog.findChild<QWidget*>("FixedIPWidget")->size();
    QCOMPARE(dialog.width(), content.width());
    const QPoint expected(origin.x() + 800 / 2 - content.width() / 2, origin.y() + 600 / 2 - content.height() / 2);
    QCOMPARE(dialog.pos(), expected);
    const int titleBand = dialog.height() - content.height();
    QVERIFY(titleBand > 2);
    QCOMPARE(dialog.geometry().center().x(), parent.geometry().center().x());

    dialog.move(10, 10);
    dialog.hide();
    dialog.show();
    QCOMPARE(dialog.pos(), expected);
}

void TestDialog::wholeOnScreenNearAnEdge_data()
{
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("parent"); // in the window; null: the window itself
    QTest::newRow("a small parent in the corner of a maximised window")
        << a << QRect(a.width() - 100, a.height() - 60, 100, 60);
    QTest::newRow("window half past the right edge") << QRect(a.right() - 200, a.top() + 50, 500, 400) << QRect();
    QTest::newRow("window above the top") << QRect(a.left() + 50, a.top() - 300, 500, 400) << QRect();
    QTest::newRow("window past the bottom-left corner") << QRect(a.left() - 300, a.bottom() - 150, 500, 400) << QRect();
}

// Centred over a parent that stands by an edge of the screen, the dialog would reach past it: its
// title bar and buttons must stay where a person can reach them.
void TestDialog::wholeOnScreenNearAnEdge()
{
    QFETCH(QRect, window);
    QFETCH(QRect, parent);
    QWidget top;
    top.setGeometry(window);
    QWidget* over = &top;
    if (parent.isValid()) {
        over = new QWidget(&top);
        over->setGeometry(parent);
    }
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    FixedIpDialog dialog(over);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect shown = dialog.frameGeometry();
    QVERIFY2(available.contains(shown),
             qPrintable(QString("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
    // Still over the part of its window that is on the screen.
    QVERIFY(shown.intersects(top.frameGeometry()));
}

void TestDialog::dragByTitleBar_data()
{
    QTest::addColumn<int>("pressButton");
    QTest::addColumn<int>("heldWhileMoving");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left drag") << int(Qt::LeftButton) << int(Qt::LeftButton) << true;
    QTest::newRow("right press") << int(Qt::RightButton) << int(Qt::RightButton) << false;
    QTest::newRow("middle press") << int(Qt::MiddleButton) << int(Qt::MiddleButton) << false;
    QTest::newRow("left and right held") << int(Qt::LeftButton) << int(Qt::LeftButton | Qt::RightButton) << false;
}

void TestDialog::dragByTitleBar()
{
    QFETCH(int, pressButton);
    QFETCH(int, heldWhileMoving);
    QFETCH(bool, moves);
    QWidget parent;
    parent.setGeometry(0, 0, 900, 700);
    parent.show();
    FixedIpDialog dialog(&parent);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    QWidget* title = dialog.findChild<QWidget*>("m_pWidgetTitle");
    const QPoint grip = title->mapToGlobal(QPoint(30, 10));
    const auto button = Qt::MouseButton(pressButton);
    sendMouse(title, QEvent::MouseButtonPress, grip, button, button);
    sendMouse(title, QEvent::MouseMove, grip + QPoint(40, 25), Qt::NoButton, Qt::MouseButtons(heldWhileMoving));
    sendMouse(title, QEvent::MouseButtonRelease, grip + QPoint(40, 25), button, Qt::NoButton);
    QCOMPARE(dialog.pos(), moves ? start + QPoint(40, 25) : start);
    // After the release a move with the left button held does nothing.
    sendMouse(title, QEvent::MouseMove, grip + QPoint(90, 90), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog.pos(), moves ? start + QPoint(40, 25) : start);
}

void TestDialog::screenshot()
{
    applyTheme();
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    FixedIpDialog dialog(&parent);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    saveScreenshot(&dialog, "titled_dialog");
    qApp->setStyleSheet(QString());
}

TEVK_TEST_MAIN(TestDialog)
#include "tst_dialog.moc"
