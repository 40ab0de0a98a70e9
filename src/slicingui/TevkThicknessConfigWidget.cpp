/*
 * Edits the slicing parameters of one layer range: choices and typed numbers go from the controls
 * into m_info, and changes that count send it out whole through updateParameterinMemory. Values
 * travel the other way through onChangeViewParameter(), which detaches the handlers and sets
 * m_applying so that showing a range is not mistaken for an edit. Choosing a resin refills the
 * thickness and preference lists, choosing a preference or a thickness writes the fields that
 * depend on it, and the fast mode swaps in its own lists. A change of printer rebuilds lists and
 * rows, then shows the last range again.
 */
#include "TevkThicknessConfigWidget.h"
#include "TevkDialogPlacement.h"

#include "JvxDialog.h"
#include "TevkComboBox.h"
#include "TevkLineEdit.h"
#include "TevkNumberField.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSelfDefineResin.h"
#include "TevkSharedConstants.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSlicePreferenceModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceSettingModel.h"
#include "TevkTextButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSlider>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kDefault = QStringLiteral("Default");

// Whole pixels of the edge-flickering mask: the value the flicker switch and the thickness table
// put in lie within this range.
constexpr double kFlickerValueMin = 1.0;
constexpr double kFlickerValueMax = 5.0;

// Typed cool-down and rise height count only within these bounds, in whole units.
constexpr int kCooldownTypedMin = 0;
constexpr int kCooldownTypedMax = 25;
constexpr int kHeightTypedMin = 1;
constexpr int kHeightTypedMax = 15;

// Layer thickness, mm: typed in steps of 0.005 from 0.010 to 0.500.
constexpr double kThicknessMin = 0.01;
constexpr double kThicknessMax = 0.5;
constexpr double kThicknessStep = 0.005;
constexpr int kThicknessDecimals = 3;

// Exposure time, s: the range the panel takes. The decimals are those the printer's job keeps:
// an image job holds milliseconds, a vector job whole tenths (exposureDecimals).
constexpr double kExposureMin = 0.1;
constexpr double kExposureMax = 25.5;
constexpr int kImageJobExposureDecimals = 3;
constexpr int kVectorJobExposureDecimals = 1;

// The advanced column's typed fields.
constexpr double kShrinkMin = -3.0;
constexpr double kShrinkMax = 3.0;
constexpr int kShrinkDecimals = 3;
constexpr double kOffsetMin = 0.9;
constexpr double kOffsetMax = 1.1;
constexpr int kOffsetDecimals = 4;
constexpr int kPowerMin = 1;
constexpr int kPowerMax = 300;

// Makes a list's text field typed: the whole text is judged by the field's TevkNumberField when
// left, never key by key.
QRegExpValidator* typedField(QObject* parent)
{
    return new QRegExpValidator(QRegExp(QStringLiteral(".*")), parent);
}

using TypeGroup = TevkSliceSettingModel::PrinterGroup;

TypeGroup groupOf(const QString& type)
{
    return TevkSliceSettingModel::printerGroup(type);
}

QLabel* mainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedSize(105, 20);
    return label;
}

QLabel* advancedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedSize(80, 20);
    return label;
}

// An empty object name leaves the button unnamed; the offset help uses that and carries its own
// style sheet instead.
QPushButton* helpButton(const QString& objectName, const QString& toolTip, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    if (!objectName.isEmpty())
        button->setObjectName(objectName);
    button->setFixedSize(20, 20);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Puts widgets side by side in a holder without margins. The holder's layout takes them over as
// children whatever parent they were created with, so hiding or deleting the holder takes them
// along.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets, int spacing = 0)
{
    auto* field = new QWidget(parent);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    return field;
}

// Searches from the end, so the last of several entries with the same value wins; -1 when none has
// it. Entries without data are skipped first, because an invalid QVariant reads as 0 and would
// pass for a real value 0.
int lastIndexOfValue(const QComboBox* box, int value)
{
    for (int i = box->count() - 1; i >= 0; --i) {
        if (box->itemData(i).isValid() && box->itemData(i).toInt() == value)
            return i;
    }
    return -1;
}

// The same test from the front. onJVXChecked() calls it again after each removal until no entry
// with the value is left.
int firstIndexOfValue(const QComboBox* box, int value)
{
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i).isValid() && box->itemData(i).toInt() == value)
            return i;
    }
    return -1;
}

// Selects the entry and makes sure the field shows its text (typing may have left another).
void selectEntry(QComboBox* box, int index)
{
    // setCurrentIndex() does nothing when the index is already current. With entry 2 current and
    // 0.035 typed over it, choosing entry 2 again would leave 0.035 in the field, hence the
    // explicit text below.
    box->setCurrentIndex(index);
    if (box->isEditable() && box->currentText() != box->itemText(index))
        box->setEditText(box->itemText(index));
}

// One row of a fixed list: value becomes the item's data, which the finders above compare, while
// text is only shown, and is looked up for translation when translated is set.
struct ListEntry
{
    const char* text;
    int value;
    bool translated;
};

void fillList(QComboBox* box, std::initializer_list<ListEntry> entries)
{
    for (const ListEntry& e : entries) {
        // tr() is called on the panel's class because the QT_TR_NOOP marks stand in its member
        // function, which puts the texts in that class's translation context.
        const QString text = e.translated ? TevkThicknessConfigWidget::tr(e.text) : QString::fromLatin1(e.text);
        box->addItem(text, e.value);
    }
}
} // namespace

// The order matters: the controls are built, filled while no handler listens, and only then
// connected, so the starting values are not taken as edits. The resin choice is connected here
// once and resetConnect() leaves it alone, so a resin change refills the dependent lists even
// while a range is being shown.
TevkThicknessConfigWidget::TevkThicknessConfigWidget(QWidget* parent, TevkSliceConfigureModel* model, bool upper)
    : TevkWidget(parent), m_model(model), m_upper(upper),
      m_printerType(TevkPrinterTypeMgr::getInstance()->getPrinterType())
{
    setObjectName(upper ? QStringLiteral("upThicknessWidget") : QStringLiteral("downThicknessWidget"));
    buildControls();
    resetParameters(QString());
    resetConnect(true);
    // The typed number fields show, when left, the value that counts (as the exposure field does).
    for (QComboBox* field : {static_cast<QComboBox*>(m_thicknessBox), static_cast<QComboBox*>(m_cooldownBox),
                             static_cast<QComboBox*>(m_heightBox)}) {
        // The box passes its focus events on to its line: both are watched.
        field->installEventFilter(this);
        if (field->lineEdit())
            field->lineEdit()->installEventFilter(this);
    }

    connect(m_resinBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TevkThicknessConfigWidget::resinIndexChanged);
    connect(m_resinButton, &QPushButton::clicked, this, &TevkThicknessConfigWidget::onTypeBtnClicked);
    connect(m_preferenceButton, &QPushButton::clicked, this, &TevkThicknessConfigWidget::onPreferenceBtnClicked);
    connect(m_shrinkHelp, &QPushButton::clicked, this, &TevkThicknessConfigWidget::onShrinkHelpBtnClicked);
    connect(m_flickerHelp, &QPushButton::clicked, this, &TevkThicknessConfigWidget::onFlickerHelpBtnClicked);
    connect(m_jvxInfo, &QPushButton::clicked, this, &TevkThicknessConfigWidget::onJvxInfoBtnClicked);
    connect(m_offsetHelp, &QPushButton::clicked, this, &TevkThicknessConfigWidget::on_m_Offset_info_clicked);
    // Only the lower panel builds this button and only the upper one the Advanced button, so each
    // is tested before it is connected.
    if (m_settingInfo)
        connect(m_settingInfo, &QPushButton::clicked, this, &TevkThicknessConfigWidget::onSettingInfoBtnClicked);
    if (m_advancedButton) {
        connect(m_advancedButton, &QPushButton::clicked, this, [this] {
            slotExtension();
            emit advanceTriggered();
        });
    }
    if (m_model) {
        connect(m_model, &TevkSliceConfigureModel::resinSettingAdded, this,
                &TevkThicknessConfigWidget::onResinSettingAdded);
        connect(m_model, &TevkSliceConfigureModel::resinSettingModified, this,
                &TevkThicknessConfigWidget::onResinSettingModified);
        connect(m_model, &TevkSliceConfigureModel::resinSettingRemoved, this,
                &TevkThicknessConfigWidget::onResinSettingRemoved);
    }
    // Registered after the controls and connections are in place, because updateType() uses them
    // as soon as the manager calls it.
    TevkPrinterTypeMgr::getInstance()->registerUpdater(this);
    // The layer editor shows the panels in the slicing mode only.
    hide();
}

TevkThicknessConfigWidget::~TevkThicknessConfigWidget()
{
    // Without this the manager would keep a pointer to a destroyed panel and could call
    // updateType() on it.
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
}

