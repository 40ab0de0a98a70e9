/*
 * Builds the text panel's controls in code and collects their values in m_property, keeping the
 * font type and the two style flags beside it until sending. Construction creates the controls,
 * connects them and then sets the defaults, so that the defaults pass through the same handlers as
 * user input. Slider handlers store and label each step and leave the announcement to the release
 * handlers; the other property handlers store and go straight to sendFontProperty, which composes
 * the file name and emits. Delete mode takes no part in this and has its own signal.
 */
#include "TevkFontWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {
// Slider steps are tenths of a millimetre.
QString millimetres(int tenths)
{
    // Dividing by 10.0 keeps the fraction: 15 steps give "1.50", where integer division would give
    // "1.00".
    return QString::number(tenths / 10.0, 'f', 2);
}
} // namespace

TevkFontWidget::TevkFontWidget(QWidget* parent) : TevkFrameWidget(parent)
{
    setFixedWidth(250);
    initWidget();
    initConnect();
    // After the connections, so that the value handlers store the defaults and set the labels.
    m_thicknessSlider->setRange(10, 100);
    m_thicknessSlider->setValue(30);
    // Depth has to follow thickness, whose handler sets the depth maximum. setRange lifts the
    // thickness from 0 to 10 and so caps depth at 10; setValue(30) raises the cap to 30, and 15
    // fits. Set earlier, depth would have been cut to 10.
    m_depthSlider->setValue(15);
    // The range moves the box from 0 to 0.1 and the next line to 1.0, so the size handler runs
    // twice; sendFontProperty drops both because the content is still empty.
    m_sizeBox->setRange(0.1, 5.0);
    m_sizeBox->setValue(1.0);
}

TevkFontWidget::~TevkFontWidget()
{
    // The base class deletes the controls after this object's members are gone; a line edit
    // that has the focus then finishes its editing, which must not reach captureString.
    for (QObject* control : children())
        control->disconnect(this);
}

void TevkFontWidget::initWidget()
{
    m_contentLabel = new QLabel(tr("Content:"), this);
    m_fontTypeLabel = new QLabel(tr("Font Type:"), this);
    m_sizeLabel = new QLabel(tr("Size:"), this);
    m_thicknessLabel = new QLabel(tr("Thickness:"), this);
    m_depthLabel = new QLabel(tr("Depth:"), this);
    m_contentEdit = new QLineEdit(this);
    m_contentEdit->setObjectName("fontContentEdit");
    m_fontTypeBox = new QComboBox(this);
    m_fontTypeBox->addItem(tr("Arial"));
    m_sizeBox = new QDoubleSpinBox(this);
    m_sizeBox->setSingleStep(0.1);
    m_thicknessSlider = new QSlider(Qt::Horizontal, this);
    m_depthSlider = new QSlider(Qt::Horizontal, this);
    m_delModeBtn = new QPushButton(tr("Delete Mode"), this);
    m_delModeBtn->setObjectName("m_pDelModeBtn");
    m_delModeBtn->setFixedSize(100, 23);
    // Checkable, so that clicked hands over the new state: true when delete mode is switched on.
    m_delModeBtn->setCheckable(true);
    m_italicBox = new QCheckBox(tr("italic"), this);
    m_boldBox = new QCheckBox(tr("bold"), this);
    m_thicknessValue = new QLabel(this);
    m_depthValue = new QLabel(this);

    // Created without a parent; column takes ownership of this layout and of styles when they are
    // added to it.
    auto* grid = new QGridLayout;
    grid->addWidget(m_fontTypeLabel, 0, 0, 1, 1);
    grid->addWidget(m_fontTypeBox, 0, 1, 1, 1);
    grid->addWidget(m_thicknessLabel, 1, 0, 1, 1);
    grid->addWidget(m_thicknessSlider, 1, 1, 1, 1);
    grid->addWidget(m_thicknessValue, 1, 2, 1, 1);
    grid->addWidget(m_depthLabel, 2, 0, 1, 1);
    grid->addWidget(m_depthSlider, 2, 1, 1, 1);
    grid->addWidget(m_depthValue, 2, 2, 1, 1);
    grid->addWidget(m_sizeLabel, 3, 0, 1, 1);
    grid->addWidget(m_sizeBox, 3, 1, 1, 1);
    grid->addWidget(m_contentLabel, 4, 0, 1, 1);
    grid->addWidget(m_contentEdit, 4, 1, 1, 1);

    auto* styles = new QHBoxLayout;
    styles->addStretch(1);
    styles->addWidget(m_italicBox);
    styles->addSpacing(20);
    styles->addWidget(m_boldBox);
    styles->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(styles);
    column->addWidget(m_delModeBtn, 0, Qt::AlignHCenter);
}

