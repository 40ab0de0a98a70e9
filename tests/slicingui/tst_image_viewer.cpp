// The 2D page's zoom: the one fit on the first picture, the wheel steps and their bounds, the
// switch to the detail picture and back, and the double click that refits.
#include "TevkImageViewer.h"
#include "TevkSlider.h"

#include "TevkTestEnv.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(0);
    return image;
}

void wheel(QWidget* w, int delta)
{
    const QPoint at = w->rect().center();
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// A viewer that answers its own detail requests as the slice viewer does: a picture `ratio`
// times wider for detail (mode 1), the base picture for general (mode 2).
struct Rig
{
    explicit Rig(int ratio = 4) : ratio(ratio)
    {
        // Small, so that the fit is about 0.2 and six notches in stay below the 2.0 bound.
        view.resize(200, 150);
        view.show();
        QObject::connect(&view, &TevkImageViewer::changeDetailOrGeneral, &view, [this](bool detail) {
            requests.append(detail);
            view.setImage(detail ? picture(1000 * this->ratio, 500 * this->ratio) : picture(1000, 500), detail ? 1 : 2);
        });
        view.setImage(picture(1000, 500), 0);
    }
    TevkImageViewer view{nullptr};
    int ratio;
    QList<bool> requests;
};
} // namespace

class TestImageViewer : public QObject
{
    Q_OBJECT
private slots:
    void firstPictureIsFittedOnce();
    void wheelNotchZooms_data();
    void wheelNotchZooms();
    void stepsLeavingTheBoundsAreIgnored_data();
    void stepsLeavingTheBoundsAreIgnored();
    void detailPastThreeTimesTheFitAndBack();
    void sameWidthPicturesAskForDetailAgain();
    void modeOneBeforeAnyWiderPictureKeepsTheZoom();
    void doubleClickRefits();
    void messageShowsAnEmptyPage();
    void sliderTellsPressAndRelease();
};

void TestImageViewer::firstPictureIsFittedOnce()
{
    TevkImageViewer view(nullptr);
    view.resize(800, 600);
    view.show();
    QCOMPARE(view.fitScale(), -1.0);
    view.setImage(picture(4000, 2000), 0);
    // 4000 wide into about 800: a fifth, give or take the frame and scroll bars.
    QVERIFY2(view.fitScale() > 0.15 && view.fitScale() <= 0.2, qPrintable(QString::number(view.fitScale())));
    QCOMPARE(view.currentScaleFactor(), view.fitScale());
    view.scaleView(1.5);
    const double zoomed = view.currentScaleFactor();
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 3);
    const int scrolled = view.horizontalScrollBar()->value();
    view.setImage(picture(4000, 2000), 0);
    QCOMPARE(view.currentScaleFactor(), zoomed);
    QCOMPARE(view.horizontalScrollBar()->value(), scrolled);
    // A much smaller picture later is not fitted either.
    view.setImage(picture(100, 50), 0);
    QCOMPARE(view.currentScaleFactor(), zoomed);
}

void TestImageViewer::wheelNotchZooms_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("factor");
    QTest::newRow("one notch in") << 120 << 1.24;
    QTest::newRow("one notch out") << -120 << 0.76;
    QTest::newRow("half notch of a fine wheel") << 60 << 1.12;
}

void TestImageViewer::wheelNotchZooms()
{
    QFETCH(int, delta);
    QFETCH(double, factor);
    TevkImageViewer view(nullptr);
    view.resize(800, 600);
    view.show();
    view.setImage(picture(1000, 500), 0);
    const double before = view.currentScaleFactor();
    const int scroll = view.verticalScrollBar()->value();
    wheel(view.viewport(), delta);
    QVERIFY(qAbs(view.currentScaleFactor() / before - factor) < 1e-9);
    // The wheel zooms, it never scrolls the page.
    if (delta < 0)
        QCOMPARE(view.verticalScrollBar()->value(), scroll);
}

void TestImageViewer::stepsLeavingTheBoundsAreIgnored_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("taken");
    QTest::newRow("just above 2.0 refused") << 1.9 << 1.06 << false;
    QTest::newRow("up to 2.0 taken") << 1.6 << 1.25 << true;
    QTest::newRow("below 0.05 refused") << 0.06 << 0.8 << false;
    QTest::newRow("down to 0.05 taken") << 0.1 << 0.5 << true;
}

void TestImageViewer::stepsLeavingTheBoundsAreIgnored()
{
    QFETCH(double, start);
    QFETCH(double, factor);
    QFETCH(bool, taken);
    TevkImageViewer view(nullptr);
    view.resize(800, 600);
    view.show();
    view.setImage(picture(1000, 500), 0);
    view.setTransform(QTransform::fromScale(start, start));
    QSignalSpy requests(&view, &TevkImageViewer::changeDetailOrGeneral);
    view.scaleView(factor);
    QVERIFY(qAbs(view.currentScaleFactor() - (taken ? start * factor : start)) < 1e-9);
    // A refused step does not run the detail test either, though the scale is far past 3x the fit.
    QCOMPARE(requests.count(), taken && start * factor > view.fitScale() * 3 ? 1 : 0);
}

