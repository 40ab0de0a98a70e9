// The bordered panel base: the nine-piece border and the white body it paints, and the mouse
// events it keeps from the widget underneath.
#include "TevkFrameWidget.h"
#include "TevkTestEnv.h"
#include "TevkWidget.h"
#include "helper_widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <cmath>

using namespace WidgetsTestHelper;

namespace {
const QColor kGround(255, 0, 255); // shows wherever the panel paints nothing
const QRgb kWhite = qRgb(255, 255, 255);
// The body starts 12 pixels in from every side. The pieces are wider than that, so white covers
// the inner part of the border and just the outer 12 pixels of a piece can be compared.
constexpr int kInset = 12;

class ToolPanel : public TevkFrameWidget
{
public:
    using TevkFrameWidget::TevkFrameWidget;
    int getType() override { return 3; }
};

// Records the mouse presses that reach it (the 3D view under a panel).
class View : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Gives an edge piece squeezed to one pixel along the edge and band pixels across it. The fast
// transformation picks source pixels without blending, so the strip holds real pixels of the piece
// that can be compared almost exactly.
QImage edgeStrip(const char* piece, int band, bool horizontal)
{
    const QImage image(QString::fromLatin1(piece));
    return horizontal ? image.scaled(1, band, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                      : image.scaled(band, 1, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The corner piece's pixels near where a pixel of the stretched square samples it.
bool fromCorner(const QImage& piece, int band, int x, int y, QRgb got)
{
    // Source pixels per painted pixel. The piece's width serves both axes, so the piece is taken
    // to be square. With a piece 64 wide and a band of 32 the scale is 2, and x = 5 tries source
    // columns 9 to 12. At x = 0 the range begins at -1, which valid() drops.
    const double scale = double(piece.width()) / band;
    for (int sy = int(std::floor(y * scale)) - 1; sy <= int(std::floor((y + 1) * scale)); ++sy)
        for (int sx = int(std::floor(x * scale)) - 1; sx <= int(std::floor((x + 1) * scale)); ++sx)
            if (piece.valid(sx, sy) && sameColor(composite(piece.pixel(sx, sy), kGround.rgb()), got, 1))
                return true;
    return false;
}
} // namespace

class TestPanel : public QObject
{
    Q_OBJECT
private slots:
    void borderAndBody_data();
    void borderAndBody();
    void minimumSize();
    void mouseStopsAtThePanel();
    void screenshot();
};

void TestPanel::borderAndBody_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("minimum 50 x 50") << QSize(50, 50);
    QTest::newRow("wide") << QSize(240, 90);
    QTest::newRow("tall") << QSize(64, 200);
    // With 40 pixels across, the loop over the top and bottom edges has no columns left once the
    // band reaches 20, so only the corner pieces account for those sides.
    QTest::newRow("40 wide: corners only across") << QSize(40, 70);
}

void TestPanel::borderAndBody()
{
    QFETCH(QSize, size);
    // Measured from the resource, so the test follows the artwork. A missing image has width 0 and
    // fails the next check before any loop uses the band.
    const int band = QImage(":/image/shadow_left_top1").width();
    QVERIFY(band > kInset);
    const int w = size.width();
    const int h = size.height();
    ToolPanel panel;
    // QWidget::resize() does not go below the minimum size, and the panel starts with 50 x 50, so
    // without this the 40 wide row would be tested at 50.
    panel.setMinimumSize(0, 0);
    panel.resize(size);
    const QImage image = renderOver(&panel, kGround);

    // QFAIL returns from the lambda, not from the test, so the loops run on after a wrong pixel
    // and can report further ones.
    auto check = [&](int x, int y, QRgb expected, const char* what) {
        const QRgb got = image.pixel(x, y);
        if (!sameColor(got, expected, 1))
            QFAIL(qPrintable(QString("%1 at (%2, %3): %4, expected %5")
                                 .arg(what)
                                 .arg(x)
                                 .arg(y)
                                 .arg(got, 8, 16)
                                 .arg(expected, 8, 16)));
    };

    // Body: white from 12 pixels in, over the inner part of the band.
    for (int y = kInset; y <= h - kInset - 1; ++y)
        for (int x = kInset; x <= w - kInset - 1; ++x)
            check(x, y, kWhite, "body");

    // Edges: every column (row) between the corners is the piece squeezed to one pixel across.
    const QImage top = edgeStrip(":/image/shadow_top", band, true);
    const QImage bottom = edgeStrip(":/image/shadow_bottom", band, true);
    const QImage left = edgeStrip(":/image/shadow_left", band, false);
    const QImage right = edgeStrip(":/image/shadow_right", band, false);
    for (int x = band; x < w - band; ++x)
        for (int i = 0; i < kInset; ++i) {
            check(x, i, composite(top.pixel(0, i), kGround.rgb()), "top edge");
            // The panel's last 12 rows pair with the strip's last 12. With a band of 32 and a
            // height of 90, i = 0 compares panel row 78 with strip row 20.
            check(x, h - band + (band - kInset) + i, composite(bottom.pixel(0, band - kInset + i), kGround.rgb()),
                  "bottom edge");
        }
    for (int y = band; y < h - band; ++y)
        for (int i = 0; i < kInset; ++i) {
            check(i, y, composite(left.pixel(i, 0), kGround.rgb()), "left edge");
            check(w - band + (band - kInset) + i, y, composite(right.pixel(band - kInset + i, 0), kGround.rgb()),
                  "right edge");
        }

    // Corners: each a piece stretched into a band-sized square; outside the body only.
    struct Corner
    {
        const char* piece;
        int x0, y0;
    };
    const Corner corners[] = {{":/image/shadow_left_top", 0, 0},
                              {":/image/shadow_right_top", w - band, 0},
                              {":/image/shadow_right_bottom", w - band, h - band},
                              {":/image/shadow_left_bottom", 0, h - band}};
    for (const Corner& c : corners) {
        // Converting a null image gives a null image, so the check after it still catches a
        // missing resource.
        const QImage piece = QImage(QString::fromLatin1(c.piece)).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!piece.isNull());
        for (int y = 0; y < band; ++y)
            for (int x = 0; x < band; ++x) {
                const int px = c.x0 + x;
                const int py = c.y0 + y;
                // A corner square reaches past the 12 pixel inset into the white body, whose
                // pixels were checked above. At width 50 the body's columns are 12 to 37.
                const bool inBody = px >= kInset && px < w - kInset && py >= kInset && py < h - kInset;
                if (inBody)
                    continue;
                if (!fromCorner(piece, band, x, y, image.pixel(px, py)))
                    QFAIL(qPrintable(QString("corner %1 at (%2, %3): %4")
                                         .arg(c.piece)
                                         .arg(px)
                                         .arg(py)
                                         .arg(image.pixel(px, py), 8, 16)));
            }
    }
    // The outermost row holds the border line: not white.
    QVERIFY(image.pixel(w / 2, 0) != kWhite);
    QVERIFY(image.pixel(0, h / 2) != kWhite);
}

void TestPanel::minimumSize()
{
    TevkWidget panel;
    QCOMPARE(panel.minimumSize(), QSize(50, 50));
    ToolPanel tool;
    QCOMPARE(tool.getType(), 3);
    // ToolPanel has no Q_OBJECT, so className() reports the nearest base that has one. Type
    // selectors in style sheets go by that name, so a change here can cost a panel its styling.
    QCOMPARE(tool.metaObject()->className(), "TevkWidget");
}

// Qt hands a mouse press that a child ignores on to its parent. A count in the view therefore
// shows whether the panel accepted the press or let it through.
void TestPanel::mouseStopsAtThePanel()
{
    View view;
    view.resize(400, 300);
    auto* panel = new ToolPanel(&view);
    panel->setGeometry(50, 50, 200, 150);
    auto* button = new QPushButton("Apply", panel);
    button->setGeometry(60, 60, 80, 30);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Both points are in panel coordinates and miss the button, which covers 60 to 139 across and
    // 60 to 89 down, so the panel itself must stop them.
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(20, 120));
    QTest::mouseClick(panel, Qt::RightButton, Qt::NoModifier, QPoint(180, 20));
    QCOMPARE(view.presses, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(view.presses, 0);
    // Outside the panel the view gets its press.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(350, 250));
    // Shows that the counter works, without which the zeros above would prove nothing.
    QCOMPARE(view.presses, 1);
}

void TestPanel::screenshot()
{
    applyTheme();
    QWidget ground;
    ground.setStyleSheet("background: rgb(200, 205, 210);");
    ground.resize(320, 220);
    auto* panel = new TevkWidget(&ground);
    panel->setGeometry(30, 30, 260, 160);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(24, 24, 24, 24);
    auto* title = new QLabel("Layer thickness");
    // The ground's style sheet has no selector and so reaches its descendants too. Without this
    // the label would draw a grey box on the white body.
    title->setStyleSheet("background: transparent;");
    rows->addWidget(title);
    auto* note = new QLabel("0.05 mm, 8.0 s exposure");
    note->setStyleSheet("background: transparent;");
    rows->addWidget(note);
    rows->addStretch();
    ground.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ground));
    saveScreenshot(&ground, "panel");
    // The style sheet belongs to the application and would otherwise carry over into whatever runs
    // next in this process.
    qApp->setStyleSheet(QString());
}

TEVK_TEST_MAIN(TestPanel)
#include "tst_panel.moc"
