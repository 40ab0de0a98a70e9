/*
 * Turns a panel's signals and dialogs into text and counts that a test can compare, and answers
 * the dialogs without a person. BoxLog and TankAnswer each set a static hook that captures the
 * object and clear it in their destructors, so one of each kind can be in use at a time and it
 * must outlive the calls that open dialogs. CommandLog only listens to signals, and PanelForm
 * holds pointers it does not own. makeImagePackage() stands apart: it writes a job package to
 * disk.
 */
#include "helper_panel.h"

#include "TevkAlertClearDialog.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkZipWriter.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QtTest>

CommandLog::CommandLog(TevkPrintProcessWid* panel)
{
    using P = TevkPrintProcessWid;
    connect(panel, qOverload<int>(&P::sendGeneralCommand), this, [this](int c) { commands << QString::number(c); });
    connect(panel, qOverload<int, int>(&P::sendGeneralCommand), this,
            [this](int c, int a) { commands << QStringLiteral("%1:%2").arg(c).arg(a); });
    connect(panel, qOverload<int, QString>(&P::sendGeneralCommand), this,
            [this](int c, QString a) { commands << QStringLiteral("%1:%2").arg(c).arg(a); });
    // The two strings go in with one arg() call, so a percent sign followed by a digit in the
    // first is not taken for a place marker when the second is filled in.
    connect(panel, qOverload<int, QString, QString>(&P::sendGeneralCommand), this,
            [this](int c, QString a, QString b) { commands << QStringLiteral("%1:%2:%3").arg(c).arg(a, b); });
    // The typed queries are logged by their enum number alone; the payload is dropped, so a test
    // cannot tell two payloads apart here.
    connect(panel, &P::sendUpdateCommand, this,
            [this](UPDATE_COMMAND t, const QByteArray&) { commands << QStringLiteral("update:%1").arg(int(t)); });
    connect(panel, &P::sendWIFICommand, this,
            [this](WIFI_COMMAND t, const QByteArray&) { commands << QStringLiteral("wifi:%1").arg(int(t)); });
    connect(panel, &P::sendEthnetCommand, this,
            [this](ETHNET_COMMAND t, const QByteArray&) { commands << QStringLiteral("ethernet:%1").arg(int(t)); });
    connect(panel, &P::statisticReported, this, [this](int operation, int) { statistics << operation; });
}

BoxLog::BoxLog()
{
    TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
        QStringList texts;
        // Empty labels are skipped so that they leave no stray separators in the joined text.
        for (QLabel* label : box.findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        seen << texts.join('|');
        if (during) {
            // Moved out and cleared before the call: if the callback itself opens a box, this hook
            // runs again and must find nothing left to run.
            auto once = std::move(during);
            during = nullptr;
            once();
        }
        return int(TevkMessageBox::Closed);
    });
}

BoxLog::~BoxLog()
{
    TevkMessageBox::setAnswerHook(nullptr);
}

TankAnswer::TankAnswer(int answer) : answer(answer)
{
    TevkAlertClearDialog::setAnswerHook([this](TevkAlertClearDialog& dialog) {
        ++asked;
        // Indexed by the answer, so 1 to 3 name a button; 0 and 4 are handled by the branches
        // before the lookup, and other values must not be passed.
        const char* names[] = {nullptr, "About_OK", "m_pMessageboxBtnCancel", "m_pBtnAboutusClose"};
        // Read from the object at each question, so a test can change the field between two
        // questions.
        if (this->answer == 0) {
            // Where a person's key goes: the focused control, which passes Escape on to the dialog.
            QWidget* focus = dialog.focusWidget();
            QTest::keyClick(focus ? focus : &dialog, Qt::Key_Escape);
        } else if (this->answer == 4) {
            dialog.close();
        } else {
            QTest::mouseClick(dialog.findChild<QPushButton*>(names[this->answer]), Qt::LeftButton);
        }
        // Hands back what the dialog recorded, not the number of the control that was worked, so
        // the dialog's own handling is tested too.
        return dialog.result();
    });
}

TankAnswer::~TankAnswer()
{
    TevkAlertClearDialog::setAnswerHook(nullptr);
}

PanelForm::PanelForm(QWidget* panel)
{
    // findChild() searches the whole tree below the panel and gives null when no child has both
    // this name and this type, so a renamed widget shows up as a null member.
    cancel_job = panel->findChild<QPushButton*>("cancel_job");
    fillbtn = panel->findChild<QPushButton*>("fillbtn");
    redrawbtn = panel->findChild<QPushButton*>("redrawbtn");
    autoPumpBtn = panel->findChild<QPushButton*>("autoPumpBtn");
    cleanbtn = panel->findChild<QPushButton*>("cleanbtn");
    mixBtn = panel->findChild<QPushButton*>("mixBtn");
    detectbtn = panel->findChild<QPushButton*>("detectbtn");
    resetZbtn = panel->findChild<QPushButton*>("resetZbtn");
    fineAdjustZbtn = panel->findChild<QPushButton*>("fineAdjustZbtn");
    ResinLevelbtn = panel->findChild<QPushButton*>("ResinLevelbtn");
    m_pBtnPrinterSetting = panel->findChild<QPushButton*>("m_pBtnPrinterSetting");
    printLog = panel->findChild<QPushButton*>("printLog");
    lid_lbl = panel->findChild<QLabel*>("lid_lbl");
    lid_value = panel->findChild<QLabel*>("lid_value");
    m_pUSBValue = panel->findChild<QLabel*>("m_pUSBValue");
    resin_lbl = panel->findChild<QLabel*>("resin_lbl");
    remaining_value = panel->findChild<QLabel*>("remaining_value");
    estimated_value = panel->findChild<QLabel*>("estimated_value");
    volume_value = panel->findChild<QLabel*>("volume_value");
    currentLayer_value = panel->findChild<QLabel*>("currentLayer_value");
    temperature_value = panel->findChild<QLabel*>("temperature_value");
    modelname_value = panel->findChild<QLabel*>("modelname_value");
    printerVersion_lbl = panel->findChild<QLabel*>("printerVersion_lbl");
    printerSN_value = panel->findChild<QLabel*>("printerSN_value");
    m_pWidgetResinLevel = panel->findChild<QWidget*>("m_pWidgetResinLevel");
}

QString makeImagePackage(const QString& folder, const QString& volume)
{
    const QString source = QStringLiteral(TEVK_FIXTURES_DIR "/jobs/image-job/");
    QFile task(source + "task.xml");
    task.open(QIODevice::ReadOnly);
    QByteArray xml = task.readAll();
    // Matches the fixture's bytes exactly, odd tag spelling included: with volume "2.500" the
    // element becomes <volumn>2.500</volumn>. If the fixture's number changes, this text must
    // change with it, or the copy keeps the old volume.
    xml.replace("<volumn>1.000</volumn>", "<volumn>" + volume.toUtf8() + "</volumn>");
    const QString taskCopy = folder + "/task.xml";
    QFile out(taskCopy);
    out.open(QIODevice::WriteOnly);
    out.write(xml);
    // Closing flushes the buffered bytes to disk before the zip writer is given the path.
    out.close();
    const QString path = folder + "/job.zip";
    TevkZipWriter zip(path);
    zip.open();
    zip.addFile("task.xml", taskCopy, {});
    zip.addFile("lcd.gcode", source + "lcd.gcode", {});
    for (const char* image : {"1.png", "2.png", "2_f.png", "3.png"})
        zip.addFile(image, source + image, {});
    // An empty string tells the caller that the package could not be finished.
    return zip.close() ? path : QString();
}
