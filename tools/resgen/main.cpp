// Regenerates the pictures and support meshes of the resource bundles:
//   tevk_resgen <path to the resources folder of the source tree>
// The output is committed; the build itself never runs this program.
#include "TevkImageCatalog.h"
#include "TevkSupportMeshBuilder.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Drawing text needs a GUI application; offscreen keeps the generator free of a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2 || !QDir(args.at(1)).exists()) {
        err << "usage: tevk_resgen <resources folder>\n";
        return 2;
    }
    const QString root = QDir(args.at(1)).absolutePath();

    QStringList errors;
    const int images = TevkImageCatalog().writeAll(root, &errors);

    const QString meshDir = root + "/resources/Resources/";
    QDir().mkpath(meshDir);
    const QVector<QPair<QString, TevkSupportMeshBuilder::Mesh>> meshes = {
        {"SUPPORT_Body.STL", TevkSupportMeshBuilder::body()},
        {"SUPPORT_Body_Octagon.STL", TevkSupportMeshBuilder::bodyOctagon()},
        {"SUPPORT_Foot.STL", TevkSupportMeshBuilder::foot()},
        {"SUPPORT_Foot_Octagon.STL", TevkSupportMeshBuilder::footOctagon()},
        {"SUPPORT_Joint.stl", TevkSupportMeshBuilder::joint()},
        {"SUPPORT_EDIT_HEMISPHEROID.stl", TevkSupportMeshBuilder::hemispheroid()},
    };
    for (const auto& m : meshes)
        if (!TevkSupportMeshBuilder::writeBinaryStl(meshDir + m.first, m.second))
            errors << QStringLiteral("cannot write %1").arg(meshDir + m.first);

    for (const QString& e : errors)
        err << e << "\n";
    QTextStream(stdout) << images << " pictures and " << meshes.size() << " meshes written under " << root << "\n";
    return errors.isEmpty() ? 0 : 1;
}
