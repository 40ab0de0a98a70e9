#pragma once

#include <QObject>
#include <QString>

#include <functional>

// What a long task knows of progress reporting: it sets a title and a number of steps and reports
// the fraction done; the concrete handler decides where the report goes. The workers get their
// handler from create(), which makes it with what the application installed (the widgets'
// handler that feeds the status bar), so no worker library depends on the widgets.
class TevkProgressHandler : public QObject
{
public:
    using Maker = std::function<TevkProgressHandler*()>;

    // Installed once by the application before any task runs; an empty maker uninstalls.
    static void installMaker(Maker maker);
    // A new handler owned by the caller, callable from any thread. Without an installed maker
    // (tests, tools) the handler reports nowhere.
    static TevkProgressHandler* create();

    explicit TevkProgressHandler(QObject* parent = nullptr);
    ~TevkProgressHandler() override;

    // The fraction of the whole task done, 0 to 1.
    virtual void update(float fraction) = 0;
    // The fraction of the current step done; turned into a fraction of the whole task.
    virtual void stepUpdate(float stepFraction);

    // Set directly by the task that owns the handler.
    QString suffix;    // placed after the percent sign
    QString title;     // placed in front of the number, e.g. "Loading: "
    int step = 0;      // the current step, counted from 1
    int stepCount = 0; // steps of the whole task
};
