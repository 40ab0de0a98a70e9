// A sliced TORVU C job (3840 x 2400, 50 um): time per stage of the image export (fill, PNG,
// packaging) and the sizes, with the PNG encoder's highest level beside zlib's levels 9 and 1.
#include "TevkCommandFileWriter.h"
#include "TevkExportSlice.h"
#include "TevkLayerImage.h"
#include "TevkRSATools.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QTemporaryDir>

#include "TevkPrinterProperty.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>

namespace {
const int kWidth = 3840;
const int kHeight = 2400;
const float kPixelUm = 50.0f;

// A layer like a sliced part: a ring of round pillars and a large rounded plate with holes.
QVector<QPolygonF> syntheticLayer(int layer)
{
    QVector<QPolygonF> outlines;
    auto circle = [](double cx, double cy, double r, bool hole) {
        QPolygonF p;
        for (int i = 0; i <= 96; ++i) {
            const double a = (hole ? -1 : 1) * 2 * M_PI * i / 96;
            p << QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        return p;
    };
    for (int i = 0; i < 40; ++i) {
        const double a = 2 * M_PI * i / 40;
        outlines << circle(60 * std::cos(a), 40 * std::sin(a), 1.5 + 0.01 * layer, false);
    }
    outlines << circle(0, 0, 30, false) << circle(-10, 0, 6, true) << circle(10, 0, 6, true);
    return TevkLayerImage::toScreen(outlines, kWidth, kHeight, kPixelUm);
}

QByteArray zlibPng(const QImage& image, int level)
{
    // Qt's PNG writer with zlib; quality q gives zlib level (100 - q) * 9 / 91: 0 -> 9, 85 -> 1.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(level == 9 ? 0 : 85);
    writer.write(image);
    return out;
}

double ms(QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int layers = argc > 1 ? atoi(argv[1]) : 20;

    // Stage by stage on one core, one layer.
    const QVector<QPolygonF> layer = syntheticLayer(0);
    QElapsedTimer t;
    t.start();
    const QImage image = TevkLayerImage::render(layer, kWidth, kHeight);
    const double fill = ms(t);
    t.restart();
    const QByteArray deflate12 = TevkLayerImage::encodePngLibdeflate(image, 12);
    const double pngDeflate12 = ms(t);
    t.restart();
    const QByteArray zlib9 = zlibPng(image, 9);
    const double pngZlib9 = ms(t);
    t.restart();
    const QByteArray zlib1 = zlibPng(image, 1);
    const double pngZlib1 = ms(t);
    std::printf("one layer %dx%d: fill %.1f ms\n", kWidth, kHeight, fill);
    std::printf("  PNG libdeflate level 12: %7.1f ms %8d bytes\n", pngDeflate12, deflate12.size());
    for (int level : {1, 6, 9}) {
        t.restart();
        const int size = TevkLayerImage::encodePngLibdeflate(image, level).size();
        std::printf("  PNG libdeflate level %2d: %7.1f ms %8d bytes\n", level, ms(t), size);
    }
    std::printf("  PNG zlib level 9:        %7.1f ms %8d bytes\n", pngZlib9, zlib9.size());
    std::printf("  PNG zlib level 1:        %7.1f ms %8d bytes\n", pngZlib1, zlib1.size());

    // The whole export of a job on the five image threads.
    QTemporaryDir dir;
    const QString jobPath = dir.filePath("bench.kcode");
    QElapsedTimer total;
    total.start();
    TevkExportSlice exporter;
    const QString folder = exporter.prepareExport(jobPath);
    // A throw-away pair in the temporary folder: the benchmark leaves the user's settings alone.
    TevkRSATools::generateKeyPair(dir.filePath("key.pem"), dir.filePath("key_pub.pem"));
    QFile priv(dir.filePath("key.pem"));
    priv.open(QIODevice::ReadOnly);
    const TevkRSATools cipher(priv.readAll(), QByteArray());
    TevkCommandFileWriter commands(cipher);
    commands.open(folder + "/lcd.gcode");
    QVector<TevkSliceLayerInfo> records(layers);
    QVector<QVector<QPolygonF>> outlines;
    for (int i = 0; i < layers; ++i) {
        records[i].thickness = 0.05f;
        outlines << syntheticLayer(i);
        TevkCommandLayer c;
        c.layerNr = i + 1;
        c.exposureS = 2.5f;
        c.sliceZMm = 0.05 * (i + 1);
        commands.writeLayer(c);
    }
    t.restart();
    exporter.saveImages(folder, records, outlines, kWidth, kHeight);
    exporter.waitForImages();
    const double images = ms(t);
    commands.finish();
    exporter.saveSliceInfo(folder + "/task.xml", "TORVU C", TevkPrinterProperty(kWidth, kHeight, 200, kPixelUm), {},
                           records, TevkJobSummary{jobPath, layers, 0, 0, 0}, 1.1f, 0);
    t.restart();
    const bool ok = exporter.packageSlice(jobPath, folder + "/task.xml", folder + "/lcd.gcode", folder);
    const double packaging = ms(t);
    std::printf("job of %d layers: images %.0f ms (%.1f ms/layer on 5 threads), packaging %.0f ms, total %.0f ms,"
                " package %lld bytes%s\n",
                layers, images, images / layers, packaging, ms(total), QFileInfo(jobPath).size(), ok ? "" : " FAILED");
    return ok ? 0 : 1;
}
