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
    return app.exec();
}
