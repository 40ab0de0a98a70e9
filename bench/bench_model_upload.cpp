// A model upload of a 300 MB job with its project file and three scene pictures: packing by the
// upload worker beside Debian's zip at the same level (6, zlib's default), and the multipart upload
// to the fake service on loopback beside curl -F posting the same four fields; with the peak
// resident memory of each of our phases above its start. The fake runs in a child process (this
// program with --serve), so that what it buffers does not count as ours.
//
//   bench_model_upload [--mb N] [--runs R] [--keep DIR] [--no-peers]
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkUploadRequest.h"
#include "TevkUploadWorker.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Resident and peak resident memory of this process, in MB (/proc/self/status).
double statusMb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts a new peak: the kernel sets the peak resident size back to the current one.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A vector job stand-in: layer records of contour points that wander slowly, as sliced outlines
// do, so that it deflates about as a real job (neither noise nor zeros).
bool writeJob(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::vector<float> block(1 << 18);
    quint32 seed = 12345;
    float x = 60.0f, y = 40.0f;
    qint64 written = 0;
    int layer = 0;
    while (written < bytes) {
        for (size_t i = 0; i + 1 < block.size(); i += 2) {
            seed = seed * 1664525u + 1013904223u;
            x += float(int(seed >> 24) - 128) * 0.001f;
            y += float(int((seed >> 16) & 0xff) - 128) * 0.001f;
            block[i] = std::round(x * 100.0f) / 100.0f;
            block[i + 1] = std::round(y * 100.0f) / 100.0f;
        }
        block[0] = float(layer++);
        const qint64 n = qMin<qint64>(bytes - written, qint64(block.size() * sizeof(float)));
        if (file.write(reinterpret_cast<const char*>(block.data()), n) != n)
            return false;
        written += n;
    }
    return true;
}

QByteArray picture(int seed)
{
    QImage image(600, 450, QImage::Format_RGB32);
    image.fill(QColor(230, 230, 230));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40 + seed * 50, 120, 200));
    painter.drawEllipse(QPointF(300, 225), 180 - seed * 30, 120);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

