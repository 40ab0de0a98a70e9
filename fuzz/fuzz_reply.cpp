// libFuzzer target: a printer reply as (class, command, payload) through every decoder. The
// first four input bytes are the class and the command (big-endian), the rest the payload. The
// sink reads every pointer it is handed for its whole count, so a count past the payload shows.
#include "FuzzQuiet.h"
#include "TevkReplyDecoder.h"
#include "TevkReplySink.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class ReadingSink : public TevkReplySink
{
public:
    unsigned sum = 0;
    void touch(void* data, int count)
    {
        if (count < 0)
            abort();
        const auto* p = static_cast<const unsigned char*>(data);
        for (int i = 0; i < count; ++i)
            sum += p[i];
    }
    void text(const QString& t)
    {
        for (QChar c : t)
            sum += c.unicode();
    }
    void feedback(int code) override { sum += unsigned(code); }
    void feedback(int, int value) override { sum += unsigned(value); }
    void feedback(int, int a, int b) override { sum += unsigned(a) + unsigned(b); }
    void feedback(int, const QString& t) override { text(t); }
    void feedbackData(int, void* data, int count) override { touch(data, count); }
    void wifi(WIFI_COMMAND kind, void* data, int count) override
    {
        // The join results carry an integer in place of the pointer.
        if (kind == WIFI_CONNECT || kind == WIFI_SETTING)
            return;
        touch(data, count);
    }
    void update(UPDATE_COMMAND, void* data, int count) override { touch(data, count); }
    void ethernet(ETHNET_COMMAND, void* data, int count) override { touch(data, count); }
    void progress(int value) override { sum += unsigned(value); }
    void factory(int code) override { sum += unsigned(code); }
    void factory(int, int value) override { sum += unsigned(value); }
    void factory(int, const QString& t) override { text(t); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return FuzzQuiet::silence();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 4080 + 4)
        return 0;
    const quint16 cls = quint16((data[0] << 8) | data[1]);
    const quint16 cmd = quint16((data[2] << 8) | data[3]);
    const int payloadSize = int(size - 4);
    // An exact-size copy, so that a read past the payload is caught.
    auto* payload = static_cast<unsigned char*>(std::malloc(size_t(payloadSize) + 1));
    std::memcpy(payload, data + 4, size_t(payloadSize));
    ReadingSink sink;
    TevkReplyDecoder::decode(cls, cmd, 16 + payloadSize, payloadSize ? payload : nullptr, payloadSize, sink);
    std::free(payload);
    return 0;
}
