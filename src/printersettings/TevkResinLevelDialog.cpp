/*
 * Offers either two wizard buttons or a six-cell sensor gauge, and stands between the printer's
 * panel and the two wizards. Commands flow outwards over connections made in setSN, from the
 * wizards and from this dialog alike. Answers flow inwards as a code and a value to
 * receiveFeedback, which hands readings to the wizards and treats the gauge's answers itself. The
 * calls have to come in the order construction, setSN, setPrinterType, then the run.
 */
#include "TevkResinLevelDialog.h"

#include "TevkCalBottleDialog.h"
#include "TevkCalPoolDialog.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterReceiver.h"
#include "TevkPrinterType.h"
#include "TevkPushButton.h"
#include "TevkTextButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Factory commands of the panel's command worker.
constexpr int kReadSensor = 9;
constexpr int kCalibrateSensor = 10;
// The receiver's factory answers.
constexpr int kBottleReading = 9;
// Answers are numbered apart from the commands above: 9 and 10 as commands read and calibrate the
// gauge's sensor, as answers they carry a bottle and a tank reading.
constexpr int kTankReading = 10;
constexpr int kSensorState = 33;
constexpr int kSensorCalibrated = 34;
} // namespace

// Idle and grey give the same colour; idle stands until the first sensor state, grey is what each
// later one starts from.
const QString TevkResinLevelDialog::kIdleStyle = QStringLiteral("background:rgb(230,230,230)");
const QString TevkResinLevelDialog::kGreyStyle = QStringLiteral("background-color:rgb(230,230,230)");
const QString TevkResinLevelDialog::kSetStyle = QStringLiteral("background-color:rgb(144,238,144)");
const QString TevkResinLevelDialog::kClearStyle = QStringLiteral("background-color:rgb(220,20,60)");

TevkResinLevelDialog::TevkResinLevelDialog(TevkPrintProcessWid* panel, QWidget* parent, TevkPrinterReceiver* receiver)
    : TevkCalibrationFrame(parent, DragRule::TitleBand), m_panel(panel), m_receiver(receiver)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    init();
}

// Defined here because the unique_ptr members need the complete wizard classes to delete them.
TevkResinLevelDialog::~TevkResinLevelDialog() = default;

