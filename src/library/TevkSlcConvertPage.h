#pragma once

#include "TevkFolderListing.h"
#include "TevkLibraryPage.h"
#include "TevkRowPieces.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class ConvertSLCToSliceItem;
class LibraryUI;
class QFileSystemWatcher;
class TevkFolderLister;
class QTableWidget;

// The SLC contour files of one chosen folder, watched, ten to a page; each row converts its file
// into a job for the current printer type.
class TevkSlcConvertPage : public QObject, public TevkLibraryPage
{
    Q_OBJECT
public:
    explicit TevkSlcConvertPage(LibraryUI* library);
    ~TevkSlcConvertPage() override;

    void activate(int type) override;
    void nextPage(int type, int current) override;
    void previousPage(int type, int current) override;
    void headerClicked(int type, int section) override;
    QString treeActionText(int type) const override;
    void treeAction(int type) override;

    // The stored SLC folder, the documents' models folder when none is stored.
    static QString storedFolder();
    QString folder() const { return m_folder; }
    const QList<ConvertSLCToSliceItem*>& items() const { return m_items; }
    // A large folder is being read on a worker; the list shown meanwhile is the previous one.
    bool isListing() const;

public slots:
    // Lets the user choose the SLC folder, then lists it.
    void onChangeSLCConvertFolder();
    // Lists the folder again when what it holds of SLC files changed (or always when forced).
    void wacherConvertFileDirChanged(const QString& path);

private:
    void relist(bool forced);
    // The listed SLC files (sorted by name): relists unless they are what is listed already.
    void takeEntries(std::vector<TevkFolderListing::Entry> entries, bool forced);
    // Makes the rows of the entries taken, a piece per pass of the event loop, and shows them
    // once all are made; the listing's number tells a piece of a replaced listing.
    void makeRows(quint64 listing);
    void dropPendingRows();
    void setFolder(const QString& folder);
    void fillTable();

    LibraryUI* m_library = nullptr;
    QTableWidget* m_table = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    TevkFolderLister* m_lister = nullptr;
    quint64 m_listing = 0; // raised by every listing: the entries of an older one are dropped
    QString m_folder;
    QList<ConvertSLCToSliceItem*> m_items;
    TevkRowPieces<ConvertSLCToSliceItem> m_pieces; // rows of the listing taken, and of replaced ones
    // Name, time and size of each SLC file of the last listing, in its order: a rename or a
    // rewrite relists even when the count stays the same, while a job written beside them
    // changes nothing.
    struct Signed
    {
        QString name;
        qint64 modifiedMSecs = 0;
        qint64 size = 0;
        bool operator==(const Signed& other) const
        {
            return modifiedMSecs == other.modifiedMSecs && size == other.size && name == other.name;
        }
    };
    std::vector<Signed> m_signature;
    std::vector<Signed> m_pendingSignature; // the signature of the rows being made
    bool m_listed = false;
    int m_sortKey = 1; // 0 name, 1 time (newest first), 2 size (largest first)
    bool m_reversed = false;
};