void TevkFontWidget::initConnect()
{
    connect(m_contentEdit, &QLineEdit::editingFinished, this, &TevkFontWidget::captureString);
    connect(m_delModeBtn, &QPushButton::clicked, this, &TevkFontWidget::onDelModeBtnClicked);
    // The signal carries an index while the slot wants the text. Naming this as the context lets
    // the destructor's disconnect(this) cut the lambda too.
    connect(m_fontTypeBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { onChangeFontType(m_fontTypeBox->itemText(index)); });
    connect(m_depthSlider, &QSlider::valueChanged, this, &TevkFontWidget::onDepthValueChanged);
    connect(m_depthSlider, &QSlider::sliderReleased, this, &TevkFontWidget::onDepthSliderReleased);
    connect(m_thicknessSlider, &QSlider::valueChanged, this, &TevkFontWidget::onThicknessValueChanged);
    connect(m_thicknessSlider, &QSlider::sliderReleased, this, &TevkFontWidget::onThicknessSliderReleased);
    connect(m_sizeBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &TevkFontWidget::onSizeValueChanged);
    connect(m_italicBox, &QCheckBox::clicked, this, &TevkFontWidget::onItalicBoxChecked);
    connect(m_boldBox, &QCheckBox::clicked, this, &TevkFontWidget::onBoldBoxChecked);
    m_fontTypeBox->setCurrentIndex(0);
    // Arial was added before the connection existed, and selecting index 0 again changes nothing,
    // so no signal fills m_fontType. Without this copy the file name would lack its font part.
    m_fontType = m_fontTypeBox->currentText();
}

// Leaves content, font type and styles as they are. The slider values are only stored here; an
// announcement follows only if the size changes and there is content.
void TevkFontWidget::initDefaultParas()
{
    m_thicknessSlider->setRange(10, 100);
    m_thicknessSlider->setValue(30);
    m_depthSlider->setValue(15);
    m_sizeBox->setRange(0.1, 5.0);
    m_sizeBox->setValue(1.0);
}

void TevkFontWidget::setSliderLabelValue()
{
    m_depthValue->setText(millimetres(m_depthSlider->value()));
    m_thicknessValue->setText(millimetres(m_thicknessSlider->value()));
}

// Runs on Return or loss of focus, not on each key. Clearing the text stores the empty content but
// announces nothing, so listeners keep the last property they received.
void TevkFontWidget::captureString()
{
    m_property.content = m_contentEdit->text();
    sendFontProperty();
}

void TevkFontWidget::onDepthValueChanged(int value)
{
    m_depthValue->setText(millimetres(value) + " mm");
    m_property.depthMm = float(value / 10.0);
}

// Lowering the maximum can pull the depth along: at a thickness of 12, a depth of 15 becomes 12
// and its handler stores 1.2. Releasing the thickness slider then announces both. Raising the
// thickness again does not restore the old depth.
void TevkFontWidget::onThicknessValueChanged(int value)
{
    m_thicknessValue->setText(millimetres(value) + " mm");
    // The letters cannot sink deeper than they are thick.
    m_depthSlider->setMaximum(value);
    m_property.thicknessMm = float(value / 10.0);
}

void TevkFontWidget::onSizeValueChanged(double value)
{
    m_property.size = float(value);
    sendFontProperty();
}

void TevkFontWidget::onItalicBoxChecked(bool checked)
{
    m_italic = checked;
    sendFontProperty();
}

void TevkFontWidget::onBoldBoxChecked(bool checked)
{
    m_bold = checked;
    sendFontProperty();
}

void TevkFontWidget::onDepthSliderReleased()
{
    sendFontProperty();
}

void TevkFontWidget::onThicknessSliderReleased()
{
    sendFontProperty();
}

void TevkFontWidget::onDelModeBtnClicked(bool checked)
{
    emit changeOperationMode(checked);
}

void TevkFontWidget::onChangeFontType(QString fonttype)
{
    m_fontType = fonttype;
    sendFontProperty();
}

void TevkFontWidget::sendFontProperty()
{
    // Nothing is lost by returning: the values and style flags stay stored and go out with the
    // first send that has content.
    if (m_property.content.isEmpty())
        return;
    // The suffix selects the font file: Arial gives arial.ttf, ariali.ttf, arialbd.ttf or
    // arialbi.ttf. Both flags are tested first, since either single test would also match when
    // both are set.
    QString style;
    if (m_italic && m_bold)
        style = "bi";
    else if (m_italic)
        style = "i";
    else if (m_bold)
        style = "bd";
    m_property.fontFileName = m_fontType.toLower() + style + ".ttf";
    emit changeFontProperty(m_property);
}
