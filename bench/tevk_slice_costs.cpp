// What the fixed choices of the image stage cost on a real job: the layer pictures of a job made
// by tevk_slice are read back and encoded again, all of them, at PNG levels 9 (the one the job
// format asks for), 6 and 1, on 1 and 5 (the job's own count) threads. Prints wall time and
// the total of the PNG sizes for each setting.
//
//   tevk_slice_costs <job.kcode>

#include "TevkLayerImage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <quazip.h>
#include <quazipfile.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tevk_slice_costs <job.kcode>\n");
        return 2;
    }
    QuaZip zip(QString::fromLocal8Bit(argv[1]));
    if (!zip.open(QuaZip::mdUnzip)) {
        std::fprintf(stderr, "tevk_slice_costs: %s is not a job package\n", argv[1]);
        return 1;
    }
    std::vector<QImage> layers;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        bool number = false;
        name.section('.', 0, 0).toInt(&number);
        if (!number || !name.endsWith(QLatin1String(".png")))
            continue;
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            return 1;
        QImage image;
        if (!image.loadFromData(entry.readAll(), "PNG"))
            return 1;
        layers.push_back(image.convertToFormat(QImage::Format_Grayscale8));
    }
    std::printf("%zu layer images of %dx%d\n", layers.size(), layers.empty() ? 0 : layers[0].width(),
                layers.empty() ? 0 : layers[0].height());
    for (int level : {9, 6, 1}) {
        for (int threads : {1, 5}) {
            std::atomic<std::size_t> next{0};
            std::atomic<long long> bytes{0};
            QElapsedTimer clock;
            clock.start();
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t) {
                pool.emplace_back([&] {
                    for (std::size_t i = next++; i < layers.size(); i = next++)
                        bytes += TevkLayerImage::encodePngZlib(layers[i], level).size();
                });
            }
            for (std::thread& t : pool)
                t.join();
            std::printf("PNG level %d, %d thread%s: %8.0f ms, %9lld bytes\n", level, threads, threads > 1 ? "s" : " ",
                        double(clock.nsecsElapsed()) / 1e6, bytes.load());
        }
    }
    return 0;
}
