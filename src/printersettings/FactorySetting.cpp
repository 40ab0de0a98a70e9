/*
 * Builds the dialog for testing and calibrating one printer's pumps, LED, sensors and serial
 * number. Buttons emit command signals, which initSN connects to that printer's panel; the answers
 * come back separately from the receiver and are told apart by code and number of arguments. Since
 * an answer does not say who asked, members remember which reading is awaited. Reading the printer
 * information is a chain: the serial answer triggers the network request, whose answer is reported
 * to the cloud before the fields are filled. Registration fetches credentials and passes them to
 * the printer, and one flag keeps the two cloud requests apart.
 */
#include "FactorySetting.h"

#include "TevkCloudAddress.h"
#include "TevkLineEdit.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterReceiver.h"
#include "TevkPushButton.h"
#include "TevkSeverCommunication.h"
#include "TevkSharedConstants.h"
#include "TevkTextButton.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {
// Factory commands of the panel's command worker.
enum Factory
{
    // These numbers are arguments of sendFactoryCommand, not the command bytes of the printer
    // frame: PumpPositive is 0 here and 0x01 in WinUSBCommand. Explicit values keep the gaps, so
    // removing an entry does not shift the others.
    PumpPositive = 0,
    PumpNegative = 1,
    PumpStop = 2,
    LedOn = 3,
    LedOff = 4,
    GetBottle = 5,
    AdjustBottle = 6,
    GetLevel = 7,
    AdjustLevel = 8,
    GetSN = 11,
    GetWLAN = 12,
    SetPower = 13,
    SetCalibration = 14,
    GetRFID = 15,
    ZPositive = 16,
    ZNegative = 17,
    GetMicromotion = 19,
    WaterPumpStart = 20,
    WaterPumpStop = 21,
    GetTemperature = 22,
    CoolFanHigh = 23,
    CoolFanLow = 24,
    GetResetSwitch = 28,
    ButtonRed = 29,
    GetLidStatus = 30,
    TestCamera = 31,
    AdjustAutoLevel = 32,
    GetW8Temperature = 33,
    SetSN = 34,
};
// General and user commands have their own signals and their own numbering, so 7 here does not
// clash with GetLevel, which is also 7.
constexpr int kStatusQuery = 7;      // general command
constexpr int kRemoteMonitorKey = 9; // user command with the device secret and name
// Answers of the receiver.
constexpr int kLedOnDone = 3;
// Answers are numbered independently of commands: the bottle request goes out as 5 and is answered
// by 9, while an answer 5 carries the serial number.
constexpr int kAutoLevelDone = 30;
constexpr int kSerialWritten = 32;
constexpr int kBottleReading = 9;
constexpr int kTankReading = 10;
constexpr int kTopLimit = 17;
constexpr int kLedTemperature = 20;
constexpr int kCpuTemperature = 31;
constexpr int kSoftReset = 26;
constexpr int kLid = 28;
constexpr int kCameraResult = 29;
constexpr int kRfid = 13;
constexpr int kSerialAnswer = 5;
constexpr int kNetworkAnswer = 6;
constexpr int kVersion = 40;
// The tank reading's destinations.
constexpr int kTankField = 0;
// The destination is kept in m_tankTarget while a reading is awaited; -1 there matches none of the
// three.
constexpr int kHighField = 1;
constexpr int kLowField = 2;

// The decimal integer of a field, 0 when the text is none.
int intOf(const QString& text)
{
    // The zero for unreadable text lets an empty calibration field count as no offset when a
    // reading is displayed.
    return text.toInt();
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("title_label"));
    label->setStyleSheet(QStringLiteral("color:black"));
    label->setFixedHeight(23);
    return label;
}
} // namespace

FactorySetting::FactorySetting(QWidget* parent, TevkPrinterReceiver* receiver)
    : TevkCalibrationFrame(parent, DragRule::TitleBand), m_receiver(receiver)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(900, 600);
    buildLayout();
    // buildLayout has to come first because it creates this field. The receiver is connected last,
    // since its answers write into the fields.
    m_powerEdit->setText(QStringLiteral("250"));
    if (m_receiver) {
        using R = TevkPrinterReceiver;
        using F = FactorySetting;
        // Each overload needs its own connection, and stopListening must undo exactly these four.
        // The last one joins receiveFeedback to the three-number overload. Without a receiver the
        // dialog can still send commands but gets no answers.
        connect(m_receiver.data(), qOverload<int>(&R::receiveFactoryFeedback), this,
                qOverload<int>(&F::receiveFactoryFeedback));
        connect(m_receiver.data(), qOverload<int, int>(&R::receiveFactoryFeedback), this,
                qOverload<int, int>(&F::receiveFactoryFeedback));
        connect(m_receiver.data(), qOverload<int, QString>(&R::receiveFactoryFeedback), this,
                qOverload<int, QString>(&F::receiveFactoryFeedback));
        connect(m_receiver.data(), qOverload<int, int, int>(&R::receiveFeedback), this,
                qOverload<int, int, int>(&F::receiveFactoryFeedback));
    }
}

FactorySetting::~FactorySetting() = default;

TevkTextButton* FactorySetting::makeButton(const QString& text, QWidget* parent, const QSize& size,
                                           void (FactorySetting::*slot)())
{
    auto* button = new TevkTextButton(parent);
    button->setText(text);
    button->setFixedSize(size);
    // A null slot gives a button without an action, as for the placeholder buttons of the bottle
    // rows.
    if (slot)
        connect(button, &QPushButton::clicked, this, slot);
    return button;
}

// The object name matters beyond styling: buildInfoSection finds its fields again by the names
// given here.
QLineEdit* FactorySetting::makeField(QWidget* parent, const char* name, int width, bool readOnly)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFixedWidth(width);
    field->setReadOnly(readOnly);
    return field;
}

