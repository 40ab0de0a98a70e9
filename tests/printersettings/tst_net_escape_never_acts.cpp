// Escape never acts on a printer: every question and dialog before an action on a printer (a job
// start, a firmware update, cleaning and mixing, the screen test, Z release, Z zero and Z
// compensation, an accessory re-time, a Wi-Fi join, fixed Ethernet settings, a new serial number)
// is shown for real, over a printer simulator on 127.0.0.1, and left with the Escape key or by
// closing its window. Then the printer must have received none of the action's frames.
#include "FactorySetting.h"
#include "SettingDialog.h"
#include "SettingDialogForm.h"
#include "TevkAlertClearDialog.h"
#include "TevkCalibrationDialogs.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkModalAnswerer.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "WIFIModel.h"
#include "helper_settings_rig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

const QString kSerial = QStringLiteral("TV2P00000000000000001");

// The panel the calibration dialogs find by serial number while a row runs.
TevkPrintProcessWid* s_panel = nullptr;
TevkPrintProcessWid* findPanel(const QString& serialNumber)
{
    return s_panel && s_panel->getDeviceSerialNumber() == serialNumber ? s_panel : nullptr;
}

// Works the modal dialogs of a row as they come up, one step each: the steps before the last
// answer earlier questions by pressing the button of that text; the last leaves the question by
// the Escape key (sent where a person's key goes: the focused control, which passes it on to the
// dialog) or by closing the window as the window manager does. A dialog that comes after the
// question was left (a question that acted anyway and asks on) is counted and closed; after 8 s
// whatever is open is closed, so that no test hangs.
class ModalScript : public QObject
{
public:
    ModalScript(QStringList pressBefore, QString way, QString shotName)
        : m_press(std::move(pressBefore)), m_way(std::move(way)), m_shot(std::move(shotName))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
        m_timer.start();
        m_clock.start();
    }
    int handled() const { return m_handled; }
    // The texts of the labels and the class of the last dialog, the one left.
    QString lastText() const { return m_lastText; }
    QString lastClass() const { return m_lastClass; }

private:
    void poll()
    {
        if (m_clock.elapsed() > 8000) {
            if (QWidget* stuck = QApplication::activeModalWidget())
                stuck->close();
            return;
        }
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible() || dialog == m_last)
            return;
        m_last = dialog;
        ++m_handled;
        if (m_handled > m_press.size() + 1) {
            qWarning("a further dialog, %s, after the question was left", dialog->metaObject()->className());
            dialog->close();
            return;
        }
        if (m_handled <= m_press.size()) {
            const QString text = m_press.at(m_handled - 1);
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text() == text) {
                    b->click();
                    return;
                }
            qWarning("no button \"%s\" in %s", qPrintable(text), dialog->metaObject()->className());
            dialog->close();
            return;
        }
        m_lastClass = QString::fromLatin1(dialog->metaObject()->className());
        m_lastText += TevkModalAnswerer::labelTexts(dialog);
        TevkTestScreens::saveScreenshot(dialog, m_shot);
        TevkModalAnswerer::leave(dialog, m_way == QLatin1String("escape"));
    }

    QStringList m_press;
    QString m_way;
    QString m_shot;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_last;
    int m_handled = 0;
    QString m_lastText;
    QString m_lastClass;
};

using Ask = std::function<void(SettingsRig& rig)>;

// One question before an action on a printer.
struct Question
{
    const char* name;
    QString printerType;
    int major; // firmware
    int minor;
    bool usb;
    QStringList pressBefore; // earlier questions answered so that this one comes
    QString expectText;      // part of what the question shows
    Ask ask;
    QStringList actionFrames; // "class/command" or "class/command payload" in hex
};

SettingDialog* openSettings(SettingsRig& rig)
{
    SettingDialog* dialog = rig.open();
    if (!dialog)
        qWarning("the settings dialog did not open");
    return dialog;
}

