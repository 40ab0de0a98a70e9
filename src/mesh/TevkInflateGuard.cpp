#include "TevkInflateGuard.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
constexpr qint64 kScratchBytes = 64 * 1024;
// A run of white space held at the start of a text is kept as stretches of one character each; a
// run of more stretches than this (only a hostile file mixes spaces, tabs and line ends so) is
// handed on as it is, so that holding never costs more than a few kilobytes.
constexpr std::size_t kMaxHeldStretches = 1024;
// Line ends of a run that go on in its place, at most: the reader's line numbers, which the log
// lines of a refused file name, stay those of the file unless it holds more blank lines in a row.
constexpr qint64 kMaxKeptLineEnds = 64;
constexpr qint64 kUnlimited = std::numeric_limits<qint64>::max();

inline bool isXmlSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > kUnlimited - b ? kUnlimited : a + b;
}
} // namespace

qint64 TevkInflateGuard::allowanceFor(qint64 packedBytes)
{
    const qint64 packed = std::max<qint64>(packedBytes, 0);
    // packed * kMaxRatio cannot overflow before it passes kMaxBytes.
    const qint64 byRatio = packed > kMaxBytes / kMaxRatio ? kMaxBytes : packed * kMaxRatio;
    return std::min(kMaxBytes, std::max(kMinAllowance, byRatio));
}

TevkInflateGuard::TevkInflateGuard(QIODevice* source, const QIODevice* archive)
    : m_source(source), m_archive(archive), m_archiveStart(archive ? archive->pos() : 0), m_fixedLimit(kMinAllowance),
      m_scratch(new char[kScratchBytes]), m_scratchSize(kScratchBytes)
{
    // Unbuffered: what the reader above is handed is exactly what has been inflated and counted.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TevkInflateGuard::TevkInflateGuard(QIODevice* source, qint64 maxBytes)
    : m_source(source), m_fixedLimit(maxBytes), m_scratch(new char[kScratchBytes]), m_scratchSize(kScratchBytes)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TevkInflateGuard::~TevkInflateGuard() = default;

qint64 TevkInflateGuard::packedBytes() const
{
    return m_archive ? std::max<qint64>(0, m_archive->pos() - m_archiveStart) : 0;
}

qint64 TevkInflateGuard::maxBytes() const
{
    const qint64 base = m_archive ? allowanceFor(packedBytes()) : m_fixedLimit;
    return saturatingAdd(base, m_granted);
}

void TevkInflateGuard::grant(qint64 bytes)
{
    if (bytes > 0)
        m_granted = saturatingAdd(m_granted, bytes);
}

bool TevkInflateGuard::atEnd() const
{
    if (m_exceeded)
        return true;
    if (m_scratchPos < m_scratchUsed || m_pendingAt < m_pending.size() || !m_held.empty())
        return false;
    return m_sourceEnded || m_source->atEnd();
}

qint64 TevkInflateGuard::bytesAvailable() const
{
    qint64 pending = 0;
    for (std::size_t i = m_pendingAt; i < m_pending.size(); ++i)
        pending = saturatingAdd(pending, m_pending[i].second);
    qint64 available = saturatingAdd(QIODevice::bytesAvailable() + (m_scratchUsed - m_scratchPos), pending);
    if (!m_exceeded && !m_sourceEnded)
        available = saturatingAdd(available, m_source->bytesAvailable());
    return available;
}

bool TevkInflateGuard::refill()
{
    if (m_sourceEnded)
        return false;
    const qint64 got = m_source->read(m_scratch.get(), m_scratchSize);
    if (got <= 0) {
        m_sourceEnded = true;
        return false;
    }
    if (m_inflated == 0) {
        // Bytes of 0 in the first characters, or a byte order mark of UTF-16: the markup
        // characters are not single bytes, so the document is not looked into.
        const auto* head = reinterpret_cast<const unsigned char*>(m_scratch.get());
        const qint64 n = std::min<qint64>(got, 4);
        for (qint64 i = 0; i < n; ++i)
            m_plain = m_plain || head[i] == 0;
        m_plain =
            m_plain || (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)));
    }
    m_inflated += got;
    if (m_inflated > maxBytes()) {
        m_exceeded = true;
        setErrorString(QStringLiteral("the entry expands beyond %1 bytes").arg(maxBytes()));
        return false;
    }
    m_scratchUsed = got;
    m_scratchPos = 0;
    return true;
}

void TevkInflateGuard::hold(char c)
{
    if (!m_held.empty() && m_held.back().first == c)
        ++m_held.back().second;
    else
        m_held.emplace_back(c, 1);
    if (m_held.size() > kMaxHeldStretches) {
        release(true);
        m_textHasContent = true; // the rest of this text passes as it comes
    }
}

void TevkInflateGuard::release(bool whole)
{
    if (m_held.empty())
        return;
    if (whole) {
        m_pending.insert(m_pending.end(), m_held.cbegin(), m_held.cend());
        m_held.clear();
        return;
    }
    // A line end is "\n", "\r\n" or a lone "\r", as the XML reader counts them.
    qint64 lineEnds = 0;
    for (std::size_t i = 0; i < m_held.size(); ++i) {
        if (m_held[i].first == '\n')
            lineEnds += m_held[i].second;
        else if (m_held[i].first == '\r')
            lineEnds += m_held[i].second - (i + 1 < m_held.size() && m_held[i + 1].first == '\n' ? 1 : 0);
    }
    if (lineEnds > 0)
        m_pending.emplace_back('\n', std::min(lineEnds, kMaxKeptLineEnds));
    else
        m_pending.emplace_back(m_held.front().first, 1);
    m_held.clear();
}

