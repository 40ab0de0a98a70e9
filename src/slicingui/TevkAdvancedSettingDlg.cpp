/*
 * Builds a frameless settings form, fills it from the shared slice settings model and writes it
 * back only when OK is accepted. The constructor fetches the model and then runs init(), which
 * creates the widgets, lays them out, connects the buttons and loads the stored values. Until OK,
 * edits live in the widgets and a picked folder in m_chosenFolder, so the model stays untouched.
 * submit_clicked() checks the wall thickness, compares, writes, signals a hollowing change and
 * closes, in that order.
 */
#include "TevkAdvancedSettingDlg.h"

#include "TevkAdvanceSettingModel.h"
#include "TevkNumberField.h"
#include "TevkShadowPainter.h"
#include "TevkSliceSettingManager.h"
#include "TevkTextButton.h"
#include "TevkWindowDrag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The underscore is part of the test: "es_MX" matches, while a bare "es" or "es-MX" does not and
// gets the narrower layout.
bool isSpanish(const QString& localeName)
{
    return localeName.startsWith(QLatin1String("es_"));
}

constexpr int kDragBandPx = 30; // presses at most this far below the top edge drag the window
// The print-log row (20 px and its 1 px gap) sits below the manipulators row.
constexpr int kDialogHeight = 250 + 21;
} // namespace

// The model has to be set before init(), because init() ends with readregistry(), which reads
// every value through m_model.
TevkAdvancedSettingDlg::TevkAdvancedSettingDlg(QWidget* parent, const QString& localeName)
    : TevkFramedSettingsDialog(parent), m_localeName(localeName)
{
    setWindowFlags(Qt::FramelessWindowHint);
    drag()->setArea(TevkWindowDrag::topBand(kDragBandPx));
    m_model = TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel();
    init();
}

int TevkAdvancedSettingDlg::labelWidthFor(const QString& localeName)
{
    return isSpanish(localeName) ? 240 : 190;
}

// The width depends on the locale, the height does not: "es_MX" gives 360 x 271, "de_DE" gives 330
// x 271.
QSize TevkAdvancedSettingDlg::dialogSizeFor(const QString& localeName)
{
    return QSize(isSpanish(localeName) ? 360 : 330, kDialogHeight);
}

