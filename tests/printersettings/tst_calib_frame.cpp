// The frame of the calibration dialogs: the border only at the corners on a short axis, the body
// and title band painted over it, and the two drag rules.
#include "TevkCalibrationFrame.h"
#include "TevkTestEnv.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Runs applyWindowSetup() while it is built and takes no parent, so the tests below get a
// top-level frame whose pos() can be read as a screen position.
struct Frame : TevkCalibrationFrame
{
    explicit Frame(DragRule rule) : TevkCalibrationFrame(nullptr, rule) { applyWindowSetup(); }
};

// Gives either the frame's own drawShadow() output or, with cornersOnly, a reference put together
// from the four corner pictures. When the two images are equal, the frame drew no edge between its
// corners.
QImage shadow(int w, int h, bool cornersOnly)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory. Without the fill, two images could differ in pixels
    // that neither drawing touched.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!cornersOnly) {
        Frame frame(Frame::DragRule::Anywhere);
        frame.resize(w, h);
        frame.drawShadow(painter);
        return image;
    }
    const char* corners[] = {":/image/shadow_left_top", ":/image/shadow_right_top", ":/image/shadow_right_bottom",
                             ":/image/shadow_left_bottom"};
    // Paired by index with the pictures above. Below 40 pixels the 20-pixel squares overlap (at 30
    // x 25 the second column starts at x 10, the lower row at y 5), so the painting order decides
    // the result there and has to match the frame's.
    const QPoint at[] = {{0, 0}, {w - 20, 0}, {w - 20, h - 20}, {0, h - 20}};
    for (int i = 0; i < 4; ++i)
        painter.drawImage(QRect(at[i], QSize(20, 20)), QImage(QString::fromLatin1(corners[i])));
    return image;
}

// A mouse event at a point of the widget, with the global position the window would give it.
void mouse(QWidget& w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The global point is worked out from where the widget is now, so after a drag the same local
    // point stands for another screen position.
    QMouseEvent event(type, local, local, w.pos() + local, button, held, Qt::NoModifier);
    // Delivered synchronously, so a test can check the position right after the call.
    QApplication::sendEvent(&w, &event);
}

} // namespace

class TestCalibFrame : public QObject
{
    Q_OBJECT
private slots:
    void shadowOnShortAxes_data();
    void shadowOnShortAxes();
    void paintsBodyAndBandOverBorder();
    void dragAnywhere_data();
    void dragAnywhere();
    void dragByTitleBand_data();
    void dragByTitleBand();
    void windowSetup();
};

void TestCalibFrame::shadowOnShortAxes_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("onlyCorners");
    // Two 20-pixel corners fill an axis of 40 exactly and leave nothing for an edge. At 41 a
    // single pixel is left over, and at 200 x 40 only the horizontal edges have room.
    QTest::newRow("40 x 40") << 40 << 40 << true;
    QTest::newRow("30 x 25: corners overlap") << 30 << 25 << true;
    QTest::newRow("41 x 41: one pixel of each edge") << 41 << 41 << false;
    QTest::newRow("200 x 40: top and bottom edges") << 200 << 40 << false;
}

void TestCalibFrame::shadowOnShortAxes()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, onlyCorners);
    const QImage drawn = shadow(w, h, false);
    QCOMPARE(drawn == shadow(w, h, true), onlyCorners);
    // For w = 41 the middle is column 20, the one column between the corner pictures at 0 to 19
    // and 21 to 40.
    if (!onlyCorners && w >= 41) // the top edge's outer line at the middle
        QCOMPARE(qGray(drawn.pixel(w / 2, 0)), 189);
}

void TestCalibFrame::paintsBodyAndBandOverBorder()
{
    Frame frame(Frame::DragRule::Anywhere);
    frame.resize(200, 150);
    const QImage image = frame.grab().toImage();
    QCOMPARE(image.pixelColor(100, 25), QColor(0, 161, 222)); // band over the top border
    QCOMPARE(image.pixelColor(100, 1), QColor(0, 161, 222));
    QCOMPARE(image.pixelColor(100, 100), QColor(Qt::white)); // body
    QCOMPARE(qGray(image.pixel(0, 100)), 189);               // left border line below the band
    QCOMPARE(qGray(image.pixel(100, 149)), 189);             // bottom border line
    // Together with the grey at x 0 this shows that the body covers the inner part of the border
    // picture and leaves its outer line.
    QCOMPARE(image.pixelColor(5, 100), QColor(Qt::white));   // inside the border picture
}

