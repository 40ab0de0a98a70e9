/*
 * Runs the TevkPlateFit functions on boxes of known size and compares the results with figures
 * worked out by hand. The data-driven tests take their rows from the matching _data slot, and a
 * box reaches the candidate and oversized checks wrapped in a one-element load list. Those checks
 * return the instances they picked, and shrink takes that result as its input. The area test goes
 * through QSettings, which outlives a single row, so it clears its group first.
 */
#include "TevkBoundingBoxf.h"
#include "TevkModelInstance.h"
#include "TevkPlateFit.h"
#include "TevkTestEnv.h"
#include "TevkUnitNames.h"
#include "helper_instances.h"

#include <QSettings>
#include <QtTest/QtTest>

// The two checks of freshly loaded models: the inch guess and the shrink to the build area.
class TestPlateFit : public QObject
{
    Q_OBJECT

private:
    // Wraps one instance as the result of a load. Only the loaded flag varies between callers:
    // false stands for an item the inch guess has to pass over.
    static TevkModelLoader::ModelInfo itemsOf(const QSharedPointer<TevkModelInstance>& instance, bool loaded = true)
    {
        TevkModelLoader::LoadItem item;
        item.instance = instance;
        item.loaded = loaded;
        item.closed = true;
        item.path = QStringLiteral("box.stl");
        return {item};
    }

private slots:
    void unitGuessArea_data()
    {
        QTest::addColumn<QVariantList>("settings"); // PixelSize, ResolutionX, ResolutionY, ResolutionZ
        QTest::addColumn<QVector3D>("area");
        QTest::newRow("defaults") << QVariantList() << QVector3D(192, 120, 200);
        // Pixel size is in µm, so 1440 x 50 µm = 72 mm and 2560 x 50 µm = 128 mm. ResolutionZ is
        // taken as millimetres unchanged.
        QTest::newRow("set") << QVariantList{50, 1440, 2560, 150} << QVector3D(72, 128, 150);
        // 2560 x 47.25 µm = 120.96 mm: whole millimetres, truncated, not rounded.
        QTest::newRow("truncated") << QVariantList{47.25, 2560, 1601, 100} << QVector3D(120, 75, 100);
    }
    void unitGuessArea()
    {
        QFETCH(QVariantList, settings);
        QFETCH(QVector3D, area);
        QSettings store;
        // Values stored by an earlier row would otherwise still be there, and the defaults row,
        // which writes nothing, would read them.
        store.remove(QStringLiteral("Device"));
        if (!settings.isEmpty()) {
            store.beginGroup(QStringLiteral("Device/TEST TYPE"));
            store.setValue(QStringLiteral("PixelSize"), settings[0]);
            store.setValue(QStringLiteral("ResolutionX"), settings[1]);
            store.setValue(QStringLiteral("ResolutionY"), settings[2]);
            store.setValue(QStringLiteral("ResolutionZ"), settings[3]);
            store.endGroup();
        }
        QCOMPARE(TevkPlateFit::unitGuessArea(QStringLiteral("TEST TYPE")), area);
        // Another printer type reads its own group.
        QCOMPARE(TevkPlateFit::unitGuessArea(QStringLiteral("OTHER")), QVector3D(192, 120, 200));
    }

    void inchCandidates_data()
    {
        QTest::addColumn<QVector3D>("size");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("candidate");
        QTest::newRow("small mm") << QVector3D(5, 3, 4) << TevkUnitNames::MILLIMETER << true << true;
        QTest::newRow("inch") << QVector3D(5, 3, 4) << TevkUnitNames::INCH << true << false;
        QTest::newRow("meter") << QVector3D(5, 3, 4) << TevkUnitNames::METER << true << false;
        QTest::newRow("feet") << QVector3D(5, 3, 4) << TevkUnitNames::FEET << true << false;
        QTest::newRow("micron") << QVector3D(5, 3, 4) << TevkUnitNames::MICRON << true << false;
        QTest::newRow("not loaded") << QVector3D(5, 3, 4) << TevkUnitNames::MILLIMETER << false << false;
        // The limits are the area divided by 25.4: 192 / 25.4 = 7.559, 120 / 25.4 = 4.724 and 200
        // / 25.4 = 7.874. This row lies just below all three, and the next three rows each exceed
        // one of them.
        QTest::newRow("within limits") << QVector3D(7.5f, 4.7f, 7.8f) << TevkUnitNames::MILLIMETER << true << true;
        QTest::newRow("x too long") << QVector3D(7.6f, 3, 4) << TevkUnitNames::MILLIMETER << true << false;
        QTest::newRow("y too long") << QVector3D(5, 4.8f, 4) << TevkUnitNames::MILLIMETER << true << false;
        QTest::newRow("z too high") << QVector3D(5, 3, 7.9f) << TevkUnitNames::MILLIMETER << true << false;
    }
    void inchCandidates()
    {
        QFETCH(QVector3D, size);
        QFETCH(QString, unit);
        QFETCH(bool, loaded);
        QFETCH(bool, candidate);
        auto box = InstanceTesting::boxInstance(size.x(), size.y(), size.z());
        box->setValueUnit(unit);
        const auto found = TevkPlateFit::inchCandidates(itemsOf(box, loaded), QVector3D(192, 120, 200));
        QCOMPARE(found.contains(box.data()), candidate);
    }