// Creates the controls and layouts; the handlers that turn changes into edits are connected later,
// by resetConnect(). Several widgets are made as children of the panel and move to their column
// when a layout there takes them, so the parent passed at creation is not the final one.
void TevkThicknessConfigWidget::buildControls()
{
    // Main column.
    m_resinBox = new QComboBox(this);
    m_resinBox->setObjectName(QStringLiteral("resinTypeBox"));
    m_resinBox->setFixedSize(155, 20);
    m_resinButton = new QPushButton(QStringLiteral("..."), this);
    m_resinButton->setObjectName(QStringLiteral("btn_myPreference"));
    m_resinButton->setFixedSize(20, 20);

    m_preferenceBox = new QComboBox(this);
    m_preferenceBox->setObjectName(QStringLiteral("preferenceBox"));
    m_preferenceBox->setFixedSize(155, 20);
    m_preferenceButton = new QPushButton(QStringLiteral("..."), this);
    m_preferenceButton->setObjectName(QStringLiteral("btn_myPreference"));
    m_preferenceButton->setFixedSize(20, 20);

    m_thicknessBox = new TevkComboBox(this);
    m_thicknessBox->setObjectName(QStringLiteral("thicknessBox"));
    m_thicknessBox->setFixedSize(175, 20);
    m_thicknessBox->setRegExpValidator(typedField(m_thicknessBox));
    m_thicknessBox->mmlabelshow();
    TevkNumberField::attach(m_thicknessBox, kThicknessMin, kThicknessMax, kThicknessDecimals)->setStep(kThicknessStep);

    m_exposureEdit = new TevkLineEdit(this);
    m_exposureEdit->setFixedSize(175, 20);
    // The field shows the decimals the printer's job keeps (setExposure) and takes as many: a time
    // the job would have to cut is refused whole, with a word, instead.
    m_exposureEdit->setObjectName(QStringLiteral("exposureEdit"));
    m_exposureEdit->setNumberRange(kExposureMin, kExposureMax, exposureDecimals(m_printerType));
    m_exposureEdit->n = 0.1f;
    m_exposureEdit->b_stepEnabled = true;
    m_exposureEdit->secondlabelshow();
    // A cleared, half-typed or refused time counts as the last one given (getValueFromView):
    // shown so. The callback reads m_info: it goes with this panel's members, not with the panel,
    // whose base destructor still takes the focus from the field.
    connect(m_exposureEdit, &TevkLineEdit::numberTaken, this,
            [this](double seconds) { m_exposureBehind = static_cast<float>(seconds); });
    m_exposureEdit->setValueInUse(&m_membersAlive, [this] {
        return TevkNumberField::format(static_cast<double>(m_info.exposure), exposureDecimals(m_printerType));
    });

    m_cooldownBox = new TevkComboBox(this);
    m_cooldownBox->setObjectName(QStringLiteral("cooldownBox"));
    m_cooldownBox->setFixedSize(175, 20);
    m_cooldownBox->setRegExpValidator(typedField(m_cooldownBox));
    m_cooldownBox->secondlabelshow();
    // The bounds do not touch the list's entries. Auto has the value -1, outside 0 to 25, and
    // still counts, because editableValue() matches entries before it checks the range.
    TevkNumberField::attach(m_cooldownBox, kCooldownTypedMin, kCooldownTypedMax, 0);
    // A typed value counts as its number; it never becomes an entry without a value.
    m_cooldownBox->setInsertPolicy(QComboBox::NoInsert);

    m_flickerBox = new QCheckBox(this);
    m_flickerBox->setObjectName(QStringLiteral("flickerBox"));
    m_flickerBox->setFixedHeight(20);
    m_flickerHelp = helpButton(QStringLiteral("flickeringHelp"), tr("Refer to the help of Flickering Settings"), this);
    auto* flickerSpace = new QLabel(this);
    flickerSpace->setFixedSize(90, 20);
    m_flickerField = new QWidget(this);
    {
        auto* layout = new QHBoxLayout(m_flickerField);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_flickerBox);
        layout->addWidget(flickerSpace);
        layout->addSpacing(10);
        layout->addWidget(m_flickerHelp);
        layout->addSpacing(7);
    }
    m_flickerLabel = mainLabel(tr("Edge Flickering:"), this);
    m_preferenceLabel = mainLabel(tr("Preference:"), this);
    m_preferenceLabel->setObjectName(QStringLiteral("preferenceLabel"));
    m_flickerLabel->setObjectName(QStringLiteral("flickerLabel"));
    m_preferenceField = row(this, {m_preferenceBox, m_preferenceButton});

    auto* mainWidget = new QWidget(this);
    mainWidget->setObjectName(QStringLiteral("mainColumn"));
    auto* mainForm = new QFormLayout;
    mainForm->setVerticalSpacing(1);
    mainForm->addRow(mainLabel(tr("Resin Type:"), mainWidget), row(mainWidget, {m_resinBox, m_resinButton}));
    mainForm->addRow(m_preferenceLabel, m_preferenceField);
    mainForm->addRow(mainLabel(tr("Thickness:"), mainWidget), m_thicknessBox);
    mainForm->addRow(mainLabel(tr("Exposure Time:"), mainWidget), m_exposureEdit);
    mainForm->addRow(mainLabel(tr("Cool Down Time:"), mainWidget), m_cooldownBox);
    mainForm->addRow(m_flickerLabel, m_flickerField);
    auto* bottomBar = new QHBoxLayout;
    bottomBar->setContentsMargins(0, 0, 0, 0);
    bottomBar->addStretch();
    // The Advanced button belongs to the upper panel. The lower one has a help button in that
    // place, so slotExtension() tests for the button before it changes the text.
    if (m_upper) {
        m_advancedButton = new TevkTextButton(mainWidget);
        m_advancedButton->setObjectName(QStringLiteral("advancedButton"));
        m_advancedButton->setFixedSize(98, 20);
        m_advancedButton->setText(tr("<< Advanced"));
        bottomBar->addWidget(m_advancedButton, 0, Qt::AlignTop);
    } else {
        m_settingInfo = helpButton(QStringLiteral("settingInfo"),
                                   tr("Refer to the help of printing parameters settings"), mainWidget);
        bottomBar->addWidget(m_settingInfo, 1, Qt::AlignRight);
    }
    bottomBar->addSpacing(7);
    auto* mainColumn = new QVBoxLayout(mainWidget);
    mainColumn->setContentsMargins(3, 3, 3, 0);
    mainColumn->addLayout(mainForm);
    mainColumn->addLayout(bottomBar);

    // Advanced column.
    m_advancedWidget = new QWidget(this);
    m_advancedWidget->setObjectName(QStringLiteral("advancedColumn"));
    QWidget* adv = m_advancedWidget;
    m_shrinkSpin = new QDoubleSpinBox(adv);
    m_shrinkSpin->setObjectName(QStringLiteral("shrinkSpin"));
    m_shrinkSpin->setFixedSize(110, 20);
    m_shrinkSpin->setDecimals(kShrinkDecimals);
    m_shrinkSpin->setSuffix(QStringLiteral("mm"));
    m_shrinkSpin->setRange(kShrinkMin, kShrinkMax);
    m_shrinkSpin->setSingleStep(0.1);
    m_shrinkSpin->setValue(0.0);
    TevkNumberField::attach(m_shrinkSpin, kShrinkMin, kShrinkMax, kShrinkDecimals);
    m_shrinkHelp = helpButton(QStringLiteral("shrinkHelp"), tr("Refer to the help of Shrink Settings"), adv);

    m_offsetXSpin = new QDoubleSpinBox(adv);
    m_offsetXSpin->setObjectName(QStringLiteral("offsetXSpin"));
    m_offsetYSpin = new QDoubleSpinBox(adv);
    m_offsetYSpin->setObjectName(QStringLiteral("offsetYSpin"));
    for (QDoubleSpinBox* spin : {m_offsetXSpin, m_offsetYSpin}) {
        spin->setFixedSize(110, 20);
        // Decimals come first: a QDoubleSpinBox rounds its range and value to the decimals it has
        // at that moment, two by default, so numbers set earlier would lose their third and fourth
        // places.
        spin->setDecimals(kOffsetDecimals);
        spin->setRange(kOffsetMin, kOffsetMax);
        spin->setSingleStep(0.0001);
        spin->setValue(0.9);
        TevkNumberField::attach(spin, kOffsetMin, kOffsetMax, kOffsetDecimals);
    }
    m_offsetHelp = helpButton(QString(), tr("Refer to the help of offset settings"), adv);
    m_offsetHelp->setStyleSheet(
        QStringLiteral("QPushButton , QPushButton:pressed{border-image: url(:/image/infoLink.png); }"));

    m_speedBox = new QComboBox(adv);
    m_speedBox->setObjectName(QStringLiteral("speedBox"));
    m_speedBox->setFixedSize(110, 20);

    m_heightBox = new TevkComboBox(adv);
    m_heightBox->setObjectName(QStringLiteral("heightBox"));
    m_heightBox->setFixedSize(110, 20);
    m_heightBox->setRegExpValidator(typedField(m_heightBox));
    m_heightBox->mmlabelshow();
    TevkNumberField::attach(m_heightBox, kHeightTypedMin, kHeightTypedMax, 0);
    m_heightBox->setInsertPolicy(QComboBox::NoInsert);

    m_powerSpin = new QSpinBox(adv);
    m_powerSpin->setObjectName(QStringLiteral("powerSpin"));
    m_powerSpin->setFixedSize(110, 20);
    m_powerSpin->setRange(kPowerMin, kPowerMax);
    m_powerSpin->setSingleStep(1);
    m_powerSpin->setValue(250);
    TevkNumberField::attach(m_powerSpin, kPowerMin, kPowerMax, 0);

    m_infillSlider = new QSlider(Qt::Horizontal, adv);
    m_infillSlider->setObjectName(QStringLiteral("infillSlider"));
    // The slider counts tenths of full infill: 7 stands for 70%.
    m_infillSlider->setRange(0, 10);
    m_infillSlider->setSingleStep(1);
    m_infillSlider->setValue(10);
    // Written out to match the slider's starting 10, since no handler is connected yet that would
    // derive it.
    m_infillPercent = new QLabel(QStringLiteral("100%"), adv);
    m_infillPercent->setObjectName(QStringLiteral("infillPercent"));
    m_infillPercent->setFixedWidth(27);

    m_jvxBox = new QCheckBox(adv);
    m_jvxBox->setObjectName(QStringLiteral("jvxBox"));
    m_jvxBox->setFixedHeight(20);
    m_jvxInfo = new QPushButton(adv);
    m_jvxInfo->setObjectName(QStringLiteral("jvxInfo"));
    m_jvxInfo->setFixedSize(5, 18);
    m_jvxInfo->setToolTip(tr("JVX mode requirements and model design specification"));
    m_jvxInfo->setCursor(Qt::PointingHandCursor);

    m_pauseBox = new QCheckBox(adv);
    m_pauseBox->setObjectName(QStringLiteral("pauseBox"));
    m_pauseBox->setFixedHeight(20);

    m_speedLabel = advancedLabel(tr("Motor Speed:"), adv);
    m_speedLabel->setObjectName(QStringLiteral("speedLabel"));
    m_powerLabel = advancedLabel(tr("LED Power:"), adv);
    m_powerLabel->setObjectName(QStringLiteral("powerLabel"));
    m_infillLabel = advancedLabel(tr("Infill:"), adv);
    m_infillLabel->setObjectName(QStringLiteral("infillLabel"));
    m_jvxLabel = advancedLabel(tr("JVX:"), adv);
    m_jvxLabel->setObjectName(QStringLiteral("jvxLabel"));
    m_pauseLabel = advancedLabel(tr("Pause:"), adv);
    m_pauseLabel->setObjectName(QStringLiteral("pauseLabel"));
    m_infillField = row(adv, {m_infillSlider, m_infillPercent});
    m_jvxField = new QWidget(adv);
    {
        auto* layout = new QHBoxLayout(m_jvxField);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_jvxBox);
        layout->addSpacing(100);
        layout->addWidget(m_jvxInfo, 1, Qt::AlignRight);
    }

    auto* advancedForm = new QFormLayout;
    advancedForm->setVerticalSpacing(1);
    advancedForm->addRow(advancedLabel(tr("Shrink:"), adv), row(adv, {m_shrinkSpin, m_shrinkHelp}));
    advancedForm->addRow(advancedLabel(tr("Offset X:"), adv), m_offsetXSpin);
    advancedForm->addRow(advancedLabel(tr("Offset Y:"), adv), row(adv, {m_offsetYSpin, m_offsetHelp}));
    advancedForm->addRow(m_speedLabel, m_speedBox);
    advancedForm->addRow(advancedLabel(tr("Rise Height:"), adv), m_heightBox);
    advancedForm->addRow(m_powerLabel, m_powerSpin);
    advancedForm->addRow(m_infillLabel, m_infillField);
    advancedForm->addRow(m_jvxLabel, m_jvxField);
    advancedForm->addRow(m_pauseLabel, m_pauseBox);
    auto* advancedColumn = new QVBoxLayout(adv);
    advancedColumn->setContentsMargins(3, 3, 3, 0);
    advancedColumn->addLayout(advancedForm);
    advancedColumn->addStretch();
    // The lower panel has no pause row. updateViewByPrinterType() tests m_upper as well, since
    // showing the row by printer type would otherwise bring it back here.
    if (!m_upper) {
        m_pauseLabel->hide();
        m_pauseBox->hide();
    }

    auto* panel = new QHBoxLayout(this);
    // The controls stand on the white body, inside the shadow band.
    panel->setContentsMargins(12, 12, 12, 12);
    panel->setSpacing(0);
    panel->addWidget(mainWidget, 0, Qt::AlignTop);
    panel->addWidget(m_advancedWidget, 0, Qt::AlignTop);
    // Holds the panel at its layout's size hint, so it grows and shrinks with the rows a printer
    // type hides and with the advanced column.
    panel->setSizeConstraint(QLayout::SetFixedSize);
    m_advancedWidget->hide();

    // The held flicker value and ratio: children of the panel outside every layout, never shown.
    m_flickerValueSpin = new QDoubleSpinBox(this);
    m_flickerValueSpin->setObjectName(QStringLiteral("flickerValueHeld"));
    m_flickerValueSpin->setRange(kFlickerValueMin, kFlickerValueMax);
    m_flickerValueSpin->setDecimals(0);
    m_flickerValueSpin->setValue(1.0);
    m_flickerValueSpin->hide();
    m_flickerRatioBox = new QComboBox(this);
    m_flickerRatioBox->setObjectName(QStringLiteral("flickerRatioHeld"));
    m_flickerRatioBox->hide();

    // A refusal's word stands until the next key or click in this panel.
    for (QWidget* field : std::initializer_list<QWidget*>{m_thicknessBox, m_exposureEdit, m_cooldownBox, m_shrinkSpin,
                                                          m_offsetXSpin, m_offsetYSpin, m_heightBox, m_powerSpin})
        TevkNumberField::of(field)->setPanel(this);
}

