/*
 * Keeps a flag beside Qt's override stack: the flag tells whether set() pushed an entry, the stack
 * whether one is still there, and both are asked before a cursor is changed or restored.
 */
#include "TevkOverrideCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
bool s_pushed = false;
}

void TevkOverrideCursor::set(Qt::CursorShape shape)
{
    if (s_pushed && QGuiApplication::overrideCursor()) {
        if (QGuiApplication::overrideCursor()->shape() != shape)
            QGuiApplication::changeOverrideCursor(QCursor(shape));
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(shape));
    s_pushed = true;
}

void TevkOverrideCursor::release()
{
    if (!s_pushed)
        return;
    // Cleared even when the stack is already empty.
    s_pushed = false;
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

bool TevkOverrideCursor::active()
{
    return s_pushed && QGuiApplication::overrideCursor();
}