    void convertToInch()
    {
        auto box = InstanceTesting::boxInstance(5, 3, 4);
        box->setPosition(QVector3D(10, 10, 7)); // floating: the conversion stands it on the plate
        TevkPlateFit::convertToInch({box.data()});
        QCOMPARE(box->getValueUnit(), TevkUnitNames::INCH);
        const QVector3D extent = TevkPlateFit::extentOf(box.data());
        // 5, 3 and 4 inches at 25.4 mm each. The tolerance absorbs float rounding.
        QVERIFY(qAbs(extent.x() - 127.0f) < 1e-3f);
        QVERIFY(qAbs(extent.y() - 76.2f) < 1e-3f);
        QVERIFY(qAbs(extent.z() - 101.6f) < 1e-3f);
        QVERIFY(qAbs(box->getBoundingBox().zMin) < 1e-3f);
    }

    void shrink_data()
    {
        QTest::addColumn<QVector3D>("size");
        QTest::addColumn<bool>("oversized");
        QTest::addColumn<float>("factor");
        // The factor is the tightest ratio of area to size, times 0.9 to leave a margin: 192 / 300
        // = 0.64, and 0.64 x 0.9 = 0.576.
        QTest::newRow("long in x") << QVector3D(300, 50, 50) << true << 0.576f;
        // A size equal to the area is not oversized, so the margin applies only once a model has
        // to shrink.
        QTest::newRow("exact fit") << QVector3D(192, 120, 200) << false << 1.0f;
        QTest::newRow("tall") << QVector3D(100, 100, 400) << true << 0.45f;
        QTest::newRow("wide in y") << QVector3D(100, 300, 50) << true << 0.36f;
        QTest::newRow("fits") << QVector3D(50, 50, 50) << false << 1.0f;
    }
    void shrink()
    {
        QFETCH(QVector3D, size);
        QFETCH(bool, oversized);
        QFETCH(float, factor);
        const QVector3D area(192, 120, 200);
        auto box = InstanceTesting::boxInstance(size.x(), size.y(), size.z());
        const auto found = TevkPlateFit::oversized(itemsOf(box), area);
        QCOMPARE(found.contains(box.data()), oversized);
        // Rows that fit end here, so their factor of 1 is never compared.
        if (!oversized)
            return;
        // Lifted off the plate, so that the zMin check below proves shrink sets the box down
        // again.
        box->setPosition(QVector3D(0, 0, 30));
        TevkPlateFit::shrink(found, area);
        QVERIFY2(qAbs(box->getScale().x() - factor) < 1e-4f, qPrintable(QString::number(box->getScale().x())));
        // One factor for the axes keeps the proportions, even when a single axis was too long.
        QCOMPARE(box->getScale().x(), box->getScale().z());
        QVERIFY(qAbs(box->getBoundingBox().zMin) < 1e-3f);
    }

    // A model first taken as inches and then too large is shrunk from its converted size.
    void shrinkAfterInch()
    {
        const QVector3D area(192, 120, 200);
        auto box = InstanceTesting::boxInstance(10, 10, 10);
        TevkPlateFit::convertToInch({box.data()});
        const auto found = TevkPlateFit::oversized(itemsOf(box), area);
        QCOMPARE(found.size(), 1);
        TevkPlateFit::shrink(found, area);
        // The box is 254 mm wide after conversion and y is the tightest axis. The scale keeps the
        // 25.4 of the conversion: 25.4 x 0.4252 = 10.8, which makes the 10 unit box 108 mm, 90 %
        // of the 120 mm depth.
        const float expected = 25.4f * (120.0f / 254.0f * 0.9f);
        QVERIFY(qAbs(box->getScale().y() - expected) < 1e-3f);
    }
};

TEVK_TEST_MAIN(TestPlateFit)
#include "tst_plate_fit.moc"
