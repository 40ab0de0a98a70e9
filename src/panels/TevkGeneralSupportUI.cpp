#include "TevkGeneralSupportUI.h"

#include "ui_TevkGeneralSupportUI.h"

#include <QSettings>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace {

const QString kGroup = QStringLiteral("Supports");
const QString kYellow = QStringLiteral("QDoubleSpinBox{background-color:rgb(255, 255, 127);}");
const QString kWhite = QStringLiteral("QDoubleSpinBox{background-color:rgb(255, 255, 255);}");
constexpr double kRecommendedLiftMm = 4.0; // below it the field is yellow

// One stored generation setting: the default written when the key is missing and the bounds of
// the field that shows it, so that nothing a field could not show reaches generation (a stored 0
// spacing would make sampling spin). Integers are stored as integers.
struct Setting
{
    const char* key;
    double defaultValue;
    bool integer;
    double lo, hi;
};

const Setting kSpacing{"spacing", 4.8, false, 0.5, 10.0};
const Setting kDiameter{"diameter", 2, true, 0.5, 5.0};
const Setting kHeadLength{"lengthOfHead", 3.0, false, 0.5, 15.0};
const Setting kTouchSize{"touchPiontSize", 1.0, false, 0.2, 5.0};
const Setting kPattern{"pattern", 0, true, 0, 1};
const Setting kShape{"shape", 1, true, 1, 2};
const Setting kHeadRatio{"headRatio", 0.8, false, 0.5, 1.0};
const Setting kRaftType{"raftType", 4, true, 1, 4};
const Setting kRaftThickness{"raftThickness", 1.0, false, 0.5, 2.0};
const Setting kTiltAngle{"tiltAngle", 0, true, 0.0, 20.0};

QSettings appSettings()
{
    return QSettings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
}

// Writes the default when the key is missing, then reads it as a number within the bounds.
double readSetting(QSettings& settings, const Setting& s, bool asInteger)
{
    const QString key = QLatin1String(s.key);
    if (!settings.contains(key))
        settings.setValue(key, s.integer ? QVariant(int(s.defaultValue)) : QVariant(s.defaultValue));
    bool ok = false;
    double value = settings.value(key).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        value = s.defaultValue;
    if (asInteger)
        value = std::round(value);
    return std::min(s.hi, std::max(s.lo, value));
}

// The field's test of which of two sizes is larger: hundredths cut toward zero.
double hundredths(double x)
{
    return std::trunc(100.0 * x);
}

} // namespace

TevkGeneralSupportUI::TevkGeneralSupportUI(QWidget* parent) : QWidget(parent), ui(new Ui_GeneralSupportUI)
{
    ui->setupUi(this);
    initUI();
    readOrInitParasFromReg();
    updateUIParam();
    changeAdvancedItemsVisiable(false);
    shownModelHeight = ui->m_ModelHeight->value();
    // Smaller than the captions: a remark on the field above, on one line of the panel.
    ui->label_liftNote->setStyleSheet(QStringLiteral("QLabel{font-size:11px; color:rgb(120, 90, 0);}"));
    colourModelHeight(shownModelHeight);
}

TevkGeneralSupportUI::~TevkGeneralSupportUI()
{
    delete ui;
}

void TevkGeneralSupportUI::initUI()
{
    const TevkSupportParam* p = TevkSupportParam::Instance();
    ui->m_SupportStyle->addItems(p->supportStyleStringList());
    ui->m_SupportShape->addItems(p->supportShapeNames());
    const QMap<QString, QString> rates = p->supportTouchHeadTouchRate();
    for (auto it = rates.cbegin(); it != rates.cend(); ++it)
        ui->m_HeadType->addItem(it.value(), it.key());
    ui->m_BaseType->addItems(p->trayStyleStringList());
}

