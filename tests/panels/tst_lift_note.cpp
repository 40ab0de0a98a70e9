// The words under Lift Height: what a height means for supports, said where the height is shown,
// within the panel's fixed height and over none of its other rows.
#include "TevkGeneralSupportUI.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>

class TestLiftNote : public QObject
{
    Q_OBJECT
private slots:
    void saidWhereShown_data()
    {
        QTest::addColumn<double>("heightMm");
        QTest::addColumn<QString>("note"); // empty: no note
        QTest::addColumn<QString>("tip");  // a word the tool tip holds
        QTest::newRow("0: on the plate") << 0.0 << "On the plate: no supports under it."
                                         << "none under it";
        QTest::newRow("below the plate") << -2.0 << "On the plate: no supports under it."
                                         << "none under it";
        QTest::newRow("low") << 2.5 << "Low: little room for supports."
                             << "5 mm is recommended";
        QTest::newRow("just below 4") << 3.99 << "Low: little room for supports."
                                      << "little room";
        QTest::newRow("recommended") << 5.0 << ""
                                     << "5mm Recommended";
    }
    void saidWhereShown()
    {
        QFETCH(double, heightMm);
        QFETCH(QString, note);
        QFETCH(QString, tip);
        TevkTestScreens::applyTheme();
        TevkGeneralSupportUI panel(nullptr);
        panel.changeEnable(true);
        panel.setModelHeight(float(heightMm));
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* label = panel.findChild<QLabel*>("label_liftNote");
        auto* field = panel.findChild<QDoubleSpinBox*>("m_ModelHeight");
        QVERIFY(label && field);
        QCOMPARE(label->isVisible(), !note.isEmpty());
        QCOMPARE(label->isVisible() ? label->text() : QString(), note);
        QVERIFY2(field->toolTip().contains(tip), qPrintable(field->toolTip()));
        TevkTestScreens::saveScreenshot(&panel, QStringLiteral("lift_note_%1").arg(heightMm));
        // The panel keeps its height (its container sizes itself by it); the words fit on their
        // line below the field and above Spacing, cut by nothing.
        QCOMPARE(panel.height(), 255);
        if (!label->isVisible())
            return;
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
        QVERIFY(label->height() >= label->fontMetrics().height());
        const QRect note_ = label->geometry();
        QVERIFY(note_.top() >= field->geometry().bottom());
        auto* spacing = panel.findChild<QDoubleSpinBox*>("m_Space");
        QVERIFY(note_.bottom() < spacing->geometry().top());
        QVERIFY(panel.rect().contains(note_));
    }
};

TEVK_TEST_MAIN(TestLiftNote)
#include "tst_lift_note.moc"