// Run by the constructor. A second call would create all the widgets again, and setLayout() does
// not replace a layout that is already installed. The widgets have the dialog as parent, which
// deletes them with itself.
void TevkAdvancedSettingDlg::init()
{
    const int labelWidth = labelWidthFor(m_localeName);
    const QSize size = dialogSizeFor(m_localeName);
    setStyleSheet(titleStyleSheet());

    m_titleLabel = new QLabel(tr("Advanced Settings"), this);
    m_titleLabel->setObjectName(QStringLiteral("m_pLabelTitle"));
    m_titleLabel->setFixedHeight(23);
    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("m_pBtnAboutusClose"));
    m_closeButton->move(size.width() - 35, 10);

    auto* wallLabel = new QLabel(tr("Wall Thickness of Hollowing"), this);
    wallLabel->setFixedWidth(labelWidth);
    m_wallThicknessBox = new QSpinBox(this);
    m_wallThicknessBox->setSuffix(QStringLiteral("  mm"));
    m_wallThicknessBox->setRange(1, 99);
    m_wallThicknessBox->setSingleStep(1);
    m_wallThicknessBox->setFixedSize(102, 20);
    m_wallThicknessBox->setObjectName(QStringLiteral("wallThicknessBox"));
    // The limits repeat those of setRange() above, so change both together. submit_clicked() looks
    // this field up again to judge what was typed.
    TevkNumberField::attach(m_wallThicknessBox, 1, 99, 0);

    auto* fillLabel = new QLabel(tr("Fill Style"), this);
    fillLabel->setFixedWidth(labelWidth);
    m_fillStyleBox = new QComboBox(this);
    // Each item's data must equal its position: readregistry() selects by index, while
    // submit_clicked() stores the data. Hexagon, for instance, is item 2 with data 2; reordering
    // the items alone would show one style and save another.
    m_fillStyleBox->addItem(tr("Triangular"), 0);
    m_fillStyleBox->addItem(tr("Grid"), 1);
    m_fillStyleBox->addItem(tr("Hexagon"), 2);
    m_fillStyleBox->setFixedSize(102, 20);

    auto* reportsLabel = new QLabel(tr("Generate Reports"), this);
    reportsLabel->setFixedWidth(labelWidth);
    reportsLabel->setFixedHeight(20);
    m_reportsBox = new QCheckBox(this);
    m_reportsBox->setFixedHeight(20);
    m_folderButton = new TevkTextButton(this);
    m_folderButton->setObjectName(QStringLiteral("set_btn"));
    m_folderButton->setText(QStringLiteral("..."));
    m_folderButton->setToolTip(tr("Change the Reports Folder"));
    m_folderButton->setFixedSize(30, 20);

    auto* manipulatorsLabel = new QLabel(tr("Show Manipulators"), this);
    manipulatorsLabel->setFixedWidth(labelWidth);
    manipulatorsLabel->setFixedHeight(20);
    m_manipulatorsBox = new QCheckBox(this);
    m_manipulatorsBox->setFixedHeight(20);

    auto* printLogLabel = new QLabel(tr("Print Log"), this);
    printLogLabel->setFixedWidth(labelWidth);
    printLogLabel->setFixedHeight(20);
    m_printLogBox = new QCheckBox(this);
    m_printLogBox->setObjectName(QStringLiteral("printLogBox"));
    m_printLogBox->setFixedHeight(20);

    m_cancelButton = new TevkTextButton(this);
    m_cancelButton->setObjectName(QStringLiteral("cancel_btn"));
    m_cancelButton->setText(tr("Cancel"));
    m_cancelButton->setFixedSize(70, 25);
    m_okButton = new TevkTextButton(this);
    m_okButton->setText(tr("OK"));
    m_okButton->setFixedSize(70, 25);
    m_okButton->setDefault(true);
    m_okButton->setFocus();

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(m_titleLabel, 0, Qt::AlignCenter);
    titleRow->addWidget(m_closeButton, 0, Qt::AlignRight);

    auto* wallRow = new QHBoxLayout;
    wallRow->addSpacing(15);
    wallRow->addWidget(wallLabel);
    wallRow->addStretch(1);
    wallRow->addWidget(m_wallThicknessBox);
    wallRow->addSpacing(15);

    auto* fillRow = new QHBoxLayout;
    fillRow->addSpacing(15);
    fillRow->addWidget(fillLabel);
    fillRow->addStretch(1);
    fillRow->addWidget(m_fillStyleBox);
    fillRow->addSpacing(15);

    auto* reportsRow = new QHBoxLayout;
    reportsRow->addSpacing(15);
    reportsRow->addWidget(reportsLabel);
    reportsRow->addStretch(1);
    reportsRow->addWidget(m_reportsBox);
    reportsRow->addSpacing(43);
    reportsRow->addWidget(m_folderButton);
    reportsRow->addSpacing(15);

    auto* manipulatorsRow = new QHBoxLayout;
    manipulatorsRow->addSpacing(15);
    manipulatorsRow->addWidget(manipulatorsLabel);
    manipulatorsRow->addStretch(1);
    manipulatorsRow->addWidget(m_manipulatorsBox);
    // Stands in for what follows the check box in the reports row: 43 + 30 + 15 = 88 px, plus that
    // row's own spacing before the folder button. The boxes of both rows thus end up in about the
    // same column.
    manipulatorsRow->addSpacing(95);

    // Its check box lines up with the manipulators' box above it.
    auto* printLogRow = new QHBoxLayout;
    printLogRow->setSpacing(5);
    printLogRow->addSpacing(15);
    printLogRow->addWidget(printLogLabel);
    printLogRow->addStretch(1);
    printLogRow->addWidget(m_printLogBox);
    printLogRow->addSpacing(95);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addSpacing(5);
    buttonRow->addWidget(m_okButton);
    buttonRow->addSpacing(10);

    m_mainLayout = new QVBoxLayout;
    // No bottom margin here, since the spacing added after the button row leaves the room below
    // it.
    m_mainLayout->setContentsMargins(10, 10, 10, 0);
    m_mainLayout->addLayout(titleRow);
    m_mainLayout->addSpacing(15);
    m_mainLayout->addLayout(wallRow);
    m_mainLayout->addSpacing(1);
    m_mainLayout->addLayout(fillRow);
    m_mainLayout->addSpacing(1);
    m_mainLayout->addLayout(reportsRow);
    m_mainLayout->addSpacing(1);
    m_mainLayout->addLayout(manipulatorsRow);
    // This gap and the 20 px row after it are the 21 in kDialogHeight. The dialog's size is fixed,
    // so a further row needs its height added there too.
    m_mainLayout->addSpacing(1);
    m_mainLayout->addLayout(printLogRow);
    m_mainLayout->addSpacing(30);
    m_mainLayout->addLayout(buttonRow);
    m_mainLayout->addSpacing(20);

    connect(m_folderButton, &QPushButton::clicked, this, &TevkAdvancedSettingDlg::change_reportsDirectory);
    connect(m_okButton, &QPushButton::clicked, this, &TevkAdvancedSettingDlg::submit_clicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &TevkAdvancedSettingDlg::cancle_clicked);
    connect(m_closeButton, &QPushButton::clicked, this, &TevkAdvancedSettingDlg::cancle_clicked);

    // Needs all the input widgets to exist. Loading emits no hollowValuesChanged(), which comes
    // from submit_clicked() alone.
    readregistry();
    setFixedSize(size);
    setLayout(m_mainLayout);
}