int TevkThicknessConfigWidget::exposureDecimals(const QString& type)
{
    // The same split as the slicer's: the TORVU C series writes an image job, every other printer
    // a vector job.
    return groupOf(type) == TypeGroup::ImageJob ? kImageJobExposureDecimals : kVectorJobExposureDecimals;
}

// False for a field without a TevkNumberField, whose text then counts at once.
bool TevkThicknessConfigWidget::isTyping(const QWidget* field)
{
    const TevkNumberField* judge = TevkNumberField::of(field);
    return judge && judge->isTyping();
}

// Each list is filled only while it is empty, so another call on a printer change keeps the
// selection and the entries that the flicker switch or the fast mode have added or removed. The
// value -1 stands for Auto.
void TevkThicknessConfigWidget::fillFixedLists()
{
    if (m_cooldownBox->count() == 0) {
        fillList(m_cooldownBox, {{QT_TR_NOOP("Auto"), -1, true},
                                 {"0", 0, false},
                                 {"1", 1, false},
                                 {"2", 2, false},
                                 {"3", 3, false},
                                 {"5", 5, false},
                                 {"10", 10, false},
                                 {"15", 15, false},
                                 {"20", 20, false}});
    }
    // The value n behind an entry belongs to about 100 / (n + 1) percent: 0 is 100%, 5 is 17%, 99
    // is 1%. The code compares the values; the texts are only shown.
    if (m_flickerRatioBox->count() == 0) {
        fillList(m_flickerRatioBox, {{QT_TR_NOOP("100%"), 0, true},
                                     {QT_TR_NOOP("50%"), 1, true},
                                     {QT_TR_NOOP("33%"), 2, true},
                                     {QT_TR_NOOP("25%"), 3, true},
                                     {QT_TR_NOOP("20%"), 4, true},
                                     {QT_TR_NOOP("17%"), 5, true},
                                     {QT_TR_NOOP("14%"), 6, true},
                                     {QT_TR_NOOP("12%"), 7, true},
                                     {QT_TR_NOOP("11%"), 8, true},
                                     {QT_TR_NOOP("10%"), 9, true},
                                     {QT_TR_NOOP("9%"), 10, true},
                                     {QT_TR_NOOP("8%"), 11, true},
                                     {QT_TR_NOOP("7%"), 13, true},
                                     {QT_TR_NOOP("6%"), 16, true},
                                     {QT_TR_NOOP("5%"), 19, true},
                                     {QT_TR_NOOP("4%"), 24, true},
                                     {QT_TR_NOOP("3%"), 32, true},
                                     {QT_TR_NOOP("2%"), 49, true},
                                     {QT_TR_NOOP("1%"), 99, true}});
    }
    if (m_speedBox->count() == 0) {
        fillList(m_speedBox, {{QT_TR_NOOP("Auto"), -1, true},
                              {QT_TR_NOOP("High"), 3, true},
                              {QT_TR_NOOP("Medium"), 5, true},
                              {QT_TR_NOOP("Low"), 10, true}});
    }
    if (m_heightBox->count() == 0)
        fillList(m_heightBox, {{QT_TR_NOOP("Auto"), -1, true}, {"3", 3, false}, {"8", 8, false}, {"15", 15, false}});
}

// ---- Reading and sending ----

int TevkThicknessConfigWidget::editableValue(const QComboBox* box, int low, int high, int kept)
{
    // Turns the text of an editable list into its value. A text equal to an entry gives that
    // entry's data whatever the bounds: "Auto" gives -1, and the fast mode's "0" gives height 0
    // although typed heights start at 1. Otherwise a whole number from low to high counts, so a
    // typed 7 seconds is taken, while an empty text, a word or 30 seconds gives back kept.
    const QString text = box->currentText();
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == text && box->itemData(i).isValid())
            return box->itemData(i).toInt();
    }
    bool ok = false;
    const int typed = text.toInt(&ok);
    if (ok && typed >= low && typed <= high)
        return typed;
    return kept;
}

// Rebuilds m_info from the controls, except preferenceName, which is set where a preference is
// chosen or shown. A typed field whose text cannot be used leaves the earlier value standing, so
// m_info must already belong to the shown range when the user starts to edit; the other fields are
// overwritten on each call.
void TevkThicknessConfigWidget::getValueFromView()
{
    // With no current entry the data is an invalid QVariant, and the resin id becomes 0.
    m_info.resinType = m_resinBox->currentData().toInt();
    // What is being typed counts only once the field is left and takes it (TevkNumberField): until
    // then the value before stays.
    if (!isTyping(m_thicknessBox)) {
        const double thickness = m_thicknessBox->currentText().toDouble();
        if (thickness > 0.0)
            m_info.thickness = thickness;
    }
    if (m_exposureEdit->holdsTakenValue()) {
        // The text shows the time behind it in this printer's form (7.25 s as "7.3" where the job
        // keeps tenths, and the job then rounds it alike): that time is read, not its rounding.
        double exposure = 0.0;
        // A text that differs from the form of the time behind it is parsed instead, with three
        // decimals, the finer of the two job formats, so a time in either printer's form is
        // accepted.
        if (m_exposureEdit->text() ==
            TevkNumberField::format(static_cast<double>(m_exposureBehind), exposureDecimals(m_printerType)))
            m_info.exposure = m_exposureBehind;
        else if (TevkNumberField::read(m_exposureEdit->text(), kExposureMin, kExposureMax, kImageJobExposureDecimals,
                                       0.0, &exposure, nullptr))
            m_info.exposure = static_cast<float>(exposure);
    }
    if (!isTyping(m_cooldownBox))
        m_info.cooldown = editableValue(m_cooldownBox, kCooldownTypedMin, kCooldownTypedMax, m_info.cooldown);
    m_info.offsetX = static_cast<float>(m_offsetXSpin->value());
    m_info.offsetY = static_cast<float>(m_offsetYSpin->value());
    m_info.pixelShrink = static_cast<float>(m_shrinkSpin->value());
    m_info.flicker = m_flickerBox->isChecked();
    m_info.flickerValue = static_cast<float>(m_flickerValueSpin->value());
    // Reads 0, the value of the 100% entry, when the held list has no current entry;
    // on_sel_thickness() relies on that.
    m_info.flickerRatio = static_cast<float>(m_flickerRatioBox->currentData().toInt());
    m_info.speed = m_speedBox->currentData().toInt();
    if (!isTyping(m_heightBox))
        m_info.height = editableValue(m_heightBox, kHeightTypedMin, kHeightTypedMax, m_info.height);
    m_info.infill = m_infillSlider->value();
    m_info.pause = m_pauseBox->isChecked();
    m_info.jvx = m_jvxBox->isChecked();
    m_info.ledPower = m_powerSpin->value();
}

