#include "TevkWorkspaceWindow.h"

#include "TevkDefaltProgressHandler.h"
#include "TevkEventHub.h"
#include "TevkLayout.h"
#include "TevkNativeEventManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSceneImporter.h"

#include <QCloseEvent>
#include <QKeyEvent>

TevkWorkspaceWindow::TevkWorkspaceWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TevkWorkspaceWindow"));
    m_layout = new TevkLayout(this);
    setCentralWidget(m_layout);
    // The title bar is not built yet: the workspace's wish for a printer type goes straight to the
    // type manager, which tells every observer.
    connect(m_layout, &TevkLayout::setPrinterType, this, [this](const QString& type) {
        if (type.isEmpty() || type == TevkPrinterTypeMgr::getInstance()->getPrinterType())
            return;
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(type);
        m_layout->setEnableUpdateSlice(type);
    });
}

TevkWorkspaceWindow::~TevkWorkspaceWindow() = default;

void TevkWorkspaceWindow::keyPressEvent(QKeyEvent* event)
{
    TevkEventHub::getInstance()->dispatchKeyEvent(event);
    QMainWindow::keyPressEvent(event);
}

void TevkWorkspaceWindow::closeEvent(QCloseEvent* event)
{
    emit m_layout->SysCloseButtonPushdown();
    TevkEventHub::getInstance()->dispatchCloseEvent(event);
    QMainWindow::closeEvent(event);
}

bool TevkWorkspaceWindow::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    TevkNativeEventManager::getInstance()->updateNativeEvent(eventType, message, result);
    return QMainWindow::nativeEvent(eventType, message, result);
}

TevkWorkspaceWindow* tevkCreateWorkspaceWindow()
{
    // Long tasks report to the status bar through the widgets' handler; the model loader sits
    // below the project files and reaches their reader through the installed factory.
    TevkDefaltProgressHandler::install();
    TevkSceneImporter::install();
    auto* window = new TevkWorkspaceWindow;
    window->setWindowTitle(QStringLiteral("Tevk Desktop"));
    window->resize(1200, 830);
    return window;
}
