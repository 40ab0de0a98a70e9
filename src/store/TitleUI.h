#pragma once

#include "TevkStoreHttpOper.h"
#include "TevkStoreUser.h"

#include <QList>
#include <QWidget>

namespace Ui {
class TitleUI;
}
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QHBoxLayout;

// The bar across the store page: printer family, category, sort order, price range and search,
// Back, and the user's Payment, Wishlist and Cart. Each control stores the filters in the cloud
// client, shows the overlay and asks for the first page of its list; the dispatcher then calls
// updateUI with the reply's type. The operations the dispatcher calls are virtual so that a test
// can watch them.
class TitleUI : public QWidget, public TevkStore::User::UserDelegate
{
    Q_OBJECT
public:
    explicit TitleUI(QWidget* parent = nullptr);
    ~TitleUI() override;

    // Shows the controls of the view a reply of this type opened; other types change nothing.
    virtual void updateUI(TevkStore::HttpOper::OperType type);
    // The Back button and all its ancestors shown.
    virtual bool returnIsVisible() const;
    void setPrinceVisible(bool visible);
    // The page history, newest last.
    QList<int> pageHistory() const { return m_history; }
    int printerType() const { return m_printerType; }
    int category() const { return m_modelType; }
    // Every list request of the bar asks for this many models.
    static int pageSize() { return 21; }

    void userLogout() override;

public slots:
    virtual void on_m_pBtnMycar_clicked();
    virtual void on_m_pBtnReturnLast_clicked();

signals:
    void sig_PrinterTypeChanged(int printerType);
    void sig_ModelChanged(int category);
    void sig_payment();
    void sig_SearchModelText(QString text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void on_m_pComboBoxPrinterType_activated(const QString& text);
    void on_m_pComboBoxCategory_activated(const QString& text);
    void on_m_pComboBoxSort_currentTextChanged(const QString& text);
    void on_m_pSpinboxFrom_valueChanged(int);
    void on_m_pSpinboxTo_valueChanged(int);
    void on_m_pBtnSearch_clicked();
    void on_m_pBtn_title_Pay_clicked();
    void on_m_pBtn_title_Favorite_clicked();

private:
    void storeFilters();
    void showOverlay();
    void requestFirstPage();
    void priceChanged(QSpinBox* changed, QSpinBox* other, bool otherIsUpper);

    Ui::TitleUI* ui = nullptr;
    QPushButton* m_pBtnReturnLast = nullptr;
    QWidget* m_pWidgetCategory = nullptr;
    QWidget* m_pWidgetSort = nullptr;
    QWidget* m_pWidgetSearch = nullptr;
    QComboBox* m_pComboBoxPrinterType = nullptr;
    QComboBox* m_pComboBoxCategory = nullptr;
    QComboBox* m_pComboBoxSort = nullptr;
    QSpinBox* m_pSpinboxFrom = nullptr;
    QSpinBox* m_pSpinboxTo = nullptr;
    QLabel* m_pPriceDash = nullptr;
    QLineEdit* m_pLineEditSearch = nullptr;
    QPushButton* m_pBtnSearch = nullptr;
    QPushButton* m_pBtn_title_Pay = nullptr;
    QPushButton* m_pBtn_title_Favorite = nullptr;
    QPushButton* m_pBtnMycar = nullptr;
    QHBoxLayout* m_pRow = nullptr;
    int m_modelType = 1;   // all categories
    int m_printerType = 1; // "TORVU 1"
    QList<int> m_history;
};
