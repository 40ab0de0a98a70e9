#pragma once

#include "TevkLibraryPage.h"

#include <QList>
#include <QObject>
#include <QString>

class LibraryUI;
class PurchasedItem;
class QTableWidget;

// The models the signed-in customer bought in the store, ten to a page, fetched page by page from
// the cloud service. Each row downloads its job (after the licence is agreed to), prints it once
// it is on disk, and opens the rating dialog.
class TevkPurchasedPage : public QObject, public TevkLibraryPage
{
    Q_OBJECT
public:
    explicit TevkPurchasedPage(LibraryUI* library);
    ~TevkPurchasedPage() override;

    void activate(int type) override;
    void nextPage(int type, int current) override;
    void previousPage(int type, int current) override;
    QString treeActionText(int type) const override;
    void treeAction(int type) override;
    void httpResult(TevkStore::HttpOper::OperType type, const QByteArray& data) override;
    void userLogout() override;
    bool isBusy() const override { return modelIsDownloading(); }

    // Reload: the first page again, the pager reset as by a category click.
    void onReloadBuyedModel();
    bool modelIsDownloading() const;
    const QList<PurchasedItem*>& items() const { return m_purchasedItems; }
    // The customer's folder of purchased jobs (made when missing).
    static QString saveFolder();

    void onUpdatePurchasedTableWidget();

private:
    void request(int start);
    void cleanPurchasedList();
    void onRowPrint(int kind);

    LibraryUI* m_library = nullptr;
    QTableWidget* m_table = nullptr;
    QList<PurchasedItem*> m_purchasedItems;
    int m_shownPage = 0; // the page the rows are, as the last list reply set it
    int m_total = 0;     // purchases on the service, as the last list reply said
};