// The common end of the value handlers. While m_applying is set, code is filling the panel, and a
// send would write a half-filled range back. The whole of m_info goes out, not just the field that
// changed.
void TevkThicknessConfigWidget::sendIfEditing()
{
    if (m_applying)
        return;
    getValueFromView();
    emit updateParameterinMemory(m_info);
}

// Switches the handler that pulls a thickness's recommended values. The disconnect in front makes
// the call repeatable: two attaches still leave one connection, so a choice runs once. The text
// handler on_editChanged_thickness() is not affected.
void TevkThicknessConfigWidget::attachThicknessChoice(bool attach)
{
    const auto signal = QOverload<int>::of(&QComboBox::currentIndexChanged);
    disconnect(m_thicknessBox, signal, this, &TevkThicknessConfigWidget::thicknessIndexChanged);
    if (attach)
        connect(m_thicknessBox, signal, this, &TevkThicknessConfigWidget::thicknessIndexChanged);
}

// The same switch for the preference choice. Clearing the list moves the current index to -1,
// which an attached handler would take for the choice of a set without a name, so callers detach
// it around clear().
void TevkThicknessConfigWidget::attachPreferenceChoice(bool attach)
{
    const auto signal = QOverload<int>::of(&QComboBox::currentIndexChanged);
    disconnect(m_preferenceBox, signal, this, &TevkThicknessConfigWidget::preferenceIndexChanged);
    if (attach)
        connect(m_preferenceBox, signal, this, &TevkThicknessConfigWidget::preferenceIndexChanged);
}

// Switches the handlers that turn a control's change into an edit. A control added to the panel
// needs a line in both halves: without the disconnect its handler would run while a range is being
// shown, and each later attach would make it run once more per change.
void TevkThicknessConfigWidget::resetConnect(bool attach)
{
    // Every pair is taken off first, so attaching never doubles one (the resin change attaches
    // the thickness and preference choices by itself).
    const auto index = QOverload<int>::of(&QComboBox::currentIndexChanged);
    const auto dbl = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    const auto integer = QOverload<int>::of(&QSpinBox::valueChanged);
    attachPreferenceChoice(attach);
    attachThicknessChoice(attach);
    disconnect(m_thicknessBox, &QComboBox::editTextChanged, this, &TevkThicknessConfigWidget::on_editChanged_thickness);
    disconnect(m_exposureEdit, &QLineEdit::textChanged, this, &TevkThicknessConfigWidget::onExposureEdited);
    disconnect(m_cooldownBox, index, this, &TevkThicknessConfigWidget::cooldownIndexChanged);
    disconnect(m_cooldownBox, &QComboBox::editTextChanged, this, &TevkThicknessConfigWidget::on_editChanged_cooldown);
    disconnect(m_shrinkSpin, dbl, this, &TevkThicknessConfigWidget::onShrinkValueChanged);
    disconnect(m_offsetXSpin, dbl, this, &TevkThicknessConfigWidget::onOffsetXChanged);
    disconnect(m_offsetYSpin, dbl, this, &TevkThicknessConfigWidget::onOffsetYChanged);
    disconnect(m_flickerValueSpin, dbl, this, &TevkThicknessConfigWidget::onFlickerValueChanged);
    disconnect(m_flickerRatioBox, index, this, &TevkThicknessConfigWidget::flickerRatioIndexChanged);
    disconnect(m_speedBox, index, this, &TevkThicknessConfigWidget::speedIndexChanged);
    disconnect(m_heightBox, index, this, &TevkThicknessConfigWidget::heightIndexChanged);
    disconnect(m_heightBox, &QComboBox::editTextChanged, this, &TevkThicknessConfigWidget::on_editChanged_height);
    disconnect(m_infillSlider, &QSlider::valueChanged, this, &TevkThicknessConfigWidget::onInfillValueChanged);
    disconnect(m_pauseBox, &QCheckBox::toggled, this, &TevkThicknessConfigWidget::onPauseChecked);
    disconnect(m_flickerBox, &QCheckBox::toggled, this, &TevkThicknessConfigWidget::onFlickerChecked);
    disconnect(m_jvxBox, &QCheckBox::toggled, this, &TevkThicknessConfigWidget::onJVXChecked);
    disconnect(m_powerSpin, integer, this, &TevkThicknessConfigWidget::onPowerValueChanged);
    // Remembered so that code which detaches a choice for a refill can put back the state it
    // found, instead of attaching it in the middle of showing a range.
    m_attached = attach;
    if (!attach)
        return;
    connect(m_thicknessBox, &QComboBox::editTextChanged, this, &TevkThicknessConfigWidget::on_editChanged_thickness);
    connect(m_exposureEdit, &QLineEdit::textChanged, this, &TevkThicknessConfigWidget::onExposureEdited);
    connect(m_cooldownBox, index, this, &TevkThicknessConfigWidget::cooldownIndexChanged);
    connect(m_cooldownBox, &QComboBox::editTextChanged, this, &TevkThicknessConfigWidget::on_editChanged_cooldown);
    connect(m_shrinkSpin, dbl, this, &TevkThicknessConfigWidget::onShrinkValueChanged);
    connect(m_offsetXSpin, dbl, this, &TevkThicknessConfigWidget::onOffsetXChanged);
    connect(m_offsetYSpin, dbl, this, &TevkThicknessConfigWidget::onOffsetYChanged);
    connect(m_flickerValueSpin, dbl, this, &TevkThicknessConfigWidget::onFlickerValueChanged);
    connect(m_flickerRatioBox, index, this, &TevkThicknessConfigWidget::flickerRatioIndexChanged);
    connect(m_speedBox, index, this, &TevkThicknessConfigWidget::speedIndexChanged);
    connect(m_heightBox, index, this, &TevkThicknessConfigWidget::heightIndexChanged);
    connect(m_heightBox, &QComboBox::editTextChanged, this, &TevkThicknessConfigWidget::on_editChanged_height);
    connect(m_infillSlider, &QSlider::valueChanged, this, &TevkThicknessConfigWidget::onInfillValueChanged);
    connect(m_pauseBox, &QCheckBox::toggled, this, &TevkThicknessConfigWidget::onPauseChecked);
    connect(m_flickerBox, &QCheckBox::toggled, this, &TevkThicknessConfigWidget::onFlickerChecked);
    connect(m_jvxBox, &QCheckBox::toggled, this, &TevkThicknessConfigWidget::onJVXChecked);
    connect(m_powerSpin, integer, this, &TevkThicknessConfigWidget::onPowerValueChanged);
}

// The choice handlers take the chosen entry's text.

void TevkThicknessConfigWidget::resinIndexChanged(int index)
{
    on_sel_type(m_resinBox->itemText(index));
}

void TevkThicknessConfigWidget::preferenceIndexChanged(int index)
{
    onPreferenceIndexChanged(m_preferenceBox->itemText(index));
}

void TevkThicknessConfigWidget::thicknessIndexChanged(int index)
{
    on_sel_thickness(m_thicknessBox->itemText(index));
}

void TevkThicknessConfigWidget::cooldownIndexChanged(int index)
{
    onCooldownActived(m_cooldownBox->itemText(index));
}

void TevkThicknessConfigWidget::flickerRatioIndexChanged(int index)
{
    onFlickerRatioActived(m_flickerRatioBox->itemText(index));
}

void TevkThicknessConfigWidget::speedIndexChanged(int index)
{
    onSpeedActived(m_speedBox->itemText(index));
}

void TevkThicknessConfigWidget::heightIndexChanged(int index)
{
    onLiftHeightActived(m_heightBox->itemText(index));
}

// ---- Value handlers ----

void TevkThicknessConfigWidget::onExposureEdited(const QString&)
{
    // Keys typed so far do not count yet, so a send now would only repeat the kept time.
    if (!isTyping(m_exposureEdit))
        sendIfEditing();
}

void TevkThicknessConfigWidget::onCooldownActived(const QString&)
{
    sendIfEditing();
}

void TevkThicknessConfigWidget::on_editChanged_cooldown(const QString& text)
{
    // Clearing the field empties the text, which names no cool-down. There is no number test as in
    // the height and thickness handlers, so Auto passes here too.
    if (!text.isEmpty() && !isTyping(m_cooldownBox))
        sendIfEditing();
}

void TevkThicknessConfigWidget::onShrinkValueChanged(double)
{
    sendIfEditing();
}

void TevkThicknessConfigWidget::onOffsetXChanged(double)
{
    sendIfEditing();
}

