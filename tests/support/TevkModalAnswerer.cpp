/*
 * Waits on a timer for a modal window and runs one stored action on it. The timer has to be armed
 * first because the test is then held inside the dialog's own event loop, which is what fires it.
 * After an answer or a timeout the polling stops until act is called again.
 */
#include "TevkModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest/QtTest>
#include <QWidget>

namespace {
constexpr int kPollMs = 10;
}

TevkModalAnswerer::TevkModalAnswerer(QObject* parent) : QObject(parent) {}

void TevkModalAnswerer::leave(QWidget* dialog, bool byEscape)
{
    if (!byEscape) {
        dialog->close();
        return;
    }
    // The focus may be nowhere or in another window; the key then goes to the dialog itself.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_Escape);
}

QString TevkModalAnswerer::labelTexts(QWidget* dialog)
{
    QString text;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        text += label->text() + QLatin1Char('\n');
    return text;
}

void TevkModalAnswerer::clickButton(const QString& buttonText, int timeoutMs)
{
    act(
        [buttonText](QWidget* dialog) {
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
                if (b->text() == buttonText && b->isVisible()) {
                    b->click();
                    return;
                }
            }
            qWarning("TevkModalAnswerer: no button \"%s\" in the modal dialog", qPrintable(buttonText));
            // Closing lets the blocked test go on; answered() is true in this case as well.
            dialog->close();
        },
        timeoutMs);
}

void TevkModalAnswerer::act(std::function<void(QWidget*)> action, int timeoutMs)
{
    m_action = std::move(action);
    m_remainingMs = timeoutMs;
    m_answered = false;
    m_seenText.clear();
    QTimer::singleShot(kPollMs, this, &TevkModalAnswerer::poll);
}

void TevkModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
        // The texts are read before the action, which may close and delete the dialog.
        m_seenText = modal->windowTitle();
        for (QLabel* l : modal->findChildren<QLabel*>())
            m_seenText += "\n" + l->text();
        m_answered = true;
        m_action(modal);
        return;
    }
    // Counts polls, not real time: 5000 ms allows 500 of them.
    m_remainingMs -= kPollMs;
    if (m_remainingMs > 0)
        QTimer::singleShot(kPollMs, this, &TevkModalAnswerer::poll);
}
