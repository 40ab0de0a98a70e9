// Model files on their way through the loader, the repair and a project file and back: a declared
// length unit gives the model its real size on the plate and in the project, and a mesh the
// program repaired reopens as closed.
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkModelRepair.h"
#include "TevkSceneExporter.h"
#include "TevkSceneImporter.h"
#include "TevkSceneSnapshot.h"
#include "TevkTestEnv.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <quazip.h>
#include <quazipfile.h>

#include <array>
#include <random>

namespace {

// A closed tetrahedron with three edges of the given length along the axes, in the given unit.
QByteArray amfTetra(const QString& unit, double side)
{
    const QString s = QString::number(side, 'g', 10);
    const auto vertex = [](const QString& x, const QString& y, const QString& z) {
        return QStringLiteral("<vertex><coordinates><x>%1</x><y>%2</y><z>%3</z></coordinates></vertex>").arg(x, y, z);
    };
    const auto triangle = [](int a, int b, int c) {
        return QStringLiteral("<triangle><v1>%1</v1><v2>%2</v2><v3>%3</v3></triangle>").arg(a).arg(b).arg(c);
    };
    return QStringLiteral("<?xml version=\"1.0\"?><amf unit=\"%1\"><object id=\"1\"><mesh><vertices>%2%3%4%5"
                          "</vertices><volume>%6%7%8%9</volume></mesh></object></amf>")
        .arg(unit, vertex("0", "0", "0"), vertex(s, "0", "0"), vertex("0", s, "0"), vertex("0", "0", s),
             triangle(0, 2, 1), triangle(0, 1, 3), triangle(0, 3, 2), triangle(1, 2, 3))
        .toUtf8();
}

QByteArray threeMfTetra(const QString& unit, double side)
{
    const QString s = QString::number(side, 'g', 10);
    const QString model =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><model unit=\"%1\" "
                       "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"><resources>"
                       "<object id=\"1\" type=\"model\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/>"
                       "<vertex x=\"%2\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"%2\" z=\"0\"/>"
                       "<vertex x=\"0\" y=\"0\" z=\"%2\"/></vertices><triangles>"
                       "<triangle v1=\"0\" v2=\"2\" v3=\"1\"/><triangle v1=\"0\" v2=\"1\" v3=\"3\"/>"
                       "<triangle v1=\"0\" v2=\"3\" v3=\"2\"/><triangle v1=\"1\" v2=\"2\" v3=\"3\"/>"
                       "</triangles></mesh></object></resources><build><item objectid=\"1\"/></build></model>")
            .arg(unit, s);
    const QList<QPair<QString, QByteArray>> entries{
        {"[Content_Types].xml", "<Types/>"},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
                        "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>"},
        {"3D/3dmodel.model", model.toUtf8()}};
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QuaZip zip(&buffer);
    zip.setAutoClose(false);
    zip.open(QuaZip::mdCreate);
    for (const auto& entry : entries) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first));
        file.write(entry.second);
        file.close();
    }
    zip.close();
    return buffer.data();
}

TevkModelLoader::ModelInfo loadFiles(const QStringList& paths)
{
    TevkModelLoader loader;
    QSignalSpy finished(&loader, &TevkModelLoader::loadModelFinished);
    loader.loadModels(paths, loader.makeCancelToken());
    return finished.count() == 1 ? finished.first().first().value<TevkModelLoader::ModelInfo>()
                                 : TevkModelLoader::ModelInfo();
}

// Saves the items as the workspace does (snapshot, then the writer) and opens the project again
// through the loader; empty when either step did not finish.
TevkModelLoader::ModelInfo saveAndReopen(const TevkModelLoader::ModelInfo& items, const QString& path)
{
    QVector<TevkDB::TevkModelInstanceWithSupports> instances;
    for (const TevkModelLoader::LoadItem& item : items) {
        TevkDB::TevkModelInstanceWithSupports record;
        record.instance = item.instance;
        record.name = QFileInfo(item.path).fileName();
        instances << record;
    }
    TevkDB::TevkSceneWriteInfo info;
    info.path = path;
    TevkSceneSnapshot::take(instances, info);
    TevkSceneExporter exporter;
    QSignalSpy written(&exporter, &TevkSceneExporter::writeFileFinished);
    exporter.onWriteSceneFile(info);
    if (written.count() != 1)
        return {};
    TevkModelLoader loader;
    QSignalSpy read(&loader, &TevkModelLoader::loadSceneFinished);
    loader.loadScene(path, loader.makeCancelToken());
    return read.count() == 1 ? read.first().first().value<TevkModelLoader::SceneInfo>().modelInfo
                             : TevkModelLoader::ModelInfo();
}

