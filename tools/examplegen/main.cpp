// Writes the example projects of the library page with the project writer itself, with their
// preview pictures, into the library bundle's folder. Run by hand; the results are committed
// (see resources/README.md):
//     build/tools/examplegen/tevk_examplegen resources

#include "TevkExampleMeshes.h"
#include "TevkExamplePreview.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkSceneExporter.h"
#include "TevkSceneSnapshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {

struct Folder
{
    const char* name;
    bool fastMode; // the ranges are printed in the JVX fast mode
    QStringList examples;
};

bool writeExample(const QString& folder, const QString& name, const TevkExampleMeshes::Mesh& source, bool fastMode)
{
    TevkExampleMeshes::Mesh mesh = source;
    const QVector3D size = mesh.centre(); // as the loader leaves a mesh: centred on its box

    auto model = QSharedPointer<TevkModelData>::create();
    model->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(mesh.vertices));
    model->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(mesh.indices));
    model->setValueUnit(QStringLiteral("millimeter"));
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(model);
    instance->setValueUnit(QStringLiteral("millimeter"));
    instance->setPosition(QVector3D(0.0f, 0.0f, size.z() / 2.0f)); // standing on the plate

    TevkDB::TevkSceneWriteInfo info;
    info.path = QDir(folder).filePath(name + QStringLiteral(".tevk"));
    TevkDB::TevkModelInstanceWithSupports record;
    record.instance = instance;
    record.name = name;
    TevkSceneSnapshot::take({record}, info);
    SliceSegment range;
    range.jvx = fastMode;
    range.height = 5; // lift height, mm
    range.exposure = fastMode ? 1.5f : 2.5f;
    range.thickness = 0.05;
    info.segments << range;
    info.selectedSegment = 0;
    // No printer type: an example opens on whatever printer the user has chosen. A named type
    // would switch the user's printer on opening, or, for a type the title bar does not offer,
    // stop the opening with a warning.
    info.printerType.clear();

    TevkSceneExporter exporter;
    bool written = false;
    QObject::connect(&exporter, &TevkSceneExporter::writeFileFinished, [&written] { written = true; });
    exporter.onWriteSceneFile(info);
    const QString picture = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!written || !renderExamplePreview(source).save(picture, "PNG", 9)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(info.path));
        return false;
    }
    std::printf("%s: %d vertices, %d triangles\n", qPrintable(info.path), mesh.vertices.size(),
                mesh.indices.size() / 3);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("VERSION:" TEVK_VERSION_NUMBER));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }

    using namespace TevkExampleMeshes;
    const QMap<QString, Mesh> meshes{{"Cylindrical whole column", column()},
                                     {"Egg", egg()},
                                     {"Hand Drill Shell", handDrillShell()},
                                     {"Rook", rook()},
                                     {"Tooth", tooth()}};
    const QVector<Folder> folders{
        {"Normal Printing Mode", false, {"Cylindrical whole column", "Egg", "Hand Drill Shell", "Rook", "Tooth"}},
        {"JVX Printing Mode", true, {"Egg", "Hand Drill Shell"}}};

    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const Folder& f : folders) {
        const QString folder = root.filePath(QStringLiteral("library/PartLibrary/") + f.name);
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "could not make %s\n", qPrintable(folder));
            return 1;
        }
        for (const QString& name : f.examples) {
            if (!writeExample(folder, name, meshes.value(name), f.fastMode))
                return 1;
        }
    }
    return 0;
}
