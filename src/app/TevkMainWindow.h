#pragma once

#include "TevkPanelHost.h"
#include "TevkPrinterTypeUpdater.h"

#include <QMainWindow>
#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QKeyEvent;
class QTimer;
class QWidget;
class TevkLoginWin;
class TevkMainDisplayWidget;
class TevkPlateGate;
class TevkCalibrationDialogs;
class TevkStoreHost;
class TevkTitleWidget;

// The program's one top-level window: the title bar over the page container (store, library,
// workspace and printer bar). It keeps the platform frame and adds resizing from its inner edges,
// remembers its geometry, asks to save a changed project before it closes, and takes the command
// lines a second start hands over (a file to open or a print to run).
// Also the printer panels' host: their boxes open over the workspace page, and a print report
// takes the plate's pictures only while the workspace is shown.
class TevkMainWindow : public QMainWindow, public TevkPrinterTypeUpdater, public TevkPanelHost
{
    Q_OBJECT
public:
    // Told of the window's client size: after an edge drag once, at its end; otherwise on each resize.
    class MainWindowSizeChangeDelegate
    {
    public:
        virtual ~MainWindowSizeChangeDelegate() {}
        virtual void sizeChanged(QSize size) = 0;
    };

    enum ResizeEdge
    {
        EdgeTop = 0,
        EdgeBottom = 1,
        EdgeLeft = 2,
        EdgeRight = 3,
        EdgeTopLeft = 4,
        EdgeBottomLeft = 5,
        EdgeBottomRight = 6,
        EdgeTopRight = 7,
        EdgeNone = 8
    };

    // How wide the inner resize bands are, in pixels inside the client area.
    static constexpr int kEdgeBandPx = 5;
    static constexpr int kMinimumHeight = 600;
    // A double click above this window y toggles the maximised state (margin and title bar).
    static constexpr int kDoubleClickMaxY = 49;

    explicit TevkMainWindow(QWidget* parent = nullptr);
    ~TevkMainWindow() override;

    // The window the rest of the program parents its boxes to; null before one exists and after
    // it is gone.
    static TevkMainWindow* instance();

    // Whether a window starts the update check and USB monitoring, and whether a print that finds
    // no printer of its type searches the network (a broadcast) before it gives up; tests turn
    // them off, or aim the search at a printer on loopback.
    static void setBackgroundServicesEnabled(bool enabled);

    TevkTitleWidget* titleWidget() const { return m_title; }
    TevkMainDisplayWidget* displayWidget() const { return m_display; }
    TevkLoginWin* loginWindow() const { return m_login; }

    void readMainWindowRegistry();
    void saveWindowPosition();
    void registerMainWindowSizeChangeDelegate(MainWindowSizeChangeDelegate* delegate);
    void unRegisterMainWindowSizeChangeDelegate(MainWindowSizeChangeDelegate* delegate);

    void setExecuteFlag(int flag) { m_executeFlag = flag; }
    int executeFlag() const { return m_executeFlag; }
    void setInitPrinterType();

    void updateType(const QString& type) override;

    QWidget* workspacePage() override;
    bool workspaceVisible() override;
    void setProgressInfo(const QString& text, int percent) override;
    // A sign-in succeeded: the account button takes the sign-in button's place.
    void userLogin();

    // How a later start learns what became of what it handed over: taken, or not and why (a
    // sentence for its standard error).
    using Answer = std::function<void(bool taken, const QString& why)>;
    // Asked right before a later start's request changes the plate, without waiting for the
    // answer: then(false) once that start no longer waits for it (it ended, gave up or was
    // stopped), and then nothing of it is done.
    using StillWaits = std::function<void(std::function<void(bool stillWaits)> then)>;
    // Runs once when that start gives up while its request is still under way.
    using OnGone = std::function<void(std::function<void()> gone)>;
    // An answer given once: the first word counts, copies share it.
    class HandOverAnswer
    {
    public:
        HandOverAnswer() = default;
        explicit HandOverAnswer(Answer answer, StillWaits stillWaits = nullptr, OnGone onGone = nullptr);
        void operator()(bool taken, const QString& why = QString()) const;
        // Whether the request is still wanted, told to then (at once or later, on the window's
        // thread): always for one from within the program, and for one already answered as taken,
        // which the program carries out as its own.
        void confirm(QObject* context, std::function<void(bool stillWaits)> then) const;
        // gone runs once should the later start give up before it is answered.
        void onGone(std::function<void()> gone) const;
        // A later start waits for the end of what it asked for, and is not answered yet.
        bool waitsForEnd() const { return m_answer && *m_answer; }