qint64 TevkInflateGuard::drain(char* data, qint64 room)
{
    qint64 n = 0;
    while (n < room && m_pendingAt < m_pending.size()) {
        auto& stretch = m_pending[m_pendingAt];
        const qint64 k = std::min(stretch.second, room - n);
        std::memset(data + n, stretch.first, std::size_t(k));
        n += k;
        stretch.second -= k;
        if (stretch.second == 0)
            ++m_pendingAt;
    }
    if (m_pendingAt == m_pending.size()) {
        m_pending.clear();
        m_pendingAt = 0;
    }
    return n;
}

qint64 TevkInflateGuard::readData(char* data, qint64 maxSize)
{
    if (m_exceeded)
        return -1;
    qint64 written = 0;
    while (written < maxSize) {
        written += drain(data + written, maxSize - written);
        if (written == maxSize)
            break;
        if (m_scratchPos == m_scratchUsed) {
            // A block that gives the reader nothing (all white space) is read past: a read of 0
            // bytes would look like the end.
            if (written > 0)
                break;
            if (!refill()) {
                if (m_exceeded)
                    return -1;
                // The end: white space held after the last markup goes on as one character.
                if (!m_held.empty()) {
                    release(false);
                    continue;
                }
                break;
            }
            continue;
        }
        if (m_plain) {
            const qint64 n = std::min(maxSize - written, m_scratchUsed - m_scratchPos);
            std::memcpy(data + written, m_scratch.get() + m_scratchPos, std::size_t(n));
            written += n;
            m_scratchPos += n;
            continue;
        }
        const char c = m_scratch[std::size_t(m_scratchPos)];
        if (m_place != Place::Text) {
            ++m_scratchPos;
            if (markupStep(c))
                data[written++] = c;
            continue;
        }
        if (!m_textHasContent && isXmlSpace(c)) {
            hold(c);
            ++m_scratchPos;
            continue;
        }
        if (!m_held.empty()) {
            // The held run goes first. Before markup it only separated markup from markup and
            // goes as one character; before text it belongs to the text and goes whole.
            release(c != '<');
            if (c != '<')
                m_textHasContent = true;
            continue;
        }
        ++m_scratchPos;
        if (c == '<') {
            m_place = Place::TagOpen;
            m_opening.clear();
            m_last[0] = m_last[1] = 0;
            m_lastWasSpace = false;
        } else {
            m_textHasContent = true;
        }
        data[written++] = c;
    }
    return written;
}

bool TevkInflateGuard::markupStep(char c)
{
    const bool space = isXmlSpace(c);
    bool collapsible = false;
    switch (m_place) {
    case Place::Text:
        break;
    case Place::TagOpen: {
        if (m_opening.isEmpty() && c != '!' && c != '?') {
            m_place = Place::Tag;
            return markupStep(c);
        }
        m_opening.append(c);
        static const QByteArray comment = QByteArrayLiteral("!--");
        static const QByteArray cdata = QByteArrayLiteral("![CDATA[");
        if (m_opening == "?") {
            m_place = Place::Processing;
        } else if (m_opening == comment) {
            m_place = Place::Comment;
        } else if (m_opening == cdata) {
            m_place = Place::CData;
        } else if (!comment.startsWith(m_opening) && !cdata.startsWith(m_opening)) {
            // A declaration: this character is its first of interest, since the '!' was seen.
            m_place = Place::Declaration;
            m_depth = 0;
            m_quote = 0;
            m_last[0] = m_last[1] = 0;
            return markupStep(c);
        }
        // A new kind of markup begins: its end may not overlap its opening.
        m_last[0] = m_last[1] = 0;
        return true;
    }
    case Place::Tag:
        collapsible = space;
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_place = Place::Quoted;
        } else if (c == '>') {
            m_place = Place::Text;
            m_textHasContent = false;
        }
        break;
    case Place::Quoted:
        if (c == m_quote)
            m_place = Place::Tag;
        break;
    case Place::Comment:
        collapsible = space;
        // A comment inside a text leaves the text as it was.
        if (c == '>' && m_last[0] == '-' && m_last[1] == '-')
            m_place = Place::Text;
        break;
    case Place::CData:
        if (c == '>' && m_last[0] == ']' && m_last[1] == ']') {
            m_place = Place::Text;
            m_textHasContent = true;
        }
        break;
    case Place::Processing:
        collapsible = space;
        if (c == '>' && m_last[1] == '?')
            m_place = Place::Text;
        break;
    case Place::Declaration:
        if (m_quote != 0) {
            if (c == m_quote)
                m_quote = 0;
        } else if (c == '"' || c == '\'') {
            m_quote = c;
        } else if (c == '[') {
            ++m_depth;
        } else if (c == ']') {
            if (m_depth > 0)
                --m_depth;
        } else if (c == '>' && m_depth == 0) {
            m_place = Place::Text;
            m_textHasContent = false;
        }
        break;
    }
    m_last[0] = m_last[1];
    m_last[1] = c;
    if (collapsible && m_lastWasSpace) {
        // Its line ends still go on, a few in a row, as between markup.
        if (c != '\n' || m_keptLineEnds >= kMaxKeptLineEnds)
            return false;
        ++m_keptLineEnds;
        return true;
    }
    m_lastWasSpace = collapsible;
    m_keptLineEnds = collapsible && c == '\n' ? 1 : 0;
    return true;
}

qint64 TevkInflateGuard::writeData(const char*, qint64)
{
    return -1;
}
