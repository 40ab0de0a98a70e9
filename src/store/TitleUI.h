#pragma once

#include "TevkStoreHttpOper.h"

#include <QList>
#include <QWidget>

// The store's title bar: the page history, which controls a page shows, the way back to the
// listing and the cart. The operations the dispatcher calls are virtual so that a test
// can watch them.
class TitleUI : public QWidget
{
    Q_OBJECT
public:
    explicit TitleUI(QWidget* parent = nullptr);
    ~TitleUI() override;

    // Records the page of that reply type and shows its controls: browsing controls for the list
    // pages 4, 5, 20 and 38; Return for 6, 7, 13 and the cart 14; other types change nothing.
    virtual void updateUI(TevkStore::HttpOper::OperType type);
    virtual bool returnIsVisible() const;
    // The page history, newest last.
    QList<int> pageHistory() const { return m_history; }
    // The number of tiles a page holds, given by the grid.
    void setPageSize(int size);
    int printerType() const { return m_printerType; }
    int category() const { return m_category; }

public slots:
    virtual void on_m_pBtnMycar_clicked();
    virtual void on_m_pBtnReturnLast_clicked();

protected:
    QWidget* m_pBrowsing = nullptr;
    QWidget* m_pBtnReturnLast = nullptr;
    QWidget* m_pCartControls = nullptr;
    QList<int> m_history;
    int m_printerType = 1; // "TORVU 1"
    int m_category = 1;    // all categories, sent as an empty value
    int m_pageSize = 8;
    QString m_sortText = QStringLiteral("Newest");
    int m_priceBegin = 0;
    int m_priceEnd = 0;
};
