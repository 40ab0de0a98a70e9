#pragma once

#include "TevkPrinterTypeUpdater.h"
#include "TevkStoreHttpOper.h"
#include "TevkStoreUser.h"

#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class DownLoadBtnUI;
class LicenseShowUI;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TevkDeviceInformationBar;
class TevkLibraryPage;
class TevkLocalJobsPage;
class TevkPurchasedPage;
class TevkUploadedPage;

// The library page: a category tree beside five tables, one shown at a time, with a pager under
// them. The frame owns the tree, the tables, the pager, the sign-in gate, the licence request of
// the purchased downloads and the print request; what fills each category is a page
// (TevkLibraryPage) registered per category in initPages().
class LibraryUI : public QWidget,
                  public TevkStore::HttpOper::HttpDelegate,
                  public TevkStore::User::UserDelegate,
                  public TevkPrinterTypeUpdater
{
    Q_OBJECT
public:
    enum TreeType
    {
        TreeNone = 0,
        TreeExample = 1,
        TreePurchased = 2,
        TreeHistory = 3,
        TreeLocal = 4,
        TreeConvertSLC = 5,
        TreeUploaded = 6,
        TreePassed = 7,
        TreeRejected = 8,
        TreeWaitingForReview = 9,
        TreeUnderReview = 10,
        TreeRevisionNeeded = 11,
    };

    // The category texts, untranslated, in the frame's order.
    static const char* const kPurchased;
    static const char* const kHistory;
    static const char* const kLocal;
    static const char* const kUploaded;
    static const char* const kExamples;
    static const char* const kNaturalPeel;
    static const char* const kJvx;
    static const char* const kPassed;
    static const char* const kRejected;
    static const char* const kWaitingForReview;
    static const char* const kUnderReview;
    static const char* const kRevisionNeeded;
    static const char* const kConvertSlc;

    explicit LibraryUI(QWidget* parent = nullptr);
    ~LibraryUI() override;

    void updateType(const QString& type) override;
    void httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& data) override;
    void userLogout() override;

    // The printer bar whose visible panel takes the print requests; set by the application.
    void setPrinterBar(TevkDeviceInformationBar* bar);
    TevkDeviceInformationBar* printerBar() const;

    // Registers the page of a category (owned by the caller, normally a child of this page).
    void setPage(TreeType type, TevkLibraryPage* page);
    TevkLibraryPage* page(TreeType type) const { return m_pages.value(type); }

    TreeType currentType() const { return m_currentType; }
    QString lastClickedText() const { return m_lastClickedText; }
    QString printerType() const { return m_printerType; }

    QTreeWidget* tree() const { return m_pTreeWidget; }
    QTableWidget* localTable() const { return m_pTableWidget; }
    QTableWidget* purchasedTable() const { return m_pPurchasedTableWidget; }
    QTableWidget* uploadTable() const { return m_pTableWidgetUploadModel; }
    QTableWidget* exampleTable() const { return m_exampleTableWidget; }
    QTableWidget* convertTable() const { return m_pSLCFileConvertWidget; }
    QLabel* currentPageLabel() const { return m_pLabelCurrentpage; }
    QLabel* totalPageLabel() const { return m_pLabelTotalPage; }
    QPushButton* previousButton() const { return m_pBtnLast; }
    QPushButton* nextButton() const { return m_pBtnNext; }
    TevkLocalJobsPage* jobsPage() const { return m_jobsPage; }
    TevkPurchasedPage* purchasedPage() const { return m_purchasedPage; }
    TevkUploadedPage* uploadedPage() const { return m_uploadedPage; }
    // The tree item of a category text (untranslated), or null.
    QTreeWidgetItem* treeItem(const char* text) const;

    // Pager, shared by every category. paging() sets both labels and buttons from the page shown
    // (0 before the first) and the number of entries; StartPaging() shows 0 of 0 with both off.
    void paging(int page, int count);
    void StartPaging();
    int currentPage() const;
    int pageCount() const;
    void setCurrentPage(int page);
    static constexpr int kPageSize = 10;

    // True when a customer is signed in, after offering the sign-in when nobody was.
    static bool showPurchasedModel();
    // Parent of the page's message boxes: the main window when one is known. They open centred
    // over it (a null position), as every box does.
    static QWidget* boxParent();
    // Why a list may not change now: a purchased job is downloading into one of its rows.
    void showBusyWarning();

    // Printing. Equal type names count as the same series.
    static bool isSameSeries(const QString& a, const QString& b);
    static bool printerSupportJVX();
    // Hands a job file to the visible printer panel after the type checks and the tank question;
    // purchasedType is the type a purchased job was made for (empty for local and history jobs).
    // kind is the panel's job kind: 1 local and history jobs, 0 downloaded purchased jobs.
    void printJob(const QString& path, int kind, const QString& jobName, bool purchased, const QString& purchasedType);
    // The job name of a job file: its name without the last extension, and for a purchased job
    // without the last "_" and what follows.
    static QString jobNameOf(const QString& path, bool purchased);

    // The licence request of a purchased download: a cell asks (its licence is shown), the
    // agreement starts that cell only, closing the licence window forgets the request.
    void requestLicence(DownLoadBtnUI* cell, int licence);
    DownLoadBtnUI* licenceRequester() const;
    // The licence window's agreement, and its closing (without agreement: the request is dropped).
    void onLicenceAgreed();
    void onLicenceClosed();
    LicenseShowUI* licenceWindow() const { return m_pLicenseShowUI; }

    // The shown category's table and folder scan may run only while the page is visible.
    bool isPageVisible() const;

signals:
    // A double click on an example: the path of the file it stands for (opened in the workspace).
    void openFileRequested(const QString& path);
    // The licence window is to show this licence (index 0 to 7) and wait for the agreement.
    void licenceRequested(int licence);

public slots:
    void on_m_pTreeWidget_itemClicked(QTreeWidgetItem* item, int column);
    bool addTreeItem(TreeType type, QString itemName);

private slots:
    void on_m_pBtnLast_clicked();
    void on_m_pBtnNext_clicked();
    void onClickHeaderview(int logicalIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initWidget();
    void initTreeWidget();
    void initTables();
    void initPages();
    QTableWidget* tableOf(TreeType type) const;
    bool anyPageBusy() const;
    bool treeMenu(QTreeWidgetItem* item, const QPoint& at);

    QTreeWidget* m_pTreeWidget = nullptr;
    QTableWidget* m_exampleTableWidget = nullptr;
    QTableWidget* m_pTableWidget = nullptr;
    QTableWidget* m_pTableWidgetUploadModel = nullptr;
    QTableWidget* m_pPurchasedTableWidget = nullptr;
    QTableWidget* m_pSLCFileConvertWidget = nullptr;
    QPushButton* m_pBtnLast = nullptr;
    QPushButton* m_pBtnNext = nullptr;
    QLabel* m_pLabelCurrentpage = nullptr;
    QLabel* m_pLabelTotalPage = nullptr;

    TreeType m_currentType = TreePurchased;
    QString m_printerType;
    QString m_lastClickedText;
    QMap<int, TevkLibraryPage*> m_pages;
    TevkLocalJobsPage* m_jobsPage = nullptr;
    TevkPurchasedPage* m_purchasedPage = nullptr;
    TevkUploadedPage* m_uploadedPage = nullptr;
    QPointer<TevkDeviceInformationBar> m_printerBar;
    QPointer<DownLoadBtnUI> m_licenceRequester;
    LicenseShowUI* m_pLicenseShowUI = nullptr;
};
