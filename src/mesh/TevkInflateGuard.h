#pragma once

#include <QIODevice>
#include <QtGlobal>

#include <memory>

// Reads an archive entry as it inflates, and stops where it grows further than a real model file
// does: a zip entry of a few megabytes can otherwise expand to gigabytes of text before any
// count of vertices or triangles is reached. Runs of white space reach the reader as their first
// character only, so that no run, however long, becomes one token of the XML reader; XML gives
// such a run no meaning beyond separating two things.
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

    // source is open for reading and outlives the guard.
    TevkInflateGuard(QIODevice* source, qint64 maxBytes);
    ~TevkInflateGuard() override;

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;

    bool exceeded() const { return m_exceeded; }
    qint64 maxBytes() const { return m_maxBytes; }
    qint64 inflatedBytes() const { return m_inflated; } // read from the source so far

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QIODevice* m_source;
    qint64 m_maxBytes;
    qint64 m_inflated = 0;
    bool m_exceeded = false;
    bool m_sourceEnded = false;
    bool m_inSpace = false; // the last byte handed on was white space
    std::unique_ptr<char[]> m_scratch;
    qint64 m_scratchSize = 0;
};
