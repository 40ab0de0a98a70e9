#include "TevkFolderLister.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

namespace {

// Reads entries from it until the folder ends (true), limit entries were read (false), or the
// listing was cancelled (false).
bool readOn(QDirIterator& it, TevkFolderLister::Entries& entries, int limit, const std::atomic_bool* cancelled)
{
    for (int read = 0; it.hasNext(); ++read) {
        if ((limit >= 0 && read >= limit) || (cancelled && *cancelled))
            return false;
        it.next();
        entries.push_back(TevkFolderListing::entryAt(it));
    }
    return true;
}

} // namespace

TevkFolderLister::TevkFolderLister(QObject* parent) : QObject(parent) {}

TevkFolderLister::~TevkFolderLister()
{
    cancel();
}

void TevkFolderLister::cancel()
{
    if (m_running)
        *m_running = true;
    m_running.reset();
    if (m_watcher) {
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
}

void TevkFolderLister::start(const QString& folder, const QString& nameFilter, int key, bool reversed, Done done)
{
    cancel();
    auto it = std::make_shared<QDirIterator>(folder, QStringList{nameFilter}, QDir::Files);
    Entries entries;
    if (readOn(*it, entries, kInlineEntries, nullptr)) {
        TevkFolderListing::sort(entries, key, reversed);
        done(std::move(entries));
        return;
    }
    // The iterator goes on on the pool: it is used by one thread at a time, handed over here. The
    // watcher belongs to this lister: once it is deleted (a new listing, a cancel, the lister gone)
    // nothing of the old listing reaches the owner.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_running = cancelled;
    auto* watcher = new QFutureWatcher<Entries>(this);
    m_watcher = watcher;
    connect(watcher, &QFutureWatcher<Entries>::finished, this, [this, watcher, cancelled, done = std::move(done)] {
        watcher->deleteLater();
        if (*cancelled || m_watcher != watcher)
            return;
        m_watcher = nullptr;
        m_running.reset();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([it, first = std::move(entries), cancelled, key, reversed]() mutable {
        Entries all = std::move(first);
        if (!readOn(*it, all, -1, cancelled.get()))
            return Entries();
        it.reset();
        TevkFolderListing::sort(all, key, reversed);
        return all;
    }));
}