void TevkThicknessConfigWidget::onOffsetYChanged(double)
{
    sendIfEditing();
}

void TevkThicknessConfigWidget::onFlickerValueChanged(double)
{
    sendIfEditing();
}

void TevkThicknessConfigWidget::onFlickerRatioActived(const QString&)
{
    sendIfEditing();
}

void TevkThicknessConfigWidget::onSpeedActived(const QString&)
{
    sendIfEditing();
}

void TevkThicknessConfigWidget::onLiftHeightActived(const QString&)
{
    sendIfEditing();
}

void TevkThicknessConfigWidget::on_editChanged_height(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Only a nonzero number is sent from the text. Auto and the fast mode's 0 arrive through
    // heightIndexChanged() when they are chosen from the list.
    if (!text.isEmpty() && ok && value != 0 && !isTyping(m_heightBox))
        sendIfEditing();
}

void TevkThicknessConfigWidget::on_editChanged_thickness(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A leading "0" or "0." is no thickness yet, and neither is the empty text that clearing the
    // list leaves.
    if (!text.isEmpty() && ok && value != 0.0 && !isTyping(m_thicknessBox))
        sendIfEditing();
}

void TevkThicknessConfigWidget::onInfillValueChanged(int value)
{
    // The percentage follows the slider whoever moves it.
    m_infillPercent->setText(QString::number(value * 10) + QLatin1Char('%'));
    sendIfEditing();
}

void TevkThicknessConfigWidget::onPauseChecked(bool)
{
    sendIfEditing();
}

void TevkThicknessConfigWidget::onPowerValueChanged(int)
{
    sendIfEditing();
}

// ---- Putting a range into the panel ----

void TevkThicknessConfigWidget::onChangeViewParameter(SliceInfo info, bool isFirstThree)
{
    // Kept as it came, so that updateType() can show the range again once the lists have changed.
    m_shown = info;
    m_hasShown = true;
    // Both guards are needed. Detaching keeps the choice handlers from writing recommended values
    // over the range's own; m_applying keeps the resin change, which stays connected, from
    // applying a default set or announcing a new resin.
    m_applying = true;
    resetConnect(false);
    // The resin goes first, because its change refills the thickness and preference lists in which
    // the next values are looked up.
    setResinType(info.resinType);
    setPreference(info.preferenceName);
    // The range keeps the name it came with when the list offers it; otherwise the entry that
    // stays shown is the one the next edit reports.
    m_info.preferenceName =
        m_preferenceBox->currentText().isEmpty() ? info.preferenceName : m_preferenceBox->currentText();
    // The resin may have changed without its own check of the fast mode (the change is not the
    // user's): the box follows the shown resin, and a flag it cannot print stays off.
    const bool jvxAvailable = isJvxPrinterType(TevkPrinterTypeMgr::getInstance()->getPrinterType()) &&
                              m_resinBox->count() > 0 && isJvxResinType(currentResinId());
    m_jvxBox->setEnabled(jvxAvailable);
    m_jvxBox->setChecked(info.jvx && jvxAvailable);
    setThickness(info.thickness);
    setExposure(info.exposure);
    setCooldown(info.cooldown);
    m_shrinkSpin->setValue(info.pixelShrink);
    m_offsetXSpin->setValue(info.offsetX);
    m_offsetYSpin->setValue(info.offsetY);
    // The held flicker value and ratio follow from the switch alone: 4 and 5 when on, 1 and 0 when
    // off.
    setFlicker(info.flicker);
    m_powerSpin->setValue(info.ledPower);
    // An image job shows the Low entry, value 10, whatever speed the range carries;
    // updateViewByPrinterType() hides the speed row for it.
    if (groupOf(TevkPrinterTypeMgr::getInstance()->getPrinterType()) == TypeGroup::ImageJob)
        setSpeed(10);
    else
        setSpeed(info.speed);
    setHeight(info.height);
    setInfill(info.infill);
    // Written here because the slider's handler, which normally does it, is detached.
    m_infillPercent->setText(QString::number(m_infillSlider->value() * 10) + QLatin1Char('%'));
    m_pauseBox->setChecked(info.pause);
    // Decides which of a table row's two exposures a later thickness choice takes, and which of
    // the resin's two sets the Default preference means.
    m_firstThree = isFirstThree;
    // What a field the user then clears or half types falls back to is this range's, not the one
    // shown before.
    getValueFromView();
    // The guard is cleared whatever it was before, so a caller that must stay silent afterwards
    // has to set it again, as updateType() does.
    m_applying = false;
    resetConnect(true);
}

// ---- View by printer type ----

void TevkThicknessConfigWidget::setRowShown(QWidget* label, QWidget* field, bool shown)
{
    // A form row closes up only when its label and its field are both hidden, so the two are
    // switched together.
    label->setVisible(shown);
    field->setVisible(shown);
}

// Besides showing and hiding rows this resets values. Outside TypeGroup::Other the speed goes to
// 10, pause to off and infill to its maximum; within it a ticked flicker switch is cleared. With
// the handlers attached and m_applying unset, these resets go out as edits, which is why
// updateType() sets the guard first.
void TevkThicknessConfigWidget::updateViewByPrinterType(const QString& type)
{
    const TypeGroup group = groupOf(type);
    const bool imageJob = group == TypeGroup::ImageJob;
    setRowShown(m_preferenceLabel, m_preferenceField, !imageJob);
    setRowShown(m_powerLabel, m_powerSpin, true);
    setRowShown(m_infillLabel, m_infillField, !imageJob);
    setRowShown(m_jvxLabel, m_jvxField, !imageJob);
    if (m_upper)
        setRowShown(m_pauseLabel, m_pauseBox, !imageJob);
    setRowShown(m_flickerLabel, m_flickerField, group != TypeGroup::Other);
    if (group != TypeGroup::Other)
        setSpeed(10);
    setRowShown(m_speedLabel, m_speedBox, !imageJob);
    // The fast mode fixes the motor speed; only it keeps the field disabled on other types.
    m_speedBox->setEnabled(!imageJob && !m_jvxBox->isChecked());

    if (group != TypeGroup::Other) {
        if (m_pauseBox->isChecked())
            m_pauseBox->setChecked(false);
        if (m_infillSlider->value() < m_infillSlider->maximum())
            m_infillSlider->setValue(m_infillSlider->maximum());
    } else if (m_flickerBox->isChecked()) {
        m_flickerBox->setChecked(false);
        // Called besides clearing the box, because the toggle handler may be detached and because
        // it also announces the change through initFrinkByPrinterType.
        initFrinkStatus(false);
    }
    adjustSize();
}

void TevkThicknessConfigWidget::initViewStatusByPrinterType()
{
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    // The fast mode is settled first: whether the next call enables the speed field depends on the
    // box.
    updateJvxState(type);
    updateViewByPrinterType(type);
}

void TevkThicknessConfigWidget::updateType(const QString& type)
{
    // The printer already chosen, told again (opening its panel, a start): nothing changes, as
    // the layer editor changes nothing either.
    if (type == m_printerType)
        return;
    // Must change before applyExposureDecimals(), which formats the time for m_printerType.
    m_printerType = type;
    applyExposureDecimals();
    // The layer editor has already put the new printer's values into every range and shown the
    // selected ones here: the panel only builds its lists and rows for the printer, sending
    // nothing, and shows the range again in them. A panel's own send here would carry one range
    // of what the panel showed before and miss the ranges not shown.
    const bool applying = m_applying;
    // The earlier state is put back at the end rather than assumed to be false, so a call from
    // within a running fill does not end that fill's silence.
    m_applying = true;
    resetParameters(type);
    updateJvxState(type);
    // The range is shown in the new lists first: its resin decides whether the fast mode is
    // offered, and a range that left or regained the fast mode with the printer needs the
    // mode's own lists (a rise height of 0 is in the fast mode's list only).
    if (m_hasShown && !applying) {
        onChangeViewParameter(m_shown, m_firstThree);
        // onChangeViewParameter() ends by clearing the guard and attaching the handlers, while the
        // list and row changes below must still send nothing.
        m_applying = true;
    }
    // Showing the range ticks or clears the box with its handler detached, so the lists can lag
    // behind it. m_fastModeLists tells which lists are in place; on a mismatch the handler is
    // called directly.
    if (m_fastModeLists != m_jvxBox->isChecked())
        onJVXChecked(m_jvxBox->isChecked());
    updateViewByPrinterType(type);
    m_applying = applying;
    // Shown a second time because the list swap and the row update may have written their own
    // values over the range's.
    if (m_hasShown && !applying)
        onChangeViewParameter(m_shown, m_firstThree);
}

void TevkThicknessConfigWidget::slotExtension()
{
    // isHidden() tells whether the column itself was hidden, so the test also holds while the
    // whole panel is out of sight; isVisible() would then be false even for an open column.
    if (m_advancedWidget->isHidden()) {
        m_advancedWidget->show();
        if (m_advancedButton)
            m_advancedButton->setText(tr(">> Advanced"));
    } else {
        m_advancedWidget->hide();
        if (m_advancedButton)
            m_advancedButton->setText(tr("<< Advanced"));
    }
    // Resized before the signal, so that a receiver of widgetChanged can read the new geometry.
    adjustSize();
    emit widgetChanged();
}

void TevkThicknessConfigWidget::resizeEvent(QResizeEvent*)
{
    emit sizeChanged();
}

// Leaving a field, by losing focus or by Return or Enter, is the moment to replace text that
// cannot be used. The event is only watched and still reaches the base class and the field. Box
// and line may both report one leaving; the second report then finds nothing left to correct.
bool TevkThicknessConfigWidget::eventFilter(QObject* watched, QEvent* event)
{
    const bool leaving =
        event->type() == QEvent::FocusOut ||
        (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter));
    if (leaving)
        showValuesInUse(watched);
    return TevkWidget::eventFilter(watched, event);
}

