#include "TevkFolderListing.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <qplatformdefs.h>
#include <QFileInfo>

#include <algorithm>

TevkFolderListing::Entry TevkFolderListing::entryAt(const QDirIterator& it)
{
    // Absolute and clean, whatever form the folder was given in (string work only, no stat).
    const QString path = QFileInfo(it.filePath()).absoluteFilePath();
#ifdef Q_OS_UNIX
    // One stat and no time conversion: QFileInfo's time is local time, and its conversion back to
    // milliseconds since the epoch consults the time zone for every file, half of a large
    // folder's listing.
    QT_STATBUF st;
    if (QT_STAT(QFile::encodeName(path).constData(), &st) == 0)
        return {path, it.fileName(), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000,
                qint64(st.st_size)};
#endif
    const QFileInfo info = it.fileInfo();
    return {path, info.fileName(), info.lastModified().toMSecsSinceEpoch(), info.size()};
}

std::vector<TevkFolderListing::Entry> TevkFolderListing::scan(const QString& folder, const QString& nameFilter)
{
    std::vector<Entry> entries;
    QDirIterator it(folder, {nameFilter}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        entries.push_back(entryAt(it));
    }
    return entries;
}

void TevkFolderListing::sort(std::vector<Entry>& entries, int key, bool reversed)
{
    std::sort(entries.begin(), entries.end(), [key](const Entry& a, const Entry& b) {
        if (key == ByTime && a.modifiedMSecs != b.modifiedMSecs)
            return a.modifiedMSecs > b.modifiedMSecs;
        if (key == BySize && a.size != b.size)
            return a.size > b.size;
        return a.name < b.name;
    });
    if (reversed)
        std::reverse(entries.begin(), entries.end());
}