void FactorySetting::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(tr("Settings"), this);
    title->setObjectName(QStringLiteral("title_label"));
    title->setStyleSheet(QStringLiteral("color:white"));
    title->setFixedHeight(23);
    auto* close = new TevkPushButton(this);
    close->loadPixmap(QStringLiteral(":/image/logwin_close"), false);
    connect(close, &QPushButton::clicked, this, &FactorySetting::cancle_clicked);
    titleRow->addWidget(title, 0, Qt::AlignLeft);
    titleRow->addStretch();
    titleRow->addSpacing(5);
    titleRow->addWidget(close, 0, Qt::AlignRight);
    titleRow->addSpacing(10);
    layout->addLayout(titleRow);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(5);
    const QSize wide(95, 23);
    // The numbers are row, column, row span and column span. The left column occupies rows 0 to 3,
    // 4 to 11 and 12 to 18, so a section that gets more rows needs the start of those below it
    // moved as well.
    grid->addWidget(buildLedSection(), 0, 0, 4, 1);
    grid->addWidget(buildLevelSection(), 4, 0, 8, 1);
    grid->addWidget(buildInfoSection(), 12, 0, 7, 1);
    grid->addWidget(buildButtonColumn(tr("Resin Pump Test"),
                                      {{tr("CW"), &FactorySetting::setPumpPositive},
                                       {tr("CCW"), &FactorySetting::setPumpNegative},
                                       {tr("Stop"), &FactorySetting::setPumpStop}},
                                      wide),
                    0, 1, 4, 1);
    grid->addWidget(buildButtonColumn(tr("Z-axis Test"),
                                      {{tr("Z-axis  Down"), &FactorySetting::setZPositive},
                                       {tr("Z-axis  Up"), &FactorySetting::setZNegative}},
                                      wide),
                    4, 1, 3, 1);
    grid->addWidget(buildSensorSection(), 8, 1, 7, 1);
    grid->addWidget(buildSerialRow(), 16, 1);
    grid->addWidget(buildButtonColumn(tr("Cooling Pump Test"),
                                      {{tr("Pump On"), &FactorySetting::setWaterPumpStart},
                                       {tr("Pump Stop"), &FactorySetting::setWaterPumpStop}},
                                      wide),
                    0, 2, 3, 1);
    grid->addWidget(buildButtonColumn(tr("Fan Test"),
                                      {{tr("Fan On"), &FactorySetting::setCoolFanHigh},
                                       {tr("Fan  Low Speed"), &FactorySetting::setCoolFanLow}},
                                      wide),
                    4, 2, 3, 1);
    // Receives the three buttons in the order of the list below. Index 1 must stay the camera
    // button and index 2 the registration button, because the members are taken from those
    // positions.
    QWidget* other[3] = {};
    grid->addWidget(buildButtonColumn(tr("Other Test"),
                                      {{tr("Front Button Test"), &FactorySetting::setButtonRed},
                                       {tr("Camera  Test"), &FactorySetting::testCamera},
                                       {tr("Activate Remote Monitoring"), &FactorySetting::registerRM}},
                                      QSize(105, 23), other),
                    8, 2, 4, 1);
    m_cameraButton = static_cast<TevkTextButton*>(other[1]);
    m_cameraButton->setObjectName(QStringLiteral("cameraButton"));
    m_registerButton = static_cast<TevkTextButton*>(other[2]);
    m_registerButton->setObjectName(QStringLiteral("registerButton"));
    m_registerButton->hide();
    layout->addLayout(grid);
}

QWidget* FactorySetting::buildButtonColumn(const QString& title,
                                           const QList<QPair<QString, void (FactorySetting::*)()>>& buttons,
                                           const QSize& size, QWidget** made)
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(20, 0, 20, 0);
    column->addWidget(sectionTitle(title, section));
    int i = 0;
    for (const auto& entry : buttons) {
        TevkTextButton* button = makeButton(entry.first, section, size, entry.second);
        column->addWidget(button, 0, Qt::AlignHCenter);
        // The caller's array must have a place for each entry of the list; its length is not known
        // here. Columns whose buttons are not needed later pass no array.
        if (made)
            made[i] = button;
        ++i;
    }
    column->addStretch();
    return section;
}

