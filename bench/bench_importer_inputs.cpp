// Inputs that used to cost a reader minutes or gigabytes: an OBJ face of 100 000 corners and
// decompression bombs in 3MF and zipped AMF packages. The bombs are generated here, streamed into
// a temporary folder, never kept.
//
//   bench_importer_inputs               every case, each in a process of its own
//   bench_importer_inputs --case NAME   one case: obj-circle, obj-star, 3mf-space, 3mf-vertices, amf-space
//
// Prints per case the read time, the peak memory of its process (getrusage maxrss), the outcome
// and, for the faces, the triangles kept and the log lines written.

#include "Tevk3MFImporter.h"
#include "TevkAMFImporter.h"
#include "TevkModelData.h"
#include "TevkOBJImporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <quazip.h>
#include <quazipfile.h>

#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Atomic because Qt calls the message handler on whichever thread logs.
std::atomic<int> g_logLines{0};
QString g_lastCritical;

// Replaces Qt's own output while a reader runs: messages are counted and not printed, and just the
// latest critical one is kept for the report.
void countLines(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    ++g_logLines;
    if (type == QtCriticalMsg)
        g_lastCritical = message;
}

// KiB to whole MiB. The peak of a process never falls, which is why main gives each case a process
// of its own: a bomb's peak would otherwise hide that of the cases after it.
long peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Writes one zip entry of generated text, a block at a time, so that the bomb never sits in
// memory whole.
bool writeZip(const QString& path, const QList<QPair<QString, std::function<bool(QIODevice&)>>>& entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto& entry : entries) {
        QuaZipFile file(&zip);
        // Each entry's function writes its content straight into the open zip entry; a false from
        // it abandons the archive and fails the case.
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)) || !entry.second(file))
            return false;
        // QuaZip has one current entry per archive, so this one must be closed before the next is
        // opened.
        file.close();
    }
    zip.close();
    return true;
}

bool repeat(QIODevice& out, const QByteArray& unit, qint64 totalBytes)
{
    // Whole units filling about 1 MiB, at least one. The total is rounded up to whole blocks: the
    // 27-byte vertex gives blocks of 38,836 units, and 71,000,000 vertices take 1,829 blocks,
    // which is 71,031,044 vertices.
    const QByteArray block = unit.repeated(int(std::max<qint64>(1, (1 << 20) / unit.size())));
    for (qint64 written = 0; written < totalBytes; written += block.size()) {
        if (out.write(block) != block.size())
            return false;
    }
    return true;
}

// The target must match the name of the second entry in write3mf().
const QByteArray kRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
                         "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>";
// Ends inside the open vertices element, so the repeated text lands between these three vertices
// and the closing tag in kModelTail. The single triangle uses vertices 0 to 2, so repeated
// vertices are referenced by nothing.
const QByteArray kModelHead = "<?xml version=\"1.0\"?><model unit=\"millimeter\"><resources><object id=\"1\"><mesh>"
                              "<vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/>"
                              "<vertex x=\"0\" y=\"1\" z=\"0\"/>";
const QByteArray kModelTail = "</vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles></mesh>"
                              "</object></resources><build><item objectid=\"1\"/></build></model>";

bool write3mf(const QString& path, const QByteArray& unit, qint64 bytes)
{
    // The second lambda holds references to unit and bytes, which is fine because writeZip() calls
    // it before returning.
    return writeZip(path, {{"_rels/.rels", [](QIODevice& out) { return out.write(kRels) == kRels.size(); }},
                           {"3D/3dmodel.model", [&](QIODevice& out) {
                                return out.write(kModelHead) == kModelHead.size() && repeat(out, unit, bytes) &&
                                       out.write(kModelTail) == kModelTail.size();
                            }}});
}

// One face whose corners alternate between radius 100 and 100 * inner. An inner of 1.0 gives a
// convex circle, a smaller one a star with a notch at every odd corner: 4 corners with 0.6 are
// (100,0), (0,60), (-100,0), (0,-60), up to rounding.
QByteArray objFace(int corners, double inner)
{
    QByteArray text;
    text.reserve(corners * 40);
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * M_PI * i / corners;
        const double r = 100.0 * (i % 2 ? inner : 1.0);
        text += "v " + QByteArray::number(r * std::cos(a), 'g', 9) + ' ' + QByteArray::number(r * std::sin(a), 'g', 9) +
                " 0\n";
    }
    text += 'f';
    // OBJ numbers its vertices from 1, hence the loop from 1 to corners inclusive.
    for (int i = 1; i <= corners; ++i)
        text += ' ' + QByteArray::number(i);
    text += '\n';
    return text;
}

