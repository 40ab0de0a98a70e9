#pragma once

#include "TevkStoreHttpOper.h"

#include <QByteArray>
#include <QList>
#include <QPair>

// Records every result the request frame hands over, registering itself for its lifetime.
class CloudRecorder : public TevkStore::HttpOper::HttpDelegate
{
public:
    CloudRecorder();
    ~CloudRecorder() override;
    void httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& data) override;

    QList<QPair<int, QByteArray>> results;
};

namespace CloudHelper {
// Lets the event loop run for ms milliseconds, deferred deletions included.
void settle(int ms);
// The message of a frame or service body ("msg"), empty for anything else.
QString message(const QByteArray& body);
} // namespace CloudHelper
