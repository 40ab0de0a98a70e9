// The layer editor: its layer numbers against the slicer's walk, the first-three range, the range
// operations and hot keys, what it sends, its colours, the mouse and the entry box, and the
// ranges it takes from a project file.
#include "TevkBoundingBoxf.h"
#include "TevkColorSlider.h"
#include "TevkLayerPlan.h"
#include "TevkLogCapture.h"
#include "TevkMessageCollection.h"
#include "TevkSceneExporter.h"
#include "TevkSceneImporter.h"
#include "TevkSliceConfigureModel.h"
#include "TevkTestEnv.h"
#include "helper_slicingui.h"

#include <QBuffer>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <quazip.h>
#include <quazipfile.h>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(QVector<SliceSegment>)

namespace {

constexpr int kHeight = 390; // the bar's height in the mouse cases: 380 rows of ranges

SliceSegment range(double down, double up, double thickness, int ledPower = 250)
{
    SliceSegment s;
    s.downRatio = down;
    s.upRatio = up;
    s.thickness = thickness;
    s.ledPower = ledPower;
    return s;
}

// The first-three top as the bar computes it: 3 x 0.05 mm of 10 mm (0.015 and a few last bits).
const double kFirst = 3 * 0.05 / 10.0;

// H 10 mm: 3 layers of 0.05 up to 0.15 mm, 49 of 0.1 up to 5 mm, 99 of 0.05 up to 10 mm.
QVector<SliceSegment> example()
{
    return {range(0.0, kFirst, 0.05), range(kFirst, 0.5, 0.1, 200), range(0.5, 1.0, 0.05, 150)};
}

// A press and a release before the double click, as a real double click comes.
void doubleClick(QWidget* w, int y)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
}

// A move with the left button held (QTest's own move goes through the cursor, which the
// offscreen platform does not deliver).
void dragTo(QWidget* w, int y)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(20, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Layers per range by the slicer's walk.
QVector<int> walk(const TevkColorSlider& bar)
{
    QVector<int> counts(bar.getSegmentList().size(), 0);
    const TevkLayerPlan plan = TevkLayerPlan::make(bar.getSegmentList(), bar.getFirstLayerHeight(), bar.modelHeight());
    for (const TevkLayerPlan::Layer& layer : plan.layers())
        ++counts[layer.segment];
    return counts;
}

QVector<double> boundaries(const TevkColorSlider& bar)
{
    QVector<double> b;
    for (const SliceSegment& s : bar.getSegmentList())
        b << s.upRatio;
    return b;
}

void key(TevkColorSlider& bar, Qt::Key k)
{
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
    bar.onHotKeyPressed(&event);
}

// A bar over a 10 mm plate with the example's ranges and no handle selected, on screen.
struct Bar
{
    TevkSliceConfigureModel model;
    TevkColorSlider bar{nullptr, &model};
    explicit Bar(QVector<SliceSegment> segments = example(), double height = 10.0)
    {
        bar.setFixedHeight(kHeight);
        bar.setModelHeight(height);
        bar.setSegmentList(segments);
        bar.setSelected(-1);
        bar.show();
        (void)QTest::qWaitForWindowExposed(&bar);
    }
};

bool sameSegments(const QVector<SliceSegment>& a, const QVector<SliceSegment>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const SliceSegment& x = a.at(i);
        const SliceSegment& y = b.at(i);
        if (x.upRatio != y.upRatio || x.downRatio != y.downRatio || x.preferenceName != y.preferenceName ||
            x.resinType != y.resinType || x.thickness != y.thickness || x.exposure != y.exposure ||
            x.cooldown != y.cooldown || x.pixelShrink != y.pixelShrink || x.flicker != y.flicker ||
            x.flickerValue != y.flickerValue || x.flickerRatio != y.flickerRatio || x.ledPower != y.ledPower ||
            x.speed != y.speed || x.height != y.height || x.infill != y.infill || x.pause != y.pause ||
            x.jvx != y.jvx || x.offsetX != y.offsetX || x.offsetY != y.offsetY)
            return false;
    }
    return true;
}

