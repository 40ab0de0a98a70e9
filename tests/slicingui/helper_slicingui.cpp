/*
 * Records message boxes through a hook into one list shared by the whole process, so only one
 * MessageLog should be alive at a time: a second would empty the first one's list and later remove
 * its hook.
 */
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

// Gives the whole "title|text" entry, not the text part alone.
QString MessageLog::only() const
{
    return shown().size() == 1 ? shown().first() : QString();
}

void MessageLog::clear()
{
    shown().clear();
}

} // namespace SlicingUiTestHelper