void TevkThicknessConfigWidget::showValuesInUse(QObject* field)
{
    // Typed text is the field's judge's to take or refuse, and it sees this leaving after us.
    for (QWidget* box : {static_cast<QWidget*>(m_thicknessBox), static_cast<QWidget*>(m_cooldownBox),
                         static_cast<QWidget*>(m_heightBox)}) {
        if (isTyping(box))
            return;
    }
    if (field == m_thicknessBox || m_thicknessBox->lineEdit() == field) {
        // Emptied text reads as 0 and so differs from the kept thickness, which then comes back:
        // with 0.05 kept, an emptied field shows 0.05 again. A kept thickness of 0 is none to
        // show.
        const double typed = m_thicknessBox->currentText().toDouble();
        if (typed != m_info.thickness && m_info.thickness > 0.0)
            setThickness(m_info.thickness);
    } else if (field == m_cooldownBox || m_cooldownBox->lineEdit() == field) {
        // Text that names no value (emptied, half typed) shows the value the range keeps.
        if (editableValue(m_cooldownBox, kCooldownTypedMin, kCooldownTypedMax, kNoValue) != m_info.cooldown)
            setCooldown(m_info.cooldown);
    } else if (field == m_heightBox || m_heightBox->lineEdit() == field) {
        // kNoValue is the fallback here so that unusable text compares unequal to the kept height;
        // with m_info.height as the fallback the difference would not be noticed.
        if (editableValue(m_heightBox, kHeightTypedMin, kHeightTypedMax, kNoValue) != m_info.height)
            setHeight(m_info.height);
    }
}

// ---- Buttons ----

void TevkThicknessConfigWidget::onShrinkHelpBtnClicked()
{
    QDesktopServices::openUrl(QUrl(TevkSharedConstants::URL_PIXEL_SHRINK_HELP));
}

void TevkThicknessConfigWidget::onFlickerHelpBtnClicked()
{
    QDesktopServices::openUrl(QUrl(TevkSharedConstants::URL_FLICKER_HELP));
}

void TevkThicknessConfigWidget::onSettingInfoBtnClicked()
{
    QDesktopServices::openUrl(QUrl(TevkSharedConstants::URL_PRINTER_PARAMETERS_HELP));
}

void TevkThicknessConfigWidget::on_m_Offset_info_clicked()
{
    QDesktopServices::openUrl(QUrl(TevkSharedConstants::URL_OFFSET_HELP));
}

void TevkThicknessConfigWidget::onJvxInfoBtnClicked()
{
    JvxDialog dialog(this);
    // exec() runs its own event loop and returns once the dialog is closed, so the dialog can live
    // on the stack.
    dialog.exec();
}

// ---- Lists, resins and choices ----

int TevkThicknessConfigWidget::currentResinId() const
{
    // Gives 0 when the list has no current entry; callers for which that matters test the count or
    // the index first.
    return m_resinBox->currentData().toInt();
}

// Builds the resin list for a printer type, fills the other lists where they are empty and puts
// the preference name back to Default. An empty type means the chosen printer. The constructor
// runs it before the choices are connected, updateType() with m_applying set.
void TevkThicknessConfigWidget::resetParameters(QString type)
{
    if (type.isEmpty())
        type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    const QVector<QPair<QString, int>> resins =
        m_model ? m_model->getResinNamePairList() : QVector<QPair<QString, int>>();
    const bool imageJob = groupOf(type) == TypeGroup::ImageJob;
    // An image job's list is rebuilt on each call. For other printers a list with as many entries
    // as the model has resins is kept together with its selection, and nothing below runs.
    if (!imageJob && m_resinBox->count() == resins.size())
        return;
    // Once the resin choice is connected, the first entry added after this becomes current and
    // on_sel_type() refills the thicknesses and preferences from within the loop.
    m_resinBox->clear();
    for (const auto& resin : resins) {
        // m_model is not null here: without a model the resin list is empty and the loop body does
        // not run.
        if (!TevkSliceSettingModel::offersResin(type, m_model->getResinSetting(resin.second)))
            continue;
        m_resinBox->addItem(resin.first, resin.second);
        m_resinBox->setItemData(m_resinBox->count() - 1, resin.first, Qt::ToolTipRole);
    }
    m_resinBox->setToolTip(m_resinBox->currentText());
    // In the constructor the resin choice is not connected yet, so no resin change has filled the
    // thicknesses; this fills them for the first resin.
    if (m_thicknessBox->count() == 0 && m_model)
        m_thicknessBox->addItems(m_model->getThicknessList(currentResinId()));
    fillFixedLists();
    m_info.preferenceName = kDefault;
    getValueFromView();
    if (!m_applying)
        emit updateParameterinMemory(m_info);
}

// Replaces the thickness list and lets the new first entry run as a choice. The handler is off for
// clear(), which would report index -1 and bring in the fallback exposure, and is restored before
// addItems(), where the first entry becomes current and pulls its recommended values.
// m_thicknessTable must therefore be replaced before this is called.
void TevkThicknessConfigWidget::refillThicknessTexts(const QStringList& texts)
{
    attachThicknessChoice(false);
    m_thicknessBox->clear();
    attachThicknessChoice(m_attached);
    m_thicknessBox->addItems(texts);
}

// Carries out a resin change. The table and the thickness list are replaced before the
// preferences, because adding "Default" to the emptied preference list makes it current and,
// outside a fill, applies the resin's default set to the lists just built.
void TevkThicknessConfigWidget::on_sel_type(const QString& text)
{
    // Emptying the list leaves no current entry; the change for the new first entry follows.
    if (m_resinBox->currentIndex() < 0 || !m_model)
        return;
    const int id = currentResinId();
    m_info.resinType = id;
    m_thicknessTable = m_model->getRecommendExposureList(id);
    // The handler stays off through addItems() here, unlike in refillThicknessTexts(): the first
    // thickness only stands until the default set or the shown range picks its own, so its
    // exposure is not wanted.
    attachThicknessChoice(false);
    m_thicknessBox->clear();
    m_thicknessBox->addItems(m_model->getThicknessList(id));
    attachThicknessChoice(m_attached);

    attachPreferenceChoice(false);
    m_preferenceBox->clear();
    // Restored before the first entry is added, so that Default becoming current runs as a choice.
    // While m_applying is set, onPreferenceIndexChanged() returns at once and the range's own
    // values stay.
    attachPreferenceChoice(m_attached);
    m_preferenceBox->addItem(kDefault);
    m_preferenceBox->setItemData(0, kDefault, Qt::ToolTipRole);
    if (m_preferenceModel) {
        for (const SlicePreference& preference : m_preferenceModel->getPreferenceListById(id).sets) {
            m_preferenceBox->addItem(preference.name);
            m_preferenceBox->setItemData(m_preferenceBox->count() - 1, preference.name, Qt::ToolTipRole);
        }
    }
    m_resinBox->setToolTip(text);
    // During a fill onChangeViewParameter() settles the fast mode itself, and a resin that came
    // with the range needs no announcement.
    if (!m_applying) {
        emit resinTypeChanged(id);
        updateJvxState(TevkPrinterTypeMgr::getInstance()->getPrinterType());
    }
}

// Applies what the table recommends for a thickness: exposure, flicker value and ratio. Without a
// row for it they fall back to 1.0 s, 1 and 0. With the handlers attached each changed field may
// already send the range half updated; the send at the end carries the complete set.
void TevkThicknessConfigWidget::on_sel_thickness(const QString& text)
{
    const double t = text.toDouble();
    if (t > 0.0)
        m_info.thickness = t;
    QString exposure = QStringLiteral("1.0");
    double flickerValue = 1.0;
    QString ratio = QStringLiteral("0");
    for (const ThicknessItem& item : m_thicknessTable) {
        // Compared as numbers, so "0.05" and "0.050" match. The loop does not stop at a hit: of
        // two rows with the same thickness the later one counts.
        if (item.thickness.toDouble() != t)
            continue;
        exposure = m_firstThree ? item.firstThreeExposure : item.exposure;
        flickerValue = item.flickerValue.toDouble();
        ratio = item.flickerRatio;
    }
    // Shown as every exposure is shown for this printer, whatever the table's text ("2.5").
    setExposure(exposure.toFloat());
    m_flickerValueSpin->setValue(flickerValue);
    // Stays -1 when no entry has the ratio, which leaves the list without a selection and is read
    // back as 0. That happens for ratio 0 while flickering is on, since applyFlickerLists() has
    // then taken the 0 entry out.
    int ratioIndex = -1;
    for (int i = 0; i < m_flickerRatioBox->count(); ++i) {
        if (QString::number(m_flickerRatioBox->itemData(i).toInt()) == ratio) {
            ratioIndex = i;
            break;
        }
    }
    m_flickerRatioBox->setCurrentIndex(ratioIndex);
    sendIfEditing();
}

// An id that is not offered falls back to the first entry instead of leaving the resin of the
// range shown before; an empty list stays as it is. A changed index runs on_sel_type().
void TevkThicknessConfigWidget::setResinType(int id)
{
    const int at = lastIndexOfValue(m_resinBox, id);
    if (at >= 0)
        m_resinBox->setCurrentIndex(at);
    else if (m_resinBox->count() > 0)
        m_resinBox->setCurrentIndex(0);
}

// Selects the entry with this number, or puts a thickness the list lacks in as text: 0.035 appears
// as "0.035" while the current index stays on the earlier entry. For that reason the thickness is
// read from the text and not from the index.
void TevkThicknessConfigWidget::setThickness(double thicknessMm)
{
    for (int i = m_thicknessBox->count() - 1; i >= 0; --i) {
        // The exact comparison works because the text "0.05" and a stored 0.05 give the same
        // double. A computed value that is off by a rounding error matches no entry and is shown
        // as text.
        if (m_thicknessBox->itemText(i).toDouble() == thicknessMm) {
            selectEntry(m_thicknessBox, i);
            return;
        }
    }
    m_thicknessBox->setEditText(QString::number(thicknessMm, 'f', 3));
}

