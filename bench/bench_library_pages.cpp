// The library's local job list on a folder of 10,000 small jobs: the first listing (the category
// chosen), a page turn, the relist after one new file (the folder watcher's call), and the longest
// stall of the GUI thread over the whole run (the largest gap between two ticks of a 1 ms timer).
//
// Then the SLC conversion list on a folder of 5,000 SLC files: the relist after one new file, a page
// turn, and a job written into the folder (which must not rebuild the list).
//
//   bench_library_pages [--jobs N] [--runs R] [--slc N] [--events]
#include "BenchEventLog.h"
#include "ConvertSLCToSliceItem.h"
#include "LibraryUI.h"
#include "TevkLocalJobsPage.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSlcConvertPage.h"
#include "TevkUtils.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// Runs the event loop until done() holds (a listing reads large folders on a worker and hands its
// rows over in pieces); false after 10 s.
template <typename Done> bool waitUntil(Done done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000)
            return false;
        // Sleeps until an event comes (the stall watch's timer ticks every millisecond): a busy
        // loop here would take a core from the worker it waits for.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    // With --events: the events the GUI thread handled for longer than 5 ms in the SLC phases,
    // with their receivers and the phase.
    BenchEventLogApplication app(argc, argv);
    const bool logEvents = app.arguments().contains("--events");
    int jobs = 10000;
    int runs = 5;
    int slcFiles = 5000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--jobs")
            jobs = args[i + 1].toInt();
        else if (args[i] == "--slc")
            slcFiles = args[i + 1].toInt();
        else if (args[i] == "--runs")
            runs = args[i + 1].toInt();
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QTemporaryDir dir;
    for (int i = 0; i < jobs; ++i) {
        QFile file(dir.filePath(QString("job%1.kstl").arg(i, 5, 10, QChar('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(64 + i % 512, 'j')) < 0)
            return 1;
    }
    QSettings().setValue("DefaultFolders/localSlicesFolder", dir.path());
    TevkUtils::setPrinterTypeName("TORVU PRO");
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU PRO");

    LibraryUI library;
    library.resize(1200, 800);
    library.show();
    app.processEvents();

    // What the file system alone costs: one pass over the folder with one stat per job.
    std::vector<double> folderRead;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        qint64 sum = 0;
        QDirIterator it(dir.path(), {"*.kstl"}, QDir::Files);
        while (it.hasNext()) {
            it.next();
            sum += it.fileInfo().lastModified().toMSecsSinceEpoch() + it.fileInfo().size();
        }
        folderRead.push_back(ms(t));
        if (sum == 0)
            return 1;
    }

    // The stall watch: a 1 ms timer; any longer gap is time the GUI thread spent elsewhere.
    QElapsedTimer tick;
    tick.start();
    double longestGap = 0;
    const char* phase = "start";
    const char* longestPhase = "";
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    // The longest gap booked to each phase, in the order the phases first stalled.
    std::vector<std::pair<std::string, double>> phaseGaps;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto it = std::find_if(phaseGaps.begin(), phaseGaps.end(), [&](const auto& p) { return p.first == phase; });
        if (it == phaseGaps.end())
            phaseGaps.emplace_back(phase, ms(tick));
        else
            it->second = std::max(it->second, ms(tick));
        if (ms(tick) > longestGap) {
            longestGap = ms(tick);
            longestPhase = phase;
        }
        tick.restart();
    });
    watch.start(1);
    tick.restart();

    std::vector<double> listing, turn, relist, watcherRelist, afterListing;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        phase = "listing";
        emit library.tree()->itemClicked(library.treeItem(LibraryUI::kLocal), 0);
        TevkLocalJobsPage* jobsPage = library.jobsPage();
        waitUntil([&] { return !jobsPage->isListing() && jobsPage->localItems().size() == jobs; });
        listing.push_back(ms(t));
        phase = "events after the listing";
        QElapsedTimer events;
        events.start();
        app.processEvents();
        afterListing.push_back(ms(events));
        if (library.jobsPage()->localItems().size() != jobs) {
            std::fprintf(stderr, "listed %d of %d jobs\n", int(library.jobsPage()->localItems().size()), jobs);
            return 1;
        }
        for (int page = 0; page < 20; ++page) {
            phase = "page turns";
            t.restart();
            library.nextButton()->click();
            turn.push_back(ms(t));
            phase = "events after a page turn";
            app.processEvents();
        }
        // One new file: the relist itself, then the same seen through the folder watcher.
        const QString extra = dir.filePath(QString("new%1.kstl").arg(run));
        QFile file(extra);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("new");
        file.close();
        phase = "relist";
        t.restart();
        library.jobsPage()->wacherDirChanged(dir.path());
        waitUntil([&] { return !jobsPage->isListing() && jobsPage->localItems().size() == jobs + 1; });
        relist.push_back(ms(t));
        phase = "watcher";
        QFile::remove(extra);
        // Let the removal's change come through first.
        QElapsedTimer settle;
        settle.start();
        while (library.jobsPage()->localItems().size() != jobs && settle.elapsed() < 5000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        QElapsedTimer seen;
        seen.start();
        QFile again(extra);
        if (!again.open(QIODevice::WriteOnly))
            return 1;
        again.close();
        while (library.jobsPage()->localItems().size() != jobs + 1 && seen.elapsed() < 5000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        watcherRelist.push_back(ms(seen));
        QFile::remove(extra);
        app.processEvents();
    }
    // The SLC list. Its relist compares the names, times and sizes of the SLC files with the last
    // listing's, so a job written beside them changes nothing.
    phase = "writing the SLC folder (the benchmark's own work)";
    QTemporaryDir slcDir;
    for (int i = 0; i < slcFiles; ++i) {
        QFile file(slcDir.filePath(QString("part%1.slc").arg(i, 5, 10, QChar('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(128 + i % 256, 's')) < 0)
            return 1;
    }
    app.processEvents(); // the writing's stall is booked to the writing
    QSettings().setValue("DefaultFolders/convertSLCToSlicesFolder", slcDir.path());
    LibraryUI slcLibrary;
    slcLibrary.resize(1200, 800);
    // The second window's first show and paint is the benchmark's: it was booked to the first
    // SLC listing.
    phase = "the SLC window's first show (the benchmark's own work)";
    slcLibrary.show();
    waitUntil([&, shown = QElapsedTimer()]() mutable {
        if (!shown.isValid())
            shown.start();
        return shown.elapsed() > 200;
    });
    auto* slcPage = static_cast<TevkSlcConvertPage*>(slcLibrary.page(LibraryUI::TreeConvertSLC));
    if (logEvents) {
        app.phase = &phase;
        app.logging = true;
    }
    std::vector<double> slcListing, slcRelist, slcTurn, slcJob;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        phase = "SLC listing";
        emit slcLibrary.tree()->itemClicked(slcLibrary.treeItem(LibraryUI::kConvertSlc), 0);
        waitUntil([&] { return !slcPage->isListing() && slcPage->items().size() == slcFiles; });
        slcListing.push_back(ms(t));
        if (slcPage->items().size() != slcFiles) {
            std::fprintf(stderr, "listed %d of %d SLC files\n", int(slcPage->items().size()), slcFiles);
            return 1;
        }
        const QString extra = slcDir.filePath(QString("new%1.slc").arg(run));
        QFile file(extra);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("new");
        file.close();
        phase = "SLC relist";
        t.restart();
        slcPage->wacherConvertFileDirChanged(slcDir.path());
        waitUntil([&] { return !slcPage->isListing() && slcPage->items().size() == slcFiles + 1; });
        slcRelist.push_back(ms(t));
        if (slcPage->items().size() != slcFiles + 1)
            return 1;
        for (int page = 0; page < 20; ++page) {
            phase = "SLC page turns";
            t.restart();
            slcLibrary.nextButton()->click();
            slcTurn.push_back(ms(t));
            app.processEvents();
        }
        const QList<ConvertSLCToSliceItem*> before = slcPage->items();
        QFile job(slcDir.filePath(QString("part00000_TORVU PRO%1.kstl").arg(run)));
        if (!job.open(QIODevice::WriteOnly))
            return 1;
        job.write("job");
        job.close();
        phase = "SLC job written";
        t.restart();
        slcPage->wacherConvertFileDirChanged(slcDir.path());
        waitUntil([&] { return !slcPage->isListing(); });
        slcJob.push_back(ms(t));
        if (slcPage->items() != before) {
            std::fprintf(stderr, "a job written into the SLC folder rebuilt the list\n");
            return 1;
        }
        QFile::remove(extra);
        QFile::remove(job.fileName());
        app.processEvents();
    }

    // The stall watch saw everything above, the first listing included.
    std::printf("%d jobs, %d runs\n", jobs, runs);
    std::printf("folder read alone (one stat and one time conversion per job): median %.1f ms\n", median(folderRead));
    std::printf("listing (category chosen): median %.1f ms, best %.1f ms, worst %.1f ms\n", median(listing),
                *std::min_element(listing.begin(), listing.end()), *std::max_element(listing.begin(), listing.end()));
    std::printf("events after each listing (the table's first paint):");
    for (double v : afterListing)
        std::printf(" %.1f", v);
    std::printf(" ms\n");
    std::printf("page turn: median %.2f ms, worst %.2f ms\n", median(turn),
                *std::max_element(turn.begin(), turn.end()));
    std::printf("relist after one new file: median %.1f ms, worst %.1f ms\n", median(relist),
                *std::max_element(relist.begin(), relist.end()));
    std::printf("new file to relisted, through the folder watcher: median %.1f ms\n", median(watcherRelist));
    std::printf("%d SLC files: listing median %.1f ms; relist after one new file median %.1f ms, worst %.1f ms "
                "(goal 300); page turn median %.2f ms, worst %.2f ms (goal 50); job written: median %.1f ms, "
                "no rebuild\n",
                slcFiles, median(slcListing), median(slcRelist), *std::max_element(slcRelist.begin(), slcRelist.end()),
                median(slcTurn), *std::max_element(slcTurn.begin(), slcTurn.end()), median(slcJob));
    // A gap is booked to the phase named when it ended: "events after the listing" is the listing
    // itself with the table's first paint.
    std::printf("longest GUI-thread stall: %.1f ms (ended in: %s)\n", longestGap, longestPhase);
    std::printf("longest stall by phase:");
    for (const auto& p : phaseGaps)
        std::printf(" %s %.1f ms;", p.first.c_str(), p.second);
    std::printf("\n");
    return 0;
}
