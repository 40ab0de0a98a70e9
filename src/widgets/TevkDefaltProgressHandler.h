#pragma once

#include "TevkProgressHandler.h"

// Turns a task's progress into a whole percentage and a caption ("Loading: 43%") and sends both to
// the application's status bar (probar_wid), from whichever thread the task runs on.
class TevkDefaltProgressHandler : public TevkProgressHandler
{
    Q_OBJECT
public:
    // Connects to the bar that probar_wid designates now; with no bar the reports go nowhere.
    explicit TevkDefaltProgressHandler(QObject* parent = nullptr);
    ~TevkDefaltProgressHandler() override;

    // Makes this the handler that TevkProgressHandler::create() gives every long task; called by
    // the application at start-up.
    static void install();

    void update(float fraction) override;

signals:
    void percentUpdate(QString info, int showPercent);
};
