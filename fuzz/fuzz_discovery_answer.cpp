// libFuzzer target: one answer datagram to the printer discovery broadcast.
#include "FuzzQuiet.h"
#include "TevkDiscoveryAnswer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return FuzzQuiet::silence();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // 65535 bytes of IPv4 packet less 20 of IP header and 8 of UDP header.
    if (size > 65507) // the largest UDP datagram
        return 0;
    const QByteArray datagram(reinterpret_cast<const char*>(data), int(size));
    PrinterSettings settings;
    QString error;
    // A fixed sender, so that the address in a parsed answer has a known value to match.
    const QHostAddress sender(QStringLiteral("192.0.2.7"));
    // A printer must carry the sender's address, and an invalid answer must come with an error
    // text; NoPrinter promises nothing to check.
    switch (TevkDiscoveryAnswer::parse(datagram, sender, &settings, &error)) {
    case TevkDiscoveryAnswer::Result::Printer:
        if (settings.address != sender)
            abort();
        break;
    case TevkDiscoveryAnswer::Result::Invalid:
        if (error.isEmpty())
            abort();
        break;
    case TevkDiscoveryAnswer::Result::NoPrinter:
        break;
    }
    return 0;
}
