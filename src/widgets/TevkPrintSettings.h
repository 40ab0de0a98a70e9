#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

class QComboBox;
class QLabel;
class QPainter;
class QVBoxLayout;
class TevkPushButton;
class TevkTextButton;

// A small frameless dialog that lets the user choose between two printer types of the TORVU
// family; the owner reads the choice with getDeviceType() after it has closed.
class TevkPrintSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TevkPrintSettings(QWidget* parent = nullptr);
    ~TevkPrintSettings() override;

    void init();
    void drawShadow(QPainter& painter);
    // Empty until OK or the cross was pressed; the cross chooses "TORVU".
    QString getDeviceType() const { return m_deviceType; }

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void on_submit_clicked();
    void on_cancle_clicked();

private:
    QLabel* m_printerLabel = nullptr;
    QComboBox* m_typeBox = nullptr;
    TevkTextButton* m_okButton = nullptr;
    TevkPushButton* m_closeButton = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    QString m_deviceType;
};