QWidget* FactorySetting::buildLedSection()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->addWidget(sectionTitle(tr("LED POWER CAL"), section));
    const auto fixedLabel = [section](const QString& text) {
        auto* label = new QLabel(text, section);
        label->setFixedWidth(85);
        return label;
    };
    auto* shown = new QHBoxLayout;
    m_powerDisplay = makeField(section, "powerDisplay", 85);
    m_calDisplay = makeField(section, "calDisplay", 85);
    // These two fields are output only: they are filled when the printer confirms that the LED is
    // on, not when the user types or presses Calibrate.
    for (QLineEdit* display : {m_powerDisplay, m_calDisplay}) {
        display->setEnabled(false);
        display->setTextMargins(30, 1, 5, 1);
    }
    shown->addSpacing(20);
    shown->addWidget(fixedLabel(tr("POWER")));
    shown->addWidget(m_powerDisplay);
    shown->addSpacing(10);
    shown->addWidget(fixedLabel(tr("CAL")));
    shown->addWidget(m_calDisplay);
    shown->addSpacing(20);
    column->addLayout(shown);

    auto* set = new QHBoxLayout;
    m_powerEdit = new TevkLineEdit(section);
    m_powerEdit->setObjectName(QStringLiteral("powerEdit"));
    m_calEdit = new TevkLineEdit(section);
    m_calEdit->setObjectName(QStringLiteral("calEdit"));
    for (TevkLineEdit* edit : {m_powerEdit, m_calEdit}) {
        edit->setFixedWidth(85);
        edit->setTextMargins(25, 0, 0, 0);
        edit->b_stepEnabled = true;
        edit->nolabel();
    }
    m_powerEdit->setDoubleRange(kMinPower, kMaxPower);
    m_powerEdit->setN(1);
    // The pattern admits 100 to 199, 200 to 299 and 300. A beginning such as "30" can stand in the
    // field because it may still become 300, while "301" cannot be typed. calibrationLight
    // therefore checks the number again.
    m_powerEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^(1[0-9]{2}|2[0-9]{2}|300)$")), m_powerEdit));
    m_calEdit->setDoubleRange(-kMaxCalibration, kMaxCalibration);
    m_calEdit->setN(5);
    // The pattern wants two digits after an optional minus, so "7", and the "0" set below, count
    // as unfinished input. calibrationLight converts the text itself and accepts such one-digit
    // numbers.
    m_calEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?[0-9][0-9]")), m_calEdit));
    m_calEdit->setText(QStringLiteral("0"));
    set->addSpacing(20);
    set->addWidget(fixedLabel(tr("SET POWER ")));
    set->addWidget(m_powerEdit);
    set->addSpacing(10);
    set->addWidget(fixedLabel(tr("SET CAL")));
    set->addWidget(m_calEdit);
    set->addSpacing(20);
    column->addLayout(set);

    auto* buttons = new QHBoxLayout;
    const QSize size(95, 23);
    buttons->addStretch();
    buttons->addWidget(makeButton(tr("Calibrate"), section, size, &FactorySetting::calibrationLight));
    buttons->addWidget(makeButton(tr("LED ON"), section, size, &FactorySetting::openLight));
    buttons->addWidget(makeButton(tr("LED OFF"), section, size, &FactorySetting::closeLight));
    buttons->addStretch();
    column->addLayout(buttons);
    return section;
}

QWidget* FactorySetting::buildLevelSection()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->addWidget(sectionTitle(tr("Calibration of Resin Level Sensor"), section));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Empty"), section), 0, 1);
    grid->addWidget(new QLabel(tr("Low Threshold"), section), 0, 2);
    grid->addWidget(new QLabel(tr("High Threshold"), section), 0, 3);
    const auto rowLabel = [section](const QString& text) {
        auto* label = new QLabel(text, section);
        label->setFixedWidth(135);
        return label;
    };
    // The cells are disabled, so their texts come only from code: from readings and from the
    // calibration buttons.
    const auto cellField = [this, section](const char* name, int width, const QString& text = QString()) {
        QLineEdit* field = makeField(section, name, width);
        field->setEnabled(false);
        field->setText(text);
        return field;
    };
    const QSize small(40, 23);
    // Holds one or two buttons in a single grid cell; a null second widget leaves the first alone.
    const auto pair = [section](QWidget* a, QWidget* b) {
        auto* holder = new QWidget(section);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(a);
        if (b)
            row->addWidget(b);
        return holder;
    };
    m_tankReading = cellField("tankReading", 95);
    // The calibration cells start at "0" so that a first reading is displayed unchanged. The
    // threshold cells start empty, as there is no reading to show yet.
    m_tankCal = cellField("tankCal", 95, QStringLiteral("0"));
    m_lowThreshold = cellField("lowThreshold", 105);
    m_highThreshold = cellField("highThreshold", 95);
    m_bottleReading = cellField("bottleReading", 95, QStringLiteral("0"));
    m_bottleCal = cellField("bottleCal", 95, QStringLiteral("0"));
    grid->addWidget(rowLabel(tr("Tank Reading")), 1, 0);
    grid->addWidget(m_tankReading, 1, 1);
    grid->addWidget(rowLabel(tr("Calibration Tank Level")), 2, 0);
    grid->addWidget(m_tankCal, 2, 1);
    grid->addWidget(m_lowThreshold, 2, 2);
    grid->addWidget(m_highThreshold, 2, 3);
    grid->addWidget(pair(makeButton(tr("Read"), section, small, &FactorySetting::readCalibrate_p),
                         makeButton(tr("Cal"), section, small, &FactorySetting::calibrate_p)),
                    3, 1);
    grid->addWidget(pair(makeButton(tr("Read"), section, small, &FactorySetting::readMin_p), nullptr), 3, 2);
    grid->addWidget(pair(makeButton(tr("Read"), section, small, &FactorySetting::readMax_p),
                         makeButton(tr("Cal"), section, small, &FactorySetting::setAutoLevel)),
                    3, 3);
    grid->addWidget(rowLabel(tr("Bottle Reading")), 4, 0);
    grid->addWidget(m_bottleReading, 4, 1);
    grid->addWidget(rowLabel(tr("Calibration Bottle Reading")), 5, 0);
    grid->addWidget(m_bottleCal, 5, 1);
    grid->addWidget(cellField("bottleLowUnused", 105), 5, 2);
    grid->addWidget(cellField("bottleHighUnused", 95), 5, 3);
    grid->addWidget(pair(makeButton(tr("Read"), section, small, &FactorySetting::readCalibrate_b),
                         makeButton(tr("Cal"), section, small, &FactorySetting::calibrate_b)),
                    6, 1);
    // These three have no slot and are disabled; they fill the threshold columns of the bottle
    // row, which has no thresholds to read.
    TevkTextButton* unusedRead = makeButton(tr("Read"), section, small);
    TevkTextButton* unusedRead2 = makeButton(tr("Read"), section, small);
    TevkTextButton* unusedCal = makeButton(tr("Cal"), section, small);
    for (TevkTextButton* button : {unusedRead, unusedRead2, unusedCal})
        button->setEnabled(false);
    grid->addWidget(pair(unusedRead, nullptr), 6, 2);
    grid->addWidget(pair(unusedRead2, unusedCal), 6, 3);
    column->addLayout(grid);
    return section;
}