void TevkResinLevelDialog::init()
{
    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(tr("Calibration of Resin Level Sensor"), this);
    title->setObjectName(QStringLiteral("m_pLabelTitle"));
    title->setFixedHeight(23);
    title->setAlignment(Qt::AlignCenter);
    auto* close = new TevkPushButton(this);
    close->loadPixmap(QStringLiteral(":/image/logwin_close"), false);
    titleRow->addWidget(title);
    titleRow->addWidget(close, 0, Qt::AlignRight);
    layout->addLayout(titleRow);
    connect(close, &QPushButton::clicked, this, &TevkResinLevelDialog::on_cancle_clicked);

    m_wizardPage = new QWidget(this);
    m_wizardPage->setFixedSize(300, 250);
    auto* wizard = new QVBoxLayout(m_wizardPage);
    wizard->setContentsMargins(30, 50, 30, 50);
    const auto wizardRow = [this, wizard](const QString& text, const char* name, void (TevkResinLevelDialog::*slot)()) {
        wizard->addSpacing(5);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(text, m_wizardPage));
        auto* button = new QPushButton(tr("Calibrate"), m_wizardPage);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(90, 25);
        button->setStyleSheet(buttonStyle());
        row->addWidget(button);
        wizard->addLayout(row);
        connect(button, &QPushButton::clicked, this, slot);
    };
    wizardRow(tr("Calibration Tank Level"), "m_pTankLevelBtn", &TevkResinLevelDialog::cal_pool);
    wizardRow(tr("Calibration Bottle Level"), "m_pBottleLevelBtn", &TevkResinLevelDialog::cal_bottle);
    wizard->addSpacing(30);
    layout->addWidget(m_wizardPage);

    m_sensorPage = new QWidget(this);
    m_sensorPage->setFixedSize(400, 300);
    auto* sensor = new QVBoxLayout(m_sensorPage);
    auto* gauge = new QHBoxLayout;
    gauge->setSpacing(0);
    gauge->addWidget(new QLabel(tr("Resin Bottle Level") + QStringLiteral("  "), m_sensorPage));
    // The cells run from 6 down to 1 across the row, but cell n is stored at index n - 1, so that
    // the index equals its bit in the sensor state.
    for (int n = 6; n >= 1; --n) {
        auto* cell = new QLabel(QString::number(n), m_sensorPage);
        cell->setFixedHeight(40);
        cell->setAlignment(Qt::AlignCenter);
        cell->setStyleSheet(kIdleStyle);
        m_cells[n - 1] = cell;
        gauge->addWidget(cell);
    }
    sensor->addLayout(gauge);
    auto* buttons = new QHBoxLayout;
    m_readButton = new TevkTextButton(m_sensorPage);
    m_readButton->setText(tr("Read"));
    m_readButton->setFixedSize(40, 23);
    m_calButton = new TevkTextButton(m_sensorPage);
    m_calButton->setText(tr("Cal"));
    m_calButton->setFixedSize(40, 23);
    buttons->addWidget(m_readButton);
    buttons->addWidget(m_calButton);
    sensor->addLayout(buttons);
    layout->addWidget(m_sensorPage);
    m_sensorPage->hide();
    connect(m_readButton, &QPushButton::clicked, this, &TevkResinLevelDialog::readResinLevelSensorInfo_TORVU2);
    connect(m_calButton, &QPushButton::clicked, this, &TevkResinLevelDialog::adjustResinLevelSensorInfo_TORVU2);

    if (m_receiver)
        connect(m_receiver.data(), qOverload<int, int>(&TevkPrinterReceiver::receiveFactoryFeedback), this,
                &TevkResinLevelDialog::receiveFeedback);
    // receiveFeedback uses both wizards without a null test, so they must exist before the event
    // loop can deliver an answer. Having no Qt parent, they are owned by these pointers alone.
    m_pool = std::make_unique<TevkCalPoolDialog>(nullptr);
    m_bottle = std::make_unique<TevkCalBottleDialog>(nullptr);
    setFixedSize(450, 300);
}

// Without a panel it tells the user, stops listening, closes and returns false, and the caller
// must then not run the dialog. Call it once only, as a second success would double the
// connections and so each command.
bool TevkResinLevelDialog::setSN(QString serialNumber)
{
    m_serialNumber = serialNumber;
    if (!m_panel) {
        showNoPrinter(serialNumber);
        stopListening();
        close();
        return false;
    }
    using P = TevkPrintProcessWid;
    TevkPrintProcessWid* panel = m_panel.data();
    // A generic lambda serves both wizards because they declare the same signals separately, not
    // in their common base. The argument is a pointer, so the pointer is stripped to name the
    // class whose overloads are picked.
    const auto route = [panel](auto* wizard) {
        using W = std::remove_pointer_t<decltype(wizard)>;
        connect(wizard, qOverload<int>(&W::sendUserCommand), panel, qOverload<int>(&P::sendUserCommand));
        connect(wizard, qOverload<int>(&W::sendFactoryCommand), panel, qOverload<int>(&P::sendFactoryCommand));
        connect(wizard, qOverload<int, int>(&W::sendFactoryCommand), panel,
                qOverload<int, int>(&P::sendFactoryCommand));
        connect(wizard, qOverload<int, int, int>(&W::sendFactoryCommand), panel,
                qOverload<int, int, int>(&P::sendFactoryCommand));
    };
    route(m_pool.get());
    route(m_bottle.get());
    connect(this, &TevkResinLevelDialog::sendFactoryCommand, panel, qOverload<int>(&P::sendFactoryCommand));
    m_sensorPage->hide();
    return true;
}

