/*
 * Gives tests STL meshes to load, a log of message boxes and a real workspace window to drive. A
 * test writes a mesh, creates a Window and calls open(), which answers the file dialog through a
 * hook and runs the event loop until the page is idle. The texts of shown boxes sit in one static
 * list, while the queued answers belong to each BoxLog.
 */
#include "helper_workspace.h"

#include "TevkLayout.h"
#include "TevkMessageBox.h"
#include "TevkWorkspaceWindow.h"

#include <QDataStream>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace WorkspaceTesting {

namespace {

QStringList& shownBoxes()
{
    static QStringList list;
    return list;
}

// Writes one 50-byte record: twelve 4-byte floats, then a 2-byte zero. The caller must have set
// single precision, because QDataStream writes floats as 8-byte doubles by default.
void writeTriangle(QDataStream& out, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    const QVector3D n = QVector3D::normal(a, b, c);
    for (const QVector3D& v : {n, a, b, c})
        out << v.x() << v.y() << v.z();
    out << quint16(0);
}

} // namespace

void writeBoxStl(const QString& path, const QVector3D& s, bool open)
{
    const QVector3D p[8] = {{0, 0, 0},     {s.x(), 0, 0},     {s.x(), s.y(), 0},     {0, s.y(), 0},
                            {0, 0, s.z()}, {s.x(), 0, s.z()}, {s.x(), s.y(), s.z()}, {0, s.y(), s.z()}};
    // Outward faces, counter-clockwise seen from outside; the top face last.
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                              {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}, {4, 5, 6}, {4, 6, 7}};
    // Ten leaves out the last two triangles, {4, 5, 6} and {4, 6, 7}, which form the top.
    const int count = open ? 10 : 12;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The binary header is 80 bytes; filled with spaces, it does not begin with "solid", the
    // opening word of a text STL.
    file.write(QByteArray(80, ' '));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << quint32(count);
    for (int i = 0; i < count; ++i)
        writeTriangle(out, p[faces[i][0]], p[faces[i][1]], p[faces[i][2]]);
}

void writeManyCubesStl(const QString& path, int count, int perRow)
{
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                              {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}, {4, 5, 6}, {4, 6, 7}};
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QByteArray(80, ' '));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << quint32(12 * count);
    for (int c = 0; c < count; ++c) {
        // With 50 per row, cube 53 is in column 3 of row 1, so its corner is at (6, 2). The step
        // of 2 leaves a gap of 1 between cubes; perRow must not be 0.
        const float x = float(c % perRow) * 2.0f, y = float(c / perRow) * 2.0f;
        const QVector3D p[8] = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0},
                                {x, y, 1}, {x + 1, y, 1}, {x + 1, y + 1, 1}, {x, y + 1, 1}};
        for (const auto& f : faces)
            writeTriangle(out, p[f[0]], p[f[1]], p[f[2]]);
    }
}

BoxLog::BoxLog()
{
    shownBoxes().clear();
    TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
        const auto* title = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelTitle"));
        const auto* text = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelText"));
        shownBoxes() << (title ? title->text() : QString()) + "|" + (text ? text->text() : QString());
        return m_answers.isEmpty() ? int(TevkMessageBox::Closed) : m_answers.takeFirst();
    });
}

BoxLog::~BoxLog()
{
    TevkMessageBox::setAnswerHook(nullptr);
}

QStringList BoxLog::shown() const
{
    return shownBoxes();
}

void BoxLog::clear()
{
    shownBoxes().clear();
}

Window::Window() : m_window(tevkCreateWorkspaceWindow())
{
    m_window->resize(1000, 700); // no menu or status bar: the workspace gets it all
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("the workspace window was not exposed");
}

Window::~Window()
{
    TevkLayout::setOpenFileDialogAnswer(nullptr);
}

TevkLayout* Window::layout() const
{
    return m_window->workspace();
}

QPushButton* Window::button(const char* name) const
{
    return m_window->findChild<QPushButton*>(QLatin1String(name));
}

bool Window::waitIdle(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !layout()->isBusy(); }, timeoutMs);
}

bool Window::open(const QStringList& files, int timeoutMs)
{
    // The spy must exist before the click, or a placement signalled during it would be missed.
    QSignalSpy placed(layout(), &TevkLayout::filesPlaced);
    TevkLayout::setOpenFileDialogAnswer([files] { return files; });
    button("ToolOpen")->click();
    TevkLayout::setOpenFileDialogAnswer(nullptr);
    // Without a filesPlaced signal this waits out the whole timeout and returns false, even if the
    // page is idle.
    return QTest::qWaitFor([&] { return placed.count() > 0 && !layout()->isBusy(); }, timeoutMs);
}

} // namespace WorkspaceTesting
