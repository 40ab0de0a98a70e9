#pragma once

#include <QString>
#include <QWidget>

class QProgressBar;
class QPushButton;
class QTimer;
class convertFileParamWidget;

// The "Convert" cell of an SLC row: a button that opens the row's settings window, then a progress
// bar while the converter runs on its own thread; the button comes back three seconds after the
// job is complete, or at once, with one message, when the conversion fails.
class convertButtonWidget : public QWidget
{
    Q_OBJECT
public:
    // How long the finished bar stays before the button returns.
    static constexpr int kReturnDelayMs = 3000;

    explicit convertButtonWidget(QWidget* parent = nullptr);

    // A conversion of this file still running (the row was rebuilt meanwhile) shows its progress
    // here and ends here.
    void setInputFileName(const QString& path);
    // Whether a conversion of the file runs, whichever control started it.
    static bool isConverting(const QString& path);
    QString inputFileName() const { return m_inputFileName; }
    // The job path without extension for an output folder and printer type: the SLC file's name
    // up to its first ".", "_" and the type.
    static QString jobBasePath(const QString& folder, const QString& slcFile, const QString& printerType);
    // The extension the converter appends for the type's series.
    static QString jobExtension(const QString& printerType);

    void selectStartConvertPage();
    void selectConvertProgressPage();
    bool isOnStartPage() const;

    QPushButton* convertButton() const { return m_pBtnConvert; }
    QProgressBar* progressBar() const { return m_pProgressbarConvert; }
    // Made on first use: a page of rows costs no settings windows until one is opened.
    convertFileParamWidget* settings();
    QTimer* returnTimer() const { return m_returnTimer; }

public slots:
    void startConvertBtn_pushdown();
    void recieveConvertParam(QString desName, QString resinType, int resinTypeId);
    void reciveConvertProgress(int percent);
    // Back to the button; the conversion itself shows why it failed.
    void recieveConvertOpenFail();
    void recieveConvertWriteFail();

private:
    void failed();

    QPushButton* m_pBtnConvert = nullptr;
    QProgressBar* m_pProgressbarConvert = nullptr;
    convertFileParamWidget* m_settings = nullptr;
    QTimer* m_returnTimer = nullptr;
    QString m_inputFileName;
};
