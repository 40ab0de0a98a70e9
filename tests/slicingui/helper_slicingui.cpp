#include "helper_slicingui.h"

#include "TevkMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QWidget>

namespace SlicingUiTestHelper {

namespace {
QStringList& shown()
{
    static QStringList list;
    return list;
}
} // namespace

void saveScreenshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("TEVK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + ".png");
    if (!widget->grab().save(path))
        qWarning("could not save the screenshot %s", qPrintable(path));
}

void applyTheme()
{
    QFile file(QStringLiteral(":/theme.qss"));
    if (file.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

MessageLog::MessageLog()
{
    shown().clear();
    TevkMessageBox::setAnswerHook([](TevkMessageBox& box) {
        const auto* title = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelTitle"));
        const auto* text = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelText"));
        shown() << (title ? title->text() : QString()) + "|" + (text ? text->text() : QString());
        return int(TevkMessageBox::Yes);
    });
}

MessageLog::~MessageLog()
{
    TevkMessageBox::setAnswerHook(nullptr);
}

QStringList MessageLog::messages() const
{
    return shown();
}

QString MessageLog::only() const
{
    return shown().size() == 1 ? shown().first() : QString();
}

void MessageLog::clear()
{
    shown().clear();
}

} // namespace SlicingUiTestHelper
