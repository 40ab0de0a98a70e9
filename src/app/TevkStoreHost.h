#pragma once

#include "StoreWindowHost.h"
#include "TevkMainWindow.h"
#include "TevkStoreSignInPrompt.h"

#include <QVector>

// What the store asks of the main window: its size, told on every change, and the modal sign-in
// centred over it. Installed for the store while the main window lives.
class TevkStoreHost : public StoreWindowHost,
                      public TevkStore::SignInPrompt,
                      public TevkMainWindow::MainWindowSizeChangeDelegate
{
public:
    explicit TevkStoreHost(TevkMainWindow* window);
    ~TevkStoreHost() override;

    QSize mainWindowSize() const override;
    QWidget* mainWindow() const override;
    void registerSizeDelegate(SizeDelegate* delegate) override;
    void unRegisterSizeDelegate(SizeDelegate* delegate) override;
    bool signIn() override;
    void sizeChanged(QSize size) override;

private:
    TevkMainWindow* m_window = nullptr;
    QVector<SizeDelegate*> m_delegates; // not owned
};