QWidget* FactorySetting::buildSensorSection()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->addWidget(sectionTitle(tr("Senser  Test"), section));
    // Adds one line with label, field and Read button and returns the field for its member. The
    // button only sends the request; receiveFactoryFeedback fills the field when the answer
    // arrives.
    const auto row = [this, section, column](const QString& text, const char* name, void (FactorySetting::*slot)()) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(text, section);
        label->setFixedWidth(55);
        QLineEdit* field = makeField(section, name, 100);
        field->setEnabled(false);
        line->addSpacing(20);
        line->addWidget(label);
        line->addWidget(field);
        line->addWidget(makeButton(tr("Read"), section, QSize(45, 23), slot));
        line->addSpacing(20);
        column->addLayout(line);
        return field;
    };
    m_rfid = row(tr("RFID"), "rfidValue", &FactorySetting::readRFID);
    m_topLimit = row(tr("Top Limit"), "topLimitValue", &FactorySetting::readMicromotion);
    m_ledTemp = row(tr("LED Temp"), "ledTempValue", &FactorySetting::readTemperature);
    m_cpuTemp = row(tr("CPU Temp"), "cpuTempValue", &FactorySetting::readW8Temperature);
    m_cover = row(tr("Cover"), "coverValue", &FactorySetting::readLidStatus);
    m_softReset = row(tr("Soft reset"), "softResetValue", &FactorySetting::readResetSwitch);
    return section;
}

QWidget* FactorySetting::buildInfoSection()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->addWidget(sectionTitle(tr("Printer Information"), section));
    // A copyName adds a Copy button and widens the field from 110 to 220. The layout is returned,
    // not the field, so that the IP line can take the firmware version as well.
    const auto row = [this, section, column](const QString& text, const char* name, const char* copyName) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(text, section);
        label->setFixedWidth(65);
        QLineEdit* field = makeField(section, name, copyName ? 220 : 110);
        line->addSpacing(20);
        line->addWidget(label);
        line->addWidget(field);
        if (copyName) {
            // The copy buttons share one slot, which recognises the button by this object name.
            // The names passed below must match the strings in copy2Clipboard.
            TevkTextButton* copy = makeButton(tr("Copy"), section, QSize(45, 23), &FactorySetting::copy2Clipboard);
            copy->setObjectName(QString::fromLatin1(copyName));
            line->addWidget(copy);
            line->addSpacing(20);
        }
        column->addLayout(line);
        return line;
    };
    row(tr("S/N"), "snField", "sn");
    row(tr("SSID"), "ssidField", "ssid");
    row(tr("Password"), "pwdField", "pwd");
    row(tr("URL"), "urlField", "url");
    QHBoxLayout* ipLine = row(tr("IP"), "ipField", nullptr);
    auto* versionLabel = new QLabel(tr("Firmware Version"), section);
    versionLabel->setFixedWidth(90);
    m_versionField = makeField(section, "versionField", 45);
    ipLine->addWidget(versionLabel);
    ipLine->addWidget(m_versionField);
    ipLine->addSpacing(20);
    auto* readRow = new QHBoxLayout;
    readRow->addStretch();
    readRow->addWidget(makeButton(tr("Read"), section, QSize(95, 23), &FactorySetting::getInfo));
    readRow->addStretch();
    column->addLayout(readRow);
    // The row helper returns layouts, so the fields are looked up by object name. A name that
    // differs from the one used above would leave a null pointer here.
    m_snField = section->findChild<QLineEdit*>(QStringLiteral("snField"));
    m_ssidField = section->findChild<QLineEdit*>(QStringLiteral("ssidField"));
    m_pwdField = section->findChild<QLineEdit*>(QStringLiteral("pwdField"));
    m_urlField = section->findChild<QLineEdit*>(QStringLiteral("urlField"));
    m_ipField = section->findChild<QLineEdit*>(QStringLiteral("ipField"));
    return section;
}

QWidget* FactorySetting::buildSerialRow()
{
    auto* section = new QWidget(this);
    auto* line = new QHBoxLayout(section);
    auto* label = new QLabel(tr("S/N"), section);
    label->setFixedWidth(20);
    m_snEntry = makeField(section, "snEntry", 185, false);
    // The grid row is short; the entry keeps the height of the other fields.
    m_snEntry->setFixedHeight(23);
    line->addWidget(label);
    line->addWidget(m_snEntry);
    line->addWidget(makeButton(tr("Set"), section, QSize(45, 23), &FactorySetting::setSN));
    return section;
}

