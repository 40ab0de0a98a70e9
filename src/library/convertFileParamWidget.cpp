/*
 * Lets the user pick a resin and an output folder for one row and sends both in a signal when OK
 * is pressed. The resin box is filled from the shared slice configuration model and then kept in
 * step through its added, removed and modified signals, with the resin id stored beside each name
 * as the link between the two. The folder is read from the settings when the window is built and
 * written back as soon as a new one is chosen, so windows built later start with it.
 */
#include "convertFileParamWidget.h"

#include "TevkDialogPlacement.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkWindowDrag.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {
// Made on first use and kept for the process. While it holds an empty function, the platform's
// dialog is used.
convertFileParamWidget::FolderChooser& folderChooser()
{
    static convertFileParamWidget::FolderChooser chooser;
    return chooser;
}

// Reading and storing the folder share this key, so one folder serves all rows.
const char* const kOutputKey = "DefaultFolders/convertSLCToSlicesOutputFolder";
} // namespace

void convertFileParamWidget::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

QString convertFileParamWidget::chooseFolder(const QString& caption, const QString& start)
{
    if (folderChooser())
        return folderChooser()(caption, start);
    // The dialog has no parent, so disposing of the row's window while it is open does not delete
    // it too.
    return QFileDialog::getExistingDirectory(nullptr, caption, start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QString convertFileParamWidget::outputFolder()
{
    return QSettings()
        .value(QLatin1String(kOutputKey), CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("DOCUMENTS_DIR")))
        .toString();
}

convertFileParamWidget::convertFileParamWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("convertFileParamWidget"));
    setWindowTitle(tr("Convert Setting"));
    resize(350, 156);
    setStyleSheet(QStringLiteral("#convertFileParamWidget{background-color: rgb(0, 163, 224); color: white;}"
                                 "#convertInner{background-color: white; color: black; border: 1px solid grey;"
                                 " border-top: none;}"
                                 "#pushButton_OK{background-color: rgb(0, 161, 223); color: white;}"));
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(10, 0, 10, 0);
    m_pLabelTitle = new QLabel(tr("Convert Settings"), this);
    m_pLabelTitle->setObjectName(QStringLiteral("m_pLabelTitle"));
    m_pLabelTitle->setMinimumHeight(40);
    QFont titleFont = m_pLabelTitle->font();
    titleFont.setPointSize(14);
    m_pLabelTitle->setFont(titleFont);
    m_pBtnAboutusClose = new QPushButton(this);
    m_pBtnAboutusClose->setObjectName(QStringLiteral("m_pBtnAboutusClose"));
    m_pBtnAboutusClose->setFixedSize(16, 16);
    m_pBtnAboutusClose->setStyleSheet(QStringLiteral("border-image: url(:/image/msb_close.png);"));
    strip->addWidget(m_pLabelTitle);
    strip->addStretch();
    strip->addWidget(m_pBtnAboutusClose);
    layout->addLayout(strip);

    auto* inner = new QWidget(this);
    inner->setObjectName(QStringLiteral("convertInner"));
    inner->setAttribute(Qt::WA_StyledBackground, true);
    auto* grid = new QGridLayout(inner);
    auto* resinLabel = new QLabel(tr("Resin Type"), inner);
    resinLabel->setObjectName(QStringLiteral("label_resinType"));
    comboBox_resinType = new QComboBox(inner);
    comboBox_resinType->setObjectName(QStringLiteral("comboBox_resinType"));
    comboBox_resinType->setFixedHeight(25);
    auto* dirLabel = new QLabel(tr("Output Folder"), inner);
    dirLabel->setObjectName(QStringLiteral("label_saveDir"));
    lineEdit_saveDir = new QLineEdit(inner);
    lineEdit_saveDir->setObjectName(QStringLiteral("lineEdit_saveDir"));
    lineEdit_saveDir->setFixedHeight(25);
    // Disabled against typing: the user changes the path through the "..." button.
    lineEdit_saveDir->setEnabled(false);
    pushButton_saveDir = new QPushButton(tr("..."), inner);
    pushButton_saveDir->setObjectName(QStringLiteral("pushButton_saveDir"));
    pushButton_saveDir->setFixedSize(30, 20);
    pushButton_saveDir->setToolTip(tr("Change Output Folder"));
    pushButton_OK = new QPushButton(tr("OK"), inner);
    pushButton_OK->setObjectName(QStringLiteral("pushButton_OK"));
    pushButton_OK->setFixedSize(70, 25);
    grid->addWidget(resinLabel, 0, 0);
    grid->addWidget(comboBox_resinType, 0, 1, 1, 2);
    grid->addWidget(dirLabel, 1, 0);
    grid->addWidget(lineEdit_saveDir, 1, 1);
    grid->addWidget(pushButton_saveDir, 1, 2);
    grid->addWidget(pushButton_OK, 2, 0, 1, 3, Qt::AlignHCenter);
    layout->addWidget(inner, 1);

    connect(pushButton_OK, &QPushButton::clicked, this, &convertFileParamWidget::m_pConvertOkBtn_clicked);
    connect(pushButton_saveDir, &QPushButton::clicked, this, &convertFileParamWidget::m_pSaveDirBtn_clicked);
    // Closing only hides the window. The row keeps it, with the resin and folder last shown, for
    // the next press of its button.
    connect(m_pBtnAboutusClose, &QPushButton::clicked, this, &QWidget::close);

    m_model = TevkSliceSettingManager::getInstance()->getSliceConfigModel();
    // The id travels as item data and comes back as resinTypeId on OK; the name alone could not
    // identify a resin after a rename.
    for (const auto& resin : m_model->getResinNamePairList())
        comboBox_resinType->addItem(resin.first, resin.second);
    connect(m_model, &TevkSliceConfigureModel::resinSettingAdded, this, &convertFileParamWidget::onResinSettingAdded);
    connect(m_model, &TevkSliceConfigureModel::resinSettingRemoved, this,
            &convertFileParamWidget::onResinSettingRemoved);
    connect(m_model, &TevkSliceConfigureModel::resinSettingModified, this,
            &convertFileParamWidget::onResinSettingModified);

    // Read once, here. A window that already exists keeps its folder when another row's window
    // stores a different one.
    lineEdit_saveDir->setText(outputFolder());
    // The tool flag makes this child a window of its own instead of a part of the table cell,
    // while the row's control still owns and deletes it.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    // A tool window that is not placed opens at the screen's corner, away from the row's button.
    TevkDialogPlacement::placeOnShow(this);
    TevkWindowDrag::install(this, TevkWindowDrag::topBand(30));
}