// The full time is stored before the text is set, because the text change may read it at once
// through onExposureEdited(). On a printer with tenths 2.34 s appears as "2.3" and is still read
// back as 2.34.
void TevkThicknessConfigWidget::setExposure(float seconds)
{
    m_exposureBehind = seconds;
    m_exposureEdit->setText(TevkNumberField::format(static_cast<double>(seconds), exposureDecimals(m_printerType)));
}

// Refits the field to the decimals of m_printerType. It starts from the full time in m_info and
// not from the text, which may already be rounded for the printer before.
void TevkThicknessConfigWidget::applyExposureDecimals()
{
    const int decimals = exposureDecimals(m_printerType);
    m_exposureEdit->setNumberRange(kExposureMin, kExposureMax, decimals);
    m_exposureEdit->n = 0.1f;
    // The shown time in this printer's form; what the range holds follows when the panel is read.
    const bool applying = m_applying;
    m_applying = true;
    setExposure(m_info.exposure);
    m_applying = applying;
}

// -1 selects Auto. A value between the entries, such as 7, goes in as text, and editableValue()
// reads it back as 7.
void TevkThicknessConfigWidget::setCooldown(int seconds)
{
    const int at = firstIndexOfValue(m_cooldownBox, seconds);
    if (at >= 0)
        selectEntry(m_cooldownBox, at);
    else
        m_cooldownBox->setEditText(QString::number(seconds));
}

// The list holds whole values, so a fraction is cut before the search. A ratio that is not listed
// leaves the selection alone.
void TevkThicknessConfigWidget::setFlickerRatio(double value)
{
    if (m_flickerRatioBox->count() == 0)
        return;
    const int at = lastIndexOfValue(m_flickerRatioBox, static_cast<int>(value));
    if (at >= 0)
        m_flickerRatioBox->setCurrentIndex(at);
}

// The list has -1, 3, 5 and 10; any other speed leaves the selection as it is.
void TevkThicknessConfigWidget::setSpeed(int value)
{
    const int at = lastIndexOfValue(m_speedBox, value);
    if (at >= 0)
        m_speedBox->setCurrentIndex(at);
}

// 8 selects an entry, 6 goes in as text. A height of 0 is an entry only while the fast mode's list
// is in place; as mere text it would not be accepted by editableValue(), since typed heights start
// at 1.
void TevkThicknessConfigWidget::setHeight(int millimetres)
{
    const int at = lastIndexOfValue(m_heightBox, millimetres);
    if (at >= 0)
        selectEntry(m_heightBox, at);
    else
        m_heightBox->setEditText(QString::number(millimetres));
}

// The plain setters from here to setPause() neither detach the handlers nor set m_applying. Called
// outside a fill, a value that really changes goes out as an edit; an equal one raises no signal.
void TevkThicknessConfigWidget::setPixelShrink(double mm)
{
    m_shrinkSpin->setValue(mm);
}

// Values outside 0.9 to 1.1 are held at the nearer bound by the spin boxes. When both change, two
// edits go out, the first still with the old Y.
void TevkThicknessConfigWidget::setOffset(double x, double y)
{
    m_offsetXSpin->setValue(x);
    m_offsetYSpin->setValue(y);
}

void TevkThicknessConfigWidget::setFlickerValue(double pixels)
{
    m_flickerValueSpin->setValue(pixels);
}

// Takes 0 to 10, ten being 100%; the slider holds anything beyond at its nearer end.
void TevkThicknessConfigWidget::setInfill(int tenths)
{
    m_infillSlider->setValue(tenths);
}

void TevkThicknessConfigWidget::setPower(int power)
{
    m_powerSpin->setValue(power);
}

// setChecked() works on a disabled box too, so availability is not tested here. A change runs
// onJVXChecked() and swaps the lists.
void TevkThicknessConfigWidget::setJvx(bool on)
{
    m_jvxBox->setChecked(on);
}

void TevkThicknessConfigWidget::setPause(bool on)
{
    m_pauseBox->setChecked(on);
}

// ---- Edge flickering ----

void TevkThicknessConfigWidget::applyFlickerLists(bool on)
{
    // Brings the held ratio list and numbers in line with the switch. On: the 0 entry (100%) is
    // removed, then value 4 and ratio 5 (17%) are set. Off: the entry returns at the top, with
    // value 1 and ratio 0. Testing for the entry first makes the call repeatable: it is never
    // added twice.
    const int full = firstIndexOfValue(m_flickerRatioBox, 0);
    if (on) {
        if (full >= 0)
            m_flickerRatioBox->removeItem(full);
        m_flickerValueSpin->setValue(4.0);
        setFlickerRatio(5);
    } else {
        if (full < 0)
            m_flickerRatioBox->insertItem(0, tr("100%"), 0);
        m_flickerValueSpin->setValue(1.0);
        setFlickerRatio(0);
    }
}

// The view is read before the held controls change, so the two flicker numbers are written into
// m_info by hand afterwards. That also keeps m_info right when the controls' handlers are
// detached. Outside a fill the complete range is sent last.
void TevkThicknessConfigWidget::onFlickerChecked(bool checked)
{
    m_info.flicker = checked;
    getValueFromView();
    applyFlickerLists(checked);
    m_info.flickerValue = checked ? 4.0f : 1.0f;
    m_info.flickerRatio = checked ? 5.0f : 0.0f;
    if (!m_applying)
        emit updateParameterinMemory(m_info);
}

// The lists are adjusted by a call of their own, because no toggle arrives when the box already
// has this state or its handler is detached.
void TevkThicknessConfigWidget::setFlicker(bool on)
{
    m_flickerBox->setChecked(on);
    applyFlickerLists(on);
}

// Emits initFrinkByPrinterType even while m_applying holds back the ordinary update.
void TevkThicknessConfigWidget::initFrinkStatus(bool on)
{
    onFlickerChecked(on);
    emit initFrinkByPrinterType(m_info);
}

// ---- Fast mode ----

bool TevkThicknessConfigWidget::isJvxPrinterType(const QString& type)
{
    return TevkSliceSettingModel::isFastModePrinter(type);
}

bool TevkThicknessConfigWidget::isJvxResinType(int resinId) const
{
    return m_model && m_model->getResinSetting(resinId).jvx;
}

// The mode needs a printer and a current resin that both support it. The box is disabled before it
// is cleared: clearing runs onJVXChecked(false) when attached, which applies the current
// preference again, and applyPreference() does not tick a disabled box.
void TevkThicknessConfigWidget::updateJvxState(const QString& type)
{
    const bool available = isJvxPrinterType(type) && m_resinBox->count() > 0 && isJvxResinType(currentResinId());
    m_jvxBox->setEnabled(available);
    if (!available && m_jvxBox->isChecked())
        m_jvxBox->setChecked(false);
}

// Swaps the thickness table and lists between the fast mode's and the resin's own, and locks or
// frees rise height and motor speed. On ticking, sends come only from the changed fields through
// their own handlers; on clearing, the preference choice sends the range.
void TevkThicknessConfigWidget::onJVXChecked(bool checked)
{
    m_info.jvx = checked;
    if (!m_model)
        return;
    const int id = currentResinId();
    if (checked) {
        const JVXSetting jvx = m_model->getJVXSetting(id);
        // Set before the refill, since the first new thickness looks up its exposure in this
        // table.
        m_thicknessTable = jvx.thicknessSetting;
        QStringList texts;
        for (const ThicknessItem& item : jvx.thicknessSetting)
            texts << item.thickness;
        refillThicknessTexts(texts);
        // The height 0 exists as an entry only in this mode; the test prevents a second one when
        // the lists are already swapped.
        if (firstIndexOfValue(m_heightBox, 0) < 0)
            m_heightBox->addItem(QStringLiteral("0"), 0);
        setCooldown(jvx.defaultParameter.cooldown);
        setSpeed(jvx.defaultParameter.speed);
        setHeight(jvx.defaultParameter.liftHeight);
        m_heightBox->setEnabled(false);
        m_speedBox->setEnabled(false);
        m_fastModeLists = true;
    } else {
        m_thicknessTable = m_model->getRecommendExposureList(id);
        refillThicknessTexts(m_model->getThicknessList(id));
        // Taken out before the preference is applied: removing the current entry moves the
        // selection to a neighbour, and the set's own height then replaces that.
        for (int at = firstIndexOfValue(m_heightBox, 0); at >= 0; at = firstIndexOfValue(m_heightBox, 0))
            m_heightBox->removeItem(at);
        // The chosen set comes back without its fast-mode flag: the user has just switched it off.
        m_leavingJvx = true;
        // While m_applying is set this returns at once, and updateType() shows the range's values
        // afterwards.
        onPreferenceIndexChanged(m_preferenceBox->currentText());
        m_leavingJvx = false;
        m_heightBox->setEnabled(true);
        // isHidden() tells whether the row was taken away for this printer type, even while the
        // panel itself is not on screen; a field in a hidden row stays disabled.
        m_speedBox->setEnabled(!m_speedLabel->isHidden());
        m_fastModeLists = false;
    }
}

// ---- Resins from the resin editor ----

void TevkThicknessConfigWidget::onResinSettingAdded(int resinId)
{
    // A resin the chosen printer is not offered is passed over. Appending to a list that has
    // entries does not move the selection, so no resin change runs.
    if (!m_model)
        return;
    const ResinSetting setting = m_model->getResinSetting(resinId);
    if (!TevkSliceSettingModel::offersResin(TevkPrinterTypeMgr::getInstance()->getPrinterType(), setting))
        return;
    m_resinBox->addItem(setting.name, resinId);
    m_resinBox->setItemData(m_resinBox->count() - 1, setting.name, Qt::ToolTipRole);
    m_resinBox->setToolTip(m_resinBox->currentText());
}