    private:
        std::shared_ptr<Answer> m_answer;
        StillWaits m_stillWaits;
        OnGone m_onGone;
    };

    // A print request as it arrived: the fields it came with, merged with those stored before
    // (a field left empty keeps the stored value). It keeps them until it runs.
    struct PrintRequest
    {
        QString files; // model files joined with ";"
        QString printerType;
        QString resinType;
        QString thickness;
        bool flag = false;
        bool searched = false; // the network was searched for its printer
        // A later start's print is answered once it is sent to the workspace or cannot be.
        HandOverAnswer answer;
    };

    // A second start's fields (TevkInstanceMessage): one file path, or four or five print fields.
    // A print request reaches the plate's gate at once, and runs 1000 ms after it is let through.
    // False when the fields are refused; a file that cannot be opened is said in the status bar.
    bool handleFields(const QStringList& fields);
    // handleFields for a later start that waits for answer: a refused request is answered at once;
    // an open once the gate has it, or, when it comes during the window's close, once the close is
    // given up (taken) or has gone through (not); a print once it reaches the workspace or fails.
    // readByLoad: a model file the running copy has not read yet. Its load reads it, and the later
    // start is answered with what became of it, also when it waited for a task first.
    void handOver(const QStringList& fields, Answer answer, StillWaits stillWaits = nullptr, bool readByLoad = false,
                  OnGone onGone = nullptr);
    // Why a request of fields did not run: the window closed first.
    static QString closedBefore(const QStringList& fields);
    // Whether handleFields takes the fields now, decided without asking the user anything: a
    // second start waits for the answer. A print is taken and checked when it runs.
    // why: the reason of a refusal, for the second start.
    bool takesFields(const QStringList& fields, QString* why = nullptr) const;
    // The print road of this process's own command line, with the stored fields: through the gate
    // at once, run 1000 ms after it is let through, by when the printer list is filled.
    void requestPrint();
    // Whether a print request that fails now belongs to this process, which then ends: only a
    // process started for a print (four or five arguments) owns one, and only until a later start
    // hands a request over, from when on the window is a session the user works in.
    bool ownsPrintRequest() const;

    QString fileList() const { return m_files; }
    QString printerType() const { return m_printerType; }
    QString resinType() const { return m_resinType; }
    QString thickness() const { return m_thickness; }
    bool fifthFlag() const { return m_flag; }
    bool isClosingAfterSave() const { return m_closeSave != 0; }
    bool isLeftPressDown() const { return m_leftPressDown; }
    int resizeEdge() const { return m_edge; }

    // Which edge a screen point lies on, with the cursor that goes with it.
    int region(const QPoint& globalPoint);

    // Model files the print road accepts, and what a file message may open besides.
    static bool isPrintableModelSuffix(const QString& suffix);
    static bool isOpenableFile(const QString& path);
    // Why a file message cannot open the path, for the user ("no such file"); empty when it can.
    static QString whyNotOpenable(const QString& path);

signals:
    void showMaxSignal();
    void needToShow();

public slots:
    void showMax();
    void onLoginBtnClicked();
    void on_storebtn_clicked();
    void on_librarybtn_clicked();
    void on_controlbtn_clicked();
    void handleMessage(const QString& message);
    void startPrint();
    void updateApp(QString url);
    void onAppStartDelayExec();
    void setPrintParameters(QString files, QString printerType, QString resinType, QString thickness, bool flag);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

