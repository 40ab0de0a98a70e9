#pragma once

#include "TevkFakePrinterServer.h"
#include "TevkPrinterSimulator.h"

#include <QStringList>

#include <functional>
#include <memory>

class TevkPrintProcessWid;

// A print panel on the printer simulator's TCP link on 127.0.0.1, linked and idle, found by its
// serial number while alive. The frames the printer received, as "13/1f 01" (class/command and
// payload in hex), leaving out the panel's own polling.
class CalibPrinter
{
public:
    explicit CalibPrinter(const QString& serialNumber = QStringLiteral("SN-CALIB-1"),
                          const QString& type = QStringLiteral("TORVU 2"));
    ~CalibPrinter();

    // Makes the dialogs find the current rig's panel again (a bridge sets a finder of its own).
    static void installFinder();

    bool ready() const { return m_panel != nullptr; }
    TevkPrintProcessWid* panel() const { return m_panel.get(); }
    TevkPrinterSimulator& engine() { return m_engine; }
    QStringList frames() const;
    // Waits until `count` frames of the classes 0x13 and 0x15 arrived (at most 5 s).
    bool waitFrames(int count) const;
    // Gives the queued commands time to leave and reach the printer, then the frames.
    QStringList settledFrames() const;
    // A reply of the printer, as if it answered unasked.
    void reply(quint16 commandClass, quint16 command, const QByteArray& payload);

private:
    TevkPrinterSimulator m_engine;
    std::unique_ptr<TevkFakePrinterServer> m_server;
    std::unique_ptr<TevkPrintProcessWid> m_panel;
};

// Every message box, as "title|text", answered with `answer` (or by `answerFor`).
class CalibBoxes
{
public:
    explicit CalibBoxes(int answer = 0);
    ~CalibBoxes();
    QStringList seen;
    std::function<int(const QString& seen)> answerFor;
};

QByteArray le32(qint32 value);