// Binds the dialog to one printer; until this succeeds the command signals have no panel to go to.
// Call it once per dialog: the connections are not unique, so a second call for the same panel
// would deliver each command twice. Returns false, with the dialog closed, when there is no panel
// for the serial.
bool FactorySetting::initSN(QString serialNumber)
{
    m_serialNumber = serialNumber;
    m_panel = findPanel(serialNumber);
    if (!m_panel) {
        showNoPrinter(serialNumber);
        // Disconnecting before closing keeps answers from reaching a dialog that has no printer.
        stopListening();
        close();
        return false;
    }
    using P = TevkPrintProcessWid;
    using F = FactorySetting;
    P* panel = m_panel.data();
    // The command signals are overloaded by argument list, and each overload needs a connection of
    // its own. One left out would compile, and its commands would silently go nowhere.
    connect(this, qOverload<int>(&F::sendGeneralCommand), panel, qOverload<int>(&P::sendGeneralCommand));
    connect(this, qOverload<int, int>(&F::sendGeneralCommand), panel, qOverload<int, int>(&P::sendGeneralCommand));
    connect(this, qOverload<int, QString>(&F::sendGeneralCommand), panel,
            qOverload<int, QString>(&P::sendGeneralCommand));
    connect(this, qOverload<int>(&F::sendUserCommand), panel, qOverload<int>(&P::sendUserCommand));
    connect(this, qOverload<int, int>(&F::sendUserCommand), panel, qOverload<int, int>(&P::sendUserCommand));
    connect(this, qOverload<int, QString, QString>(&F::sendUserCommand), panel,
            qOverload<int, QString, QString>(&P::sendUserCommand));
    connect(this, qOverload<int>(&F::sendFactoryCommand), panel, qOverload<int>(&P::sendFactoryCommand));
    connect(this, qOverload<int, int>(&F::sendFactoryCommand), panel, qOverload<int, int>(&P::sendFactoryCommand));
    connect(this, qOverload<int, int, int>(&F::sendFactoryCommand), panel,
            qOverload<int, int, int>(&P::sendFactoryCommand));
    connect(this, qOverload<int, QString>(&F::sendFactoryCommand), panel,
            qOverload<int, QString>(&P::sendFactoryCommand));
    return true;
}

// Breaks the connections made in the constructor. Closing a window does not do so, and a closed
// dialog could otherwise still open message boxes for answers meant for others. Nothing reconnects
// them, so a dialog shown again would receive no answers.
void FactorySetting::stopListening()
{
    if (!m_receiver)
        return;
    using R = TevkPrinterReceiver;
    using F = FactorySetting;
    disconnect(m_receiver.data(), qOverload<int>(&R::receiveFactoryFeedback), this,
               qOverload<int>(&F::receiveFactoryFeedback));
    disconnect(m_receiver.data(), qOverload<int, int>(&R::receiveFactoryFeedback), this,
               qOverload<int, int>(&F::receiveFactoryFeedback));
    disconnect(m_receiver.data(), qOverload<int, QString>(&R::receiveFactoryFeedback), this,
               qOverload<int, QString>(&F::receiveFactoryFeedback));
    disconnect(m_receiver.data(), qOverload<int, int, int>(&R::receiveFeedback), this,
               qOverload<int, int, int>(&F::receiveFactoryFeedback));
}

void FactorySetting::cancle_clicked()
{
    stopListening();
    close();
}

void FactorySetting::warn(const QString& title, const QString& text)
{
    TevkMessageBox::warning(this, QPoint(), title, text, tr("OK"));
}

// Commands without arguments.
void FactorySetting::setPumpPositive()
{
    // Like the other simple commands below, this only emits a signal and returns. A result, where
    // there is one, arrives later in a receiveFactoryFeedback overload.
    emit sendFactoryCommand(PumpPositive);
}
void FactorySetting::setPumpNegative()
{
    emit sendFactoryCommand(PumpNegative);
}
void FactorySetting::setPumpStop()
{
    emit sendFactoryCommand(PumpStop);
}
void FactorySetting::openLight()
{
    emit sendFactoryCommand(LedOn);
}
void FactorySetting::closeLight()
{
    emit sendFactoryCommand(LedOff);
}
// Positive is the direction of the button labelled "Z-axis  Down" and negative that of "Z-axis
// Up"; the sign does not mean height.
void FactorySetting::setZPositive()
{
    emit sendFactoryCommand(ZPositive);
}
void FactorySetting::setZNegative()
{
    emit sendFactoryCommand(ZNegative);
}
void FactorySetting::setWaterPumpStart()
{
    emit sendFactoryCommand(WaterPumpStart);
}
void FactorySetting::setWaterPumpStop()
{
    emit sendFactoryCommand(WaterPumpStop);
}
void FactorySetting::setCoolFanHigh()
{
    emit sendFactoryCommand(CoolFanHigh);
}
void FactorySetting::setCoolFanLow()
{
    emit sendFactoryCommand(CoolFanLow);
}
void FactorySetting::readRFID()
{
    emit sendFactoryCommand(GetRFID);
}
void FactorySetting::readMicromotion()
{
    emit sendFactoryCommand(GetMicromotion);
}
void FactorySetting::readTemperature()
{
    emit sendFactoryCommand(GetTemperature);
}
void FactorySetting::readW8Temperature()
{
    emit sendFactoryCommand(GetW8Temperature);
}
void FactorySetting::readLidStatus()
{
    emit sendFactoryCommand(GetLidStatus);
}
void FactorySetting::readResetSwitch()
{
    emit sendFactoryCommand(GetResetSwitch);
}
void FactorySetting::setButtonRed()
{
    emit sendFactoryCommand(ButtonRed);
}

void FactorySetting::testCamera()
{
    emit sendFactoryCommand(TestCamera);
    // Blocks a second test while one is pending. The camera answer enables the button again,
    // whether the test succeeded or failed.
    m_cameraButton->setEnabled(false);
}

void FactorySetting::calibrationLight()
{
    const QString powerText = m_powerEdit->text();
    bool powerOk = false;
    const int power = powerText.toInt(&powerOk);
    // Empty text fails the conversion, so it gets the same message as a typed zero. Other numbers
    // outside the range, such as 25, get the message about the limits.
    if (!powerOk || power == 0) {
        warn(tr("Warning"), tr("Power can not be zero or empty."));
        return;
    }
    // A partly typed power ("25") or calibration ("-") may stand in its field; the LED driver
    // must not be given it.
    if (power < kMinPower || power > kMaxPower) {
        warn(tr("Warning"), tr("Power must be a whole number from 100 to 300."));
        return;
    }
    bool calOk = false;
    // The conversion flag is needed because a lone "-" would otherwise read as 0, which is a valid
    // calibration.
    const int calibration = m_calEdit->text().toInt(&calOk);
    if (!calOk || calibration < -kMaxCalibration || calibration > kMaxCalibration) {
        warn(tr("Warning"), tr("Calibration must be a whole number from -99 to 99."));
        return;
    }
    // Both values have been checked by now, so a bad calibration cannot leave the printer with
    // only the new power. With "250" and "-5", the commands carry 250 and then -5.
    emit sendFactoryCommand(SetPower, power);
    emit sendFactoryCommand(SetCalibration, calibration);
}

