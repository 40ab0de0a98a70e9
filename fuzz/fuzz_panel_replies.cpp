// libFuzzer target: the texts a printer panel reads from replies. The first byte picks the
// reader: even, the task of a start or cancel reply; odd, the printer's update information.
#include "FuzzQuiet.h"
#include "TevkPanelReplyText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return FuzzQuiet::silence();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray text(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    if (data[0] % 2 == 0) {
        const QString id = TevkPanelReplyText::taskId(text);
        // A task is named by a string taken from the text: it cannot be longer than the text.
        if (id.size() > text.size())
            abort();
    } else {
        const TevkPanelReplyText::UpdateIdentity identity = TevkPanelReplyText::updateIdentity(text);
        if (identity.sn.size() + identity.printerCode.size() + identity.version.size() > text.size())
            abort();
    }
    return 0;
}