// If the edited resin is the current one it is chosen afresh, so that its new thicknesses and
// default set replace what the panel showed; any other only gets its new name. A resin missing
// from this list is passed over.
void TevkThicknessConfigWidget::onResinSettingModified(int resinId)
{
    if (!m_model)
        return;
    const int at = firstIndexOfValue(m_resinBox, resinId);
    if (at < 0)
        return;
    const QString name = m_model->getResinSetting(resinId).name;
    m_resinBox->setItemText(at, name);
    m_resinBox->setItemData(at, name, Qt::ToolTipRole);
    m_resinBox->setToolTip(m_resinBox->currentText());
    if (at == m_resinBox->currentIndex())
        on_sel_type(name);
}

void TevkThicknessConfigWidget::onResinSettingRemoved(int resinId)
{
    const int at = firstIndexOfValue(m_resinBox, resinId);
    if (at < 0)
        return;
    // Removing the current entry makes the next one current, which runs the resin change.
    m_resinBox->removeItem(at);
    m_resinBox->setToolTip(m_resinBox->currentText());
}

void TevkThicknessConfigWidget::onTypeBtnClicked()
{
    TevkSelfDefineResin editor(nullptr);
    // The editor has no parent, so the panel is handed over as the reference for its placement.
    TevkDialogPlacement::placeOnShow(&editor, this);
    editor.setSliceConfigModel(TevkSliceSettingManager::getInstance()->getSliceConfigModel());
    editor.exec();
}

// ---- Check of a resin and thickness given by name ----

QString TevkThicknessConfigWidget::isValid(const QString& resinName, const QString& thickness)
{
    // Gives an empty string for a good pair and the refusal's text otherwise. It also selects: a
    // good pair ends up shown in the panel, while a refused one leaves the panel as it was. Of
    // several resins with the same name the last counts.
    int id = -1;
    if (m_model) {
        for (const auto& resin : m_model->getResinNamePairList()) {
            if (resin.first == resinName)
                id = resin.second;
        }
    }
    // A resin this printer type is not offered (one bound to another series) is as unknown as
    // a misspelt one: the job must not run with whatever resin comes first instead.
    if (id < 0 || lastIndexOfValue(m_resinBox, id) < 0)
        return QStringLiteral("Unknown Resin Type: %1 .").arg(resinName);
    // m_model is not null here, since the id stays -1 without it. The thickness is compared as
    // text: a list with "0.05" refuses "0.050".
    if (!m_model->getThicknessList(id).contains(thickness))
        return QStringLiteral("Unknown Thickness: %1 .").arg(thickness);
    // The resin goes first, because its change refills the list the thickness is chosen from.
    setResinType(id);
    setThickness(thickness.toDouble());
    return QString();
}

// ---- Preferences ----

void TevkThicknessConfigWidget::setPreferenceModel(TevkSlicePreferenceModel* model)
{
    // Without this the earlier model's signals would go on adding, removing and renaming entries
    // in the list of the new one.
    if (m_preferenceModel)
        disconnect(m_preferenceModel, nullptr, this, nullptr);
    m_preferenceModel = model;
    if (model) {
        connect(model, &TevkSlicePreferenceModel::preferenceAdded, this, &TevkThicknessConfigWidget::onPreferenceAdded);
        connect(model, &TevkSlicePreferenceModel::preferenceRemoved, this,
                &TevkThicknessConfigWidget::onPreferenceRemoved);
        connect(model, &TevkSlicePreferenceModel::preferenceNameModified, this,
                &TevkThicknessConfigWidget::onPreferenceNameModified);
    }
    // Loaded before the list is filled, because the Default choice that runs below may look up a
    // thickness in this table.
    if (m_model)
        m_thicknessTable = m_model->getRecommendExposureList(currentResinId());
    // The choice is off for clear() only. With the handlers attached, the first entry added then
    // runs as the choice of Default, so the resin's default set is applied and sent.
    attachPreferenceChoice(false);
    m_preferenceBox->clear();
    attachPreferenceChoice(m_attached);
    m_preferenceBox->addItem(kDefault);
    m_preferenceBox->setItemData(0, kDefault, Qt::ToolTipRole);
    if (model) {
        for (const SlicePreference& preference : model->getPreferenceListById(currentResinId()).sets) {
            m_preferenceBox->addItem(preference.name);
            m_preferenceBox->setItemData(m_preferenceBox->count() - 1, preference.name, Qt::ToolTipRole);
        }
    }
}

// Applies the set with this name and sends the range. "Default" means the resin's firstThree or
// others set, by m_firstThree; other names are looked up in the preference model for the current
// resin. During a fill or without a model nothing happens.
void TevkThicknessConfigWidget::onPreferenceIndexChanged(QString text)
{
    if (m_applying || !m_model)
        return;
    SlicePreference preference;
    if (text != kDefault) {
        // The lists of both panels follow every name of the model whatever resin they show: a
        // name this resin does not have would put an all-zero set (thickness 0) into the range.
        if (!m_preferenceModel || !m_preferenceModel->hasPreferenceName(currentResinId(), text)) {
            // The Default choice runs through the index change, or directly when the first entry
            // is already current or the list is empty. The direct call goes only one level deep,
            // since Default skips the name check.
            if (m_preferenceBox->count() > 0 && m_preferenceBox->currentIndex() != 0)
                m_preferenceBox->setCurrentIndex(0); // runs the choice of "Default"
            else
                onPreferenceIndexChanged(kDefault);
            return;
        }
        preference = m_preferenceModel->getPreferenceById(currentResinId(), text);
    } else {
        const ResinSetting resin = m_model->getResinSetting(currentResinId());
        preference = m_firstThree ? resin.firstThree : resin.others;
    }
    // Set before the fields, because a field that changes may send m_info at once and must carry
    // the new name.
    m_info.preferenceName = text;
    applyPreference(preference);
    m_preferenceBox->setToolTip(text);
    // A set equal to what is already shown changes no field and so triggers no handler; this read
    // and send pass on the new name all the same.
    getValueFromView();
    emit updateParameterinMemory(m_info);
}

// Writes a set into the fields in an order that leaves its own values last. The fast mode goes
// first, as its toggle swaps lists and writes cool-down, speed and height; the thickness goes
// before exposure and flicker numbers, as choosing it pulls the recommended ones. The flicker and
// pause switches are not touched.
void TevkThicknessConfigWidget::applyPreference(const SlicePreference& preference)
{
    const SliceParameter& p = preference.parameter;
    // A set saved for a fast-mode printer does not switch the mode on where it is unavailable.
    const bool jvx = p.jvx && m_jvxBox->isEnabled() && !m_leavingJvx;
    // Clearing the box runs onJVXChecked(false), which comes back here through the current
    // preference. The inner call finds the box already clear and does not toggle again, so it ends
    // there, and the outer call then writes the fields once more.
    if (m_jvxBox->isChecked() != jvx)
        m_jvxBox->setChecked(jvx);
    setThickness(p.thickness);
    setExposure(p.exposure);
    setCooldown(p.cooldown);
    m_shrinkSpin->setValue(p.pixelShrink);
    m_offsetXSpin->setValue(p.offsetX);
    m_offsetYSpin->setValue(p.offsetY);
    m_flickerValueSpin->setValue(p.flickerValue);
    setFlickerRatio(p.flickerRatio);
    setSpeed(p.speed);
    setHeight(p.liftHeight);
    m_infillSlider->setValue(p.infill);
    m_powerSpin->setValue(p.ledPower);
}

// A name that is not listed leaves the selection alone, and onChangeViewParameter() then reports
// the entry still shown. Of equal names the last is taken.
void TevkThicknessConfigWidget::setPreference(const QString& name)
{
    for (int i = m_preferenceBox->count() - 1; i >= 0; --i) {
        if (m_preferenceBox->itemText(i) == name) {
            m_preferenceBox->setCurrentIndex(i);
            return;
        }
    }
}

void TevkThicknessConfigWidget::onPreferenceAdded(const QString& name)
{
    m_preferenceBox->addItem(name);
    m_preferenceBox->setItemData(m_preferenceBox->count() - 1, name, Qt::ToolTipRole);
    m_preferenceBox->setToolTip(m_preferenceBox->currentText());
}

void TevkThicknessConfigWidget::onPreferenceRemoved(const QString& name)
{
    // The first entry is the resin's own "Default", never a user's set of that name.
    for (int i = 1; i < m_preferenceBox->count(); ++i) {
        if (m_preferenceBox->itemText(i) == name) {
            m_preferenceBox->removeItem(i); // a current entry gives way to the next, whose choice runs
            break;
        }
    }
    m_preferenceBox->setToolTip(m_preferenceBox->currentText());
}

// The index does not move, so renaming the current set runs no choice and leaves the fields as
// they are.
void TevkThicknessConfigWidget::onPreferenceNameModified(const QString& oldName, const QString& newName)
{
    for (int i = 1; i < m_preferenceBox->count(); ++i) {
        if (m_preferenceBox->itemText(i) == oldName) {
            m_preferenceBox->setItemText(i, newName);
            m_preferenceBox->setItemData(i, newName, Qt::ToolTipRole);
            break;
        }
    }
    m_preferenceBox->setToolTip(m_preferenceBox->currentText());
}

void TevkThicknessConfigWidget::onPreferenceBtnClicked()
{
    // The values go out before the dialog is asked for, so that a receiver already has them when
    // it opens one. m_info holds what counted last; text still being typed is not in it.
    emit sendCurrentSliceInfo(m_info);
    emit execPreferenceDialog();
}
