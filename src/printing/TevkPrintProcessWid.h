#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The least print panel of one printer: it floats over the page container, knows its printer's
// serial number, type and last reported state, holds the job file the bar gave it and has the
// start button the bar presses. The printer panel grows it into the full print control.
class TevkPrintProcessWid : public QWidget
{
    Q_OBJECT
public:
    // States a printer reports; a panel starts at kStateUnknown until the first report.
    static constexpr int kStateUnknown = 5;
    static constexpr int kStateFinished = 32;

    TevkPrintProcessWid(const QString& serialNumber, const QString& printerType, QWidget* parent);
    ~TevkPrintProcessWid() override;

    QString serialNumber() const { return m_serial; }
    QString printerType() const { return m_type; }

    int getPrinterStatus() const { return m_status; }
    // A state reported by the printer.
    void setPrinterStatus(int status);

    void setSliceFilePath(const QString& path);
    QString sliceFilePath() const { return m_sliceFile; }

    QPushButton* startButton() const { return m_start; }
    // The widget the panel lines up with; null keeps the panel where the container placed it.
    void setAnchor(QWidget* anchor) { m_anchor = anchor; }
    // With a separate pop-up window, keeps it beside its anchor as the main window moves.
    void onMoving();

signals:
    // The start button was pressed with this job file.
    void startRequested(const QString& jobFile);

private:
    QString m_serial;
    QString m_type;
    int m_status = kStateUnknown;
    QString m_sliceFile;
    QLabel* m_state = nullptr;
    QPushButton* m_start = nullptr;
    QWidget* m_anchor = nullptr; // not owned
};