void TevkAdvancedSettingDlg::readIni() {}

// Copies the model's values into the widgets. The spin box clamps to its range: a stored thickness
// of 0 shows as 1, and an accepted OK then writes 1 and counts it as a hollowing change.
void TevkAdvancedSettingDlg::readregistry()
{
    m_wallThicknessBox->setValue(m_model->getWallThickness());
    // An index without an item, such as 5, leaves the box with no selection; submit_clicked() then
    // stores 0 and reports a change.
    m_fillStyleBox->setCurrentIndex(m_model->getFillStyle());
    m_reportsBox->setChecked(m_model->getOutReports());
    m_printLogBox->setChecked(m_model->getPrintLogStatus());
    m_manipulatorsBox->setChecked(m_model->getTrackBallVisible());
}

// Only remembers the pick; the model gets it in submit_clicked(). A cancelled chooser returns an
// empty string, which leaves an earlier pick in force.
void TevkAdvancedSettingDlg::change_reportsDirectory()
{
    const QString folder = QFileDialog::getExistingDirectory(
        nullptr, tr("Open Directory"), m_startFolder, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!folder.isEmpty())
        m_chosenFolder = folder;
}

void TevkAdvancedSettingDlg::submit_clicked()
{
    // A refused typing keeps the dialog open with its word; the value before is not written silently.
    TevkNumberField* wall = TevkNumberField::of(m_wallThicknessBox);
    // Returns before the first setter, so a refused number keeps the other settings from being
    // written as well.
    if (wall && !wall->judge())
        return;
    // No current item (a stored style out of range) reads as 0, Triangular.
    const int fillStyle = m_fillStyleBox->currentData().toInt();
    // Must be worked out before the setters below, which would make both sides equal. With 2 mm
    // and Grid stored, changing 2 to 3 gives true; switching only the print log gives false.
    const bool hollowChanged =
        m_model->getWallThickness() != m_wallThicknessBox->value() || m_model->getFillStyle() != fillStyle;
    m_model->setWallThickness(m_wallThicknessBox->value());
    m_model->setFillStyle(fillStyle);
    m_model->setOutReports(m_reportsBox->isChecked());
    m_model->setTrackBallVisible(m_manipulatorsBox->isChecked());
    m_model->setPrintLogOn(m_printLogBox->isChecked());
    if (!m_chosenFolder.isEmpty())
        m_model->setOutReportsDir(m_chosenFolder);
    // Emitted after all the writes, so a directly connected slot that reads the model finds the
    // new values.
    if (hollowChanged)
        emit hollowValuesChanged();
    close();
}

// Has nothing to undo, as the edits never left the dialog. The close button is connected here too.
void TevkAdvancedSettingDlg::cancle_clicked()
{
    close();
}

// The painter lives only for this call, as a widget may be painted on only during its paint event.
// Child widgets are painted afterwards, on top of the frame.
void TevkAdvancedSettingDlg::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    drawShadow(painter);
}

// Expects a painter already open on this dialog and passes the current size, so the frame follows
// the width chosen for the locale.
void TevkAdvancedSettingDlg::drawShadow(QPainter& painter)
{
    paintFrame(painter, width(), height());
}
