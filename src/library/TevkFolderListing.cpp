#include "TevkFolderListing.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

std::vector<TevkFolderListing::Entry> TevkFolderListing::scan(const QString& folder, const QString& nameFilter)
{
    std::vector<Entry> entries;
    QDirIterator it(folder, {nameFilter}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries.push_back(
            {info.absoluteFilePath(), info.fileName(), info.lastModified().toMSecsSinceEpoch(), info.size()});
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