void TestCalibFrame::dragAnywhere_data()
{
    QTest::addColumn<int>("pressButton");
    QTest::addColumn<int>("held"); // while moving
    QTest::addColumn<bool>("moves");
    QTest::newRow("left press, left held") << int(Qt::LeftButton) << int(Qt::LeftButton) << true;
    QTest::newRow("right press") << int(Qt::RightButton) << int(Qt::RightButton) << false;
    QTest::newRow("middle press") << int(Qt::MiddleButton) << int(Qt::MiddleButton) << false;
    // The press is a valid one here; it is the second button held during the move that must stop
    // the drag.
    QTest::newRow("left press, left and right held")
        << int(Qt::LeftButton) << int(Qt::LeftButton | Qt::RightButton) << false;
}

void TestCalibFrame::dragAnywhere()
{
    QFETCH(int, pressButton);
    QFETCH(int, held);
    QFETCH(bool, moves);
    Frame frame(Frame::DragRule::Anywhere);
    frame.resize(200, 150);
    frame.move(100, 100);
    // Low in the body: this rule drags from anywhere.
    mouse(frame, QEvent::MouseButtonPress, QPoint(50, 120), Qt::MouseButton(pressButton),
          Qt::MouseButtons(pressButton));
    mouse(frame, QEvent::MouseMove, QPoint(80, 130), Qt::NoButton, Qt::MouseButtons(held));
    // The press is at global (150, 220) and the move at (180, 230), so the frame follows by (30,
    // 10) from (100, 100).
    QCOMPARE(frame.pos(), moves ? QPoint(130, 110) : QPoint(100, 100));
    mouse(frame, QEvent::MouseButtonRelease, QPoint(80, 130), Qt::MouseButton(pressButton), Qt::NoButton);
    QVERIFY(!frame.isDragging());
    const QPoint after = frame.pos();
    // Left is reported as held, yet nothing may move: the release ended the drag, and a new one
    // needs its own press.
    mouse(frame, QEvent::MouseMove, QPoint(90, 140), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(frame.pos(), after);
}

void TestCalibFrame::dragByTitleBand_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<int>("pressButton");
    QTest::addColumn<bool>("moves");
    QTest::newRow("y 30") << 30 << int(Qt::LeftButton) << true;
    QTest::newRow("y 0") << 0 << int(Qt::LeftButton) << true;
    // The band takes in y 0 to 30, so 31 is the first row that must not drag.
    QTest::newRow("y 31") << 31 << int(Qt::LeftButton) << false;
    QTest::newRow("right at y 10") << 10 << int(Qt::RightButton) << false;
}

void TestCalibFrame::dragByTitleBand()
{
    QFETCH(int, pressY);
    QFETCH(int, pressButton);
    QFETCH(bool, moves);
    Frame frame(Frame::DragRule::TitleBand);
    frame.resize(300, 180);
    frame.move(100, 100);
    mouse(frame, QEvent::MouseButtonPress, QPoint(50, pressY), Qt::MouseButton(pressButton),
          Qt::MouseButtons(pressButton));
    // Left is held in all the rows, so the right-button row can fail to move only because of its
    // press. A drag shifts the frame by (10, 20).
    mouse(frame, QEvent::MouseMove, QPoint(60, pressY + 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(frame.pos(), moves ? QPoint(110, 120) : QPoint(100, 100));
}

void TestCalibFrame::windowSetup()
{
    Frame frame(Frame::DragRule::Anywhere);
    // In Qt's flags this is Window (0x1), FramelessWindowHint (0x800) and WindowSystemMenuHint
    // (0x2000). The comparison is exact, so an additional flag fails too.
    QCOMPARE(int(frame.windowFlags()), 0x2801);
    QCOMPARE(frame.windowModality(), Qt::ApplicationModal);
}

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
TEVK_TEST_MAIN(TestCalibFrame)
#include "tst_calib_frame.moc"