// Three Read buttons use the same printer request, and the answer does not tell which was pressed.
// The target is stored before the signal goes out, so it is in place even if the answer is
// delivered at once. One target is kept; a later press replaces it.
void FactorySetting::readTank(int target)
{
    m_tankTarget = target;
    emit sendFactoryCommand(GetLevel);
}

void FactorySetting::readCalibrate_p()
{
    readTank(kTankField);
}

void FactorySetting::readMax_p()
{
    readTank(kHighField);
}

void FactorySetting::readMin_p()
{
    readTank(kLowField);
}

void FactorySetting::calibrate_p()
{
    // Without a reading of this panel's tank Read, the value would be 0 or a threshold reading:
    // either would move the printer's empty level somewhere nobody measured.
    if (!m_hasTank) {
        warn(tr("Error"), tr("Value is empty,please click Read Button to acquire reading."));
        return;
    }
    // The raw reading is sent, not the displayed difference. With a raw value of 500 and an old
    // calibration of 480 the field shows 20, but 500 is sent and becomes the new calibration; a
    // later raw 510 then shows 10.
    emit sendFactoryCommand(AdjustLevel, m_lastTank);
    m_tankCal->setText(QString::number(m_lastTank));
}

void FactorySetting::setAutoLevel()
{
    int low = 0;
    int high = 0;
    // The thresholds are the displayed numbers, hence relative to the tank calibration at the time
    // they were read: a raw 1200 with calibration 500 is used as 700. low and high are sent only
    // in the Ok case.
    switch (readThresholds(m_lowThreshold->text(), m_highThreshold->text(), &low, &high)) {
    case Thresholds::Ok:
        emit sendFactoryCommand(AdjustAutoLevel, low, high);
        break;
    case Thresholds::Empty:
        warn(tr("Error"), tr("Value is empty,please click Read Button to acquire reading."));
        break;
    case Thresholds::Invalid:
        warn(tr("Warning"), tr("Value is invalid,Please click Read Button to re-acquire."));
        break;
    case Thresholds::NotAscending:
        warn(tr("Warning"), tr("High Threshold must be greater than Low Threshold."));
        break;
    }
}

void FactorySetting::readCalibrate_b()
{
    // Set before the request so that an answer delivered at once is recognised as wanted. Without
    // the flag the reading would be ignored.
    m_bottleAsked = true;
    emit sendFactoryCommand(GetBottle);
}

void FactorySetting::calibrate_b()
{
    // The flag is set once a requested bottle reading has arrived. The "0" that the field shows at
    // the start is no measurement and must not be sent.
    if (!m_hasBottle) {
        warn(tr("Error"), tr("Value is empty,please click Read Button to acquire reading."));
        return;
    }
    // As with the tank, the raw reading goes to the printer and becomes the offset subtracted from
    // later readings.
    emit sendFactoryCommand(AdjustBottle, m_lastBottle);
    m_bottleCal->setText(QString::number(m_lastBottle));
}

// The unit is told from the size of the number: -150 to 150 is taken as degrees, anything beyond
// is divided. 45 and 67500 both give "45.00". The division is on integers, so 68000 also gives
// "45.00" and the two decimals are always zero.
QString FactorySetting::temperatureText(int value)
{
    // Small values are degrees; larger ones come in 1/1500 of a degree.
    const int degrees = value >= -150 && value <= 150 ? value : value / 1500;
    return QString::number(double(degrees), 'f', 2);
}

void FactorySetting::writeSwitch(QLineEdit* field, int value)
{
    // Clearing first means that a value other than 0 or 1 leaves the field empty instead of
    // showing the previous state.
    field->clear();
    if (value == 1)
        field->setText(tr("ON"));
    else if (value == 0)
        field->setText(tr("OFF"));
}

void FactorySetting::receiveFactoryFeedback(int code)
{
    // This answer carries no numbers, so the displays take what the entry fields contain at the
    // moment it arrives.
    if (code == kLedOnDone) {
        m_powerDisplay->setText(m_powerEdit->text());
        m_calDisplay->setText(m_calEdit->text());
    } else if (code == kAutoLevelDone) {
        TevkMessageBox::info(nullptr, QPoint(), tr("Info"), tr("Executed successfully."), tr("OK"));
    } else if (code == kSerialWritten) {
        setSNRlt();
    }
}

