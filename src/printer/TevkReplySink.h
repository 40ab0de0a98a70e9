#pragma once

#include "TevkPrinterCommandTypes.h"

#include <QString>

// What the reply decoder reports, one call per feedback, in the order the decoder finds it.
// A data pointer points into the reply being decoded and is valid only during the call; the
// count beside it is the number of bytes that may be read from it.
class TevkReplySink
{
public:
    virtual ~TevkReplySink() = default;

    virtual void feedback(int code) = 0;
    virtual void feedback(int code, int value) = 0;
    virtual void feedback(int code, int first, int second) = 0;
    virtual void feedback(int code, const QString& text) = 0;
    virtual void feedbackData(int code, void* data, int count) = 0;
    virtual void wifi(WIFI_COMMAND kind, void* data, int count) = 0;
    virtual void update(UPDATE_COMMAND kind, void* data, int count) = 0;
    virtual void ethernet(ETHNET_COMMAND kind, void* data, int count) = 0;
    virtual void progress(int value) = 0;
    virtual void factory(int code) = 0;
    virtual void factory(int code, int value) = 0;
    virtual void factory(int code, const QString& text) = 0;
};
