#pragma once

#include "TevkFramedSettingsDialog.h"

#include <QLocale>
#include <QPoint>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class TevkAdvanceSettingModel;
class TevkTextButton;

// "Advanced Settings": hollowing wall thickness and fill style, print reports and their folder,
// the manipulators of the 3D view and the print log. The dialog is one form: OK writes every
// setting, while Cancel, Escape and the close button leave them all as they were when it opened,
// the folder picked in its chooser included.
class TevkAdvancedSettingDlg : public TevkFramedSettingsDialog
{
    Q_OBJECT
public:
    // The locale name chooses the wider layout that Spanish texts need.
    explicit TevkAdvancedSettingDlg(QWidget* parent = nullptr, const QString& localeName = QLocale::system().name());

    void init();
    void readIni();
    void readregistry();

    // Label width and dialog size for a locale name ("es_" takes the wider layout).
    static int labelWidthFor(const QString& localeName);
    static QSize dialogSizeFor(const QString& localeName);

signals:
    // OK wrote another wall thickness or fill style: a job cut with the ones before is stale.
    void hollowValuesChanged();

private slots:
    void change_reportsDirectory();
    void submit_clicked();
    void cancle_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawShadow(QPainter& painter);

    TevkAdvanceSettingModel* m_model = nullptr;
    QString m_localeName;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QSpinBox* m_wallThicknessBox = nullptr;
    QComboBox* m_fillStyleBox = nullptr;
    QCheckBox* m_reportsBox = nullptr;
    TevkTextButton* m_folderButton = nullptr;
    QCheckBox* m_manipulatorsBox = nullptr;
    QCheckBox* m_printLogBox = nullptr;
    TevkTextButton* m_cancelButton = nullptr;
    TevkTextButton* m_okButton = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    QString m_startFolder;  // where the folder chooser starts; empty = its own default
    QString m_chosenFolder; // picked in the chooser, written by OK; empty = keep the stored one
};
