#include "BaseImporter.h"
#include "TevkFileTypes.h"
#include "TevkTestEnv.h"

#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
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
    QCOMPARE(TevkFileTypes::openableSuffixes(), TevkFileTypes::modelSuffixes()
                                                    << QLatin1String(TevkFileTypes::kProject));
}

namespace {
// The files a non-native Open dialog offers in the folder under its current name filter.
QStringList offeredFiles(QFileDialog& dialog)
{
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!list)
        return {QStringLiteral("no list")};
    QStringList names;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, list->rootIndex());
        // A filtered-out file may be shown greyed rather than hidden.
        if (model->flags(index) & Qt::ItemIsEnabled)
            names << index.data().toString();
    }
    names.sort();
    return names;
}
} // namespace

// What the Open dialog's filter does in a dialog: every file an importer reads, in any letter
// case, and the project file are offered together and each type under its own entry; nothing else
// is offered.
void TestFileTypes::openDialogFilter()
{
    std::vector<BaseImporter*> raw;
    registerImporterList(raw);
    std::vector<std::unique_ptr<BaseImporter>> importers(raw.begin(), raw.end());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList files{"part.stl",  "PART.STL",     "part.obj",   "Part.Obj",    "part.3mf",  "PART.3MF",
                            "part.amf",  "part.AMF",     "plate.tevk", "PLATE.TEVK",  "job.gcode", "job.kcode",
                            "part.stlx", "part.stl.bak", "stl",        "preview.png", "notes.txt"};
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QStringList openable;
    for (const QString& name : files) {
        const bool read = std::any_of(importers.begin(), importers.end(),
                                      [&](const auto& importer) { return importer->canRead(dir.filePath(name)); });
        if (read || TevkFileTypes::isProjectSuffix(QFileInfo(name).suffix()))
            openable << name;
    }
    openable.sort();
    // Each importer reads some of these files, in both letter cases.
    for (const auto& importer : importers) {
        int read = 0;
        for (const QString& name : files)
            read += importer->canRead(dir.filePath(name));
        QCOMPARE(read, 2);
    }

    QFileDialog dialog(nullptr, "Open", dir.path(), TevkFileTypes::openDialogFilter());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList entries = dialog.nameFilters();
    QCOMPARE(entries.size(), int(importers.size()) + 2); // all together, each importer's, the project's
    dialog.selectNameFilter(entries.first());
    QTRY_COMPARE(offeredFiles(dialog), openable);

    // The entries of their own split the same files between them, two files each. The dialog
    // filters its list a moment after the entry changes: each entry offers other files.
    QStringList alone;
    QStringList previous = openable;
    for (const QString& entry : entries.mid(1)) {
        dialog.selectNameFilter(entry);
        QTRY_VERIFY2(offeredFiles(dialog) != previous, qPrintable(entry));
        const QStringList offered = offeredFiles(dialog);
        QCOMPARE(offered.size(), 2);
        QCOMPARE(offered.first().toLower(), offered.last().toLower());
        alone << offered;
        previous = offered;
    }
    alone.sort();
    QCOMPARE(alone, openable);
}

void TestFileTypes::nameFilters()
{
    QCOMPARE(TevkFileTypes::nameFilters({"tevk", "stl"}), QStringList({"*.tevk", "*.stl"}));
    QVERIFY(TevkFileTypes::nameFilters({}).isEmpty());
}

TEVK_TEST_MAIN(TestFileTypes)
#include "tst_file_types.moc"
