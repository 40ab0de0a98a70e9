#pragma once

#include <QIODevice>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

// Reads an archive entry as it inflates, and stops where it grows further than a real model file
// does: a zip entry of a few megabytes can otherwise expand to gigabytes of text before any
// count of vertices or triangles is reached.
//
// The limit follows the compressed bytes actually taken from the archive, never the sizes the
// archive declares for the entry: those are the writer's word and a hostile file gives any. A
// reader that finds content which needs room (a vertex, a support) grants it, so a document
// made of real records is never refused for compressing well, while one made of nothing (white
// space, comments, unknown elements) is.
//
// White space that only separates markup from markup (between elements, inside a tag, in a
// comment) reaches the reader as the first character of its run, or as its line ends when it
// holds some (up to a few dozen, so that the reader's line numbers stay the file's), so that no
// such run, however long, becomes one token of the XML reader. White space inside an attribute value or inside
// text with content is handed on exactly: a name keeps its runs of spaces. (A document in UTF-16
// or UTF-32, which no writer of these formats makes, is handed on untouched.)
//
// Sequential and read-only. When the limit is reached, read() fails and exceeded() is true; the
// reader above sees a document that ends early and must ask.
class TevkInflateGuard : public QIODevice
{
public:
    // A model part deflates four to ten times; 32 times leaves room for a very regular mesh and
    // stops a bomb, which expands a thousandfold, after a small part of it.
    static constexpr qint64 kMaxRatio = 32;
    // Small entries may expand more: their expansion costs nothing.
    static constexpr qint64 kMinAllowance = qint64(16) << 20;
    // Whatever the ratio, no entry holds more text than this: ten times the largest mesh that
    // the readers take.
    static constexpr qint64 kMaxBytes = qint64(16) << 30;

    // The bytes an entry of packedBytes compressed bytes may expand to.
    static qint64 allowanceFor(qint64 packedBytes);

    // The limit is allowanceFor(the bytes read from archive since now), plus what is granted.
    // source is the open entry, archive the device the archive is read through; both outlive
    // the guard.
    TevkInflateGuard(QIODevice* source, const QIODevice* archive);
    // A fixed limit, plus what is granted.
    TevkInflateGuard(QIODevice* source, qint64 maxBytes);
    ~TevkInflateGuard() override;

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;

    // Raises the limit by bytes: the reader has found content that takes that much room.
    void grant(qint64 bytes);

    bool exceeded() const { return m_exceeded; }
    qint64 maxBytes() const;                            // the limit as it stands
    qint64 inflatedBytes() const { return m_inflated; } // read from the source so far
    qint64 packedBytes() const;                         // read from the archive so far

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    // Where the byte being read lies in the document.
    enum class Place
    {
        Text,       // between markup and markup
        TagOpen,    // just after '<': what kind of markup is not known yet
        Tag,        // inside a start or end tag
        Quoted,     // inside an attribute value
        Comment,    // <!-- ... -->
        CData,      // <![CDATA[ ... ]]>
        Processing, // <? ... ?>
        Declaration // <!DOCTYPE ...> and its kind
    };
    using Run = std::vector<std::pair<char, qint64>>; // white space as (character, count) stretches

    bool refill();                         // false: nothing more from the source
    bool markupStep(char c);               // c inside markup; false: c is not handed on
    void hold(char c);                     // a white space character at the start of a text
    void release(bool whole);              // the held run to the output: whole, or its first
    qint64 drain(char* data, qint64 room); // pending output into data

    QIODevice* m_source;
    const QIODevice* m_archive = nullptr;
    qint64 m_archiveStart = 0;
    qint64 m_fixedLimit = 0;
    qint64 m_granted = 0;
    qint64 m_inflated = 0;
    bool m_exceeded = false;
    bool m_sourceEnded = false;
    bool m_plain = false; // a document in UTF-16 or UTF-32: handed on untouched

    std::unique_ptr<char[]> m_scratch;
    qint64 m_scratchSize = 0;
    qint64 m_scratchUsed = 0; // bytes of the scratch buffer that hold input
    qint64 m_scratchPos = 0;  // the next of them to look at

    Place m_place = Place::Text;
    bool m_textHasContent = false; // the current text has something besides white space
    bool m_lastWasSpace = false;   // inside markup: the last byte handed on was white space
    qint64 m_keptLineEnds = 0;     // inside markup: line ends handed on in the current run
    Run m_held;                    // white space at the start of the current text, not handed on
    Run m_pending;                 // handed on at the next read, before anything else
    std::size_t m_pendingAt = 0;
    char m_quote = 0;        // the quote that ends the attribute value or declaration string
    int m_depth = 0;         // brackets open in a declaration
    QByteArray m_opening;    // the characters after '<' while the kind of markup is decided
    char m_last[2] = {0, 0}; // the two characters handed on before this one, inside markup
};