    // The workspace calls of the print road and of file messages, kept in one place so that tests
    // can see what reaches the workspace.
    virtual void loadIntoWorkspace(const QStringList& files, bool printRequest, const QString& resinType,
                                   const QString& thickness, bool flag, bool delayed);
    virtual void clearWorkspaceScene();
    // Starts saving the project for the close prompt or before a print: the save's ticket, which
    // its end carries (TevkSceneInfoManager); 0 when no save started (nothing to save, or the user
    // gave up the file dialog).
    virtual quint64 startProjectSave();

private:
    void init();
    void startUpdateCheck();
    void emitWorkspaceState(int which);
    void failPrint(const PrintRequest& request, const QString& title, const QString& text, bool warning);
    bool takeFields(const QStringList& fields, const HandOverAnswer& answer, bool readByLoad = false);
    // The open of path from a later start: false with why when it is refused. answered: the open
    // ran at once, and its end answers the later start.
    bool openHandedOver(const QString& path, const HandOverAnswer& answer, bool readByLoad, QString* why,
                        bool* answered);
    // The close has ended: the opens it held are answered.
    void onCloseEnded(bool windowClosed);
    // A file message opens files only in a start mode that has a printer type.
    bool opensFiles() const;
    void onSaveSceneFinished(quint64 ticket);
    void onSaveSceneFailed(quint64 ticket);
    PrintRequest storedPrintRequest() const;
    // "print a.stl, b.stl": how the user is told of the request.
    static QString printWhat(const PrintRequest& request);
    // "a.stl, b.stl": the request's model files by name.
    static QString fileNames(const PrintRequest& request);
    // The print requests that have not run yet, as printWhat names them: the held one waiting for
    // its save, or in its wait (or waiting for an open dialog), then those waiting at the gate.
    QStringList printsNotRun() const;
    // The window's close gives them up, with a word in the status bar.
    void stopPrintsNotRun();
    // Takes the request to the gate; once let through it holds the plate, waits waitMs and runs.
    void passPrint(const PrintRequest& request, int waitMs);
    // What the gate runs when it lets the print of id through.
    std::function<void()> printTurn(quint64 id, int waitMs);
    // The held print gives the plate back before it has changed it and waits at the gate again,
    // ahead of what came after it: the window's close saves first.
    void putPrintBack(const PrintRequest& request, int waitMs);
    // The print request under its hold of the plate; saved: the project was saved for it already.
    // False when it goes on later under the same hold (it searches the network for its printer
    // first).
    bool runPrint(const PrintRequest& request, bool saved);
    // The checked print, once its later start confirmed: the printer chosen, the plate cleared and
    // the files loaded for slicing.
    void sendPrint(const PrintRequest& request, int index);
    // The held print's next step (m_printStep's end), from the window's own event loop once no box
    // or modal dialog is open: what a print changes on the plate never runs inside another
    // dialog's loop.
    void onPrintStepDue();
    // Ctrl+Q ends a print's wait as it ends the load's: the print is dropped and the plate freed.
    void onHotKey(QKeyEvent* event);
    // Gives the print's hold of the plate back, unless a save it started still runs.
    void endPrintHold();
    // The changed plate before a print: false when the print is to stop here.
    bool offerSaveBeforePrint(const PrintRequest& request);
    TevkPlateGate* plateGate() const;

    TevkTitleWidget* m_title = nullptr;
    TevkMainDisplayWidget* m_display = nullptr;
    TevkLoginWin* m_login = nullptr;
    TevkStoreHost* m_storeHost = nullptr;                   // owned: the store's window size and sign-in
    TevkCalibrationDialogs* m_calibrationDialogs = nullptr; // owned: the print panels' calibration dialogs

    bool m_leftPressDown = false;
    int m_edge = EdgeNone;

    QString m_files;
    QString m_printerType;
    QString m_resinType;
    QString m_thickness;
    bool m_flag = false;
    int m_executeFlag = -1; // -1 not set, 1 no arguments, 2 one, 3 four, 4 five

    quint64 m_closeSave = 0;                                     // the ticket of the save the close prompt started
    bool m_closeSaveWritten = false;                             // that save's end asked for the close now due
    quint64 m_printSave = 0;                                     // the ticket of the save a print asked for
    PrintRequest m_savedFor;                                     // the print that waits for that save
    quint64 m_printHold = 0;                                     // the print's hold of the plate while it runs
    QTimer* m_printStep = nullptr;                               // the held print's wait for its next step
    PrintRequest m_printDue;                                     // the print that step is of
    bool m_printDueSaved = false;                                // its project was saved for it already
    bool m_savingForPrint = false;                               // the save being started is the print's own
    bool m_printHandedOver = false;                              // a later start handed a print request over
    QMap<quint64, PrintRequest> m_printsAtGate;                  // passed to the gate, not let through yet
    QVector<QPair<HandOverAnswer, QString>> m_opensHeldForClose; // answers, and why not should the window close
    QVector<QPair<HandOverAnswer, QString>> m_opensToRead;       // opens their load answers, and why not
    quint64 m_lastPrintId = 0;                                   // the last id given to a print there
    QVector<MainWindowSizeChangeDelegate*> m_sizeDelegates;      // not owned
};
