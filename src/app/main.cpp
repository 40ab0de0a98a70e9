#include "TevkLayout.h"
#include "TevkStartup.h"
#include "TevkWorkspaceWindow.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    TevkStartup::prepareBeforeApplication();
    QApplication app(argc, argv);
    TevkStartup::prepareApplication(app);

    std::unique_ptr<TevkWorkspaceWindow> window(tevkCreateWorkspaceWindow());
    window->show();
    // Files named on the command line open as if dropped on the workspace.
    const QStringList files = app.arguments().mid(1);
    if (!files.isEmpty())
        window->workspace()->loadingFiles(files);
    return app.exec();
}