QByteArray zipDocument(const QByteArray& document)
{
    QBuffer buffer;
    {
        QuaZip archive(&buffer);
        if (!archive.open(QuaZip::mdCreate))
            return {};
        QuaZipFile file(&archive);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("scene.info"))))
            return {};
        file.write(document);
        file.close();
        archive.close();
    }
    return buffer.data();
}

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(TEVK_FIXTURES_DIR "/project/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestColorSlider : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<SliceInfo>("SliceInfo");
        qRegisterMetaType<SliderInfo>("SliderInfo");
        qRegisterMetaType<SliderShowInfo>("SliderShowInfo");
    }

    // ---- layer numbers ----

    void layerNumbers_data()
    {
        QTest::addColumn<QVector<SliceSegment>>("segments");
        QTest::addColumn<int>("handle");
        QTest::addColumn<QVector<int>>("layers"); // per range
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        // The largest number leaves range 2 one layer: 98 of 0.1 mm from 0.175 mm stay under 10 mm.
        QTest::newRow("handle 2 of the example") << example() << 2 << QVector<int>{3, 49, 99} << 52 << 4 << 101;
        // Handle 1 never moves; its limits follow the same rule (0.05 mm steps from 0.025 under 5 mm).
        QTest::newRow("handle 1 of the example") << example() << 1 << QVector<int>{3, 49, 99} << 3 << 1 << 99;
        // The 0.1 mm range ends at 5.075 mm, past the top of a range from 5.0 to 5.05 mm: that
        // range gets no layer, the one above keeps its 99, and both handles show 52.
        QVector<SliceSegment> thin = example();
        thin[2].upRatio = 0.505;
        thin << range(0.505, 1.0, 0.05);
        QTest::newRow("a range thinner than the overshoot")
            << thin << 3 << QVector<int>{3, 49, 0, 99} << 52 << 53 << 150;
        // No layer below the handle at all still shows 1.
        QVector<SliceSegment> high = {range(0.0, kFirst, 0.05), range(kFirst, 0.0151, 0.1), range(0.0151, 1.0, 0.1)};
        QTest::newRow("a handle over an empty range") << high << 2 << QVector<int>{3, 0, 99} << 3 << 4 << 101;
    }
    void layerNumbers()
    {
        QFETCH(QVector<SliceSegment>, segments);
        QFETCH(int, handle);
        QFETCH(QVector<int>, layers);
        QFETCH(int, number);
        QFETCH(int, min);
        QFETCH(int, max);
        Bar b(segments);
        QCOMPARE(walk(b.bar), layers);
        b.bar.setSelected(handle);
        QCOMPARE(int(b.bar.handleLayerNum()), number);
        QCOMPARE(int(b.bar.handleLimitMin()), min);
        QCOMPARE(int(b.bar.handleLimitMax()), max);
        auto* box = b.bar.findChild<QSpinBox*>(QStringLiteral("LayerEditor"));
        QCOMPARE(box->minimum(), min);
        QCOMPARE(box->maximum(), max);
        b.bar.setSelected(-1);
        QCOMPARE(int(b.bar.handleLayerNum()), 0);
        QCOMPARE(box->maximum(), 0);
    }

    void typedLayerMovesTheHandle()
    {
        Bar b;
        // Double click on handle 2 (row 195) opens the box at the handle with its number.
        doubleClick(&b.bar, 195);
        auto* box = b.bar.findChild<QSpinBox*>(QStringLiteral("LayerEditor"));
        QCOMPARE(b.bar.getSelected(), 2);
        QVERIFY(box->isVisible());
        QCOMPARE(box->value(), 52);
        QCOMPARE(box->pos(), QPoint(0, 195 - 11));
        QCOMPARE(box->size(), QSize(43, 20));
        QSignalSpy sent(&b.bar, &TevkColorSlider::sliderInfoChanged);
        box->selectAll();
        QTest::keyClicks(box, "60");
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!box->isVisible());
        QCOMPARE(sent.count(), 1);
        QVERIFY(std::abs(b.bar.getSegmentList().at(2).downRatio - 0.58) < 1e-12);
        QCOMPARE(b.bar.getSegmentList().at(1).upRatio, b.bar.getSegmentList().at(2).downRatio);
        QCOMPARE(walk(b.bar), (QVector<int>{3, 57, 83}));
        QCOMPARE(int(b.bar.handleLayerNum()), 60);
        // The box lost its focus on hiding; that finish does not move the handle again.
        QCOMPARE(sent.count(), 1);
    }

    // ---- the first-three range ----

    void firstThreeRange()
    {
        TevkSliceConfigureModel model;
        TevkColorSlider bar(nullptr, &model);
        QCOMPARE(bar.getSegmentList().size(), 1);
        QVERIFY(!bar.firstThreeReady());
        // A resin change before any model changes nothing.
        const QVector<SliceSegment> alone = bar.getSegmentList();
        bar.onResinTypeChanged(16);
        QVERIFY(sameSegments(bar.getSegmentList(), alone));

        QSignalSpy heights(&bar, &TevkColorSlider::handleHeightChanged);
        bar.setModelHeight(1.0);
        const double firstThickness = bar.getSegmentList().first().thickness; // the resin's, 0.1
        QCOMPARE(bar.getSegmentList().size(), 2);
        QCOMPARE(bar.getSelected(), 1);
        QVERIFY(std::abs(bar.getSegmentList().first().upRatio - 3 * firstThickness) < 1e-12);
        QVERIFY(!heights.isEmpty());

        // The lower panel (handle 1 selected) edits range 0: 0.05 mm makes it 0.15 of 1 mm.
        SliceInfo info = bar.spawnSliceInfo(0);
        info.thickness = 0.05;
        bar.updateDownParameter(info);
        QCOMPARE(bar.getSegmentList().first().upRatio, 0.15);
        QCOMPARE(bar.getSegmentList().at(1).downRatio, 0.15);

        bar.setModelHeight(10.0);
        QCOMPARE(bar.getSegmentList().first().upRatio, 0.015);
        bar.addSegment(0.5);
        bar.addSegment(0.8);
        bar.setModelHeight(20.0);
        QCOMPARE(boundaries(bar), (QVector<double>{3 * 0.05 / 20.0, 0.5, 0.8, 1.0}));
        QCOMPARE(bar.getSegmentList().at(1).downRatio, 0.0075);

        // Nothing follows a height that is not above 0, nor a box that is not valid.
        const QVector<SliceSegment> before = bar.getSegmentList();
        QSignalSpy sent(&bar, &TevkColorSlider::sliderInfoChanged);
        for (double h : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()})
            bar.setModelHeight(h);
        bar.onChanged(TevkBoundingBoxf(0, 0, 5, 10, 10, 2));
        bar.onChanged(TevkBoundingBoxf(0, 0, 0, 10, 10, std::numeric_limits<float>::quiet_NaN()));
        QCOMPARE(sent.count(), 0);
        QCOMPARE(bar.modelHeight(), 20.0);
        QVERIFY(sameSegments(bar.getSegmentList(), before));
        // A valid box is the plate's height.
        bar.onChanged(TevkBoundingBoxf(0, 0, 0, 10, 10, 40));
        QCOMPARE(bar.modelHeight(), 40.0);
        QCOMPARE(bar.getSegmentList().first().upRatio, 3 * 0.05 / 40.0);
    }

    void projectRangesBeforeTheFirstHeight()
    {
        // A project's ranges taken before any model height: the first height keeps its range 0
        // as the first-three range instead of adding another below it.
        TevkSliceConfigureModel model;
        TevkColorSlider bar(nullptr, &model);
        QVERIFY(bar.setSegmentList(example()));
        bar.setModelHeight(20.0);
        QCOMPARE(boundaries(bar), (QVector<double>{3 * 0.05 / 20.0, 0.5, 1.0}));
        QCOMPARE(bar.getSegmentList().at(1).ledPower, 200);
    }

    void thickerFirstRangeMergesBoundaries()
    {
        // Handles at 0.015 (first three), 0.02, 0.025 and 0.5 over 10 mm.
        Bar b({range(0.0, kFirst, 0.05), range(kFirst, 0.02, 0.1, 201), range(0.02, 0.025, 0.1, 202),
               range(0.025, 0.5, 0.1, 203), range(0.5, 1.0, 0.05, 204)});
        b.bar.setSelected(1);
        SliceInfo info = b.bar.spawnSliceInfo(0);
        info.thickness = 0.1; // three layers: 0.3 mm, 0.03 of the height
        b.bar.updateDownParameter(info);
        const QVector<SliceSegment> s = b.bar.getSegmentList();
        QCOMPARE(boundaries(b.bar), (QVector<double>{3 * 0.1 / 10.0, 0.5, 1.0}));
        QCOMPARE(s.at(1).downRatio, 0.03);
        QCOMPARE(s.at(1).ledPower, 201); // range 1 keeps its own parameters
        QCOMPARE(s.at(2).ledPower, 204);
        QCOMPARE(b.bar.getSelected(), 1);

        // Three first layers higher than the model: range 0 reaches above the top and range 1
        // gets no layer.
        b.bar.setModelHeight(0.2);
        QCOMPARE(b.bar.getSegmentList().size(), 2);
        QVERIFY(b.bar.getSegmentList().first().upRatio > 1.0);
        QCOMPARE(walk(b.bar), (QVector<int>{3, 0}));
    }

    // ---- operations ----

    void addSegment_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QVector<double>>("expected");
        QTest::newRow("on a boundary") << 0.5 << QVector<double>{kFirst, 0.5, 1.0};
        QTest::newRow("at 0") << 0.0 << QVector<double>{kFirst, 0.5, 1.0};
        QTest::newRow("at 1") << 1.0 << QVector<double>{kFirst, 0.5, 1.0};
        QTest::newRow("above the top") << 1.2 << QVector<double>{kFirst, 0.5, 1.0};
        QTest::newRow("inside the upper range") << 0.75 << QVector<double>{kFirst, 0.5, 0.75, 1.0};
    }
    void addSegment()
    {
        QFETCH(double, ratio);
        QFETCH(QVector<double>, expected);
        Bar b;
        QVector<SliceSegment> segments = b.bar.getSegmentList();
        segments[2].preferenceName = QStringLiteral("Fine detail");
        segments[2].exposure = 7.5f;
        segments[2].cooldown = 7;
        b.bar.setSegmentList(segments);
        segments = b.bar.getSegmentList();
        QSignalSpy sent(&b.bar, &TevkColorSlider::sliderInfoChanged);
        b.bar.addSegment(ratio);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(boundaries(b.bar), expected);
        if (expected.size() == 4) {
            // Both parts carry the parameters and the preference name of the range split.
            SliceSegment upper = b.bar.getSegmentList().at(3);
            SliceSegment lower = b.bar.getSegmentList().at(2);
            QCOMPARE(upper.downRatio, 0.75);
            upper.downRatio = segments[2].downRatio;
            lower.upRatio = segments[2].upRatio;
            QVERIFY(sameSegments({upper, lower}, {segments[2], segments[2]}));
        }
    }

    void deleteSegmentHandsTheHeightDown()
    {
        Bar b({range(0.0, kFirst, 0.05), range(kFirst, 0.3, 0.1, 201), range(0.3, 0.6, 0.05, 202),
               range(0.6, 1.0, 0.1, 203)});
        b.bar.setSelected(3);
        QSignalSpy heights(&b.bar, &TevkColorSlider::handleHeightChanged);
        b.bar.deleteSegment(2);
        QCOMPARE(boundaries(b.bar), (QVector<double>{kFirst, 0.6, 1.0}));
        QCOMPARE(b.bar.getSegmentList().at(1).ledPower, 201); // the removed range's parameters are gone
        // The selection stays on its boundary, which is handle 2 now.
        QCOMPARE(b.bar.getSelected(), 2);
        QCOMPARE(b.bar.getSegmentList().at(2).downRatio, 0.6);
        QCOMPARE(heights.count(), 0);
        // Removing the selected handle deselects first.
        b.bar.deleteSegment(2);
        QCOMPARE(b.bar.getSelected(), -1);
        QCOMPARE(heights.count(), 1);
        QCOMPARE(heights.first().first().toDouble(), -500.0);
        QCOMPARE(boundaries(b.bar), (QVector<double>{kFirst, 1.0}));
        // Handle 0 and handles past the list name nothing.
        b.bar.deleteSegment(0);
        b.bar.deleteSegment(5);
        QCOMPARE(b.bar.getSegmentList().size(), 2);
    }

    void hotKeys_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("key");
        QTest::addColumn<QVector<double>>("expected");
        const QVector<double> same{kFirst, 0.5, 1.0};
        for (int k : {int(Qt::Key_Minus), int(Qt::Key_Equal), int(Qt::Key_Delete), int(Qt::Key_Backspace)}) {
            const QByteArray name = QKeySequence(k).toString().toLatin1();
            QTest::newRow("handle 1: " + name) << 1 << true << k << same;
            QTest::newRow("no handle: " + name) << -1 << true << k << same;
            QTest::newRow("hidden: " + name) << 2 << false << k << same;
        }
        // One layer of the range below (0.1 mm of 10 mm) down or up; Delete removes the handle.
        QTest::newRow("minus") << 2 << true << int(Qt::Key_Minus) << QVector<double>{kFirst, 0.49, 1.0};
        QTest::newRow("equal") << 2 << true << int(Qt::Key_Equal) << QVector<double>{kFirst, 0.51, 1.0};
        QTest::newRow("delete") << 2 << true << int(Qt::Key_Delete) << QVector<double>{kFirst, 1.0};
        QTest::newRow("backspace") << 2 << true << int(Qt::Key_Backspace) << QVector<double>{kFirst, 1.0};
        QTest::newRow("another key") << 2 << true << int(Qt::Key_A) << same;
    }
    void hotKeys()
    {
        QFETCH(int, handle);
        QFETCH(bool, visible);
        QFETCH(int, key);
        QFETCH(QVector<double>, expected);
        Bar b;
        b.bar.setSelected(handle);
        b.bar.setVisible(visible);
        QSignalSpy sent(&b.bar, &TevkColorSlider::sliderInfoChanged);
        ::key(b.bar, Qt::Key(key));
        const QVector<double> got = boundaries(b.bar);
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got.at(i) - expected.at(i)) < 1e-12, qPrintable(QString::number(got.at(i))));
        const bool unchanged = got == QVector<double>{kFirst, 0.5, 1.0};
        QCOMPARE(sent.count(), unchanged ? 0 : 1);
    }

    void keysStopAtTheLimits()
    {
        // Handle 2 at layer 4 of 4..: Minus is refused, Equal goes on.
        Bar b({range(0.0, kFirst, 0.05), range(kFirst, 0.025, 0.1), range(0.025, 1.0, 0.05)});
        b.bar.setSelected(2);
        QCOMPARE(int(b.bar.handleLayerNum()), 4);
        QCOMPARE(int(b.bar.handleLimitMin()), 4);
        const QVector<double> before = boundaries(b.bar);
        key(b.bar, Qt::Key_Minus);
        QCOMPARE(boundaries(b.bar), before);
        key(b.bar, Qt::Key_Equal);
        QCOMPARE(int(b.bar.handleLayerNum()), 5);
    }

    void deselectingSendsTheHiddenHeight()
    {
        Bar b;
        QSignalSpy heights(&b.bar, &TevkColorSlider::handleHeightChanged);
        QSignalSpy hidden(&b.bar, &TevkColorSlider::hideConfigureView);
        b.bar.setSelected(2);
        QCOMPARE(heights.takeLast().first().toDouble(), 5.0);
        b.bar.setSelected(-1);
        QCOMPARE(heights.takeLast().first().toDouble(), -500.0);
        b.bar.setSelected(2);
        b.bar.deSelected();
        QCOMPARE(heights.takeLast().first().toDouble(), -500.0);
        b.bar.setSelected(2);
        QTest::mouseClick(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 100)); // beside the handles
        QCOMPARE(heights.takeLast().first().toDouble(), -500.0);
        // A handle the list does not hold selects nothing.
        for (int k : {0, 3, 99}) {
            b.bar.setSelected(2);
            b.bar.setSelected(k);
            QCOMPARE(b.bar.getSelected(), -1);
            QCOMPARE(heights.takeLast().first().toDouble(), -500.0);
        }
        QCOMPARE(hidden.count(), 6);
    }

    void panelsFollowTheSelection()
    {
        Bar b;
        QSignalSpy up(&b.bar, &TevkColorSlider::changeUpViewParameter);
        QSignalSpy down(&b.bar, &TevkColorSlider::changeDownViewParameter);
        QSignalSpy shown(&b.bar, &TevkColorSlider::showConfigureView);
        b.bar.setSelected(1);
        QCOMPARE(up.last().at(0).value<SliceInfo>().ledPower, 200);
        QCOMPARE(up.last().at(1).toBool(), false);
        QCOMPARE(down.last().at(1).toBool(), true); // range 0 is the first-three range
        QCOMPARE(shown.count(), 0);                 // not in the slicing mode
        b.bar.onOperationModeChanged(7);
        QCOMPARE(shown.count(), 1);
        b.bar.setSelected(2);
        QCOMPARE(shown.count(), 2);
        QCOMPARE(up.last().at(0).value<SliceInfo>().ledPower, 150);
        QCOMPARE(down.last().at(0).value<SliceInfo>().ledPower, 200);
        QCOMPARE(down.last().at(1).toBool(), false);

        // The upper panel's values go to range 2, the lower panel's to range 1; a SliceInfo of a
        // range written back leaves it as it was.
        const QVector<SliceSegment> before = b.bar.getSegmentList();
        b.bar.updateUpParameter(b.bar.spawnSliceInfo(2));
        b.bar.updateDownParameter(b.bar.spawnSliceInfo(1));
        QVERIFY(sameSegments(b.bar.getSegmentList(), before));
        SliceInfo info = b.bar.spawnSliceInfo(2);
        info.exposure = 9.0f;
        info.preferenceName = QStringLiteral("Mine");
        b.bar.updateUpParameter(info);
        QCOMPARE(b.bar.getSegmentList().at(2).exposure, 9.0f);
        QCOMPARE(b.bar.getSegmentList().at(2).preferenceName, QStringLiteral("Mine"));
        QCOMPARE(b.bar.getSegmentList().at(2).downRatio, 0.5);

        // Without a selection both panels' values are ignored (the list holds more than one range).
        b.bar.setSelected(-1);
        const QVector<SliceSegment> unselected = b.bar.getSegmentList();
        info.exposure = 1.0f;
        b.bar.updateUpParameter(info);
        b.bar.updateDownParameter(info);
        QVERIFY(sameSegments(b.bar.getSegmentList(), unselected));

        b.bar.onOperationModeChanged(3);
        b.bar.setSelected(2);
        QCOMPARE(shown.count(), 2);
    }

    void changeThickness_data()
    {
        QTest::addColumn<double>("thickness");
        QTest::addColumn<float>("first");
        QTest::addColumn<float>("other");
        // kABS WHITE (3) lists 0.05 with 2.7 s and 15 s for the first three.
        QTest::newRow("listed") << 0.05 << 15.0f << 2.7f;
        // Not listed: every range keeps its exposure (2 s, the record's own).
        QTest::newRow("not listed") << 0.04 << 2.0f << 2.0f;
    }
    void changeThickness()
    {
        QFETCH(double, thickness);
        QFETCH(float, first);
        QFETCH(float, other);
        Bar b;
        b.bar.setSelected(2);
        QSignalSpy sent(&b.bar, &TevkColorSlider::sliderInfoChanged);
        QSignalSpy up(&b.bar, &TevkColorSlider::changeUpViewParameter);
        b.bar.changeThickness(3, thickness);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(up.count(), 1);
        const QVector<SliceSegment> s = b.bar.getSegmentList();
        for (int i = 0; i < s.size(); ++i) {
            QCOMPARE(s.at(i).thickness, thickness);
            QCOMPARE(s.at(i).exposure, i == 0 ? first : other);
        }
        QCOMPARE(up.first().first().value<SliceInfo>().thickness, thickness);
    }

    void resinChangeRefillsEveryRange()
    {
        Bar b;
        b.bar.setSelected(2);
        QSignalSpy sent(&b.bar, &TevkColorSlider::sliderInfoChanged);
        QSignalSpy up(&b.bar, &TevkColorSlider::changeUpViewParameter);
        const ResinSetting resin = b.model.getResinSetting(16);
        b.bar.onResinTypeChanged(16);
        const QVector<SliceSegment> s = b.bar.getSegmentList();
        QCOMPARE(s.at(0).exposure, resin.firstThree.parameter.exposure);
        QCOMPARE(s.at(0).speed, resin.firstThree.parameter.speed);
        for (int i = 1; i < s.size(); ++i) {
            QCOMPARE(s.at(i).resinType, 16);
            QCOMPARE(s.at(i).exposure, resin.others.parameter.exposure);
            QCOMPARE(s.at(i).height, resin.others.parameter.liftHeight);
            QCOMPARE(s.at(i).preferenceName, QStringLiteral("Default"));
        }
        // Range 0 keeps three layers of the resin's first thickness.
        QCOMPARE(boundaries(b.bar), (QVector<double>{3 * resin.firstThree.parameter.thickness / 10.0, 0.5, 1.0}));
        // The slicer gets the refilled list at once: a panel's update before the change carried
        // the old resin.
        QCOMPARE(sent.count(), 1);
        QVERIFY(sameSegments(sent.last().at(0).value<SliderInfo>().segments, s));
        QCOMPARE(up.count(), 1);
    }

    void resetKeepsTheFirstAndTheTopTwo()
    {
        Bar b({range(0.0, kFirst, 0.05), range(kFirst, 0.2, 0.1, 201), range(0.2, 0.4, 0.1, 202),
               range(0.4, 0.7, 0.1, 203), range(0.7, 1.0, 0.1, 204)});
        b.bar.setSelected(3);
        QSignalSpy sent(&b.bar, &TevkColorSlider::sliderInfoChanged);
        b.bar.resetSegments();
        const QVector<SliceSegment> s = b.bar.getSegmentList();
        QCOMPARE(s.size(), 3);
        QCOMPARE(s.at(1).ledPower, 203);
        QCOMPARE(s.at(2).ledPower, 204);
        // No gap: the ranges left start where the one below ends.
        QCOMPARE(s.at(1).downRatio, 0.015);
        QCOMPARE(s.at(2).downRatio, 0.7);
        QCOMPARE(s.at(2).upRatio, 1.0);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(b.bar.getSelected(), -1);
        QCOMPARE(TevkLayerPlan::make(s, 0.025, 10.0).isValid(), true);
    }

    // ---- what the bar sends ----

    void sentRecords()
    {
        Bar b;
        QSignalSpy info(&b.bar, &TevkColorSlider::sliderInfoChanged);
        QSignalSpy show(&b.bar, &TevkColorSlider::sliderShowInfoChanged);
        b.bar.notifySliderInfo();
        const SliderInfo sent = info.last().first().value<SliderInfo>();
        QCOMPARE(sent.firstLayerHeight, 0.025);
        QCOMPARE(sent.modelHeight, 10.0);
        QVERIFY(sameSegments(sent.segments, example()));
        const SliderShowInfo colours = show.last().first().value<SliderShowInfo>();
        QCOMPARE(colours.segments.size(), 3);
        QCOMPARE(colours.segments.at(1).bottom, 0.15);
        QCOMPARE(colours.segments.at(1).top, 5.0);
        QCOMPARE(colours.segments.at(2).top, 10.0);
        QCOMPARE(colours.segments.at(0).color, QColor(128, 84, 192));
        QCOMPARE(colours.segments.at(1).color, QColor(1, 148, 200));
    }

    void recordsCrossThreads()
    {
        Bar b;
        QThread thread;
        QObject receiver;
        receiver.moveToThread(&thread);
        thread.start();
        SliderInfo gotInfo;
        SliderShowInfo gotShow;
        QAtomicInt arrived = 0;
        connect(
            &b.bar, &TevkColorSlider::sliderInfoChanged, &receiver,
            [&](SliderInfo i) {
                gotInfo = i;
                arrived.fetchAndAddOrdered(1);
            },
            Qt::QueuedConnection);
        connect(
            &b.bar, &TevkColorSlider::sliderShowInfoChanged, &receiver,
            [&](SliderShowInfo s) {
                gotShow = s;
                arrived.fetchAndAddOrdered(1);
            },
            Qt::QueuedConnection);
        b.bar.notifySliderInfo();
        QTRY_COMPARE(int(arrived), 2);
        thread.quit();
        thread.wait();
        QVERIFY(sameSegments(gotInfo.segments, example()));
        QCOMPARE(gotShow.segments.at(2).bottom, 5.0);
        QCOMPARE(gotShow.segments.at(2).color, QColor(128, 84, 192));
    }

    void colours_data()
    {
        QTest::addColumn<double>("thickness");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0.01 stop") << 0.01 << QColor(176, 96, 36);
        QTest::newRow("0.05 stop") << 0.05 << QColor(128, 84, 192);
        QTest::newRow("0.3 stop") << 0.3 << QColor(61, 151, 76);
        // Blends in HSV, each part truncated. 0.1 is hsv(195, 254, 200), 0.15 hsv(173, 233, 196);
        // 0.11 is a fifth of the way: 195 - 4.4, 254 - 4.2, 200 - 0.8.
        QTest::newRow("0.11") << 0.11 << QColor::fromHsv(190, 249, 199).toRgb();
        // 0.01 hsv(25, 203, 176) to 0.025 hsv(321, 103, 158), f 0.222: hue 25 + 65.7 (through
        // yellow and green, never across 0), saturation 203 - 22.2, value 176 - 3.996.
        QTest::newRow("0.01333") << 0.01333 << QColor::fromHsv(90, 180, 172).toRgb();
        // 0.3 hsv(130, 152, 151) to the end stop hsv(100, 136, 176), f 0.35: 130 - 10.5,
        // 152 - 5.6, 151 + 8.75.
        QTest::newRow("0.37 towards the end stop") << 0.37 << QColor::fromHsv(119, 146, 159).toRgb();
        QTest::newRow("below 0.01: the 0.01 stop") << 0.005 << QColor(176, 96, 36);
        QTest::newRow("above 0.5: the end stop") << 0.7 << QColor(112, 176, 82);
    }
    void colours()
    {
        QFETCH(double, thickness);
        QFETCH(QColor, colour);
        TevkColorSlider bar(nullptr, nullptr);
        QCOMPARE(bar.colorOfThickness(thickness), colour);
    }

    // ---- collected report values ----

    void namesTheResinOfTheBottomRange()
    {
        Bar b;
        QVector<SliceSegment> s = b.bar.getSegmentList();
        s[0].resinType = 16;
        b.bar.setSegmentList(s);
        TevkMessageCollection::getInstance()->setResinType(QString());
        emit TevkMessageCollection::getInstance()->collectInfo();
        QCOMPARE(TevkMessageCollection::getInstance()->getResinType(), b.model.getResinSetting(16).name);
        QVERIFY(!TevkMessageCollection::getInstance()->getResinType().isEmpty());
    }

    // ---- mouse and drawing ----

    void pixelMapping_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("row");
        QTest::newRow("middle") << 0.5 << 195;
        QTest::newRow("top") << 1.0 << 5;
        QTest::newRow("bottom") << 0.0 << 385;
    }
    void pixelMapping()
    {
        QFETCH(double, ratio);
        QFETCH(int, row);
        Bar b;
        QCOMPARE(b.bar.size(), QSize(43, kHeight));
        QCOMPARE(b.bar.ratioToPixelY(ratio), row);
        QCOMPARE(b.bar.pixelYToRatio(row), ratio);
    }

    void pressSelects_data()
    {
        QTest::addColumn<QVector<SliceSegment>>("segments");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("selected");
        QTest::newRow("on handle 2") << example() << 195 << 2;
        QTest::newRow("10 px above") << example() << 185 << 2;
        QTest::newRow("10 px below") << example() << 205 << 2;
        QTest::newRow("11 px above") << example() << 184 << -1;
        QTest::newRow("11 px below") << example() << 206 << -1;
        QTest::newRow("handle 1") << example() << 378 << 1;
        // Handle 3 at row 180, 15 px above handle 2: the lower one wins where the bands meet.
        QVector<SliceSegment> close = example();
        const double r3 = 1.0 - 175.0 / 380.0;
        close[2].upRatio = r3;
        close << range(r3, 1.0, 0.05);
        QTest::newRow("between two close handles") << close << 188 << 2;
        QTest::newRow("only the upper's band") << close << 183 << 3;
    }
    void pressSelects()
    {
        QFETCH(QVector<SliceSegment>, segments);
        QFETCH(int, y);
        QFETCH(int, selected);
        Bar b(segments);
        QSignalSpy positions(&b.bar, &TevkColorSlider::handlePositionChanged);
        QTest::mousePress(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
        QCOMPARE(b.bar.getSelected(), selected);
        QCOMPARE(positions.last().first().toInt(), y); // the mouse position comes last
        QTest::mouseRelease(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
    }

    void dragStopsShortOfTheNeighbours()
    {
        QVector<SliceSegment> four = example();
        four[2].upRatio = 0.7;
        four << range(0.7, 1.0, 0.05);
        Bar b(four);
        QTest::mousePress(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 195));
        QCOMPARE(b.bar.getSelected(), 2);
        QSignalSpy heights(&b.bar, &TevkColorSlider::handleHeightChanged);
        // Up to where range 2 keeps its one layer: the 0.1 mm steps from 0.175 mm end at 6.975,
        // the last under its top at 7 mm.
        const double top = (6.975 - TevkColorSlider::kEdgeGapMm) / 10.0;
        dragTo(&b.bar, 20);
        QVERIFY(std::abs(b.bar.getSegmentList().at(2).downRatio - top) < 1e-12);
        QCOMPARE(b.bar.getSegmentList().at(1).upRatio, b.bar.getSegmentList().at(2).downRatio);
        QVERIFY(std::abs(heights.last().first().toDouble() - top * 10.0) < 1e-9);
        QCOMPARE(walk(b.bar), (QVector<int>{3, 68, 1, 60}));
        // Down to where range 1 keeps its first layer at 0.175 mm.
        dragTo(&b.bar, 385);
        QVERIFY(std::abs(b.bar.getSegmentList().at(2).downRatio - (0.175 + TevkColorSlider::kEdgeGapMm) / 10.0) <
                1e-12);
        QCOMPARE(walk(b.bar).at(1), 1);
        dragTo(&b.bar, 195);
        QCOMPARE(b.bar.getSegmentList().at(2).downRatio, 0.5);
        QTest::mouseRelease(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 195));
        // Released: moving no longer drags.
        dragTo(&b.bar, 100);
        QCOMPARE(b.bar.getSegmentList().at(2).downRatio, 0.5);

        // Handle 1 does not move.
        QTest::mousePress(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 378));
        QCOMPARE(b.bar.getSelected(), 1);
        dragTo(&b.bar, 300);
        QCOMPARE(b.bar.getSegmentList().at(1).downRatio, kFirst);
        QTest::mouseRelease(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 300));
    }

    // However far a handle is pushed, by keys, the entry box or a drag, the ranges still tile the
    // height, each keeps a layer, and the list is one a project can give back.
    void pushedHandleKeepsTheRangesWhole_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVector<SliceSegment>>("segments");
        QTest::addColumn<int>("handle");
        const QVector<SliceSegment> thinTop = {range(0.0, kFirst, 0.05), range(kFirst, 0.5, 0.05),
                                               range(0.5, 1.0, 0.1)};
        for (const QString& how :
             {QStringLiteral("equal"), QStringLiteral("minus"), QStringLiteral("typed maximum"),
              QStringLiteral("typed minimum"), QStringLiteral("drag up"), QStringLiteral("drag down")}) {
            QTest::newRow(qPrintable("thicker below: " + how)) << how << example() << 2;
            QTest::newRow(qPrintable("thinner below: " + how)) << how << thinTop << 2;
        }
    }
    void pushedHandleKeepsTheRangesWhole()
    {
        QFETCH(QString, how);
        QFETCH(QVector<SliceSegment>, segments);
        QFETCH(int, handle);
        Bar b(segments);
        auto* box = b.bar.findChild<QSpinBox*>(QStringLiteral("LayerEditor"));
        const int row = b.bar.handlePixelY(handle);
        if (how == QLatin1String("equal") || how == QLatin1String("minus")) {
            b.bar.setSelected(handle);
            for (int i = 0; i < 300; ++i)
                key(b.bar, how == QLatin1String("equal") ? Qt::Key_Equal : Qt::Key_Minus);
        } else if (how.startsWith(QLatin1String("typed"))) {
            doubleClick(&b.bar, row);
            QVERIFY(box->isVisible());
            box->selectAll();
            QTest::keyClicks(box,
                             QString::number(how.endsWith(QLatin1String("maximum")) ? box->maximum() : box->minimum()));
            QTest::keyClick(box, Qt::Key_Return);
            QVERIFY(!box->isVisible());
        } else {
            QTest::mousePress(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, row));
            dragTo(&b.bar, how.endsWith(QLatin1String("up")) ? 0 : kHeight);
            QTest::mouseRelease(&b.bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, row));
        }
        const QVector<SliceSegment> moved = b.bar.getSegmentList();
        QVERIFY(moved.at(handle).downRatio != segments.at(handle).downRatio);
        QCOMPARE(moved.first().downRatio, 0.0);
        QCOMPARE(moved.last().upRatio, 1.0);
        for (int i = 0; i < moved.size(); ++i) {
            QVERIFY2(moved.at(i).downRatio < moved.at(i).upRatio, qPrintable(QString::number(i)));
            if (i > 0)
                QCOMPARE(moved.at(i).downRatio, moved.at(i - 1).upRatio);
        }
        const QVector<int> layers = walk(b.bar);
        QVERIFY2(!layers.contains(0), qPrintable(QString::number(moved.at(handle).downRatio, 'g', 17)));
        // The handle stands at one of its limits, and the limits fit the list as it is now.
        const int number = int(b.bar.handleLayerNum());
        QCOMPARE(number, how == QLatin1String("equal") || how.endsWith(QLatin1String("maximum")) ||
                                 how.endsWith(QLatin1String("up"))
                             ? int(b.bar.handleLimitMax())
                             : int(b.bar.handleLimitMin()));
        int below = 0;
        for (int i = 0; i < handle; ++i)
            below += layers.at(i);
        QCOMPARE(number, below);
        // A project holding these ranges gives them back.
        Bar reopened;
        QVERIFY(reopened.bar.setSegmentList(moved));
    }

    void doubleClickAdds_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("ranges");
        // Over 1 mm the first-three range reaches to 0.15 (row 328); handle 1's band is 318..338.
        QTest::newRow("inside the first-three range") << 360 << 3;
        QTest::newRow("bottom margin") << 388 << 3;
        QTest::newRow("top margin") << 2 << 3;
        QTest::newRow("handle 1") << 330 << 3;
        QTest::newRow("handle 2") << 195 << 3;
        QTest::newRow("in range 2") << 100 << 4;
        QTest::newRow("in range 1") << 260 << 4;
    }
    void doubleClickAdds()
    {
        QFETCH(int, y);
        QFETCH(int, ranges);
        Bar b({range(0.0, 0.15, 0.05), range(0.15, 0.5, 0.1), range(0.5, 1.0, 0.05)}, 1.0);
        doubleClick(&b.bar, y);
        QCOMPARE(b.bar.getSegmentList().size(), ranges);
        if (ranges == 4) // the new boundary is where the mouse was
            QCOMPARE(b.bar.getSegmentList().at(y < 195 ? 3 : 2).downRatio, b.bar.pixelYToRatio(y));
        // Only an operable handle opens the box.
        QCOMPARE(b.bar.findChild<QSpinBox*>(QStringLiteral("LayerEditor"))->isVisible(), y == 195);
    }

    void numberBesideTheHandle_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QPoint>("baseline");
        QTest::newRow("middle: above the handle") << 0.5 << QPoint(7, 195 - 11);
        // Row 27 is 22 px below the top of the ranges (row 5): still above; row 26 is within.
        QTest::newRow("22 px from the top") << 1.0 - 22.5 / 380.0 << QPoint(7, 27 - 11);
        QTest::newRow("21 px from the top: below") << 1.0 - 21.5 / 380.0 << QPoint(7, 26 + 18);
        QTest::newRow("near the top: below the handle") << 1.0 - 15.0 / 380.0 << QPoint(7, 20 + 18);
    }
    void numberBesideTheHandle()
    {
        QFETCH(double, ratio);
        QFETCH(QPoint, baseline);
        QVector<SliceSegment> s = example();
        s[1].upRatio = ratio;
        s[2].downRatio = ratio;
        Bar b(s);
        QCOMPARE(b.bar.numberPosition(), QPoint(-1, -1));
        b.bar.setSelected(2);
        QCOMPARE(b.bar.numberPosition(), baseline);
        // The white number is drawn there: white in the rows just above the baseline, none in
        // the same rows of the unselected bar.
        const auto whiteAbove = [&](const QImage& image) {
            int white = 0;
            for (int y = baseline.y() - 8; y < baseline.y(); ++y)
                for (int x = baseline.x(); x < 40; ++x)
                    white += image.pixelColor(x, y) == QColor(Qt::white);
            return white;
        };
        QVERIFY(whiteAbove(b.bar.grab().toImage()) > 3);
        b.bar.setSelected(-1);
        QCOMPARE(whiteAbove(b.bar.grab().toImage()), 0);
    }

    void paintsRangesAndHandles()
    {
        Bar b;
        b.bar.setSelected(2);
        const QImage image = b.bar.grab().toImage();
        // Range colours between the paddings, the window colour in the margins.
        QCOMPARE(image.pixelColor(21, 100), QColor(128, 84, 192));
        QCOMPARE(image.pixelColor(21, 300), QColor(1, 148, 200));
        QCOMPARE(image.pixelColor(5, 300), QColor(1, 148, 200));
        QCOMPARE(image.pixelColor(37, 300), QColor(1, 148, 200));
        QCOMPARE(image.pixelColor(4, 300), QColor(176, 196, 222));
        QCOMPARE(image.pixelColor(38, 300), QColor(176, 196, 222));
        QCOMPARE(image.pixelColor(21, 2), QColor(176, 196, 222));
        QCOMPARE(image.pixelColor(21, 388), QColor(176, 196, 222));
        // A handle image covers the range colours at its row.
        QVERIFY(image.pixelColor(21, 195) != QColor(128, 84, 192));
        QVERIFY(image.pixelColor(21, 195) != QColor(1, 148, 200));
        SlicingUiTestHelper::saveScreenshot(&b.bar, QStringLiteral("layer_editor"));
    }

    // ---- ranges from project files ----

    void projectRoundTrip()
    {
        Bar b;
        // The file keeps six significant digits: values it holds exactly come back equal.
        QVector<SliceSegment> ranges = {range(0.0, 0.015, 0.05), range(0.015, 0.5, 0.1, 200),
                                        range(0.5, 1.0, 0.05, 150)};
        ranges[2].exposure = 2.5f;
        ranges[2].preferenceName = QStringLiteral("Fine detail"); // not stored by the file
        ranges[2].offsetX = 1.02f;
        ranges[1].pause = true;
        QVERIFY(b.bar.setSegmentList(ranges));
        b.bar.setSelected(2);

        QTemporaryDir dir;
        TevkDB::TevkSceneWriteInfo info;
        info.path = dir.filePath(QStringLiteral("ranges.tevk"));
        TevkDB::TevkModelSnapshot model;
        model.name = QStringLiteral("tetra.stl");
        model.vertices = {QVector3D(0, 0, 0), QVector3D(10, 0, 0), QVector3D(0, 10, 0), QVector3D(0, 0, 10)};
        model.indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
        model.objects = {TevkDB::TevkObjectSnapshot()};
        model.objects[0].unit = QStringLiteral("millimeter");
        info.models = {model};
        info.segments = b.bar.getSegmentList();
        info.selectedSegment = b.bar.getSelected();
        info.printerType = QStringLiteral("TORVU");
        TevkSceneExporter exporter;
        QSignalSpy written(&exporter, &TevkSceneExporter::writeFileFinished);
        exporter.onWriteSceneFile(info);
        QCOMPARE(written.count(), 1);

        TevkSceneImporter importer;
        const TevkSceneImporter::SceneRecord read = importer.readScene(info.path);
        QCOMPARE(read.models.size(), 1);
        Bar reopened({range(0.0, kFirst, 0.05), range(kFirst, 1.0, 0.1)});
        QVERIFY(reopened.bar.setSegmentList(read.segments));
        reopened.bar.setSelected(read.selectedSegment);
        ranges[2].preferenceName = QStringLiteral("Default");
        QVERIFY(sameSegments(reopened.bar.getSegmentList(), ranges));
        QCOMPARE(reopened.bar.getSelected(), 2);
    }

    void projectRangesRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("rule");
        QTest::newRow("overlap") << "ranges_overlap.xml"
                                 << "overlap";
        QTest::newRow("gap") << "ranges_gap.xml"
                             << "gap";
        // The reader itself leaves out ranges of a thickness that is 0 or not a number, and says so.
        QTest::newRow("thickness 0") << "ranges_zero_thickness.xml"
                                     << "thickness of 0 mm";
        QTest::newRow("thickness NaN") << "ranges_nan_thickness.xml"
                                       << "thickness of nan mm";
        QTest::newRow("one range") << "ranges_one.xml"
                                   << "1 range(s)";
    }
    void projectRangesRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, rule);
        Bar b;
        b.bar.setSelected(2);
        const QVector<SliceSegment> before = b.bar.getSegmentList();
        QSignalSpy sent(&b.bar, &TevkColorSlider::sliderInfoChanged);
        TevkLogCapture log;
        TevkSceneImporter importer;
        const TevkSceneImporter::SceneRecord read = importer.readSceneBytes(zipDocument(fixture(file)), file);
        QCOMPARE(read.models.size(), 1); // the models still load
        QVERIFY(!b.bar.setSegmentList(read.segments));
        QVERIFY(sameSegments(b.bar.getSegmentList(), before));
        QCOMPARE(b.bar.getSelected(), 2);
        QCOMPARE(sent.count(), 0);
        const QStringList warnings = log.lines(QtWarningMsg);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(rule), qPrintable(warnings.first()));
    }

    void rangeListRules_data()
    {
        QTest::addColumn<QVector<SliceSegment>>("segments");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the example") << example() << true;
        QTest::newRow("boundaries off by 1e-12")
            << QVector<SliceSegment>{range(0, 0.3, 0.05), range(0.3 + 1e-12, 1, 0.1)} << true;
        QTest::newRow("range 0 not from 0")
            << QVector<SliceSegment>{range(0.1, 0.3, 0.05), range(0.3, 1, 0.1)} << false;
        QTest::newRow("last not to 1") << QVector<SliceSegment>{range(0, 0.3, 0.05), range(0.3, 0.9, 0.1)} << false;
        QTest::newRow("falling range") << QVector<SliceSegment>{range(0, 0.3, 0.05), range(0.3, 0.2, 0.1),
                                                                range(0.2, 1, 0.1)}
                                       << false;
        QTest::newRow("infinite ratio") << QVector<SliceSegment>{range(0, INFINITY, 0.05), range(INFINITY, 1, 0.1)}
                                        << false;
        QTest::newRow("thickness below 0.001")
            << QVector<SliceSegment>{range(0, 0.3, 0.0009), range(0.3, 1, 0.1)} << false;
        QTest::newRow("thickness infinite")
            << QVector<SliceSegment>{range(0, 0.3, 0.05), range(0.3, 1, INFINITY)} << false;
    }
    void rangeListRules()
    {
        QFETCH(QVector<SliceSegment>, segments);
        QFETCH(bool, taken);
        Bar b;
        TevkLogCapture log;
        QCOMPARE(b.bar.setSegmentList(segments), taken);
        QCOMPARE(log.lines(QtWarningMsg).size(), taken ? 0 : 1);
        QCOMPARE(sameSegments(b.bar.getSegmentList(), segments), taken);
        // An empty list (a project from before ranges were stored) is passed over silently.
        QVERIFY(!b.bar.setSegmentList({}));
        QCOMPARE(log.lines(QtWarningMsg).size(), taken ? 0 : 1);
    }
};

TEVK_TEST_MAIN(TestColorSlider)
#include "tst_color_slider.moc"
