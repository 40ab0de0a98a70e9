#include "TevkProgressHandler.h"

TevkProgressHandler::TevkProgressHandler(QObject* parent) : QObject(parent) {}

TevkProgressHandler::~TevkProgressHandler() = default;

void TevkProgressHandler::stepUpdate(float stepFraction)
{
    if (stepCount <= 0)
        return;
    // Single precision throughout, as the reports have always been computed.
    const float count = static_cast<float>(stepCount);
    const float done = static_cast<float>(step - 1) / count + stepFraction / count;
    update(done);
}