double best(std::vector<double> v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The child: the fake service on loopback, answering every upload as accepted, keeping nothing.
int serve()
{
    TevkFakeHttpService service;
    service.setKeepRequests(false);
    TevkFakeHttpService::Answer accepted;
    accepted.body = R"({"code":1,"data":{"file_name":"bench.zip"}})";
    service.setAnswer("POST", "/file/upload", accepted);
    if (!service.start())
        return 1;
    std::printf("%d\n", int(service.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--serve")))
        return serve();
    QStandardPaths::setTestModeEnabled(true);
    const auto option = [&args](const char* name, const QString& fallback) {
        const int at = args.indexOf(QString::fromLatin1(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    const qint64 jobMb = option("--mb", QStringLiteral("300")).toLongLong();
    const int runs = qMax(1, option("--runs", QStringLiteral("3")).toInt());
    const bool peers = !args.contains(QStringLiteral("--no-peers"));
    QTemporaryDir scratch;
    const QString dir = option("--keep", scratch.path());
    QDir().mkpath(dir);

    // The inputs: job, project (a zip already, as project files are) and three pictures.
    const QString jobPath = dir + QStringLiteral("/bench.kstl");
    const QString projectPath = dir + QStringLiteral("/bench.tevk");
    if (!writeJob(jobPath, jobMb << 20) || !writeJob(projectPath, 4 << 20)) {
        std::fprintf(stderr, "cannot write the inputs in %s\n", qPrintable(dir));
        return 1;
    }
    QProcess::execute(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QStringLiteral("cd '%1' && zip -q bench.tevk.tmp bench.tevk && "
                                                            "mv bench.tevk.tmp bench.tevk")
                                                 .arg(dir)});
    QStringList picturePaths;
    for (int i = 0; i < 3; ++i) {
        const QString path = dir + QStringLiteral("/scene_%1.png").arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(picture(i)) <= 0)
            return 1;
        picturePaths << path;
    }
    std::printf("inputs: job %lld MB, project %lld KB, pictures %lld + %lld + %lld bytes (load average %s)\n", jobMb,
                QFileInfo(projectPath).size() / 1024, QFileInfo(picturePaths[0]).size(),
                QFileInfo(picturePaths[1]).size(), QFileInfo(picturePaths[2]).size(),
                [] {
                    QFile f(QStringLiteral("/proc/loadavg"));
                    return f.open(QIODevice::ReadOnly) ? f.readLine().left(14).trimmed() : QByteArray("?");
                }()
                    .constData());

    // Packing.
    const QString zipPath = dir + QStringLiteral("/bench.zip");
    std::vector<double> ours, peer;
    double packPeakMb = 0;
    TevkUploadWorker worker;
    QString packedPath;
    QObject::connect(&worker, &TevkUploadWorker::compressFinished, [&](const QString& path) { packedPath = path; });
    for (int run = 0; run < runs; ++run) {
        QFile job(jobPath), project(projectPath), top(picturePaths[0]), front(picturePaths[1]), all(picturePaths[2]);
        const QMap<QString, QIODevice*> devices{{jobPath, &job},
                                                {projectPath, &project},
                                                {QStringLiteral("scene_top.png"), &top},
                                                {QStringLiteral("scene_front.png"), &front},
                                                {QStringLiteral("scene_all.png"), &all}};
        const double startMb = statusMb("VmRSS:");
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        worker.compressFromIoDeveice(devices, zipPath, QByteArrayLiteral("{}"));
        ours.push_back(timer.nsecsElapsed() / 1e9);
        packPeakMb = qMax(packPeakMb, statusMb("VmHWM:") - startMb);
        if (packedPath != zipPath) {
            std::fprintf(stderr, "packing failed\n");
            return 1;
        }
        if (peers) {
            QFile::remove(dir + QStringLiteral("/peer.zip"));
            timer.restart();
            QProcess zip;
            zip.setWorkingDirectory(dir);
            zip.start(QStringLiteral("zip"),
                      {QStringLiteral("-q"), QStringLiteral("-6"), QStringLiteral("-j"), QStringLiteral("peer.zip"),
                       jobPath, projectPath, picturePaths[0], picturePaths[1], picturePaths[2]});
            zip.waitForFinished(-1);
            peer.push_back(timer.nsecsElapsed() / 1e9);
        }
    }
    std::printf("packing: ours best %.2f s, median %.2f s, zip %lld MB", best(ours), median(ours),
                QFileInfo(zipPath).size() >> 20);
    if (peers)
        std::printf("; zip -6 best %.2f s, median %.2f s, %lld MB; ours / zip %.2f (best runs)", best(peer),
                    median(peer), QFileInfo(dir + QStringLiteral("/peer.zip")).size() >> 20, best(ours) / best(peer));
    std::printf("\npacking peak memory above its start: %.1f MB\n", packPeakMb);

    // Uploading, to the fake in a child process.
    QProcess fake;
    fake.start(app.applicationFilePath(), {QStringLiteral("--serve")});
    if (!fake.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the fake service did not start\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(QString::fromLatin1(fake.readLine().trimmed()));
    TevkCloudAddress::setBase(base);
    const QUrl url = TevkUploadRequest::address();
    const QByteArray info = QByteArrayLiteral(
        R"({"author_name":"a@b.c","lic":1,"model_category":"7","model_description":"d","model_name":"bench"})");
    ours.clear();
    peer.clear();
    double uploadPeakMb = 0;
    QNetworkAccessManager manager;
    for (int run = 0; run < runs; ++run) {
        const double startMb = statusMb("VmRSS:");
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        QString error;
        QNetworkReply* reply = TevkUploadRequest::post(manager, url, zipPath, info, &error);
        if (!reply) {
            std::fprintf(stderr, "upload not sent: %s\n", qPrintable(error));
            return 1;
        }
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        ours.push_back(timer.nsecsElapsed() / 1e9);
        uploadPeakMb = qMax(uploadPeakMb, statusMb("VmHWM:") - startMb);
        if (reply->error() != QNetworkReply::NoError || !reply->readAll().contains("\"code\":1")) {
            std::fprintf(stderr, "upload failed: %s\n", qPrintable(reply->errorString()));
            return 1;
        }
        delete reply;
        if (peers) {
            // The same four fields; curl reads the zip as it sends, and the MD5 pass is timed with it.
            // No "Expect: 100-continue": the fake does not answer it, and curl would wait 1 s for it.
            timer.restart();
            QProcess md5;
            md5.start(QStringLiteral("md5sum"), {zipPath});
            md5.waitForFinished(-1);
            const QString digest = QString::fromLatin1(md5.readAllStandardOutput().left(32));
            QProcess curl;
            curl.start(QStringLiteral("curl"),
                       {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-H"),
                        QStringLiteral("Expect:"), QStringLiteral("-F"), QStringLiteral("file_md5=") + digest,
                        QStringLiteral("-F"), QStringLiteral("filename=@%1;type=application/octet-stream").arg(zipPath),
                        QStringLiteral("-F"), QStringLiteral("model_info=") + QString::fromUtf8(info),
                        QStringLiteral("-F"), QStringLiteral("init=0"), url.toString()});
            curl.waitForFinished(-1);
            peer.push_back(timer.nsecsElapsed() / 1e9);
        }
    }
    std::printf("upload: ours best %.2f s, median %.2f s (MD5 pass included)", best(ours), median(ours));
    if (peers)
        std::printf("; md5sum + curl -F best %.2f s, median %.2f s; ours / curl %.2f (best runs)", best(peer),
                    median(peer), best(ours) / best(peer));
    std::printf("\nupload peak memory above its start: %.1f MB\n", uploadPeakMb);
    fake.kill();
    fake.waitForFinished();
    return 0;
}