QList<Question> questions()
{
    return {
        {"tank question before a print",
         "TORVU 2",
         5,
         5,
         false,
         {},
         "resin tank is clean",
         [](SettingsRig& rig) {
             rig.panel()->setSliceFilePath(QStringLiteral(TEVK_FIXTURES_DIR "/jobs/series2.kstl"));
             rig.panel()->startButton()->click();
         },
         {"12/0d", "12/05", "12/0a", "12/09"}},
        {"firmware update offered by the printer",
         "TORVU 2",
         5,
         5,
         false,
         {},
         "is available",
         [](SettingsRig& rig) { rig.panel()->updateFirmware(); },
         {"13/0d 07", "12/10"}},
        {"firmware update from the version label",
         "TORVU 2",
         5,
         5,
         false,
         {},
         "is available",
         [](SettingsRig& rig) { rig.panel()->onUpdatePrinterVersion(); },
         {"13/0d 07", "12/10"}},
        {"full screen clean",
         "TORVU 2",
         5,
         5,
         false,
         {},
         "full LCD exposure",
         [](SettingsRig& rig) { rig.panel()->on_cleanbtn_clicked(); },
         {"13/07"}},
        {"full screen clean, its exposure time",
         "TORVU 2",
         5,
         5,
         false,
         {"Yes"},
         "Exposure Time",
         [](SettingsRig& rig) { rig.panel()->on_cleanbtn_clicked(); },
         {"13/07"}},
        {"mixing",
         "TORVU 2",
         6,
         1,
         false,
         {},
         "Before mixing",
         [](SettingsRig& rig) { rig.panel()->on_mixBtn_clicked(); },
         {"13/1e"}},
        {"mixing, its time",
         "TORVU 2",
         6,
         1,
         false,
         {"Yes"},
         "Mix Time",
         [](SettingsRig& rig) { rig.panel()->on_mixBtn_clicked(); },
         {"13/1e"}},
        {"screen test",
         "TORVU 2",
         5,
         5,
         false,
         {},
         "Screen test",
         [](SettingsRig& rig) { rig.panel()->on_detectbtn_clicked(); },
         {"13/0d 04"}},
        {"Z-axis release",
         "TORVU 2",
         5,
         5,
         false,
         {},
         "z axis calibration",
         [](SettingsRig& rig) { rig.panel()->onResetbtn_clicked(); },
         {"13/0d 05"}},
        {"Z zero, firmware 5.3",
         "TORVU 2",
         5,
         3,
         false,
         {},
         "reset z axis zero",
         [](SettingsRig& rig) { rig.panel()->releaseZ(); },
         {"13/0d 03"}},
        {"Z zero dialog, firmware 5.5",
         "TORVU 2",
         5,
         5,
         false,
         {},
         "",
         [](SettingsRig& rig) { rig.panel()->releaseZ(); },
         {"13/0d 03", "13/1f", "13/20"}},
        {"Z-axis compensation",
         "TORVU 2",
         5,
         5,
         false,
         {},
         "",
         [](SettingsRig& rig) { rig.panel()->onFineadjustbtn_clicked(); },
         {"13/10"}},
        {"LED re-time",
         "TORVU",
         4,
         5,
         false,
         {},
         "re-time the LED",
         [](SettingsRig& rig) {
             if (SettingDialog* dialog = openSettings(rig))
                 QTest::mousePress(dialog->form()->mLabel_LED_Img, Qt::LeftButton);
         },
         {"13/18"}},
        {"Wi-Fi join",
         "TORVU 2",
         4,
         1,
         false,
         {},
         "",
         [](SettingsRig& rig) {
             if (SettingDialog* dialog = openSettings(rig)) {
                 WIFIModel model;
                 model.setSsid(QStringLiteral("Lab"));
                 dialog->onSetPwd(&model, QString());
             }
         },
         {"11/03"}},
        {"fixed Ethernet settings",
         "TORVU 2",
         4,
         1,
         true,
         {},
         "",
         [](SettingsRig& rig) {
             if (SettingDialog* dialog = openSettings(rig))
                 dialog->onSetFixedIP();
         },
         {"10/02"}},
        {"new serial number (factory panel)",
         "TORVU 2",
         5,
         5,
         false,
         {},
         "reset printer's S/N",
         [](SettingsRig& rig) {
             FactorySetting factory(nullptr, rig.panel()->receiver());
             if (!factory.initSN(kSerial))
                 return;
             factory.findChild<QLineEdit*>(QStringLiteral("snEntry"))->setText(QString(32, QLatin1Char('A')));
             factory.setSN();
         },
         {"15/21"}},
    };
}