// With an empty resin box the signal carries an empty name and id 0. The window is not hidden
// here; the receiving control does that once it accepts the request.
void convertFileParamWidget::m_pConvertOkBtn_clicked()
{
    emit sig_ConvertParam(lineEdit_saveDir->text(), comboBox_resinType->currentText(),
                          comboBox_resinType->currentData().toInt());
}

void convertFileParamWidget::m_pSaveDirBtn_clicked()
{
    const QPointer<convertFileParamWidget> self(this);
    const QString folder = chooseFolder(tr("Open Directory"), lineEdit_saveDir->text());
    // Cancelling leaves both the stored folder and the shown one as they were.
    if (folder.isEmpty())
        return;
    QSettings().setValue(QLatin1String(kOutputKey), folder);
    // The chooser waited in its own loop: a relist of the SLC folder may have disposed of the row
    // that owns this window. The choice is remembered for the next one all the same.
    if (self)
        lineEdit_saveDir->setText(folder);
}

// Searches from the end, so of several entries with the same id the newest is found: for ids 4, 7,
// 4 a search for 4 gives index 2. Returns -1 when the id is not listed, which the callers test
// before touching the box.
int convertFileParamWidget::lastIndexOf(int resinId) const
{
    for (int i = comboBox_resinType->count() - 1; i >= 0; --i)
        if (comboBox_resinType->itemData(i).toInt() == resinId)
            return i;
    return -1;
}

// The signal brings only the id, so the name is fetched from the model. The entry goes to the end
// of the list, without a check for one that has the same id.
void convertFileParamWidget::onResinSettingAdded(int resinId)
{
    comboBox_resinType->addItem(m_model->getResinSetting(resinId).name, resinId);
}

// Removes one entry at most; an id that is not listed changes nothing.
void convertFileParamWidget::onResinSettingRemoved(int resinId)
{
    const int index = lastIndexOf(resinId);
    if (index >= 0)
        comboBox_resinType->removeItem(index);
}

// Only the text is replaced. The entry keeps its id and position, so a resin that is selected
// stays selected through a rename.
void convertFileParamWidget::onResinSettingModified(int resinId)
{
    const int index = lastIndexOf(resinId);
    if (index >= 0)
        comboBox_resinType->setItemText(index, m_model->getResinSetting(resinId).name);
}
