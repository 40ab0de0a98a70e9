#pragma once

#include "TevkStoreSignInPrompt.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Records every program message box (title and text) and answers it without a person: with the
// answer set (1 confirms a question), or through a custom action.
class BoxRecorder
{
public:
    struct Box
    {
        QString title;
        QString text;
    };

    BoxRecorder();
    ~BoxRecorder();

    void setAnswer(int answer) { m_answer = answer; }
    // Runs inside the box's modal call, before it returns.
    void setDuringBox(std::function<void()> action) { m_during = std::move(action); }
    const QList<Box>& boxes() const { return m_boxes; }
    QStringList titles() const;
    QStringList texts() const;
    void clear() { m_boxes.clear(); }

private:
    QList<Box> m_boxes;
    int m_answer = 1;
    std::function<void()> m_during;
};

// The sign-in on demand, answered by the test: signs a customer in (or not) and counts the asks.
class FakeSignIn : public TevkStore::SignInPrompt
{
public:
    FakeSignIn();
    ~FakeSignIn() override;
    bool signIn() override;

    bool accept = false;
    int customerId = 7;
    QString email = QStringLiteral("buyer@example.org");
    int asked = 0;
};

// Copies a file into a folder under a new name; the copy's modification time is now + ageSeconds.
bool placeFile(const QString& source, const QString& folder, const QString& name, int ageSeconds = 0);
// Writes bytes into folder/name.
bool writeFile(const QString& folder, const QString& name, const QByteArray& bytes, int ageSeconds = 0);
// Adds a resin of one 0.05 mm thickness for every printer (8 s, lift 5 mm) under the given name,
// for the tests that convert SLC files: its index in the slice settings.
int addSlcTestResin(const QString& name);
