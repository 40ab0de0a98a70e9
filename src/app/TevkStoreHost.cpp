/*
 * Connects the store to the main window through two global hooks, passes size changes on to
 * registered delegates and runs the sign-in dialog. The window has to outlive this object, whose
 * destructor still uses it.
 */
#include "TevkStoreHost.h"

#include "TevkLoginWin.h"

TevkStoreHost::TevkStoreHost(TevkMainWindow* window) : m_window(window)
{
    m_window->registerMainWindowSizeChangeDelegate(this);
    StoreWindowHost::install(this);
    TevkStore::SignInPrompt::install(this);
}

TevkStoreHost::~TevkStoreHost()
{
    // Clears a hook only while it still points here, so a host installed later keeps its place.
    if (StoreWindowHost::installed() == this)
        StoreWindowHost::install(nullptr);
    if (TevkStore::SignInPrompt::installed() == this)
        TevkStore::SignInPrompt::install(nullptr);
    m_window->unRegisterMainWindowSizeChangeDelegate(this);
}

QSize TevkStoreHost::mainWindowSize() const
{
    return m_window->size();
}

QWidget* TevkStoreHost::mainWindow() const
{
    return m_window;
}

void TevkStoreHost::registerSizeDelegate(SizeDelegate* delegate)
{
    m_delegates.append(delegate);
}

void TevkStoreHost::unRegisterSizeDelegate(SizeDelegate* delegate)
{
    m_delegates.removeOne(delegate);
}

void TevkStoreHost::sizeChanged(QSize size)
{
    // A delegate may go while another is told (a rebuild deletes tiles, not delegates, but be safe).
    const QVector<SizeDelegate*> delegates = m_delegates;
    // Walks a copy, since a delegate may unregister others during the call; those are skipped, and
    // ones added meanwhile wait for the next change.
    for (SizeDelegate* delegate : delegates) {
        if (m_delegates.contains(delegate))
            delegate->sizeChanged(size);
    }
}

bool TevkStoreHost::signIn()
{
    TevkLoginWin login(m_window);
    const QRect main = m_window->geometry();
    login.move(main.left() + (main.width() - login.width()) / 2, main.top() + (main.height() - login.height()) / 2);
    login.raise();
    login.exec();
    // exec() blocks until the dialog closes; a rejected one leaves 0, so false.
    return login.result() > 0;
}