int runCase(const QString& name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(name.startsWith("obj")   ? "face.obj"
                                      : name.startsWith("3mf") ? "bomb.3mf"
                                                               : "bomb.amf");
    // Stays false for a case name that no branch below knows, so a mistyped name ends in the error
    // exit.
    bool written = false;
    if (name == "obj-circle" || name == "obj-star") {
        QFile file(path);
        written = file.open(QIODevice::WriteOnly) && file.write(objFace(100000, name == "obj-star" ? 0.6 : 1.0)) > 0;
    } else if (name == "3mf-space") {
        written = write3mf(path, QByteArray(1 << 16, ' '), qint64(2) << 30); // 2 GB of white space
    } else if (name == "3mf-vertices") {
        written = write3mf(path, "<vertex x=\"0\" y=\"0\" z=\"0\"/>", qint64(71000000) * 27); // 71 M vertices
    } else if (name == "amf-space") {
        written = writeZip(path, {{"model.amf", [](QIODevice& out) {
                                       const QByteArray head = "<?xml version=\"1.0\"?><amf><object id=\"1\">";
                                       return out.write(head) == head.size() &&
                                              repeat(out, QByteArray(1 << 16, '\n'), qint64(2) << 30) &&
                                              out.write("</object></amf>") > 0;
                                   }}});
    }
    if (!written) {
        std::printf("%-13s could not write the input\n", qPrintable(name));
        return 1;
    }
    const qint64 fileBytes = QFileInfo(path).size();
    // Includes what writing the input cost, so it is printed beside the final peak as the floor
    // that peak starts from.
    const long before = peakMb();

    TevkOBJImporter obj;
    Tevk3MFImporter threeMf;
    TevkAMFImporter amf;
    BaseImporter* importer = name.startsWith("obj")   ? static_cast<BaseImporter*>(&obj)
                             : name.startsWith("3mf") ? static_cast<BaseImporter*>(&threeMf)
                                                      : static_cast<BaseImporter*>(&amf);
    // Installed after the input is written and removed right after the read, so the count holds
    // the messages of the read alone.
    qInstallMessageHandler(countLines);
    TevkModelData model;
    QElapsedTimer clock;
    clock.start();
    QString outcome = "read";
    // The reader's refusal arrives as a thrown ImportStatus. It is an outcome to report, not a
    // failure of the benchmark, so runCase() still returns 0.
    try {
        importer->readFile(path, &model);
    } catch (BaseImporter::ImportStatus status) {
        outcome = status == BaseImporter::Failed ? "refused" : "cancelled";
    }
    const qint64 ms = clock.elapsed();
    qInstallMessageHandler(nullptr);
    // Three indices make a triangle; a missing index array counts as 0. A simple polygon of
    // 100,000 corners cut up completely gives 99,998.
    const int triangles = model.getIndexArray() ? model.getIndexArray()->size() / 3 : 0;
    std::printf("%-13s %8.1f MB file  %6lld ms  peak %5ld MB (%ld MB before reading)  %-8s  %d triangles  %d log "
                "lines\n",
                qPrintable(name), fileBytes / 1048576.0, static_cast<long long>(ms), peakMb(), before,
                qPrintable(outcome), triangles, g_logLines.load());
    if (!g_lastCritical.isEmpty())
        std::printf("%13s %s\n", "", qPrintable(g_lastCritical));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf("--case");
    if (at >= 0 && at + 1 < args.size())
        return runCase(args.at(at + 1));
    int status = 0;
    for (const char* name : {"obj-circle", "obj-star", "3mf-space", "3mf-vertices", "amf-space"}) {
        QProcess child;
        // The child's result line goes straight to this process's output.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(app.applicationFilePath(), {"--case", name});
        // No time limit, and one child after another, so the cases do not compete for the
        // processor or memory.
        child.waitForFinished(-1);
        // Collects the exit codes: one child returning 1 makes the whole run return nonzero.
        status |= child.exitCode();
    }
    return status;
}
