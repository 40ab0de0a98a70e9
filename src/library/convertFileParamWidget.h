#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TevkSliceConfigureModel;

// The small frameless settings window of one SLC row: the resin to convert with (following the
// user's resins as they are added, renamed and removed) and the output folder, remembered in the
// settings.
class convertFileParamWidget : public QWidget
{
    Q_OBJECT
public:
    // Chooses a folder (the platform's folder dialog, or a test's answer); empty when cancelled.
    using FolderChooser = std::function<QString(const QString& caption, const QString& start)>;
    static void setFolderChooser(FolderChooser chooser);
    static QString chooseFolder(const QString& caption, const QString& start);

    // The stored output folder, the documents' models folder when none is stored.
    static QString outputFolder();

    explicit convertFileParamWidget(QWidget* parent = nullptr);

    QComboBox* resinBox() const { return comboBox_resinType; }
    QLineEdit* folderEdit() const { return lineEdit_saveDir; }
    QPushButton* okButton() const { return pushButton_OK; }
    QPushButton* folderButton() const { return pushButton_saveDir; }

signals:
    void sig_ConvertParam(QString desName, QString resinType, int resinTypeId);

private slots:
    void m_pConvertOkBtn_clicked();
    void m_pSaveDirBtn_clicked();
    void onResinSettingAdded(int resinId);
    void onResinSettingRemoved(int resinId);
    void onResinSettingModified(int resinId);

private:
    int lastIndexOf(int resinId) const;

    QLabel* m_pLabelTitle = nullptr;
    QPushButton* m_pBtnAboutusClose = nullptr;
    QComboBox* comboBox_resinType = nullptr;
    QLineEdit* lineEdit_saveDir = nullptr;
    QPushButton* pushButton_saveDir = nullptr;
    QPushButton* pushButton_OK = nullptr;
    TevkSliceConfigureModel* m_model = nullptr;
};
