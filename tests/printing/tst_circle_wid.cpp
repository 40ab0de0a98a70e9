// The round start control: which button shows, and the ring drawn from its percentage and
// colour, read off a grab of the widget.
#include "TevkButton.h"
#include "TevkCircleWid.h"
#include "TevkTestEnv.h"

#include <QImage>

class TestCircleWid : public QObject
{
    Q_OBJECT
private:
    // Right and left of the centre (90, 90), at mid height, well inside the disc.
    static constexpr int kRightX = 130;
    static constexpr int kLeftX = 50;
    static constexpr int kMidY = 90;

    static QImage draw(int colorType, int percent)
    {
        TevkCircleWid circle(nullptr);
        circle.setFixedSize(180, 180);
        circle.m_colorType = colorType;
        circle.m_percent = percent;
        // The Start button stands in front of the ring; the ring is what is read here.
        circle.m_pStartBtn->hide();
        return circle.grab().toImage();
    }

private slots:
    void builtShowsOnlyDisabledStart()
    {
        TevkCircleWid circle(nullptr);
        QVERIFY(!circle.m_pStartBtn->isHidden());
        QVERIFY(!circle.m_pStartBtn->isEnabled());
        QVERIFY(circle.m_pResumeBtn->isHidden());
        QVERIFY(circle.m_pPauseBtn->isHidden());
        QVERIFY(circle.m_pShineWidget->isHidden());
        QCOMPARE(circle.m_pStartBtn->size(), QSize(160, 160));
        QCOMPARE(circle.m_pStartBtn->pos(), QPoint(10, 10));
    }

    void oneButtonAtATime()
    {
        TevkCircleWid circle(nullptr);
        circle.showPauseBtn();
        QVERIFY(circle.m_pStartBtn->isHidden() && circle.m_pResumeBtn->isHidden() && !circle.m_pPauseBtn->isHidden());
        circle.showResumeBtn();
        QVERIFY(circle.m_pStartBtn->isHidden() && !circle.m_pResumeBtn->isHidden() && circle.m_pPauseBtn->isHidden());
        circle.showStartBtn();
        QVERIFY(!circle.m_pStartBtn->isHidden() && circle.m_pResumeBtn->isHidden() && circle.m_pPauseBtn->isHidden());
    }

    // The sector runs clockwise from twelve o'clock: at 50 % the right half is coloured and the
    // left half dark grey.
    void ring_data()
    {
        QTest::addColumn<int>("colorType");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QColor>("right");
        QTest::addColumn<QColor>("left");
        const QColor blue(70, 70, 250), green(0, 255, 0), grey(41, 41, 41);
        QTest::newRow("blue 50") << 1 << 50 << blue << grey;
        QTest::newRow("green 50") << 0 << 50 << green << grey;
        QTest::newRow("blue 0: all grey") << 1 << 0 << grey << grey;
        QTest::newRow("blue 100: all blue") << 1 << 100 << blue << blue;
        QTest::newRow("green 25: the quarter up to three o'clock only") << 0 << 25 << grey << grey;
    }
    void ring()
    {
        QFETCH(int, colorType);
        QFETCH(int, percent);
        QFETCH(QColor, right);
        QFETCH(QColor, left);
        const QImage image = draw(colorType, percent);
        QCOMPARE(image.pixelColor(kRightX, kMidY + 20), right);
        QCOMPARE(image.pixelColor(kLeftX, kMidY), left);
    }

    void quarterReachesThreeOClock()
    {
        const QImage image = draw(0, 25);
        QCOMPARE(image.pixelColor(kRightX, kMidY - 20), QColor(0, 255, 0));
        QCOMPARE(image.pixelColor(kRightX, kMidY + 20), QColor(41, 41, 41));
    }

    // Another colour leaves the sector unfilled: neither green nor blue, and not the grey rest.
    void otherColourUnfilled()
    {
        const QImage image = draw(7, 50);
        const QColor c = image.pixelColor(kRightX, kMidY + 20);
        QVERIFY2(c != QColor(0, 255, 0) && c != QColor(70, 70, 250) && c != QColor(41, 41, 41), qPrintable(c.name()));
        QCOMPARE(image.pixelColor(kLeftX, kMidY), QColor(41, 41, 41));
    }
};

TEVK_TEST_MAIN(TestCircleWid)
#include "tst_circle_wid.moc"
