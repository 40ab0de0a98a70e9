#pragma once

#include <QMainWindow>

class TevkLayout;

// The program's window for now: the workspace page as its central widget. It hands every key press
// and its final close to the event hub and its native events to the native event manager, as the
// main window with the store and library pages will. main() and the tests make it the same way.
class TevkWorkspaceWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit TevkWorkspaceWindow(QWidget* parent = nullptr);
    ~TevkWorkspaceWindow() override;

    TevkLayout* workspace() const { return m_layout; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    TevkLayout* m_layout = nullptr; // the central widget
};

// Installs the progress handler and the project reader the workspace's workers use, then makes
// the window with its workspace, titled and sized; the caller shows it and owns it.
TevkWorkspaceWindow* tevkCreateWorkspaceWindow();
