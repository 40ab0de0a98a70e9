// Repairs mesh files on disk: tevk_repairtool <file.stl|file.obj>...
// Each input is written as <folder>/<complete base name>_repaired.stl. Stops at the first file
// that cannot be loaded, repaired or written, after showing why. Exit status 0 when every file
// was written.
#include "TevkRepairTool.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("TEVK");
    QCoreApplication::setApplicationName("Tevk Desktop");
    QStringList paths = app.arguments();
    paths.removeFirst();

    TevkRepairTool dialog;
    bool finished = false;
    QObject::connect(&dialog, &TevkRepairTool::sig_finished, [&finished](const QStringList& written) {
        finished = true;
        QTextStream out(stdout);
        for (const QString& path : written)
            out << path << '\n';
    });
    dialog.show();
    // The worker runs synchronously inside the emit.
    emit dialog.sig_repairMesh(paths);
    return finished ? 0 : 1;
}