void TevkGeneralSupportUI::readOrInitParasFromReg()
{
    QSettings settings = appSettings();
    settings.beginGroup(kGroup);
    TevkSupportParam* p = TevkSupportParam::Instance();
    p->setSupportPointSpace(float(readSetting(settings, kSpacing, false)), false);
    p->setSupportBodyRadius(float(readSetting(settings, kDiameter, false) / 2), false);
    p->setSupportHeadLength(float(readSetting(settings, kHeadLength, false)), false);
    p->setSupportTouchPointRadius(float(readSetting(settings, kTouchSize, false) / 2), false);
    p->setSupportStyle(TevkSupportParam::SupportStructure(int(readSetting(settings, kPattern, true))), false);
    p->setSupportShape(TevkSupportParam::SupportShape(int(readSetting(settings, kShape, true))));
    // The Head Type list offers tenths only; the nearest one is what the panel shows and uses.
    p->setCurrentTouchHeadRate(float(std::round(readSetting(settings, kHeadRatio, false) * 10.0) / 10.0), false);
    p->setBaseStyle(TevkSupportParam::BaseStyle(int(readSetting(settings, kRaftType, true))));
    p->setFootHeight(float(readSetting(settings, kRaftThickness, false)), false);
    // Stored as a real and read as one: 12.5 degrees stays 12.5.
    p->setTiltAngle(float(readSetting(settings, kTiltAngle, false)), false);
    settings.endGroup();
}

void TevkGeneralSupportUI::saveParas2Reg()
{
    QSettings settings = appSettings();
    settings.beginGroup(kGroup);
    const TevkSupportParam* p = TevkSupportParam::Instance();
    settings.setValue(QLatin1String(kSpacing.key), double(p->supportPointSpace()));
    settings.setValue(QLatin1String(kDiameter.key), 2.0 * double(p->supportBodyRadius()));
    settings.setValue(QLatin1String(kHeadLength.key), double(p->supportHeadLength()));
    settings.setValue(QLatin1String(kTouchSize.key), 2.0 * double(p->supportTouchPointRadius()));
    settings.setValue(QLatin1String(kPattern.key), int(p->supportStyle()));
    settings.setValue(QLatin1String(kShape.key), int(p->supportShape()));
    settings.setValue(QLatin1String(kHeadRatio.key), double(p->currentTouchHeadRate()));
    settings.setValue(QLatin1String(kRaftType.key), int(p->baseStyle()));
    settings.setValue(QLatin1String(kRaftThickness.key), double(p->footHeight()));
    settings.setValue(QLatin1String(kTiltAngle.key), double(p->tiltAngle()));
    settings.endGroup();
}

void TevkGeneralSupportUI::connectSigSlot()
{
    if (!fieldConnections.isEmpty())
        return; // connected already: a second connection would run every handler twice
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    fieldConnections
        << connect(ui->m_Space, valueChanged, this, &TevkGeneralSupportUI::on_m_Space_valueChanged)
        << connect(ui->m_Diamete, valueChanged, this, &TevkGeneralSupportUI::on_m_Diamete_valueChanged)
        << connect(ui->m_TouchPointSize, valueChanged, this, &TevkGeneralSupportUI::on_m_TouchPointSize_valueChanged)
        << connect(ui->m_HeadLength, valueChanged, this, &TevkGeneralSupportUI::on_m_HeadLength_valueChanged)
        << connect(ui->m_BaseThickness, valueChanged, this, &TevkGeneralSupportUI::on_m_BaseThickness_valueChanged)
        << connect(ui->m_TitleAngle, valueChanged, this, &TevkGeneralSupportUI::on_m_TitleAngle_valueChanged)
        << connect(ui->m_ModelHeight, valueChanged, this, &TevkGeneralSupportUI::on_m_ModelHeight_valueChanged)
        << connect(ui->m_HeadType, indexChanged, this,
                   [this](int i) { onm_HeadType_currentIndexChanged(ui->m_HeadType->itemText(i)); })
        << connect(ui->m_SupportShape, indexChanged, this,
                   [this](int i) { on_m_SupportShape_currentIndexChanged(ui->m_SupportShape->itemText(i)); })
        << connect(ui->m_SupportStyle, indexChanged, this,
                   [this](int i) { on_m_SupportStyle_currentIndexChanged(ui->m_SupportStyle->itemText(i)); });
}

