#pragma once

#include "TevkPanelHost.h"
#include "TevkPanelSettingsWindow.h"
#include "TevkPanelUpdateObject.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class TevkMessageBox;
class TevkPrintProcessWid;

// The shell as the panel sees it: a workspace page of the test's choosing and a record of what
// reached the progress bar. Installed while alive.
class RecordingHost : public TevkPanelHost
{
public:
    RecordingHost() { install(this); }
    ~RecordingHost() override { install(nullptr); }
    QWidget* workspacePage() override { return page; }
    bool workspaceVisible() override { return visible; }
    void setProgressInfo(const QString& text, int percent) override { progress << qMakePair(text, percent); }

    QWidget* page = nullptr;
    bool visible = false;
    QList<QPair<QString, int>> progress;
};

// Every numbered request, usage statistic and typed query a panel emits, as text: "7", "5:1",
// "0:<path>:<name>", "update:0", "wifi:0", "ethernet:0".
class CommandLog : public QObject
{
    Q_OBJECT
public:
    explicit CommandLog(TevkPrintProcessWid* panel);
    QStringList commands;
    QList<int> statistics;
    int count(const QString& command) const { return commands.count(command); }
};

// Records each message box as "title|text" and answers it; `during` runs while the first box is
// open (a reply arriving meanwhile), once.
class BoxLog
{
public:
    BoxLog();
    ~BoxLog();
    QStringList seen;
    std::function<void()> during;
};

// Answers the tank question with `answer`: it works the matching control of the real dialog
// (1 "Continue", 2 "Do not start", 3 the title bar's close button, 0 the Escape key, 4 closing the
// window as the window manager does) and counts the questions.
class TankAnswer
{
public:
    explicit TankAnswer(int answer);
    ~TankAnswer();
    int asked = 0;
    int answer;
};

class FakeSettingsWindow : public QWidget, public TevkPanelSettingsWindow
{
public:
    explicit FakeSettingsWindow(bool* alive) : m_alive(alive) { *m_alive = true; }
    ~FakeSettingsWindow() override { *m_alive = false; }
    void setComponentEnable(bool enable) override { enabled << enable; }
    void setReturnMonitored(int state) override { monitored << state; }
    void setLEDTime(int minutes) override { times << minutes; }
    void setLCDTime(int minutes) override { times << minutes; }
    void setAirPumpTime(int minutes) override { times << minutes; }
    void setWaterPumpTime(int minutes) override { times << minutes; }
    void setResinPumpTime(int minutes) override { times << minutes; }
    QList<bool> enabled;
    QList<int> monitored;
    QList<int> times; // in the order handed over

private:
    bool* m_alive;
};

class FakeUpdateObject : public TevkPanelUpdateObject
{
public:
    FakeUpdateObject(bool* alive, bool* stopped) : m_alive(alive), m_stopped(stopped) { *m_alive = true; }
    ~FakeUpdateObject() override { *m_alive = false; }
    void stopTransfer() override { *m_stopped = true; }

private:
    bool* m_alive;
    bool* m_stopped;
};

// The panel's form widgets by object name, as the tests read them.
struct PanelForm
{
    explicit PanelForm(QWidget* panel);
    QPushButton* cancel_job = nullptr;
    QPushButton* fillbtn = nullptr;
    QPushButton* redrawbtn = nullptr;
    QPushButton* autoPumpBtn = nullptr;
    QPushButton* cleanbtn = nullptr;
    QPushButton* mixBtn = nullptr;
    QPushButton* detectbtn = nullptr;
    QPushButton* resetZbtn = nullptr;
    QPushButton* fineAdjustZbtn = nullptr;
    QPushButton* ResinLevelbtn = nullptr;
    QPushButton* m_pBtnPrinterSetting = nullptr;
    QPushButton* printLog = nullptr;
    QLabel* lid_lbl = nullptr;
    QLabel* lid_value = nullptr;
    QLabel* m_pUSBValue = nullptr;
    QLabel* resin_lbl = nullptr;
    QLabel* remaining_value = nullptr;
    QLabel* estimated_value = nullptr;
    QLabel* volume_value = nullptr;
    QLabel* currentLayer_value = nullptr;
    QLabel* temperature_value = nullptr;
    QLabel* modelname_value = nullptr;
    QLabel* printerVersion_lbl = nullptr;
    QLabel* printerSN_value = nullptr;
    QWidget* m_pWidgetResinLevel = nullptr;
};

// An image-job package made by the house zip writer from the image job of tests/fixtures/jobs,
// its description's volume replaced by `volume`: the path of the package in `folder`.
QString makeImagePackage(const QString& folder, const QString& volume = QStringLiteral("1.000"));