QStringList receivedFrames(const TevkPrinterSimulator& engine)
{
    QStringList out;
    for (const auto& f : engine.frames())
        out << QStringLiteral("%1/%2 %3")
                   .arg(f.commandClass(), 2, 16, QLatin1Char('0'))
                   .arg(f.command(), 2, 16, QLatin1Char('0'))
                   .arg(QString::fromLatin1(f.payload().toHex()));
    return out;
}

} // namespace

class TestEscapeNeverActs : public QObject
{
    Q_OBJECT
private:
    TevkFakeHttpService cloud;

private slots:
    void initTestCase()
    {
        QVERIFY(cloud.start());
        TevkCloudAddress::setBase(cloud.baseAddress());
        QSettings().setValue("Reports/Generate", false);
        // No hook answers for the dialogs: every one runs its own modal loop.
        TevkMessageBox::setAnswerHook(nullptr);
        TevkAlertClearDialog::setAnswerHook(nullptr);
    }

    void questionLeftWithoutActing_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("way");
        const QList<Question> all = questions();
        for (int i = 0; i < all.size(); ++i)
            for (const char* way : {"escape", "window"})
                QTest::addRow("%s, %s", all.at(i).name, way == QByteArray("escape") ? "Escape" : "window closed")
                    << i << QString::fromLatin1(way);
    }
    void questionLeftWithoutActing()
    {
        QFETCH(int, index);
        QFETCH(QString, way);
        const Question q = questions().at(index);
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(q.printerType);
        SettingsRig rig(kSerial, q.printerType, q.usb);
        QVERIFY(rig.ready());
        rig.panel()->setFirmWareVersion(q.major, q.minor);
        s_panel = rig.panel();
        TevkCalibrationDialogs dialogs(&findPanel);
        QSignalSpy statistics(rig.panel(), &TevkPrintProcessWid::statisticReported);
        // The link's own queries at opening have gone out; from here on only the row's frames count.
        QTest::qWait(150);
        const int framesBefore = rig.engine().frames().size();

        QString shot = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
        ModalScript script(q.pressBefore, way, QStringLiteral("escape_") + shot);
        q.ask(rig);
        QTest::qWait(400); // what was queued has reached the printer
        s_panel = nullptr;

        // The question was shown and left.
        QCOMPARE(script.handled(), q.pressBefore.size() + 1);
        if (!q.expectText.isEmpty())
            QVERIFY2(script.lastText().contains(q.expectText), qPrintable(script.lastText()));
        QVERIFY(!QApplication::activeModalWidget());
        // Nothing of the action reached the printer.
        const QStringList received = receivedFrames(rig.engine()).mid(framesBefore);
        for (const QString& frame : received)
            for (const QString& action : q.actionFrames)
                QVERIFY2(!frame.startsWith(action),
                         qPrintable(QStringLiteral("%1 after %2 (%3)").arg(frame, way, script.lastClass())));
        // Nor was the action reported as done.
        for (const QList<QVariant>& s : statistics)
            QVERIFY2(s.first().toInt() != 2001 && s.first().toInt() != 3004,
                     qPrintable(QString::number(s.first().toInt())));
    }
};

TEVK_TEST_MAIN(TestEscapeNeverActs)
#include "tst_net_escape_never_acts.moc"