void TevkGeneralSupportUI::disconnectSigSlot()
{
    for (const QMetaObject::Connection& c : qAsConst(fieldConnections))
        disconnect(c);
    fieldConnections.clear();
    if (byNameConnected) {
        // The form connected these by their slots' names; from now on connectSigSlot owns them.
        disconnect(ui->m_Space, SIGNAL(valueChanged(double)), this, SLOT(on_m_Space_valueChanged(double)));
        disconnect(ui->m_Diamete, SIGNAL(valueChanged(double)), this, SLOT(on_m_Diamete_valueChanged(double)));
        disconnect(ui->m_TouchPointSize, SIGNAL(valueChanged(double)), this,
                   SLOT(on_m_TouchPointSize_valueChanged(double)));
        disconnect(ui->m_HeadLength, SIGNAL(valueChanged(double)), this, SLOT(on_m_HeadLength_valueChanged(double)));
        disconnect(ui->m_BaseThickness, SIGNAL(valueChanged(double)), this,
                   SLOT(on_m_BaseThickness_valueChanged(double)));
        disconnect(ui->m_TitleAngle, SIGNAL(valueChanged(double)), this, SLOT(on_m_TitleAngle_valueChanged(double)));
        disconnect(ui->m_ModelHeight, SIGNAL(valueChanged(double)), this, SLOT(on_m_ModelHeight_valueChanged(double)));
        disconnect(ui->m_SupportShape, SIGNAL(currentIndexChanged(QString)), this,
                   SLOT(on_m_SupportShape_currentIndexChanged(QString)));
        disconnect(ui->m_SupportStyle, SIGNAL(currentIndexChanged(QString)), this,
                   SLOT(on_m_SupportStyle_currentIndexChanged(QString)));
        byNameConnected = false;
    }
}

void TevkGeneralSupportUI::updateUIParam()
{
    disconnectSigSlot();
    TevkSupportParam* p = TevkSupportParam::Instance();
    const double diameter = 2.0 * double(p->supportBodyRadius());
    // The bounds that a Diameter edit sets hold for a refresh too, so that this panel never shows
    // a touch point wider than the body or a head shorter than it while the edit panel does not.
    ui->m_Diamete->setValue(diameter);
    ui->m_TouchPointSize->setMaximum(ui->m_Diamete->value());
    ui->m_HeadLength->setMinimum(ui->m_Diamete->value());
    ui->m_Space->setValue(double(p->supportPointSpace()));
    ui->m_TouchPointSize->setValue(2.0 * double(p->supportTouchPointRadius()));
    ui->m_HeadLength->setValue(double(p->supportHeadLength()));

    const float percent = p->currentTouchHeadRate() * 100.0f;
    const int rateIndex = ui->m_HeadType->findText(QStringLiteral("%1%").arg(double(percent)));
    if (rateIndex >= 0)
        ui->m_HeadType->setCurrentIndex(rateIndex);
    const int shapeIndex = ui->m_SupportShape->findText(p->currentSupportShapeText());
    if (shapeIndex >= 0)
        ui->m_SupportShape->setCurrentIndex(shapeIndex);
    const int baseIndex = ui->m_BaseType->findText(p->trayStyleString(p->baseStyle()));
    if (baseIndex >= 0)
        ui->m_BaseType->setCurrentIndex(baseIndex); // its handler stays connected and may run
    const int patternIndex = ui->m_SupportStyle->findText(p->supportStyleString(p->supportStyle()));
    if (patternIndex >= 0)
        ui->m_SupportStyle->setCurrentIndex(patternIndex);

    ui->m_BaseThickness->setValue(double(p->footHeight()));
    ui->m_TitleAngle->setValue(double(p->tiltAngle()));

    // Shown equals used: whatever a field clamped or rounded, or a list could not show, goes
    // back into the parameters without telling anyone (the panels are being refreshed already).
    auto differs = [](double shown, float used) { return float(shown) != used; };
    if (differs(ui->m_Space->value(), p->supportPointSpace()))
        p->setSupportPointSpace(float(ui->m_Space->value()), false);
    if (differs(ui->m_Diamete->value() / 2, p->supportBodyRadius()))
        p->setSupportBodyRadius(float(ui->m_Diamete->value() / 2), false);
    if (differs(ui->m_TouchPointSize->value() / 2, p->supportTouchPointRadius()))
        p->setSupportTouchPointRadius(float(ui->m_TouchPointSize->value() / 2), false);
    if (differs(ui->m_HeadLength->value(), p->supportHeadLength()))
        p->setSupportHeadLength(float(ui->m_HeadLength->value()), false);
    if (differs(ui->m_BaseThickness->value(), p->footHeight()))
        p->setFootHeight(float(ui->m_BaseThickness->value()), false);
    if (differs(ui->m_TitleAngle->value(), p->tiltAngle()))
        p->setTiltAngle(float(ui->m_TitleAngle->value()), false);
    if (rateIndex < 0)
        p->setCurrentTouchHeadRate(ui->m_HeadType->currentData().toString(), false);
    if (shapeIndex < 0)
        p->setSupportShape(ui->m_SupportShape->currentText());
    if (baseIndex < 0)
        p->setBaseStyle(ui->m_BaseType->currentText(), false);
    if (patternIndex < 0)
        p->setSupportStyle(ui->m_SupportStyle->currentText(), false);
    connectSigSlot();
}

