// The drag of a frameless window: which presses start it, which moves carry the window, what ends
// it, and that the window's own mouse handling and its children's go on as before.
#include "TevkTestEnv.h"
#include "TevkWindowDrag.h"

#include <QPushButton>

namespace {
// As the cursor at `global` gives it: the local position follows the window as it moves.
void sendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A frameless window that counts the mouse events its own handlers see.
class Window : public QWidget
{
public:
    Window() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        setGeometry(100, 100, 300, 200);
        setMouseTracking(true); // so that moves without a button reach the handlers too
    }
    int presses = 0;
    int moves = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};
} // namespace

class TestWindowDrag : public QObject
{
    Q_OBJECT
private slots:
    void pressMoveRelease_data();
    void pressMoveRelease();
    void areaFollowsItsOwner();
    void childThatTakesThePressDoesNotDrag();
};

void TestWindowDrag::pressMoveRelease_data()
{
    QTest::addColumn<int>("band"); // the drag area's bottom row; -1: the whole window
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("held"); // while moving
    QTest::addColumn<bool>("moves");
    const int left = Qt::LeftButton;
    QTest::newRow("anywhere") << -1 << QPoint(150, 180) << left << left << true;
    QTest::newRow("title band") << 30 << QPoint(150, 10) << left << left << true;
    QTest::newRow("last row of the band") << 30 << QPoint(150, 30) << left << left << true;
    QTest::newRow("below the band") << 30 << QPoint(150, 31) << left << left << false;
    QTest::newRow("right button") << -1 << QPoint(150, 10) << int(Qt::RightButton) << int(Qt::RightButton) << false;
    QTest::newRow("middle button") << -1 << QPoint(150, 10) << int(Qt::MiddleButton) << int(Qt::MiddleButton) << false;
    QTest::newRow("right held as well") << -1 << QPoint(150, 10) << left << int(Qt::LeftButton | Qt::RightButton)
                                        << false;
    QTest::newRow("no button held") << -1 << QPoint(150, 10) << left << int(Qt::NoButton) << false;
}

void TestWindowDrag::pressMoveRelease()
{
    QFETCH(int, band);
    QFETCH(QPoint, press);
    QFETCH(int, button);
    QFETCH(int, held);
    QFETCH(bool, moves);
    Window window;
    TevkWindowDrag* drag =
        TevkWindowDrag::install(&window, band < 0 ? TevkWindowDrag::Area() : TevkWindowDrag::topBand(band));
    const QPoint start = window.pos();
    const QPoint grip = window.mapToGlobal(press);
    sendMouse(&window, QEvent::MouseButtonPress, grip, Qt::MouseButton(button), Qt::MouseButtons(button));
    // Two steps: the window keeps the grip under the cursor at each.
    sendMouse(&window, QEvent::MouseMove, grip + QPoint(20, 10), Qt::NoButton, Qt::MouseButtons(held));
    sendMouse(&window, QEvent::MouseMove, grip + QPoint(40, 25), Qt::NoButton, Qt::MouseButtons(held));
    const QPoint moved = moves ? start + QPoint(40, 25) : start;
    QCOMPARE(window.pos(), moved);
    sendMouse(&window, QEvent::MouseButtonRelease, grip + QPoint(40, 25), Qt::MouseButton(button), Qt::NoButton);
    QVERIFY(!drag->isDragging());
    sendMouse(&window, QEvent::MouseMove, grip + QPoint(90, 90), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.pos(), moved);
    // The filter only watches: the window's own handlers saw every event.
    QCOMPARE(window.presses, 1);
    QCOMPARE(window.moves, 3);
    QCOMPARE(window.releases, 1);
}

void TestWindowDrag::areaFollowsItsOwner()
{
    // An area read from the window at each press, as the dialogs whose title strip is laid out
    // later hold it, and one that a derived dialog narrows afterwards.
    Window window;
    QRect zone(0, 0, 0, 0);
    TevkWindowDrag* drag = TevkWindowDrag::install(&window, [&zone](const QPoint& at) { return zone.contains(at); });
    const QPoint at = window.mapToGlobal(QPoint(50, 20));
    sendMouse(&window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!drag->isDragging());
    sendMouse(&window, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    zone = QRect(0, 0, 300, 40);
    sendMouse(&window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(drag->isDragging());
    sendMouse(&window, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    drag->setArea(TevkWindowDrag::topBand(10));
    sendMouse(&window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!drag->isDragging());
}

void TestWindowDrag::childThatTakesThePressDoesNotDrag()
{
    // A button in the drag area keeps its press; the window behind a plain child is dragged.
    Window window;
    auto* button = new QPushButton("Close", &window);
    button->setGeometry(250, 5, 40, 20);
    auto* plain = new QWidget(&window);
    plain->setGeometry(10, 5, 100, 20);
    TevkWindowDrag::install(&window, TevkWindowDrag::topBand(30));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    for (QWidget* child : {static_cast<QWidget*>(button), plain}) {
        const QPoint at = child->mapToGlobal(QPoint(10, 10));
        sendMouse(child, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(child, QEvent::MouseMove, at + QPoint(15, 5), Qt::NoButton, Qt::LeftButton);
        sendMouse(child, QEvent::MouseButtonRelease, at + QPoint(15, 5), Qt::LeftButton, Qt::NoButton);
    }
    QCOMPARE(window.pos(), start + QPoint(15, 5));
}

TEVK_TEST_MAIN(TestWindowDrag)
#include "tst_window_drag.moc"
