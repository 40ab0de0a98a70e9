#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class WIFIModel;
class WifiItem;

// The popup list of the networks a printer's scan found, left of the settings dialog with a
// pointer at its right edge. Its rows live only while it is shown.
class WifiItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WifiItemWidget(QWidget* parent);
    ~WifiItemWidget() override;

    void addWifiItem(WifiItem* item);
    void cleanWifiItems();
    QList<WifiItem*> items() const { return m_items; }
    QLabel* pointerLabel() const { return m_pPointer; }

signals:
    void sig_setPwd(WIFIModel* model, QString pwd);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void placePointer();

    QVBoxLayout* m_pLayout = nullptr;
    QLabel* m_pPointer = nullptr;
    QList<WifiItem*> m_items;
};