void TevkGeneralSupportUI::on_m_pBtnEditSupport_clicked()
{
    emit sig_startEditSupport();
}

void TevkGeneralSupportUI::on_m_Space_valueChanged(double x)
{
    // Closely spaced supports cannot be wider than their spacing; the rule stops at 3 mm, where
    // the default diameters all fit.
    if (x <= 3.0 && hundredths(x) < hundredths(ui->m_Diamete->value()))
        ui->m_Diamete->setValue(x);
    TevkSupportParam::Instance()->setSupportPointSpace(float(x), false);
}

void TevkGeneralSupportUI::on_m_Diamete_valueChanged(double x)
{
    if (hundredths(x) > hundredths(ui->m_Space->value()))
        ui->m_Space->setValue(x);
    // Moving these bounds pulls the fields along, and their handlers run.
    ui->m_TouchPointSize->setMaximum(x);
    ui->m_HeadLength->setMinimum(x);
    TevkSupportParam::Instance()->setSupportBodyRadius(float(x / 2), false);
    emit sig_editedParam();
}

void TevkGeneralSupportUI::on_m_TouchPointSize_valueChanged(double x)
{
    TevkSupportParam::Instance()->setSupportTouchPointRadius(float(x / 2), false);
    emit sig_editedParam();
}

void TevkGeneralSupportUI::on_m_HeadLength_valueChanged(double x)
{
    TevkSupportParam::Instance()->setSupportHeadLength(float(x), false);
    emit sig_editedParam();
}

void TevkGeneralSupportUI::on_m_BaseThickness_valueChanged(double x)
{
    TevkSupportParam::Instance()->setFootHeight(float(x), false);
    emit sig_editedParam();
}

void TevkGeneralSupportUI::on_m_TitleAngle_valueChanged(double x)
{
    TevkSupportParam::Instance()->setTiltAngle(float(x), false);
    emit sig_editedParam();
}

void TevkGeneralSupportUI::on_m_ModelHeight_valueChanged(double x)
{
    // Return makes the field announce its value once more; the models are there already, and a
    // second move would be a second undo step.
    if (x == shownModelHeight)
        return;
    shownModelHeight = x;
    emit sig_modelHeightChanged(float(x));
    colourModelHeight(x);
}

void TevkGeneralSupportUI::on_m_pBtnGenerateSupport_clicked()
{
    // Generation reads the parameters, not the store, so the order does not matter to it; saving
    // after the request keeps a failing store from delaying it.
    emit sig_startGenerateSupport();
    saveParas2Reg();
}

