// The program's end with job previews still to be written, as when the user quits while a slice
// waits for its picture: one write under way (it takes a while) and one queued behind it for each
// job folder named on the command line. The application ends by quitting its event loop ("quit")
// or by the destruction of its object without one ("destroy"); then one more write is asked for.
// Prints a line for each write that ran, saying whether the application object still existed,
// and whether the last write was taken.
#include "TevkExportSlice.h"
#include "TevkPreviewWriters.h"

#include <QCoreApplication>
#include <QImage>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {
void report(const char* write)
{
    std::printf("%s %s\n", write, QCoreApplication::instance() ? "with-application" : "without-application");
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    QStringList folders;
    for (int i = 2; i < argc; ++i)
        folders << QString::fromLocal8Bit(argv[i]);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QSemaphore underWay;
    {
        QCoreApplication app(argc, argv);
        TevkPreviewWriters::start([&underWay] {
            underWay.release();
            QThread::msleep(300);
            report("slow");
        });
        for (const QString& folder : qAsConst(folders)) {
            TevkPreviewWriters::start([picture, folder] {
                report("queued");
                TevkExportSlice::writePreview(picture, folder + QStringLiteral("/preview.png.part"));
            });
        }
        underWay.acquire();
        if (mode == QLatin1String("quit")) {
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
            app.exec();
            // Time enough for the queued writes, were they still to run with the application.
            QThread::msleep(500);
        }
    }
    const bool taken = TevkPreviewWriters::start([] { report("late"); });
    std::printf("late write %s\n", taken ? "taken" : "dropped");
    std::fflush(stdout);
    return 0;
}
