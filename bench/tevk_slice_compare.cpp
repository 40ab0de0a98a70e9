// Compares the lit area of each layer of two image jobs of the same scene: ours (.kcode) and a
// peer's (.sl1). Both are zip archives with one PNG picture per layer; a pixel is lit at half its
// full value or more. Layers are matched by their order (the lowest first), as both cut the same
// layer thickness from the plate up.
//
//   tevk_slice_compare <ours.kcode> <peer.sl1> <pixel mm> <layer mm>
//
// Prints the layer count and the lit volume of each job, their ratio, and over the layers that
// are lit in either job the median, 90th percentile and largest difference of the lit area,
// relative to the larger of the two.

#include <QCoreApplication>
#include <QImage>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace {

// The lit pixels of each layer picture in the archive, in layer order: the top-level PNG files
// whose names end in a number (ours "12.png", the peer's "<name>00011.png"), sorted by it.
bool litPixels(const QString& path, std::vector<long long>& lit)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    static const QRegularExpression layerName(QStringLiteral("^[^/]*?(\\d+)\\.png$"));
    std::map<long long, QByteArray> files;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QRegularExpressionMatch match = layerName.match(zip.getCurrentFileName());
        if (!match.hasMatch())
            continue;
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            return false;
        files[match.captured(1).toLongLong()] = entry.readAll();
    }
    std::vector<const QByteArray*> ordered;
    for (const auto& file : files)
        ordered.push_back(&file.second);
    lit.assign(ordered.size(), -1);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < ordered.size(); i = next++) {
                QImage image;
                if (!image.loadFromData(*ordered[i], "PNG"))
                    continue;
                image = image.convertToFormat(QImage::Format_Grayscale8);
                long long count = 0;
                for (int y = 0; y < image.height(); ++y) {
                    const uchar* row = image.constScanLine(y);
                    for (int x = 0; x < image.width(); ++x)
                        count += row[x] >= 128 ? 1 : 0;
                }
                lit[i] = count;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return !lit.empty() && std::none_of(lit.begin(), lit.end(), [](long long n) { return n < 0; });
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(share * double(values.size() - 1) + 0.5));
    return values[at];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: tevk_slice_compare <ours.kcode> <peer.sl1> <pixel mm> <layer mm>\n");
        return 2;
    }
    const double pixelMm = std::atof(argv[3]);
    const double layerMm = std::atof(argv[4]);
    std::vector<long long> ours, peer;
    if (!litPixels(QString::fromLocal8Bit(argv[1]), ours) || !litPixels(QString::fromLocal8Bit(argv[2]), peer)) {
        std::fprintf(stderr, "tevk_slice_compare: a job could not be read, or holds no layer picture\n");
        return 1;
    }
    const double voxel = pixelMm * pixelMm * layerMm; // mm³ per lit pixel of a layer
    double oursVolume = 0, peerVolume = 0;
    for (long long n : ours)
        oursVolume += double(n) * voxel;
    for (long long n : peer)
        peerVolume += double(n) * voxel;
    std::printf("ours: %zu layers, lit volume %.1f mm3\n", ours.size(), oursVolume);
    std::printf("peer: %zu layers, lit volume %.1f mm3\n", peer.size(), peerVolume);
    std::printf("ours / peer: %.3f\n", peerVolume > 0 ? oursVolume / peerVolume : 0.0);
    std::vector<double> differences;
    std::size_t worst = 0;
    double worstDifference = -1;
    for (std::size_t i = 0; i < std::min(ours.size(), peer.size()); ++i) {
        const double larger = double(std::max(ours[i], peer[i]));
        if (larger <= 0)
            continue;
        const double difference = std::fabs(double(ours[i] - peer[i])) / larger;
        differences.push_back(difference);
        if (difference > worstDifference) {
            worstDifference = difference;
            worst = i;
        }
    }
    std::printf("lit area per layer, over %zu layers lit in either job: median difference %.1f %%, 90th "
                "percentile %.1f %%, largest %.1f %% (layer %zu)\n",
                differences.size(), 100.0 * percentile(differences, 0.5), 100.0 * percentile(differences, 0.9),
                100.0 * std::max(0.0, worstDifference), worst + 1);
    return 0;
}