void TevkGeneralSupportUI::on_m_SupportStyle_currentIndexChanged(QString text)
{
    TevkSupportParam::Instance()->setSupportStyle(text, false);
    emit sig_editedParam();
}

void TevkGeneralSupportUI::on_m_pBtnDeleteAllSupport_clicked()
{
    emit sig_removeAllSupport();
}

void TevkGeneralSupportUI::onm_HeadType_currentIndexChanged(QString)
{
    TevkSupportParam::Instance()->setCurrentTouchHeadRate(ui->m_HeadType->currentData().toString(), false);
    emit sig_editedParam();
}

void TevkGeneralSupportUI::on_m_pCBInternalSupport_clicked(bool checked)
{
    TevkSupportParam::Instance()->setInternalSupport(checked);
}

void TevkGeneralSupportUI::on_m_SupportShape_currentIndexChanged(QString text)
{
    TevkSupportParam::Instance()->setSupportShape(text);
    emit sig_editedParam();
}

void TevkGeneralSupportUI::on_m_connection_clicked(bool checked)
{
    TevkSupportParam::Instance()->setHasConn(checked);
}

void TevkGeneralSupportUI::on_m_BaseType_currentTextChanged(QString text)
{
    TevkSupportParam::Instance()->setBaseStyle(text, false);
    emit sig_editedParam();
}

void TevkGeneralSupportUI::on_pushButton_advanced_clicked(bool checked)
{
    changeAdvancedItemsVisiable(checked);
    emit sig_advencedChecked(checked);
}

void TevkGeneralSupportUI::setModelHeight(const float& h)
{
    disconnectSigSlot();
    ui->m_ModelHeight->setValue(double(h));
    shownModelHeight = ui->m_ModelHeight->value();
    connectSigSlot();
    colourModelHeight(double(h));
}

void TevkGeneralSupportUI::changeEnable(bool enabled)
{
    // Generate stays usable without a selection: a greyed button does not say what is missing,
    // the workspace's answer to the click does.
    ui->m_pBtnGenerateSupport->setEnabled(true);
    ui->m_pBtnDeleteAllSupport->setEnabled(enabled);
    ui->m_ModelHeight->setEnabled(enabled);
}

void TevkGeneralSupportUI::changeAdvancedItemsVisiable(bool visible)
{
    const QList<QWidget*> advanced{ui->label_pattern,   ui->m_SupportStyle,  ui->label_shape,
                                   ui->m_SupportShape,  ui->label_headType,  ui->m_HeadType,
                                   ui->label_baseType,  ui->m_BaseType,      ui->label_baseThickness,
                                   ui->m_BaseThickness, ui->label_tiltAngle, ui->m_TitleAngle};
    for (QWidget* w : advanced)
        w->setVisible(visible);
    setFixedHeight(visible ? 400 : 255);
    layout()->update();
    updateGeometry();
}

void TevkGeneralSupportUI::colourModelHeight(double h)
{
    ui->m_ModelHeight->setStyleSheet(h < kRecommendedLiftMm ? kYellow : kWhite);
    // The yellow alone does not say what the height means for supports: the words stand under the
    // field, short enough for the panel's one line, and whole in the tool tip.
    QString note;
    QString whole;
    if (hundredths(h) <= 0) {
        note = tr("On the plate: no supports under it.");
        whole = tr("At a Lift Height of 0 the model stays on the plate: supports are made only where it hangs "
                   "over the plate, none under it. Raise it (5 mm is recommended) to support it from below.");
    } else if (h < kRecommendedLiftMm) {
        note = tr("Low: little room for supports.");
        whole = tr("Below 4 mm there is little room under the model for supports; 5 mm is recommended.");
    }
    ui->label_liftNote->setText(note);
    ui->label_liftNote->setToolTip(whole);
    ui->label_liftNote->setVisible(!note.isEmpty());
    ui->m_ModelHeight->setToolTip(whole.isEmpty() ? tr("5mm Recommended") : whole);
}
