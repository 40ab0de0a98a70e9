// The reply parsers on large replies made in code: store pages of 1,000 to 4,000 models (about
// 1 MB per 1,000), a purchased list of 10,000 entries, and a 10 MB text. Prints the time per parse
// (best and median) and the growth of the peak resident memory.
//
//   bench_cloud_parse [--runs R]
#include "TevkStoreJsonParse.h"
#include "TevkStoreModelManager.h"
#include "TevkStoreUser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {
using TevkStore::JsonParse;

// Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB. The figure is a high-water mark
// that never falls: a difference of two calls shows growth above the earlier peak, not the memory
// one parse used.
double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

QByteArray modelPage(int models)
{
    QByteArray data;
    // An entry comes to a little over 1,000 bytes, 900 of them the description, so 1,100 per model
    // keeps the appends from reallocating.
    data.reserve(models * 1100);
    const QByteArray description(900, 'd'); // a model's name, picture address and more: about 1 kB
    for (int i = 0; i < models; ++i) {
        data += i ? "," : "";
        // Entries differ just in the numbers made from i: model 123 has id 123, SKU-123 and the
        // price 23.99 (123 % 50 = 23).
        data += R"({"entity_id":)" + QByteArray::number(i) + R"(,"name":"Model )" + QByteArray::number(i) +
                R"(","sku":"SKU-)" + QByteArray::number(i) + R"(","img":"https://cloud.tevk3d.example/img/)" +
                QByteArray::number(i) + R"(.jpg","price":)" + QByteArray::number(i % 50) + R"(.99,"note":")" +
                description + R"("})";
    }
    return R"({"code":1,"msg":"","total":)" + QByteArray::number(models) + R"(,"data":[)" + data + "]}";
}

QByteArray purchased(int entries)
{
    QByteArray data;
    for (int i = 0; i < entries; ++i) {
        data += i ? "," : "";
        data += R"({"entity_id":)" + QByteArray::number(i) +
                R"(,"name":"n","stl":"https://x.example/a.stl","kstl":"https://x.example/a.kstl","img":"i",)"
                R"("price":1.5,"lic":1,"purchased_time":"2024-01-01","author_infos":{"model_name":"m",)"
                R"("model_size":{"height":12.5,"length":7,"width":3}}})";
    }
    return R"({"code":1,"msg":"","total":)" + QByteArray::number(entries) + R"(,"data":[)" + data + "]}";
}

void measure(const char* name, const QByteArray& reply, int runs, const std::function<bool(const QByteArray&)>& parse)
{
    // Read once before the runs, with the reply already built, so the growth printed covers the
    // runs together and leaves out the reply itself.
    const double before = peakMb();
    std::vector<double> ms;
    bool ok = true;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        // parse() stands before ok on purpose: the other way round, one failure would
        // short-circuit the later runs and leave near-zero times in the list.
        ok = parse(reply) && ok;
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // The times are sorted, so front() is the best and the middle index the median: 7 runs take
    // index 3. At least one run is needed, which main ensures.
    std::printf("%-28s %8.2f MB reply: best %8.2f ms, median %8.2f ms, peak memory +%.1f MB%s\n", name,
                reply.size() / (1024.0 * 1024.0), ms.front(), ms[ms.size() / 2], peakMb() - before,
                ok ? "" : "  (FAILED)");
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    // Set before the application object exists, so that Qt's configuration lookups go to the
    // temporary folder and not to the user's.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication app(argc, argv);
    int runs = 7;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    // Drops Qt's log messages, so that printing them neither adds to the times nor mixes with the
    // results.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    JsonParse* parser = JsonParse::getInstance();
    int total = 0;
    // Sizes rise because the peak never falls: after the largest page, a smaller one could show no
    // growth.
    for (int models : {1000, 2000, 4000}) {
        const QByteArray page = modelPage(models);
        const QByteArray name = "store page, " + QByteArray::number(models) + " models";
        measure(name.constData(), page, runs, [&](const QByteArray& r) { return parser->parseAllModelList(r, total); });
    }
    measure("purchased list, 10000", purchased(10000), runs,
            [&](const QByteArray& r) { return parser->parseBuyedModelList(r, total); });
    const QByteArray bigText = R"({"code":1,"msg":")" + QByteArray(10 * 1024 * 1024, 'm') + R"(","data":{}})";
    measure("10 MB text", bigText, runs, [&](const QByteArray& r) { return parser->hasSuccess(r); });
    TevkStore::ModelManager::getInstance()->clearAllModel();
    TevkStore::User::getInstance().clearBuyedModel();
    return 0;
}
