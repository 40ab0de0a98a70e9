#pragma once

#include "TevkCalibrationFrame.h"

class Ui_TevkCalPoolDialog;

// Calibrates the resin tank's level sensor in two pages: the empty level, then a low and a high
// threshold read at two resin heights, with the resin pump to bring the resin there. Commands leave
// as signals that the resin-level dialog routes to the printer's panel; readings come in through
// setLevel.
//
// Two rules keep every value sent one the user meant: a reading counts only when a Read of the
// current showing and page asked for it, and Calibrate on the first page sends only such a reading; hiding
// the dialog while the pump runs stops the pump.
class TevkCalPoolDialog : public TevkCalibrationFrame
{
    Q_OBJECT
public:
    explicit TevkCalPoolDialog(QWidget* parent);
    ~TevkCalPoolDialog() override;

    // A raw tank reading from the printer.
    void setLevel(int level);
    // 0 the empty level, 1 the thresholds; other values do nothing.
    void changeStatus(int page);
    int page() const { return m_page; }

signals:
    void sendUserCommand(int userCommand);
    void sendFactoryCommand(int factoryCommand);
    void sendFactoryCommand(int factoryCommand, int);
    void sendFactoryCommand(int factoryCommand, int, int);
    void sendFactoryCommand(int factoryCommand, QString);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_ok_clicked();
    void on_redraw_clicked(bool checked);
    void on_fill_clicked(bool checked);
    void on_read_empty_clicked();
    void on_cal_empty_clicked();
    void on_read_Low_clicked();
    void on_read_High_clicked();
    void on_cal_clicked();
    void on_next_clicked();
    void on_previous_clicked();
    void on_cancel_clicked();

private:
    enum Target
    {
        NoTarget = -1, // no Read in this showing yet
        EmptyField = 0,
        HighField = 1,
        LowField = 2
    };
    void read(Target target);
    void warn(const QString& text);
    void setPumpIdle();

    Ui_TevkCalPoolDialog* ui;
    int m_readTarget = NoTarget;
    int m_lastLevel = 0;
    bool m_hasReading = false; // m_lastLevel came in the current showing
    int m_page = 0;
};