void FactorySetting::receiveFactoryFeedback(int code, int value)
{
    // The receiver also reports codes that do not concern this dialog; they end in the default
    // branch without effect.
    switch (code) {
    case kBottleReading:
        // Nothing was asked here: the reading answers someone else's request.
        if (!m_bottleAsked)
            break;
        // One Read, one reading: a later one nobody asked for must not become what Cal sends.
        m_bottleAsked = false;
        // The raw value is kept for calibrate_b, since the field below shows only the difference
        // to the calibration.
        m_lastBottle = value;
        m_hasBottle = true;
        // A raw 820 with a calibration of 800 shows 20. The subtraction is done in 64 bits because
        // the difference of two ints may not fit an int.
        m_bottleReading->setText(QString::number(qint64(value) - intOf(m_bottleCal->text())));
        break;
    case kTankReading: {
        const QString shown = QString::number(qint64(value) - intOf(m_tankCal->text()));
        const int target = m_tankTarget;
        // One request accepts one reading. The target is cleared at once, so a further reading
        // that nobody here asked for matches no field.
        m_tankTarget = -1;
        if (target == kTankField) {
            // Only the tank's own Read sets the value that calibrate_p sends. Threshold readings
            // go to their fields and leave it untouched.
            m_lastTank = value;
            m_hasTank = true;
            m_tankReading->setText(shown);
        } else if (target == kHighField)
            m_highThreshold->setText(shown);
        else if (target == kLowField)
            m_lowThreshold->setText(shown);
        break;
    }
    case kTopLimit:
        m_topLimit->setText(QString::number(value));
        break;
    case kLedTemperature:
        m_ledTemp->setText(temperatureText(value));
        break;
    case kCpuTemperature:
        m_cpuTemp->setText(temperatureText(value));
        break;
    case kSoftReset:
        writeSwitch(m_softReset, value);
        break;
    case kLid:
        writeSwitch(m_cover, value);
        break;
    case kCameraResult:
        // The test is over in either case, so the button is released before the message box opens
        // and waits for the user.
        m_cameraButton->setEnabled(true);
        if (value != 0)
            TevkMessageBox::info(nullptr, QPoint(), tr("Info"), tr("Executed successfully."), tr("OK"));
        else
            TevkMessageBox::warning(nullptr, QPoint(), tr("Warning"), tr("Failed to test camera, please try again."),
                                    tr("OK"));
        break;
    default:
        break;
    }
}

void FactorySetting::receiveFactoryFeedback(int code, QString text)
{
    if (code == kRfid) {
        m_rfid->setText(text);
    } else if (code == kSerialAnswer) {
        getSNRlt(text);
    } else if (code == kNetworkAnswer) {
        // Empty parts are kept so that a network without a password still gives three: "name;;ip"
        // splits into the name, an empty password and the address.
        const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
        // A ";" inside the name or the password makes the text ambiguous: nothing is reported.
        if (parts.size() == 3)
            getWLANRlt(parts.at(0), parts.at(1), parts.at(2));
    }
}

void FactorySetting::receiveFactoryFeedback(int code, int first, int second)
{
    // receiveFeedback delivers other three-number answers as well; only the version is of interest
    // here.
    if (code != kVersion)
        return;
    // The numbers are joined without padding: 1 and 10 become "1.10", which is a text and not a
    // decimal fraction.
    m_firmwareVersion = QString::number(first) + QLatin1Char('.') + QString::number(second);
    m_versionField->setText(m_firmwareVersion);
}

void FactorySetting::getInfo()
{
    // getWLANRlt uses the stored serial again after its cloud request returns. Clearing it during
    // the wait would produce a page address without a serial.
    if (m_requestRunning)
        return;
    for (QLineEdit* field : {m_snField, m_ssidField, m_pwdField, m_urlField, m_ipField, m_versionField})
        field->clear();
    // With the serial gone, getWLANRlt refuses a network answer until a new serial has arrived, so
    // new network data is not reported under the old number.
    m_serialNumber = QStringLiteral("");
    emit sendFactoryCommand(GetSN);
    emit sendGeneralCommand(kStatusQuery);
}

void FactorySetting::getSNRlt(QString serial)
{
    if (serial.isEmpty()) {
        TevkMessageBox::error(nullptr, QPoint(), tr("Error"), tr("S/N is NULL, please try again."), tr("OK"));
        return;
    }
    m_snField->setText(serial);
    // The serial is stored before the network is asked for, because getWLANRlt needs it to report
    // the result. An empty answer ends the chain above.
    m_serialNumber = serial;
    emit sendFactoryCommand(GetWLAN);
}

void FactorySetting::getWLANRlt(QString ssid, QString password, QString ip)
{
    // A second network answer during the wait is dropped; it would otherwise start another report
    // inside the first.
    if (m_requestRunning)
        return;
    if (m_serialNumber.isEmpty()) {
        TevkMessageBox::error(nullptr, QPoint(), tr("Error"), tr("S/N is NULL, please try again."), tr("OK"));
        return;
    }
    // The fields are filled only after the cloud has accepted the data. On failure updatePrintInfo
    // has already shown a message and they stay blank.
    if (!updatePrintInfo(m_serialNumber, ssid, password, m_firmwareVersion))
        return;
    m_urlField->setText(TevkCloudAddress::endpoint(TevkSharedConstants::PATH_PRINTER_PAGE_PREFIX).toString() +
                        m_serialNumber);
    m_ssidField->setText(ssid);
    m_pwdField->setText(password);
    m_ipField->setText(ip);
}

