#include "BaseImporter.h"
#include "TevkFileTypes.h"

#include <QtTest>

#include <memory>
#include <vector>

class TestFileTypes : public QObject
{
    Q_OBJECT
private slots:
    void suffixes_data();
    void suffixes();
    void modelsAreWhatTheImportersRead();
    void openDialogFilter();
    void nameFilters();
};

void TestFileTypes::suffixes_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("model");
    QTest::addColumn<bool>("project");
    QTest::newRow("stl") << "stl" << true << false;
    QTest::newRow("upper case obj") << "OBJ" << true << false;
    QTest::newRow("mixed case 3mf") << "3Mf" << true << false;
    QTest::newRow("amf") << "amf" << true << false;
    QTest::newRow("project") << "tevk" << false << true;
    QTest::newRow("upper case project") << "TEVK" << false << true;
    QTest::newRow("sliced job") << "gcode" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("with the dot") << ".stl" << false << false;
    QTest::newRow("longer name") << "stlx" << false << false;
}

void TestFileTypes::suffixes()
{
    QFETCH(QString, suffix);
    QFETCH(bool, model);
    QFETCH(bool, project);
    QCOMPARE(TevkFileTypes::isModelSuffix(suffix), model);
    QCOMPARE(TevkFileTypes::isProjectSuffix(suffix), project);
    QCOMPARE(TevkFileTypes::isOpenableSuffix(suffix), model || project);
}

// A format offered in the dialogs that no importer reads would fail only once a user picked it.
void TestFileTypes::modelsAreWhatTheImportersRead()
{
    std::vector<BaseImporter*> raw;
    registerImporterList(raw);
    std::vector<std::unique_ptr<BaseImporter>> importers(raw.begin(), raw.end());
    const auto readable = [&](const QString& suffix) {
        for (const auto& importer : importers) {
            if (importer->canRead(QStringLiteral("/models/part.") + suffix))
                return true;
        }
        return false;
    };
    QCOMPARE(TevkFileTypes::modelSuffixes().size(), int(importers.size()));
    for (const QString& suffix : TevkFileTypes::modelSuffixes())
        QVERIFY2(readable(suffix), qPrintable(suffix));
    QVERIFY(!readable(QLatin1String(TevkFileTypes::kProject)));
    QCOMPARE(TevkFileTypes::openableSuffixes(),
             TevkFileTypes::modelSuffixes() << QLatin1String(TevkFileTypes::kProject));
}

void TestFileTypes::openDialogFilter()
{
    QCOMPARE(TevkFileTypes::openDialogFilter(),
             QStringLiteral("All (*.stl *.obj *.3mf *.amf *.tevk);;STL Files (*.stl);;OBJ Files (*.obj);;3MF Files "
                            "(*.3mf);;AMF Files (*.amf);;Tevk Project (*.tevk)"));
}

void TestFileTypes::nameFilters()
{
    QCOMPARE(TevkFileTypes::nameFilters({"tevk", "stl"}), QStringList({"*.tevk", "*.stl"}));
    QVERIFY(TevkFileTypes::nameFilters({}).isEmpty());
}

QTEST_GUILESS_MAIN(TestFileTypes)
#include "tst_file_types.moc"
