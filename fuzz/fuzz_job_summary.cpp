// libFuzzer target: the job summary trailer of a vector job as the print report reads it. The
// first input byte picks the series (odd: the first series' 6-byte records), the rest is the end
// of the job file; the values found are then formatted as the report prints them. A value may
// only come from a whole record inside the bytes given.
#include "FuzzQuiet.h"
#include "TevkJobSummary.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return FuzzQuiet::silence();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool seriesOne = data[0] & 1;
    const size_t length = size - 1;
    // An exact-size copy, so that a read past the trailer is caught.
    auto* bytes = static_cast<unsigned char*>(std::malloc(length ? length : 1));
    if (length)
        std::memcpy(bytes, data + 1, length);
    const TevkJobSummary summary = TevkJobSummary::fromTrailer(length ? bytes : nullptr, length, seriesOne);
    if (length < size_t(TevkJobSummary::trailerSize(seriesOne)) &&
        (summary.layers || summary.volumeMicrolitres || summary.timeS))
        abort();
    const QString text = summary.volumeText() + TevkJobSummary::durationText(summary.timeS) +
                         QString::number(summary.layers);
    if (text.isEmpty())
        abort();
    std::free(bytes);
    return 0;
}