// Shows exactly one of the two pages. The test is for containment, so a longer type text that
// includes the TORVU_2 name also selects the gauge.
void TevkResinLevelDialog::setPrinterType(QString type)
{
    const bool secondGeneration = type.contains(TevkPrinterType::TORVU_2);
    m_sensorPage->setVisible(secondGeneration);
    m_wizardPage->setVisible(!secondGeneration);
    updateGeometry();
}

// exec blocks here, but its nested event loop still delivers answers to receiveFeedback, which is
// how readings reach the open wizard.
void TevkResinLevelDialog::cal_pool()
{
    if (m_pool)
        m_pool->exec();
}

void TevkResinLevelDialog::cal_bottle()
{
    if (m_bottle)
        m_bottle->exec();
}

void TevkResinLevelDialog::readResinLevelSensorInfo_TORVU2()
{
    emit sendFactoryCommand(kReadSensor);
}

// The button stays disabled until the calibrated answer arrives, so a second calibration cannot be
// started during the first.
void TevkResinLevelDialog::adjustResinLevelSensorInfo_TORVU2()
{
    m_calButton->setEnabled(false);
    emit sendFactoryCommand(kCalibrateSensor);
}

// Bit n - 1 belongs to cell n. A set bit gives the set colour, a clear bit below a higher set one
// the clear colour, and cells above the highest set bit stay grey. For 13, binary 001101, cells 1,
// 3 and 4 are set, cell 2 is clear, and 5 and 6 stay grey.
void TevkResinLevelDialog::setBottleReadValue_2(unsigned char value)
{
    for (QLabel* cell : m_cells)
        cell->setStyleSheet(kGreyStyle);
    for (int n = 1; n <= 6; ++n) {
        const int mask = 1 << (n - 1);
        if (value & mask)
            m_cells[n - 1]->setStyleSheet(kSetStyle);
        else if (value > mask)
            m_cells[n - 1]->setStyleSheet(kClearStyle);
    }
}

// Readings are passed on whether or not a wizard is open; the tank wizard itself drops one that no
// Read asked for. Other codes are ignored.
void TevkResinLevelDialog::receiveFeedback(int code, int value)
{
    switch (code) {
    case kBottleReading:
        m_bottle->setLevel(value);
        break;
    case kTankReading:
        m_pool->setLevel(value);
        break;
    case kSensorState:
        // Only the low eight bits are kept, so 269 is treated as 13.
        setBottleReadValue_2(static_cast<unsigned char>(value & 0xFF));
        break;
    case kSensorCalibrated:
        m_calButton->setEnabled(true);
        // Reads the sensor again so that the gauge shows the state after the calibration.
        emit sendFactoryCommand(kReadSensor);
        break;
    default:
        break;
    }
}

// With the receiver already destroyed there is nothing to do, since Qt removed the connection with
// it.
void TevkResinLevelDialog::stopListening()
{
    if (m_receiver)
        disconnect(m_receiver.data(), qOverload<int, int>(&TevkPrinterReceiver::receiveFactoryFeedback), this,
                   &TevkResinLevelDialog::receiveFeedback);
}

void TevkResinLevelDialog::done(int result)
{
    // This dialog ends while a wizard runs inside it only when its run is ended from outside (the
    // printer's panel went): the wizard, left open, would drive a printer that is no longer there,
    // and this dialog's run could not return until someone closed it.
    for (QDialog* wizard : {static_cast<QDialog*>(m_pool.get()), static_cast<QDialog*>(m_bottle.get())})
        if (wizard && wizard->isVisible())
            wizard->reject();
    // Comes last so that the wizards have been told to end first: the exec of an open wizard sits
    // inside this dialog's and has to return before it.
    TevkCalibrationFrame::done(result);
}

// Answers are cut off before closing, for the wizards too, and nothing connects them again, so the
// object serves a single run.
void TevkResinLevelDialog::on_cancle_clicked()
{
    stopListening();
    close();
}