bool FactorySetting::updatePrintInfo(QString serial, QString ssid, QString password, QString version)
{
    const QJsonObject body{{"sn", serial}, {"ssid", ssid}, {"wifi_pwd", password}, {"v_id", version}};
    const QUrl address = TevkCloudAddress::endpoint(TevkSharedConstants::PATH_PRINTER_SOFT);
    // The body holds the Wi-Fi password: it is never logged, neither here nor by the transport.
    QByteArray reply;
    {
        // The flag is true only inside this block and gets its former value back on leaving it,
        // even through an exception. The block ends before the message boxes below, so they do not
        // hold up other requests.
        const QScopedValueRollback<bool> busy(m_requestRunning, true);
        reply = TevkSeverCommunication::PostDataArray(address.toString(), body);
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    // Shows the message and returns false, so each failure below can leave with one statement.
    // Network trouble, unreadable text and a refusal by the service look the same to the user.
    const auto fail = [] {
        TevkMessageBox::error(nullptr, QPoint(), tr("Network Error"),
                              tr("Failed to connect to TEVK server, please check the network and try again later."),
                              tr("OK"));
        return false;
    };
    // An empty reply is not valid JSON either, so a request that brought nothing back ends here.
    if (error.error != QJsonParseError::NoError)
        return fail();
    // Logs only whether the reply is an object, not its contents.
    qDebug() << (document.isObject() ? "true" : "false");
    if (!document.isObject())
        return fail();
    // Only the number 1: a "1" sent as text is no success.
    if (document.object().value(QStringLiteral("code")).toInt(0) != 1)
        return fail();
    return true;
}

void FactorySetting::copy2Clipboard()
{
    // sender() is set only while the slot runs because of a signal. Called directly, or from a
    // button with another name, the method finds no field and leaves the clipboard as it is.
    const QString name = sender() ? sender()->objectName() : QString();
    QLineEdit* field = nullptr;
    if (name == QLatin1String("sn"))
        field = m_snField;
    else if (name == QLatin1String("ssid"))
        field = m_ssidField;
    else if (name == QLatin1String("pwd"))
        field = m_pwdField;
    else if (name == QLatin1String("url"))
        field = m_urlField;
    if (field)
        QApplication::clipboard()->setText(field->text());
}

void FactorySetting::setSN()
{
    const QString entry = m_snEntry->text();
    if (entry.isEmpty()) {
        TevkMessageBox::error(mainWindow(), QPoint(), tr("Error"), tr("S/N is empty, please re-entry."), tr("OK"));
        return;
    }
    // The length is counted in UTF-16 units, which equals the number of bytes only together with
    // the ASCII check below. Both checks are needed.
    if (entry.size() != kSerialLength) {
        TevkMessageBox::error(mainWindow(), QPoint(), tr("Error"),
                              tr("The length of S/N must be equal to 32 characters, please re-entry."), tr("OK"));
        return;
    }
    // The printer keeps the serial as bytes and reports it back as text: only printable ASCII
    // makes the round trip, and only then are 32 characters 32 bytes.
    for (const QChar c : entry) {
        // The range runs from the space to the tilde, so a tab (0x09) or an accented letter such
        // as 0xE9 is refused.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            TevkMessageBox::error(mainWindow(), QPoint(), tr("Error"),
                                  tr("The S/N may hold only printable ASCII characters, please re-entry."), tr("OK"));
            return;
        }
    }
    if (TevkMessageBox::choise(mainWindow(), QPoint(), tr("Reset S/N"), tr("Are you sure to reset printer's S/N ?"),
                               tr("Yes"), tr("No")) != TevkMessageBox::Yes)
        return;
    // Sending is not success: that is reported when the printer answers with kSerialWritten. The
    // dialog keeps its stored serial until getInfo reads the new one.
    emit sendFactoryCommand(SetSN, entry);
}

void FactorySetting::setSNRlt()
{
    TevkMessageBox::info(nullptr, QPoint(), tr("Info"), tr("Printer's S/N reset successfully."), tr("OK"));
}

void FactorySetting::registerRM()
{
    // A second press while the first waits would register again and send a second secret.
    if (m_requestRunning)
        return;
    // The serial comes from initSN or from the last information read. One that is too short to
    // register gets the same message as a missing one.
    if (m_serialNumber.isEmpty() || m_serialNumber.size() < kShortestRegistrableSerial) {
        TevkMessageBox::error(mainWindow(), QPoint(), tr("Register Error"),
                              tr("S/N is NULL,please click Read Button to acquire it"), tr("OK"));
        return;
    }
    const QByteArray body = "sn=" + m_serialNumber.toUtf8().toBase64();
    const QUrl address = TevkCloudAddress::deviceRegistrationEndpoint(TevkSharedConstants::PATH_PRINTER_REGISTER);
    QByteArray reply;
    {
        // This is the flag that updatePrintInfo uses as well, so getInfo and getWLANRlt also hold
        // back while the registration waits.
        const QScopedValueRollback<bool> busy(m_requestRunning, true);
        reply = TevkSeverCommunication::PostForm(address, body, kRequestMs);
    }
    // The lambda below captures this text by reference: a later branch can replace it and then
    // call fail, which shows the current wording.
    QString failure = tr("Failed to connect to the server. Please check your network connection and try again later.");
    const auto fail = [&failure] {
        TevkMessageBox::error(mainWindow(), QPoint(), tr("Register Error"), failure, tr("OK"));
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError) {
        fail();
        return;
    }
    qDebug() << (document.isObject() ? "true" : "false");
    if (!document.isObject()) {
        fail();
        return;
    }
    const QJsonObject object = document.object();
    // A missing or differently typed "data" gives an empty object, so the lookups in it yield
    // empty strings and need no checks of their own.
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    // Only the number 1 counts as success; a missing code reads as 0. The message then comes from
    // the service's reply instead of the general network text.
    if (object.value(QStringLiteral("code")).toInt(0) != 1) {
        failure = data.value(QStringLiteral("ErrorMessage")).toString();
        fail();
        return;
    }
    // The limit below applies to UTF-8 bytes, not characters: 40 accented letters of two bytes
    // each make 80 bytes and are refused.
    const QString secret = data.value(QStringLiteral("DeviceSecret")).toString();
    const QString name = data.value(QStringLiteral("DeviceName")).toString();
    // The printer's fields hold 63 bytes: a longer value would be cut and the printer would sign
    // in with credentials the service never issued.
    if (secret.toUtf8().size() > kMaxCredentialBytes || name.toUtf8().size() > kMaxCredentialBytes) {
        failure = tr("The registration service issued a device name or secret longer than the printer can keep.");
        fail();
        return;
    }
    // The secret goes first and the name second. Both are strings, so swapping them would compile
    // without complaint.
    emit sendUserCommand(kRemoteMonitorKey, secret, name);
}
