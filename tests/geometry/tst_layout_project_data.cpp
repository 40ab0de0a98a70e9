// Layout project data: the build space from the printer settings and the dirty rules.
#include "TevkLayoutProjectData.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkTestEnv.h"

#include <QSettings>
#include <QtTest>

class TestLayoutProjectData : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void defaultsWithoutSettings();
    void settingsOfTheCurrentPrinter();
    void dirtyRules();
};

void TestLayoutProjectData::init()
{
    // Runs before each test function. Both the settings store and the printer type manager outlive
    // a test, so values written by one test and a printer left at "TORVU C" would otherwise reach
    // the next.
    QSettings().clear();
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
}

void TestLayoutProjectData::defaultsWithoutSettings()
{
    TevkLayoutProjectData data;
    QCOMPARE(data.GetPixelSize(), 75.0);
    QCOMPARE(data.GetResolution(), QVector3D(2560, 1600, 200));
    QCOMPARE(data.GetBuildSpace(), QVector3D(192, 120, 200));
    QVERIFY(!data.IsDirtied());
    QCOMPARE(data.GetFileName(), QString("untitled"));
    QVERIFY(data.GetModelFileList().isEmpty());
    QVERIFY(data.GetJobName().isEmpty());
    QVERIFY(data.GetJobDescription().isEmpty());
    QCOMPARE(data.parent(), nullptr);
}

void TestLayoutProjectData::settingsOfTheCurrentPrinter()
{
    QSettings settings;
    settings.setValue("Device/TORVU C/PixelSize", 50);
    settings.setValue("Device/TORVU C/ResolutionX", 1000);
    settings.setValue("Device/TORVU C/ResolutionY", 800);
    settings.setValue("Device/TORVU C/ResolutionZ", 150);
    settings.sync();

    TevkLayoutProjectData data;
    QCOMPARE(data.GetBuildSpace(), QVector3D(192, 120, 200)); // another printer's values
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU C");
    // The object was built while "TORVU" was current, so it has to read the settings again after
    // the switch.
    data.Refresh();
    QCOMPARE(data.GetPixelSize(), 50.0);
    QCOMPARE(data.GetResolution(), QVector3D(1000, 800, 150));
    // Width and depth are resolution times pixel size over 1000, so 1000 x 50 / 1000 = 50 and 800
    // x 50 / 1000 = 40; the height is ResolutionZ unchanged.
    QCOMPARE(data.GetBuildSpace(), QVector3D(50, 40, 150));
}

void TestLayoutProjectData::dirtyRules()
{
    TevkLayoutProjectData data;
    data.LoadDefaults();
    QVERIFY(data.IsDirtied());
    data.New();
    QVERIFY(!data.IsDirtied());

    data.SetJobName("job");
    data.SetJobDescription("about");
    QVERIFY(!data.IsDirtied());
    QCOMPARE(data.GetJobName(), QString("job"));

    data.SetPixelSize(100);
    QVERIFY(data.IsDirtied());
    QCOMPARE(data.GetBuildSpace(), QVector3D(192, 120, 200)); // not recomputed yet
    // Lowered by hand so that the next check shows CalculateBuildArea raising the flag itself, not
    // one left over from SetPixelSize.
    data.SetDirtied(false);
    data.CalculateBuildArea();
    QVERIFY(data.IsDirtied());
    // 2560 x 100 / 1000 = 256 and 1600 x 100 / 1000 = 160.
    QCOMPARE(data.GetBuildSpace(), QVector3D(256, 160, 200));

    data.SetDirtied(false);
    data.SetResolution(QVector3D(10, 20, 30));
    QVERIFY(data.IsDirtied());
    data.SetDirtied(false);
    data.SetBuildSpaceSize(QVector3D(1, 2, 3));
    QVERIFY(data.IsDirtied());
    // Taken as given: a recalculation from 10 x 20 x 30 at pixel size 100 would give a height of
    // 30, not 3.
    QCOMPARE(data.GetBuildSpace(), QVector3D(1, 2, 3));

    // New keeps the job fields; the settings come back.
    data.New();
    QCOMPARE(data.GetJobName(), QString("job"));
    // The store is empty here, so this is the default space again.
    QCOMPARE(data.GetBuildSpace(), QVector3D(192, 120, 200));
}

TEVK_TEST_MAIN(TestLayoutProjectData)
#include "tst_layout_project_data.moc"
