#pragma once

#include <QSize>

class QWidget;

// What the store needs of the main window, which lives above it: its size (the overlay covers it,
// the grid shapes its tiles to it) and a parent for modal boxes. The application installs one;
// without one the store falls back to the screen's available size and no parent.
class StoreWindowHost
{
public:
    // Told when the main window changes size.
    class SizeDelegate
    {
    public:
        virtual ~SizeDelegate() = default;
        virtual void sizeChanged(QSize size) = 0;
    };

    virtual ~StoreWindowHost() = default;
    virtual QSize mainWindowSize() const = 0;
    virtual QWidget* mainWindow() const = 0;
    virtual void registerSizeDelegate(SizeDelegate* delegate) = 0;
    virtual void unRegisterSizeDelegate(SizeDelegate* delegate) = 0;

    // Not owned; null uninstalls.
    static void install(StoreWindowHost* host);
    static StoreWindowHost* installed();
    // The installed host's size, or the primary screen's available size without one.
    static QSize windowSize();
    // The parent of the store's message boxes: the installed host's main window, or fallback's
    // window when there is none.
    static QWidget* boxParent(QWidget* fallback);
};
