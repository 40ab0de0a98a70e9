#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <memory>

class QPushButton;
class TevkLayout;
class TevkWorkspaceWindow;

namespace WorkspaceTesting {

// Writes a closed binary STL box of the given size (mm) with its lower corner at the origin, or,
// with open true, the same box without its top face.
void writeBoxStl(const QString& path, const QVector3D& sizeMm, bool open = false);

// Writes count separate closed 1 mm cubes, 2 mm apart, in rows of perRow along x: one closed mesh
// of many vertices, for tasks that must run long enough to be interrupted.
void writeManyCubesStl(const QString& path, int count, int perRow = 50);

// Answers every TevkMessageBox while alive: writes down "title|text" and returns the queued
// answers in order (Closed once the queue is empty).
class BoxLog
{
public:
    BoxLog();
    ~BoxLog();
    void answer(int value) { m_answers << value; }
    QStringList shown() const;
    void clear();

private:
    QList<int> m_answers;
};

// The program's window with its workspace, shown at 1000 x 700 and exposed.
class Window
{
public:
    Window();
    ~Window();
    TevkWorkspaceWindow* window() const { return m_window.get(); }
    TevkLayout* layout() const;
    QPushButton* button(const char* name) const;
    // Opens the files through the Open button and waits until the page is idle again and the
    // placement (if any) has happened.
    bool open(const QStringList& files, int timeoutMs = 20000);
    // Waits until no worker task holds the page.
    bool waitIdle(int timeoutMs = 20000);

private:
    std::unique_ptr<TevkWorkspaceWindow> m_window;
};

} // namespace WorkspaceTesting
