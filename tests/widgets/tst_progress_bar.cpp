// The status bar's refresh throttle and what it paints.
#include "TevkProgressBar.h"
#include "TevkTestEnv.h"
#include "helper_widgets.h"

#include <cmath>

using namespace WidgetsTestHelper;

namespace {
const QRgb kTrack = qRgb(234, 234, 234);
const QRgb kFill = qRgb(51, 181, 229);

struct Report
{
    // Absolute time on the hand-moved clock, not the gap since the previous report.
    int atMs;
    int percent;
    QString text;
};

// A bar whose clock the test moves by hand.
struct ClockedBar
{
    TevkProgressBar bar;
    qint64 now = 0;
    ClockedBar()
    {
        // The lambda keeps a pointer to this object, so a ClockedBar must stay where it was built;
        // a copy's bar would go on reading the first one's time.
        bar.setClock([this] { return now; });
    }
    void offer(const Report& r)
    {
        // The clock moves first, because the bar has to see the report's own time while it decides
        // whether to take it.
        now = r.atMs;
        bar.setinfo(r.text, r.percent);
    }
};
} // namespace

// Lets a QVector<Report> travel through the test table, which stores its cells by meta type. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QVector<Report>)

class TestProgressBar : public QObject
{
    Q_OBJECT
private slots:
    void freshBarIsReady();
    void throttle_data();
    void throttle();
    void fillPixels_data();
    void fillPixels();
    void captionIsDrawn();
};

void TestProgressBar::freshBarIsReady()
{
    TevkProgressBar bar;
    bar.resize(200, 40);
    QCOMPARE(bar.getCaption(), QString("Ready"));
    QCOMPARE(bar.getPercent(), 100);
    const QImage image = bar.grab().toImage();
    for (int x = 0; x < image.width(); ++x)
        QCOMPARE(image.pixel(x, 0), kFill);
}

void TestProgressBar::throttle_data()
{
    QTest::addColumn<QVector<Report>>("reports");
    // The caption on the bar after each report.
    QTest::addColumn<QStringList>("shown");

    // The gap counts from the last report taken, not the last offered: 250 passes against 0, while
    // 300 is just 50 ms after 250 and is dropped.
    QTest::newRow("fast reports wait 200 ms, 100 never waits")
        << QVector<Report>{{0, 0, "L 0%"},     {50, 10, "L 10%"},  {150, 20, "L 20%"},
                           {250, 30, "L 30%"}, {300, 40, "L 40%"}, {310, 100, "L 100%"}}
        << QStringList{"L 0%", "L 0%", "L 0%", "L 30%", "L 30%", "L 100%"};
    QTest::newRow("exactly 200 ms is not enough")
        << QVector<Report>{{0, 0, "a"}, {200, 10, "b"}, {201, 10, "c"}} << QStringList{"a", "a", "c"};
    // At 3000 the wait is long over, so it is the unchanged 40 that keeps "c" out.
    QTest::newRow("same percent, new text is dropped")
        << QVector<Report>{{0, 0, "a"}, {1000, 40, "b"}, {3000, 40, "c"}} << QStringList{"a", "b", "b"};
    QTest::newRow("Ready with 0 while at 0 changes nothing")
        << QVector<Report>{{0, 0, "Loading: 0%"}, {5000, 0, "Ready"}} << QStringList{"Loading: 0%", "Loading: 0%"};
    // "c" comes 50 ms after "b" yet is taken, since 0 does not wait when the bar stands elsewhere.
    // "d" is 50 ms after "c" and is dropped; "e" is 210 ms after it and is taken.
    QTest::newRow("0 starts a new task and restarts the clock")
        << QVector<Report>{{0, 0, "a"}, {300, 50, "b"}, {350, 0, "c"}, {400, 10, "d"}, {560, 10, "e"}}
        << QStringList{"a", "b", "c", "c", "e"};
    QTest::newRow("100 twice: both taken")
        << QVector<Report>{{0, 0, "a"}, {1, 100, "b"}, {2, 100, "Ready"}} << QStringList{"a", "b", "Ready"};
    // A dropped report leaves no trace: 30 is refused at 10 ms, yet the same 30 is taken at 250.
    // Then 451 passes, being 201 ms after that.
    QTest::newRow("fresh bar: a report is due 200 ms after construction")
        << QVector<Report>{{10, 30, "a"}, {250, 30, "b"}, {260, 40, "c"}, {451, 40, "d"}}
        << QStringList{"Ready", "b", "b", "d"};
}

void TestProgressBar::throttle()
{
    QFETCH(QVector<Report>, reports);
    QFETCH(QStringList, shown);
    ClockedBar clocked;
    QStringList seen;
    for (const Report& r : reports) {
        clocked.offer(r);
        seen << clocked.bar.getCaption();
    }
    QCOMPARE(seen, shown);
}

void TestProgressBar::fillPixels_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("filled"); // columns painted blue from the left
    QTest::newRow("0: no width") << 200 << 0 << 0;
    QTest::newRow("1 of 200") << 200 << 1 << 2;
    // 199 * 50 / 100 is 99.5, which gives 99 columns; likewise 150 * 99 / 100 is 148.5 and gives
    // 148.
    QTest::newRow("truncated, not rounded") << 199 << 50 << 99;
    QTest::newRow("37") << 200 << 37 << 74;
    QTest::newRow("99 of 150") << 150 << 99 << 148;
    QTest::newRow("100: whole width") << 200 << 100 << 200;
    QTest::newRow("over 100 clipped") << 200 << 150 << 200;
    QTest::newRow("negative draws nothing") << 200 << -20 << 0;
}

void TestProgressBar::fillPixels()
{
    QFETCH(int, width);
    QFETCH(int, percent);
    QFETCH(int, filled);
    ClockedBar clocked;
    clocked.bar.resize(width, 30);
    // Brings the bar from its initial 100 to 0, so that the report a second later differs in
    // percent and gets past the throttle. In the 0 row that second report is a repeat, and the bar
    // is at 0 already.
    clocked.offer({0, 0, QString()});
    clocked.offer({1000, percent, QString()});
    // The percent is kept as given, even 150 or -20; the limits show up in the painting alone.
    QCOMPARE(clocked.bar.getPercent(), percent);
    const QImage image = clocked.bar.grab().toImage();
    QCOMPARE(image.width(), width);
    for (int y : {0, 15, 29}) {
        for (int x = 0; x < width; ++x) {
            const QRgb expected = x < filled ? kFill : kTrack;
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(QString("pixel (%1, %2) is %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixel(x, y), 8, 16)
                                     .arg(expected, 8, 16)));
        }
    }
}

void TestProgressBar::captionIsDrawn()
{
    ClockedBar clocked;
    clocked.bar.resize(300, 40);
    clocked.offer({0, 0, QString()});
    clocked.offer({1000, 50, "Loading: 50%"});
    const QImage image = clocked.bar.grab().toImage();
    // The dark text colour appears only where the caption is: around the middle.
    int darkInside = 0;
    int darkOutside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Track and fill have grey values of 234 and 143, so a limit of 120 leaves out both
            // and counts just the text's dark pixels.
            if (qGray(image.pixel(x, y)) > 120)
                continue;
            if (x > 60 && x < 240)
                ++darkInside;
            else
                ++darkOutside;
        }
    }
    // A low bound, so that the check does not hang on the exact shapes of the font in use.
    QVERIFY(darkInside > 20);
    QCOMPARE(darkOutside, 0);
    saveScreenshot(&clocked.bar, "progress_bar_caption");
}

TEVK_TEST_MAIN(TestProgressBar)
#include "tst_progress_bar.moc"
