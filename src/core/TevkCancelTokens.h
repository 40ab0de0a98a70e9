#pragma once

#include <QMetaType>
#include <QMutex>
#include <QSharedPointer>
#include <QVector>

#include <atomic>

// The cancel tokens of a worker's requests. A token is made on the sending (GUI) thread when a
// request is sent and travels with it, so a Cancel pressed while the request still waits in the
// worker's queue reaches it; a request sent after the Cancel gets a fresh token and runs.
class TevkCancelTokens
{
public:
    // Set: the request it was made for stops at its next check.
    using Token = QSharedPointer<std::atomic_bool>;

    // A new token that cancelAll() reaches until it is forgotten. Thread-safe.
    Token make();
    // Sets every token made and not yet forgotten. Thread-safe.
    void cancelAll();
    // Called when the request has answered. Thread-safe.
    void forget(const Token& token);

private:
    QMutex m_mutex;
    QVector<Token> m_tokens;
};

Q_DECLARE_METATYPE(TevkCancelTokens::Token)