void TestImageViewer::detailPastThreeTimesTheFitAndBack()
{
    Rig rig(4);
    const double fit = rig.view.fitScale();
    // 1.24^5 = 2.93 stays below three times the fit; the sixth step passes it.
    for (int i = 0; i < 5; ++i)
        rig.view.scaleView(1.24);
    QVERIFY(rig.requests.isEmpty());
    rig.view.scaleView(1.24);
    QCOMPARE(rig.requests, QList<bool>{true});
    QVERIFY(rig.view.isDetailShown());
    QCOMPARE(rig.view.ratio(), 4.0f);
    // Same size on screen: the scale was divided by the ratio.
    const double atSwitch = fit * std::pow(1.24, 6);
    QVERIFY(qAbs(rig.view.currentScaleFactor() - atSwitch / 4) < 1e-9);
    // Back to general only below half the switch magnification.
    rig.view.scaleView(0.76);
    rig.view.scaleView(0.76);
    QCOMPARE(rig.requests.size(), 1);
    rig.view.scaleView(0.76); // 0.76^3 = 0.44 < 0.5
    QCOMPARE(rig.requests, (QList<bool>{true, false}));
    QVERIFY(!rig.view.isDetailShown());
    QVERIFY(qAbs(rig.view.currentScaleFactor() - atSwitch * std::pow(0.76, 3)) < 1e-9);
}

void TestImageViewer::sameWidthPicturesAskForDetailAgain()
{
    // Picture jobs have one size only: the answer to a detail request is as wide as the base.
    Rig rig(1);
    for (int i = 0; i < 6; ++i)
        rig.view.scaleView(1.24);
    QCOMPARE(rig.requests, QList<bool>{true});
    QVERIFY(!rig.view.isDetailShown());
    rig.view.scaleView(1.05);
    QCOMPARE(rig.requests, (QList<bool>{true, true}));
}

void TestImageViewer::modeOneBeforeAnyWiderPictureKeepsTheZoom()
{
    TevkImageViewer view(nullptr);
    view.resize(800, 600);
    view.show();
    view.setImage(picture(1000, 500), 0);
    const double before = view.currentScaleFactor();
    view.setImage(picture(1000, 500), 1);
    QCOMPARE(view.currentScaleFactor(), before);
    view.setImage(picture(1000, 500), 2);
    QCOMPARE(view.currentScaleFactor(), before);
}

void TestImageViewer::doubleClickRefits()
{
    TevkImageViewer empty(nullptr);
    empty.resize(400, 300);
    empty.show();
    const QTransform untouched = empty.transform();
    QTest::mouseDClick(empty.viewport(), Qt::LeftButton);
    QCOMPARE(empty.transform(), untouched);

    Rig rig(4);
    const double fit = rig.view.fitScale();
    rig.view.scaleView(1.5);
    QTest::mouseDClick(rig.view.viewport(), Qt::LeftButton);
    QCOMPARE(rig.view.currentScaleFactor(), fit);
    QVERIFY(rig.requests.isEmpty());
    for (int i = 0; i < 6; ++i)
        rig.view.scaleView(1.24);
    QVERIFY(rig.view.isDetailShown());
    QTest::mouseDClick(rig.view.viewport(), Qt::LeftButton);
    QCOMPARE(rig.requests, (QList<bool>{true, false}));
    QVERIFY(!rig.view.isDetailShown());
    QCOMPARE(rig.view.currentScaleFactor(), fit);
    QCOMPARE(rig.view.imageSize(), QSize(1000, 500));
}

void TestImageViewer::messageShowsAnEmptyPage()
{
    TevkImageViewer view(nullptr);
    view.resize(400, 300);
    view.show();
    view.setImage(picture(100, 100), 0);
    view.showMessage(QStringLiteral("Layer 3 cannot be read."));
    QCOMPARE(view.message(), QStringLiteral("Layer 3 cannot be read."));
    QVERIFY(view.imageSize().isEmpty());
    view.setImage(picture(100, 100), 0);
    QVERIFY(view.message().isEmpty());
    QCOMPARE(view.imageSize(), QSize(100, 100));
}

void TestImageViewer::sliderTellsPressAndRelease()
{
    TevkSlider slider(nullptr);
    slider.setOrientation(Qt::Vertical);
    slider.resize(20, 200);
    slider.show();
    QSignalSpy pressed(&slider, &TevkSlider::showLayerInfo);
    QSignalSpy released(&slider, &TevkSlider::hideLayerInfo);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(10, 57));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(10, 57));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.first().first().toInt(), 57);
    QCOMPARE(released.count(), 1);
}

TEVK_TEST_MAIN(TestImageViewer)
#include "tst_image_viewer.moc"
