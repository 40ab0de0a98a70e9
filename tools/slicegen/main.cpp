// Writes the slicing defaults file of the resource bundle:
//   tevk_slicegen <path to the resources folder of the source tree>
// The output is committed; the build itself never runs this program.
#include "TevkSliceDefaultsWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2 || !QDir(args.at(1)).exists()) {
        err << "usage: tevk_slicegen <resources folder>\n";
        return 2;
    }
    const QString dir = QDir(args.at(1)).absolutePath() + "/resources/configure";
    QDir().mkpath(dir);
    const QString path = dir + "/SliceConfig.xml";
    QSaveFile file(path);
    const QByteArray bytes = TevkSliceDefaultsWriter::write();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err << "cannot write " << path << ": " << file.errorString() << "\n";
        return 1;
    }
    QTextStream(stdout) << path << " written\n";
    return 0;
}
