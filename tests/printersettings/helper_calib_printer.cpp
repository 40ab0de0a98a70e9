/*
 * Runs a print panel against a simulated printer over a local TCP link and lets calibration
 * dialogs find that panel by serial number. The constructor starts the server, links the panel and
 * only then publishes the rig through s_current, which findCurrent reads. Commands the panel sends
 * end up in the engine, from which frames() picks the dialog classes as text, while reply() sends
 * frames the other way. CalibBoxes answers message boxes through a global hook for as long as it
 * lives.
 */
#include "helper_calib_printer.h"

#include "TevkCalibrationFrame.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterReceiver.h"

#include <QLabel>
#include <QtTest/QtTest>

namespace {
CalibPrinter* s_current = nullptr;

TevkPrintProcessWid* findCurrent(const QString& serial)
{
    return s_current && s_current->panel() && s_current->panel()->getDeviceSerialNumber() == serial ? s_current->panel()
                                                                                                    : nullptr;
}

bool isDialogFrame(const TevkPrinterSimulator::Frame& f)
{
    return f.commandClass() == 0x13 || f.commandClass() == 0x15;
}
} // namespace

// Each early return leaves m_panel null, which is how ready() reports a failed start or link.
CalibPrinter::CalibPrinter(const QString& serialNumber, const QString& type)
{
    m_server = std::make_unique<TevkFakePrinterServer>(&m_engine);
    const quint16 port = m_server->start();
    if (!port)
        return;
    TevkPrintProcessWid::setLinkPorts(0, port);
    auto panel = std::make_unique<TevkPrintProcessWid>(serialNumber, type, nullptr);
    panel->setIntervals(100000, 100000);
    panel->initWifiDevice(QHostAddress::LocalHost);
    panel->show();
    if (!QTest::qWaitFor([&] { return panel->isWifiConnection(); }, 5000))
        return;
    m_panel = std::move(panel);
    s_current = this;
    TevkCalibrationFrame::setPanelFinder(&findCurrent);
}

CalibPrinter::~CalibPrinter()
{
    // A rig made later may have taken over s_current, and its finder must then stay installed.
    if (s_current == this) {
        s_current = nullptr;
        TevkCalibrationFrame::setPanelFinder(nullptr);
    }
    // The panel goes first, while the server it is linked to still exists.
    m_panel.reset();
    m_server.reset();
}

void CalibPrinter::installFinder()
{
    TevkCalibrationFrame::setPanelFinder(&findCurrent);
}

QStringList CalibPrinter::frames() const
{
    QStringList out;
    for (const auto& f : m_engine.frames()) {
        if (!isDialogFrame(f))
            continue;
        out << QStringLiteral("%1/%2 %3")
                   .arg(f.commandClass(), 2, 16, QLatin1Char('0'))
                   .arg(f.command(), 2, 16, QLatin1Char('0'))
                   .arg(QString::fromLatin1(f.payload().toHex(' ')));
    }
    return out;
}

bool CalibPrinter::waitFrames(int count) const
{
    return QTest::qWaitFor([&] { return frames().size() >= count; }, 5000);
}

QStringList CalibPrinter::settledFrames() const
{
    QTest::qWait(150);
    return frames();
}

void CalibPrinter::reply(quint16 commandClass, quint16 command, const QByteArray& payload)
{
    m_server->sendRaw(TevkPrinterSimulator::buildFrame(commandClass, command, payload));
}

CalibBoxes::CalibBoxes(int answer)
{
    // The hook captures this, so the destructor has to clear it.
    TevkMessageBox::setAnswerHook([this, answer](TevkMessageBox& box) {
        QStringList texts;
        for (QLabel* label : box.findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        const QString text = texts.join('|');
        seen << text;
        // answerFor, when set, takes precedence over the fixed answer.
        return answerFor ? answerFor(text) : answer;
    });
}

CalibBoxes::~CalibBoxes()
{
    TevkMessageBox::setAnswerHook(nullptr);
}

// Least significant byte first: 258 becomes 02 01 00 00 and -1 becomes ff ff ff ff. The cast to
// unsigned keeps the shift free of sign extension.
QByteArray le32(qint32 value)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(value) >> (8 * i)) & 0xFF);
    return b;
}
