#pragma once

#include "TevkFolderListing.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Reads and sorts a folder for one of the library's lists without holding up the window. A folder
// of a few hundred files is read at once on the caller's thread (the list is there before the
// table first paints, without a flash of an empty page); a larger one is read on from where that
// stopped on a pool thread, and its entries arrive later on the owner's thread.
//
// One listing at a time: a new start() cancels the one running, whose entries never arrive, and
// so does destroying the lister (a closed page gets nothing late).
class TevkFolderLister : public QObject
{
    Q_OBJECT
public:
    using Entries = std::vector<TevkFolderListing::Entry>;
    using Done = std::function<void(Entries entries)>;

    explicit TevkFolderLister(QObject* parent = nullptr);
    ~TevkFolderLister() override;

    // Lists folder (see TevkFolderListing::scan and sort) and calls done with the sorted entries:
    // before returning when the folder was small, otherwise from the event loop later, unless
    // cancelled meanwhile.
    void start(const QString& folder, const QString& nameFilter, int key, bool reversed, Done done);
    void cancel();
    // A listing was handed to the pool and has not ended yet (nor been cancelled).
    bool isRunning() const { return bool(m_running); }

    // How many files are read on the caller's thread before the rest goes to the pool.
    static constexpr int kInlineEntries = 256;

private:
    QObject* m_watcher = nullptr; // the watcher of the listing on the pool
    std::shared_ptr<std::atomic_bool> m_running; // the cancel flag of the listing on the pool
};
