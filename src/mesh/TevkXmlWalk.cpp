/*
 * Pulls tokens from one stream reader until a start element or the named end turns up. Nested
 * walks share that reader, so an inner walk also moves the outer one on. Call start() before
 * next(), and stop() when done.
 */
#include "TevkXmlWalk.h"

#include "TevkInflateGuard.h"

void TevkXmlWalk::start(QIODevice* device, qint64 documentBytes, const TevkInflateGuard* guard, Hooks hooks)
{
    m_reader.setDevice(device);
    m_documentBytes = documentBytes;
    m_guard = guard;
    m_steps = 0;
    m_hooks = std::move(hooks);
}

void TevkXmlWalk::stop()
{
    m_reader.setDevice(nullptr);
    m_guard = nullptr;
    // The hooks may hold what lives only as long as the read.
    m_hooks = Hooks();
}

bool TevkXmlWalk::next(QLatin1String element)
{
    return walk(element);
}

bool TevkXmlWalk::next(const QString& element)
{
    return walk(element);
}

void TevkXmlWalk::countStep()
{
    if (++m_steps <= kStepsPerReport)
        return;
    m_steps = 0;
    if (m_hooks.step)
        m_hooks.step(m_documentBytes > 0 ? float(double(m_reader.characterOffset()) / double(m_documentBytes)) : 0.0f);
}

template <class Name> bool TevkXmlWalk::walk(const Name& element)
{
    countStep();
    while (true) {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        // Tested before the token is used, so a throwing hook keeps an element read past the limit
        // from the caller.
        if (m_guard && m_guard->exceeded() && m_hooks.exceeded)
            m_hooks.exceeded();
        switch (token) {
        case QXmlStreamReader::StartElement:
            return true;
        case QXmlStreamReader::EndElement:
            // Ends of other names belong to children and are skipped. A child of the same name
            // needs its own walk, or its end would finish this one.
            if (m_reader.name() == element)
                return false;
            break;
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument:
            return false;
        default:
            break;
        }
    }
}
