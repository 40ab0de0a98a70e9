#pragma once

#include "TevkCalibrationFrame.h"

#include <QPointer>

class QLabel;
class TevkLineEdit;
class TevkPrintProcessWid;
class TevkPrinterReceiver;
class TevkPushButton;
class TevkTextButton;

// Reads and sets a printer's Z-axis compensation, shown in millimetres (0.00 to 2.00) and kept by
// the printer as a signed count of Z steps. The factor between them depends on the type of the
// printer itself, as its panel knows it, not on the type selected in the application.
class tevkfineadjustzdialog : public TevkCalibrationFrame
{
    Q_OBJECT
public:
    // The dialog's result after it sent a value.
    static constexpr int kSent = 5;

    tevkfineadjustzdialog(QWidget* parent, TevkPrinterReceiver* receiver);

    // Finds the printer's panel and asks the printer for its value; without a panel tells the
    // user, closes and returns false.
    bool setSN(QString serialNumber);

    // Z steps per millimetre of a printer type: 6400, or 5120 for the types with the finer
    // screw pitch.
    static bool isFinePitchType(const QString& type);
    // The steps sent for a typed text; false when the text is no number.
    static bool stepsFromText(const QString& text, const QString& type, int* steps);
    // The text shown for the printer's step count.
    static QString textFromSteps(int steps, const QString& type);

    TevkLineEdit* valueEdit() const { return m_pEdit; }
    QPushButton* submitButton() const;
    QPushButton* cancelButton() const;

signals:
    void sendUserCommand(int userCommand);
    void sendUserCommand(int userCommand, int value);

public slots:
    void on_submit_clicked();
    void on_cancle_clicked();
    void receiveFeedback(int code, int value);

private:
    void stopListening();
    QString printerType() const;

    QString m_serialNumber;
    QPointer<TevkPrinterReceiver> m_receiver;
    QPointer<TevkPrintProcessWid> m_panel;
    QLabel* m_pLabelTitle = nullptr;
    TevkPushButton* m_pCloseButton = nullptr;
    QLabel* m_pSecondTitle = nullptr;
    QLabel* m_pValueLabel = nullptr;
    TevkLineEdit* m_pEdit = nullptr;
    TevkTextButton* m_pSubmit = nullptr;
    TevkTextButton* m_pCancel = nullptr;
};
