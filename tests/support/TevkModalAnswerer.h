#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// Answers the next modal dialog or message box without a person: polls for the active modal
// widget and clicks the button whose text is given (or runs a custom action on it). Arm it
// before the call that opens the dialog; it gives up after timeoutMs so no test can hang.
class TevkModalAnswerer : public QObject
{
    Q_OBJECT
public:
    explicit TevkModalAnswerer(QObject* parent = nullptr);

    void clickButton(const QString& buttonText, int timeoutMs = 5000);
    void act(std::function<void(QWidget*)> action, int timeoutMs = 5000);

    // Leaves a dialog as a person does: by the Escape key, sent where a person's key goes (the
    // focused control inside it, which passes it on to the dialog), or by closing its window as
    // the window manager does.
    static void leave(QWidget* dialog, bool byEscape);
    // The texts of all its labels, a line each.
    static QString labelTexts(QWidget* dialog);

    bool answered() const { return m_answered; }
    // The window title and all label texts of the dialog that was answered.
    QString seenText() const { return m_seenText; }

private:
    void poll();

    std::function<void(QWidget*)> m_action;
    int m_remainingMs = 0;
    bool m_answered = false;
    QString m_seenText;
};
