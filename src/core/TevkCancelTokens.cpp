/*
 * Shares each token between its request and a mutex-guarded list, through which cancelAll()
 * reaches it.
 */
#include "TevkCancelTokens.h"

#include <QMutexLocker>

TevkCancelTokens::Token TevkCancelTokens::make()
{
    auto token = Token::create(false);
    QMutexLocker lock(&m_mutex);
    m_tokens.append(token);
    return token;
}

void TevkCancelTokens::cancelAll()
{
    QMutexLocker lock(&m_mutex);
    for (const Token& token : qAsConst(m_tokens))
        token->store(true, std::memory_order_relaxed);
}

void TevkCancelTokens::forget(const Token& token)
{
    QMutexLocker lock(&m_mutex);
    // Compares pointers, so only this request's entry goes; copies held elsewhere stay valid.
    m_tokens.removeAll(token);
}
