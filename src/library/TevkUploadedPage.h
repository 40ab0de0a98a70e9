#pragma once

#include "TevkLibraryPage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class LibraryUI;
class QTableWidget;
class UploadModelItem;

namespace TevkStore {
class UploadModel;
}

// The models the signed-in user uploaded, all of them or those of one review state, ten to a
// page as the service sorts them. A row opens the model's details, edits it while the review
// allows, or deletes it after a question.
class TevkUploadedPage : public QObject, public TevkLibraryPage
{
    Q_OBJECT
public:
    explicit TevkUploadedPage(LibraryUI* library);
    ~TevkUploadedPage() override;

    void activate(int type) override;
    void nextPage(int type, int current) override;
    void previousPage(int type, int current) override;
    void headerClicked(int type, int section) override;
    bool tableMenu(int type, QMenu& menu) override;
    void httpResult(TevkStore::HttpOper::OperType type, const QByteArray& data) override;
    void userLogout() override;

    // The review state the service is asked for in a category (-1 outside the uploaded ones).
    static int statusOf(int type);
    // The row actions a review level allows, untranslated ("" stands for the separator).
    static QStringList actionsOf(int level);
    // The order sent with every request: "", "alpha0", "alpha1" or "data1"; one for the process.
    static QString sortOrder();
    static void setSortOrder(const QString& order);

    const QList<UploadModelItem*>& items() const { return m_uploadItems; }
    TevkStore::UploadModel* selectedModel() const { return m_selected; }
    // The row's model by its position in the table.
    void selectRow(int row);

public slots:
    void onViewUploadModel();
    void onChangedUploadModel();
    void onDeleteUploadModel();
    void onRowDoubleClicked(int row);

private:
    void request(int type, int start);
    void cleanUploadModel();
    void onUpdateUploadModelTable();
    void reloadShownCategory();

    LibraryUI* m_library = nullptr;
    QTableWidget* m_table = nullptr;
    QList<UploadModelItem*> m_uploadItems;
    TevkStore::UploadModel* m_selected = nullptr;
};
