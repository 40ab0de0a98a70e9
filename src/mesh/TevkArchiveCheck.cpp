#include "TevkArchiveCheck.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace {
// The end of central directory record: its signature and fixed fields, then a comment of up to
// 65535 bytes, at the very end of an archive.
constexpr qint64 kEndRecordBytes = 22;
constexpr qint64 kMaxCommentBytes = 65535;

bool startsAsArchive(const QByteArray& head)
{
    // A file's local header, an archive with no entries, or the marker of a spanned archive.
    return head.startsWith(QByteArray("PK\x03\x04", 4)) || head.startsWith(QByteArray("PK\x05\x06", 4)) ||
           head.startsWith(QByteArray("PK\x07\x08", 4));
}

// The number of entries the last whole end record in the tail counts, or -1 when the tail holds
// none: its signature with the fixed fields after it.
int endRecordEntries(const QByteArray& tail)
{
    const QByteArray signature("PK\x05\x06", 4);
    for (int at = tail.lastIndexOf(signature); at >= 0; at = at > 0 ? tail.lastIndexOf(signature, at - 1) : -1) {
        if (tail.size() - at >= kEndRecordBytes)
            return qFromLittleEndian<quint16>(tail.constData() + at + 10);
    }
    return -1;
}
} // namespace

TevkArchiveCheck::Kind TevkArchiveCheck::whyNotOpened(QIODevice* device)
{
    if (device->isOpen())
        device->close();
    if (!device->open(QIODevice::ReadOnly))
        return Kind::Unreadable;
    const qint64 size = device->size();
    const QByteArray head = device->read(4);
    QByteArray tail;
    const qint64 from = std::max<qint64>(0, size - kEndRecordBytes - kMaxCommentBytes);
    if (device->seek(from))
        tail = device->read(size - from);
    device->close();
    if (size == 0)
        return Kind::Empty;
    const int entries = endRecordEntries(tail);
    if (entries == 0)
        return Kind::NoEntries;
    if (entries > 0)
        return Kind::Damaged;
    return startsAsArchive(head) ? Kind::CutOff : Kind::NotZip;
}
