#pragma once

#include <QString>

class QDirIterator;

#include <vector>

// The files of one folder as the library's lists show them. Each file is looked at once; sorting
// with the folder's own time sort would stat and convert in every comparison (seconds for ten
// thousand files).
class TevkFolderListing
{
public:
    struct Entry
    {
        QString path; // absolute
        QString name; // file name with its extension
        qint64 modifiedMSecs = 0;
        qint64 size = 0; // bytes
    };

    // The sort keys of the lists' name, time and size columns.
    enum SortKey
    {
        ByName = 0,
        ByTime = 1,
        BySize = 2
    };

    // The plain files of folder whose names match nameFilter, regardless of case ("*.slc" finds
    // ".SLC" too), in no particular order.
    static std::vector<Entry> scan(const QString& folder, const QString& nameFilter);
    // The entry of the file an iterator stands at (after next()).
    static Entry entryAt(const QDirIterator& it);
    // By name ascending, by time newest first, by size largest first; ties by name. reversed
    // turns the whole order round.
    static void sort(std::vector<Entry>& entries, int key, bool reversed);
};