using Cell = std::array<int, 3>;

// Cubes of 2 mm at the cells, each written as a body of its own (twelve triangles over its own
// corners), as voxel exports write them: a binary STL.
QByteArray voxelStl(const QVector<Cell>& cells)
{
    QByteArray out(80, ' ');
    QDataStream stream(&out, QIODevice::Append);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << quint32(12 * cells.size());
    // Each face's corners counter-clockwise seen from outside; corner v at offsets (v&1, v&2, v&4).
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (const Cell& c : cells) {
        for (int f = 0; f < 6; ++f) {
            const int* q = faces[f];
            const int triangles[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
            for (const auto& t : triangles) {
                stream << normals[f][0] << normals[f][1] << normals[f][2];
                for (int v : t)
                    stream << 2.0f * float(c[0] + (v & 1)) << 2.0f * float(c[1] + ((v >> 1) & 1))
                           << 2.0f * float(c[2] + ((v >> 2) & 1));
                stream << quint16(0);
            }
        }
    }
    return out;
}

// Cells grown from one through face neighbours at random: diagonal neighbours that meet along
// an edge alone come with it.
QVector<Cell> grownCells(int count, unsigned seed)
{
    QVector<Cell> cells{{0, 0, 0}};
    std::mt19937 random(seed);
    const int steps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    while (cells.size() < count) {
        const Cell from = cells[int(random() % unsigned(cells.size()))];
        const int* step = steps[random() % 6];
        const Cell to{from[0] + step[0], from[1] + step[1], from[2] + step[2]};
        if (!cells.contains(to))
            cells.push_back(to);
    }
    return cells;
}

QVector3D extentOf(const TevkModelLoader::LoadItem& item)
{
    const TevkBoundingBoxf box = item.instance->getBoundingBox();
    return box.maximum() - box.minimum();
}

bool near(const QVector3D& a, float mm)
{
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - mm) > 1e-4f * std::max(1.0f, mm))
            return false;
    }
    return true;
}

QString describe(const QVector3D& v)
{
    return QStringLiteral("%1 x %2 x %3").arg(v.x()).arg(v.y()).arg(v.z());
}

} // namespace

Q_DECLARE_METATYPE(QVector<Cell>)

// The repair task run over the loaded items as the workspace runs it; empty when it gave no
// answer.
static TevkModelRepair::ModelInfo repairOf(const TevkModelLoader::ModelInfo& loaded)
{
    TevkModelRepair repair;
    QSignalSpy repaired(&repair, &TevkModelRepair::repairFinished);
    TevkModelRepair::ModelInfo request;
    request.items = loaded;
    repair.setModelInstance(request);
    repair.repair();
    return repaired.count() == 1 ? repaired.first().first().value<TevkModelRepair::ModelInfo>()
                                 : TevkModelRepair::ModelInfo();
}

class TestModelFilesInProjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<TevkModelRepair::ModelInfo>("TevkModelRepair::ModelInfo");
        TevkModelLoader::setSceneReaderFactory([] { return std::unique_ptr<TevkSceneReader>(new TevkSceneImporter); });
    }
    void cleanupTestCase() { TevkModelLoader::setSceneReaderFactory({}); }

    void declaredUnitGivesTheRealSize_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("side");     // in the file's unit
        QTest::addColumn<double>("sideMm");   // on the plate
        QTest::addColumn<QString>("shownAs"); // the unit the instance carries
        // Inches keep their name: the size panel shows such a model in inches.
        QTest::newRow("amf inch") << "amf"
                                  << "inch" << 1.0 << 25.4 << "inch";
        QTest::newRow("amf meter") << "amf"
                                   << "meter" << 0.02 << 20.0 << "millimeter";
        QTest::newRow("amf feet") << "amf"
                                  << "feet" << 0.1 << 30.48 << "millimeter";
        QTest::newRow("amf micron") << "amf"
                                    << "micron" << 5000.0 << 5.0 << "millimeter";
        QTest::newRow("amf millimeter") << "amf"
                                        << "millimeter" << 12.5 << 12.5 << "millimeter";
        QTest::newRow("3mf inch") << "3mf"
                                  << "inch" << 2.0 << 50.8 << "inch";
        QTest::newRow("3mf centimeter") << "3mf"
                                        << "centimeter" << 1.5 << 15.0 << "millimeter";
        QTest::newRow("3mf foot") << "3mf"
                                  << "foot" << 0.05 << 15.24 << "millimeter";
        QTest::newRow("3mf micron") << "3mf"
                                    << "micron" << 8000.0 << 8.0 << "millimeter";
        QTest::newRow("3mf meter") << "3mf"
                                   << "meter" << 0.01 << 10.0 << "millimeter";
    }
    void declaredUnitGivesTheRealSize()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, unit);
        QFETCH(double, side);
        QFETCH(double, sideMm);
        QFETCH(QString, shownAs);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tetra.") + suffix);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(suffix == QLatin1String("amf") ? amfTetra(unit, side) : threeMfTetra(unit, side));
        file.close();

        const TevkModelLoader::ModelInfo loaded = loadFiles({path});
        QCOMPARE(loaded.size(), 1);
        QVERIFY(loaded.first().loaded);
        QVERIFY2(near(extentOf(loaded.first()), float(sideMm)), qPrintable(describe(extentOf(loaded.first()))));
        QCOMPARE(loaded.first().instance->getValueUnit(), shownAs);
        QCOMPARE(loaded.first().instance->getScale(), QVector3D(1, 1, 1));

        // The project keeps that size and unit.
        const TevkModelLoader::ModelInfo reopened = saveAndReopen(loaded, dir.filePath(QStringLiteral("plate.tevk")));
        QCOMPARE(reopened.size(), 1);
        QVERIFY2(near(extentOf(reopened.first()), float(sideMm)), qPrintable(describe(extentOf(reopened.first()))));
        QCOMPARE(reopened.first().instance->getValueUnit(), shownAs);
    }

    // Two volumes closed on their own share a face: the loader finds the mesh open and the user
    // is asked to repair it. Once repaired and saved, the project opens without that question.
    void repairedModelReopensClosed()
    {
        const TevkModelLoader::ModelInfo loaded =
            loadFiles({QStringLiteral(TEVK_FIXTURES_DIR "/amf/split_pyramid_inch.amf")});
        QCOMPARE(loaded.size(), 1);
        QVERIFY(loaded.first().loaded);
        QVERIFY(!loaded.first().closed);

        const TevkModelLoader::ModelInfo items = repairOf(loaded).items;
        QCOMPARE(items.size(), 1);
        QVERIFY(items.first().closed);

        QTemporaryDir dir;
        const TevkModelLoader::ModelInfo reopened = saveAndReopen(items, dir.filePath(QStringLiteral("repaired.tevk")));
        QCOMPARE(reopened.size(), 1);
        QVERIFY(reopened.first().loaded);
        QVERIFY(reopened.first().closed);
        // The repaired pyramid is the same size as before.
        QVERIFY2(near(extentOf(reopened.first()), 25.4f), qPrintable(describe(extentOf(reopened.first()))));
    }

    // A voxel model whose cubes also meet diagonally along edges: the repair unites the cubes and
    // parts them at those edges, and the project written from it reopens without the question
    // (a project's meshes are read as they were stored, not welded again).
    void repairedVoxelsReopenClosed_data()
    {
        QTest::addColumn<QVector<Cell>>("cells");
        QTest::newRow("a ring of five meeting along one edge")
            << QVector<Cell>{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}};
        QTest::newRow("60 cubes grown at random") << grownCells(60, 76);
    }
    void repairedVoxelsReopenClosed()
    {
        QFETCH(QVector<Cell>, cells);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("voxels.stl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(voxelStl(cells));
        file.close();
        const TevkModelLoader::ModelInfo loaded = loadFiles({path});
        QCOMPARE(loaded.size(), 1);
        QVERIFY(loaded.first().loaded);
        QVERIFY(!loaded.first().closed);

        const TevkModelRepair::ModelInfo result = repairOf(loaded);
        QVERIFY(result.notices.isEmpty());
        QCOMPARE(result.items.size(), 1);
        QVERIFY(result.items.first().closed);

        const TevkModelLoader::ModelInfo reopened =
            saveAndReopen(result.items, dir.filePath(QStringLiteral("voxels.tevk")));
        QCOMPARE(reopened.size(), 1);
        QVERIFY(reopened.first().loaded);
        QVERIFY(reopened.first().closed);
        QCOMPARE(extentOf(reopened.first()), extentOf(loaded.first()));
    }
};

TEVK_TEST_MAIN(TestModelFilesInProjects)
#include "tst_model_files_in_projects.moc"
