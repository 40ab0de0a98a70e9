// A printer to try the application with by hand, inside a network namespace of its own (the
// broadcast and the printer's fixed ports never reach a real network): it answers the discovery
// broadcast as one printer and takes that printer's link on 127.0.0.1. It prints every job it is
// sent, a layer every <ms per layer> milliseconds (300 unless given), with pause, resume and
// cancel, and reports it as the printer does.
//   tevk_printer_simulator <serial> <type> [seconds] [ms per layer]
#include "TevkFakeDiscoveryResponder.h"
#include "TevkFakePrinterServer.h"
#include "TevkPrinterFinder.h"
#include "TevkPrinterSimulator.h"
#include "TevkWifiDevice.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s <serial> <type> [seconds] [ms per layer]\n", argv[0]);
        return 2;
    }
    const QString serial = args.at(1);
    const QString type = args.at(2);
    const int seconds = args.size() > 3 ? args.at(3).toInt() : 600;
    const int msPerLayer = args.size() > 4 ? args.at(4).toInt() : 300;
    if (seconds <= 0 || msPerLayer <= 0) {
        std::fprintf(stderr, "seconds and ms per layer must be positive numbers\n");
        return 2;
    }

    TevkPrinterSimulator engine;
    // Idle and ready, firmware 5.4 (which records prints), with the extended block.
    QByteArray status(264, '\0');
    status[0] = 1;
    status[52] = 4;
    status[54] = 5;
    engine.setReply(0x12, 0x04, status);
    engine.setPrintSpeed(msPerLayer);
    engine.setLogLimit(64);
    TevkFakePrinterServer server(&engine);
    if (!server.start(QHostAddress::LocalHost, TevkWifiDevice::kPrinterPort)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", TevkWifiDevice::kPrinterPort);
        return 1;
    }
    TevkFakeDiscoveryResponder responder;
    if (!responder.listen(QHostAddress::AnyIPv4, TevkPrinterFinder::kPrinterPort)) {
        std::fprintf(stderr, "cannot listen for discovery on port %d\n", TevkPrinterFinder::kPrinterPort);
        return 1;
    }
    responder.setAnswers({QStringLiteral(R"({"sn":"%1","printer_type":"%2"})").arg(serial, type).toUtf8()});
    std::printf("printer %s (%s) ready\n", qPrintable(serial), qPrintable(type));
    std::fflush(stdout);
    QTimer::singleShot(seconds * 1000, &app, [&] {
        std::printf("%d frames, %d discovery requests, %d prints finished, %d cancelled\n", engine.frameCount(),
                    int(responder.requests().size()), engine.printsFinished(), engine.printsCancelled());
        app.quit();
    });
    return app.exec();
}
