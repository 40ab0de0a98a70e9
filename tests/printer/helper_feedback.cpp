/*
 * Hooks one lambda to each listed signal overload of a reply decoder and has it append a line of
 * text to the shared list. Pointer data is turned into hexadecimal inside the slot, while the
 * decoder's buffer is still valid. The decoder should therefore emit on the log's own thread: a
 * queued delivery would read the pointer later.
 */
#include "helper_feedback.h"

#include <cstdint>

namespace {

// Copies exactly `count` bytes before converting them, so a count that is too large reads past the
// buffer and shows up in a sanitizer run. A null pointer gives an empty string.
QString bytes(void* data, int count)
{
    return QByteArray(static_cast<const char*>(data), count).toHex();
}

} // namespace

FeedbackLog::FeedbackLog(TevkPrinterReceiver* r)
{
    using R = TevkPrinterReceiver;
    // The signal is overloaded, so the argument types pick the one meant. With `this` as context
    // the connection ends with the log.
    connect(r, QOverload<int>::of(&R::receiveFeedback), this, [this](int c) { entries << QString::number(c); });
    connect(r, QOverload<int, int>::of(&R::receiveFeedback), this,
            [this](int c, int v) { entries << QString("%1=%2").arg(c).arg(v); });
    connect(r, QOverload<int, int, int>::of(&R::receiveFeedback), this,
            [this](int c, int a, int b) { entries << QString("%1=%2,%3").arg(c).arg(a).arg(b); });
    connect(r, QOverload<int, QString>::of(&R::receiveFeedback), this,
            [this](int c, QString t) { entries << QString("%1:%2").arg(c).arg(t); });
    connect(r, QOverload<int, void*, int>::of(&R::receiveFeedback), this,
            [this](int c, void* d, int n) { entries << QString("%1@%2").arg(c).arg(bytes(d, n)); });
    connect(r, QOverload<WIFI_COMMAND, void*, int>::of(&R::receiveFeedback), this,
            [this](WIFI_COMMAND k, void* d, int n) {
                // For these two kinds the pointer itself holds an integer and must not be read
                // through. Going by way of intptr_t keeps the sign, so -1 is written as "#-1".
                if (k == WIFI_CONNECT || k == WIFI_SETTING)
                    entries << QString("wifi%1#%2").arg(int(k)).arg(qint64(reinterpret_cast<intptr_t>(d)));
                else
                    entries << QString("wifi%1@%2").arg(int(k)).arg(bytes(d, n));
            });
    connect(
        r, QOverload<UPDATE_COMMAND, void*, int>::of(&R::receiveFeedback), this,
        [this](UPDATE_COMMAND k, void* d, int n) { entries << QString("update%1@%2").arg(int(k)).arg(bytes(d, n)); });
    connect(r, QOverload<ETHNET_COMMAND, void*, int>::of(&R::receiveFeedback), this,
            [this](ETHNET_COMMAND k, void* d, int n) {
                entries << QString("eth%1@%2").arg(int(k)).arg(n);
                // Called just for the read; the entry above records the count alone.
                bytes(d, n);
            });
    connect(r, &R::changeProcessSignal, this, [this](int p) { entries << QString("progress=%1").arg(p); });
    connect(r, QOverload<int>::of(&R::receiveFactoryFeedback), this,
            [this](int c) { entries << QString("factory%1").arg(c); });
    connect(r, QOverload<int, int>::of(&R::receiveFactoryFeedback), this,
            [this](int c, int v) { entries << QString("factory%1=%2").arg(c).arg(v); });
    connect(r, QOverload<int, QString>::of(&R::receiveFactoryFeedback), this,
            [this](int c, QString t) { entries << QString("factory%1:%2").arg(c).arg(t); });
}
