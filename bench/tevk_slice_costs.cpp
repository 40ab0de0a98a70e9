// What the fixed choices of the image stage cost on a real job: the layer pictures of a job made
// by tevk_slice are read back and encoded again, all of them, in several PNG forms: zlib level 9
// (the one the job format asks for) with its strategies, with and without blank row runs deflated
// as runs, and levels 6 and 1. For each: the time on one thread (total, mean and worst layer),
// on five threads (the job's own count), the total of the PNG sizes, and the sizes against the
// first form (all layers, and the worst single layer).
//
//   tevk_slice_costs <job.kcode> [form numbers, e.g. 4,5,4,5: those alone, in that order]

#include "TevkLayerImage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <quazip.h>
#include <quazipfile.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A layer kept as runs of equal bytes: 676 decoded layers would take over 6 GB, and faulting in
// that much fresh memory cost more here than the encoding measured.
struct Runs
{
    int width = 0;
    int height = 0;
    std::vector<uchar> values;
    std::vector<quint32> lengths;
};

Runs runsOf(const QImage& image)
{
    Runs runs;
    runs.width = image.width();
    runs.height = image.height();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (!runs.values.empty() && runs.values.back() == row[x])
                ++runs.lengths.back();
            else {
                runs.values.push_back(row[x]);
                runs.lengths.push_back(1);
            }
        }
    }
    return runs;
}

void unpack(const Runs& runs, QImage& canvas)
{
    if (canvas.width() != runs.width || canvas.height() != runs.height)
        canvas = QImage(runs.width, runs.height, QImage::Format_Grayscale8);
    int x = 0, y = 0;
    for (std::size_t r = 0; r < runs.values.size(); ++r) {
        quint32 left = runs.lengths[r];
        while (left > 0) {
            const int n = int(std::min<quint32>(left, quint32(runs.width - x)));
            std::memset(canvas.scanLine(y) + x, runs.values[r], std::size_t(n));
            left -= quint32(n);
            x += n;
            if (x == runs.width) {
                x = 0;
                ++y;
            }
        }
    }
}

// Runs `work(layer, canvas)` over all layers on `threads` threads; each thread has its canvas.
template <typename Work> double onThreads(int threads, std::size_t count, Work work)
{
    std::atomic<std::size_t> next{0};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            QImage canvas;
            for (std::size_t i = next++; i < count; i = next++)
                work(i, canvas);
        });
    }
    for (std::thread& t : pool)
        t.join();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: tevk_slice_costs <job.kcode> [form numbers, comma-separated]\n");
        return 2;
    }
    QuaZip zip(QString::fromLocal8Bit(argv[1]));
    if (!zip.open(QuaZip::mdUnzip)) {
        std::fprintf(stderr, "tevk_slice_costs: %s is not a job package\n", argv[1]);
        return 1;
    }
    QElapsedTimer reading;
    reading.start();
    std::vector<QByteArray> files;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        bool number = false;
        name.section('.', 0, 0).toInt(&number);
        if (!number || !name.endsWith(QLatin1String(".png")))
            continue;
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            return 1;
        files.push_back(entry.readAll());
    }
    std::vector<Runs> layers(files.size());
    std::atomic_bool unreadable{false};
    onThreads(5, files.size(), [&](std::size_t i, QImage&) {
        QImage image;
        if (!image.loadFromData(files[i], "PNG"))
            unreadable = true;
        layers[i] = runsOf(image.convertToFormat(QImage::Format_Grayscale8));
        files[i].clear();
    });
    if (unreadable || layers.empty()) {
        std::fprintf(stderr, "tevk_slice_costs: %s holds no readable layer image\n", argv[1]);
        return 1;
    }
    const std::size_t count = layers.size();
    std::printf("%zu layer images of %dx%d, read in %.0f ms\n", count, layers[0].width, layers[0].height,
                double(reading.nsecsElapsed()) / 1e6);
    const double unpackMs = onThreads(5, count, [&](std::size_t i, QImage& canvas) { unpack(layers[i], canvas); });
    std::printf("unpacking the layers alone, five threads: %.0f ms (part of each five-thread time below)\n", unpackMs);
    std::fflush(stdout);

    using S = TevkLayerImage::ZlibStrategy;
    struct Form
    {
        const char* name;
        int level;
        S strategy;
        TevkLayerImage::BlankRows blankRows;
    };
    using B = TevkLayerImage::BlankRows;
    const std::vector<Form> forms = {
        {"level 9, default strategy (full search on every row)", 9, S::Default, B::Searched},
        {"level 9, Z_FILTERED", 9, S::Filtered, B::Searched},
        {"level 9, Z_RLE", 9, S::Rle, B::Searched},
        {"level 9, default, blank row runs switched to Z_RLE", 9, S::Default, B::AsRleStrategy},
        {"level 9, default, blank row runs as run blocks (the job's)", 9, S::Default, B::AsRunBlocks},
        {"level 9, Z_FILTERED, blank row runs as run blocks", 9, S::Filtered, B::AsRunBlocks},
        {"level 6, default strategy", 6, S::Default, B::Searched},
        {"level 1, default strategy", 1, S::Default, B::Searched},
    };
    std::vector<int> baseline;
    std::printf("%-60s %9s %8s %8s %9s %11s %7s %10s\n", "form", "1 thread", "ms/layer", "worst", "5 threads",
                "PNG bytes", "size", "worst size");
    // The forms to run, in order: all, or those given (e.g. "4,5,4,5" to compare two in turn).
    std::vector<std::size_t> order;
    if (argc == 3) {
        for (const QString& number : QString::fromLocal8Bit(argv[2]).split(QLatin1Char(','))) {
            const int f = number.toInt();
            if (f >= 0 && f < int(forms.size()))
                order.push_back(std::size_t(f));
        }
    } else {
        for (std::size_t f = 0; f < forms.size(); ++f)
            order.push_back(f);
    }
    for (const std::size_t f : order) {
        const Form& form = forms[f];
        const auto encode = [&form](const QImage& image) {
            return TevkLayerImage::encodePngZlib(image, form.level, form.strategy, form.blankRows);
        };
        // One thread, encoding timed alone, layer by layer.
        std::vector<int> sizes(count, 0);
        double oneThreadMs = 0.0, worstMs = 0.0;
        onThreads(1, count, [&](std::size_t i, QImage& canvas) {
            unpack(layers[i], canvas);
            QElapsedTimer one;
            one.start();
            sizes[i] = encode(canvas).size();
            const double ms = double(one.nsecsElapsed()) / 1e6;
            oneThreadMs += ms;
            worstMs = std::max(worstMs, ms);
        });
        if (baseline.empty())
            baseline = sizes; // the first form run, normally the full search
        const double fiveThreadMs = onThreads(5, count, [&](std::size_t i, QImage& canvas) {
            unpack(layers[i], canvas);
            encode(canvas);
        });
        long long total = 0, baseTotal = 0;
        double worstRatio = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            total += sizes[i];
            baseTotal += baseline[i];
            worstRatio = std::max(worstRatio, double(sizes[i]) / double(std::max(1, baseline[i])));
        }
        std::printf("%-60s %7.0f ms %8.1f %8.1f %6.0f ms %11lld %6.3fx %9.3fx\n", form.name, oneThreadMs,
                    oneThreadMs / double(count), worstMs, fiveThreadMs, total,
                    double(total) / double(std::max(1LL, baseTotal)), worstRatio);
        std::fflush(stdout);
    }
    return 0;
}
