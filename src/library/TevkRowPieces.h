#pragma once

#include "TevkFolderListing.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <utility>
#include <vector>

// The rows of a folder listing are made, and the rows of a replaced list deleted, a piece per pass
// of the event loop: ten thousand at once held the window for tens of milliseconds. Owned by the
// page that shows the rows, which is the context of the passes it schedules.
template <class Row>
class TevkRowPieces
{
public:
    // Rows made or deleted per pass (a few milliseconds' work).
    static constexpr int kRowsPerPiece = 1000;

    TevkRowPieces() = default;
    TevkRowPieces(const TevkRowPieces&) = delete;
    TevkRowPieces& operator=(const TevkRowPieces&) = delete;
    ~TevkRowPieces()
    {
        drop();
        qDeleteAll(m_retired);
    }

    // The entries whose rows are to be made, replacing any not finished.
    void start(std::vector<TevkFolderListing::Entry> entries)
    {
        drop();
        m_entries = std::move(entries);
    }

    // Entries taken whose rows are not all handed over yet.
    bool pending() const { return !m_entries.empty() || !m_rows.isEmpty(); }

    void drop()
    {
        m_entries.clear();
        qDeleteAll(m_rows);
        m_rows.clear();
    }

    // Makes the next piece of rows with make(entry); true once every entry has its row.
    template <class Make>
    bool makePiece(Make make)
    {
        const int total = int(m_entries.size());
        const int end = qMin(total, m_rows.size() + kRowsPerPiece);
        m_rows.reserve(total);
        for (int i = m_rows.size(); i < end; ++i)
            m_rows.append(make(m_entries[size_t(i)]));
        return end == total;
    }

    // The rows made, in the entries' order; nothing stays pending.
    QList<Row*> takeRows()
    {
        m_entries.clear();
        QList<Row*> rows;
        rows.swap(m_rows);
        return rows;
    }

    // Rows of a replaced list, deleted on later passes of the owner's event loop.
    void retire(const QList<Row*>& rows, QObject* owner)
    {
        const bool idle = m_retired.isEmpty();
        m_retired += rows;
        if (idle && !m_retired.isEmpty())
            QTimer::singleShot(0, owner, [this, owner] { deleteRetired(owner); });
    }

private:
    void deleteRetired(QObject* owner)
    {
        const int count = qMin(m_retired.size(), kRowsPerPiece);
        for (int i = 0; i < count; ++i)
            delete m_retired.takeLast();
        if (!m_retired.isEmpty())
            QTimer::singleShot(0, owner, [this, owner] { deleteRetired(owner); });
    }

    std::vector<TevkFolderListing::Entry> m_entries;
    QList<Row*> m_rows;
    QList<Row*> m_retired;
};
