#pragma once

#include "PrintLogInfos.h"
#include "TevkPrintJobFacts.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSharedPointer>
#include <QWidget>

#include <functional>

class QTimer;
class TevkLogDataStoreManager;
class TevkUploadingLogInfos;
class Ui_TevkPrintLogShow;

// The print log of one printer panel. Seen, a frameless window that pages through the print
// history the service keeps for a date range, with totals. Unseen, the agent that records every
// print of its printer: each task-status message becomes a PrintLogInfos record posted to the
// service; a record whose post fails waits in the program's one outbox store and is posted again
// every 5 seconds while the store has records, otherwise hourly.
//
// What a failure stores: a failed post of a record built here stores the newest record of that
// task; a failed post of a record the store handed out, or a failed search, stores nothing. Only
// an answered post of a handed-out record deletes it.
//
// A search that fails (no service, no answer in time, an answer that is not one) is said so in
// the window, in place of the totals and the pages: an empty history is shown only when the
// service answered that it is empty. The table then shows the printer's records this machine
// keeps until the service takes them, so that a print is not missing from the log while the
// service is away.
class TevkLogManager : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 15;
    static constexpr int kQuickIntervalMs = 5000;
    static constexpr int kSlowIntervalMs = 3600000;
    // What the window says when a search fails.
    static QString searchFailureText();

    // Without a store the window uses the program's shared one.
    explicit TevkLogManager(QWidget* parent = nullptr, QSharedPointer<TevkLogDataStoreManager> store = {});
    ~TevkLogManager() override;

    // The user cancelled the print: the printer's next "stopped" message is dropped unless this
    // window recorded the start of that task, so that a cancelled print is recorded as stopped
    // and a job cancelled before it started is not recorded at all.
    void setCancelFlag(bool cancel);
    void setSupportPrinLogFunctionFlag(bool supported);
    bool supportPrintLogFunctionFlag() const { return m_printLogSupported; }
    void showToUser();
    void serchLogInfos();
    void serchDetailLogInfos(int page);
    void paging(int page, int total);

    // The job the next task-status messages are about.
    void setJobFacts(const TevkPrintJobFacts& facts) { m_facts = facts; }
    void setPrintedLayers(int layers) { m_facts.printedLayers = layers; }
    const TevkPrintJobFacts& jobFacts() const { return m_facts; }

    const PrintLogInfos& currentRecord() const { return m_currentRecord; }
    int currentPage() const { return m_currentPage; }
    TevkUploadingLogInfos* uploader() const { return m_uploader; }
    // Set while some window's quick timer is running because the store had records.
    static bool quickUploadMode();

    // Test seams: the two upload intervals (running timers keep running) and the clock that
    // dates the records.
    void setUploadIntervals(int quickMs, int slowMs);
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

signals:
    void needInsertPrintInfoToDb(PrintLogInfos record);
    void needUploadingPrintInfo();
    void needDeletePrintLog();

public slots:
    void procTaskStatusInfo(QString taskId, signed char status);
    void postUploadingPrintInfoData(QJsonObject object);
    void procCommunicateResult(quint64 request, int kind, int code, const QJsonObject& data);
    void procSearchResult(QJsonObject& data);
    // The window after a failed search: the failure text, no totals, no pages; the rows are the
    // printer's records kept here, once the store has found them.
    void showSearchFailure();
    // The store's answer to a failed search: those records, newest first, `total` of them in all.
    void showKeptRecords(const QVector<PrintLogInfos>& records, int total);
    void m_pBtnAboutusClose_clicked();
    void m_pBtnLast_clicked();
    void m_pBtnNext_clicked();
    void dateEdit_startTime_dateChanged(QDate date);
    void dateEdit_endTime_dateChanged(QDate date);
    void comboBox_resinType_currentTextChanged(QString text);
    void comboBox_printStatus_currentIndexChanged(int index);
    void timer_quick_timeout();
    void timer_slow_timeout();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ensureForm();
    void setupTable();
    void fillFilters();
    void makeConnections();
    void connectForm();
    void setBusy(bool busy);
    bool printLogSwitchOn() const;

    QSharedPointer<TevkLogDataStoreManager> m_store;
    quint64 m_requester = 0;
    TevkUploadingLogInfos* m_uploader = nullptr;
    QTimer* m_quickTimer = nullptr;
    QTimer* m_slowTimer = nullptr;
    Ui_TevkPrintLogShow* m_ui = nullptr;

    TevkPrintJobFacts m_facts;
    PrintLogInfos m_currentRecord;
    int m_currentPage = 1;
    int m_taskTotal = 0;
    bool m_printLogSupported = false;
    bool m_cancelFlag = false;
    bool m_holdsQuickMode = false;               // this window set the process-wide quick flag
    bool m_busy = false;                         // a search is outstanding: busy cursor pushed, window disabled
    quint64 m_lastSearch = 0;                    // only the newest search's answer is shown
    QSet<QString> m_startedTasks;                // tasks whose start this window recorded
    QHash<quint64, PrintLogInfos> m_recordPosts; // posts of records built here, by request
    QSet<quint64> m_handedOutPosts;              // posts of records the store handed out

    QRect m_dragZone;

    std::function<QDateTime()> m_clock;
};
