/*
 * Records a printer's prints, posts them to the service, and shows the history the service
 * returns. procTaskStatusInfo builds a record and posts it; procCommunicateResult matches the
 * answer by its request number and, on failure, sends the record to the store. The timers ask the
 * store for a waiting record, postUploadingPrintInfoData posts it, and an answered post has it
 * deleted. Searches use the same uploader, but only the newest one's answer reaches the table.
 * Recording needs no form, so the methods that touch widgets call ensureForm first.
 */
#include "TevkLogManager.h"

#include "TevkAdvanceSettingModel.h"
#include "TevkDialogPlacement.h"
#include "TevkLogDataStoreManager.h"
#include "TevkLogReplyParser.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkUploadingLogInfos.h"
#include "TevkWindowDrag.h"
#include "ui_TevkPrintLogShow.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QKeyEvent>
#include <QTableWidgetItem>
#include <QTimer>

#include <limits>

namespace {

// Shared by the windows of the process: at most one at a time polls the store at the quick rate.
// m_holdsQuickMode marks the window that set the flag, and only that window clears it.
bool s_quickUploadMode = false;

const char* const kTimeFormat = "yyyy-MM-dd hh:mm:ss";

} // namespace

TevkLogManager::TevkLogManager(QWidget* parent, QSharedPointer<TevkLogDataStoreManager> store)
    : QWidget(parent), m_store(store ? std::move(store) : TevkLogDataStoreManager::shared()),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    PrintLogInfos::registerMetaType();
    m_requester = m_store->newRequester();
    m_uploader = new TevkUploadingLogInfos(this);
    m_quickTimer = new QTimer(this);
    m_quickTimer->setObjectName(QStringLiteral("quickTimer"));
    m_quickTimer->setInterval(kQuickIntervalMs);
    m_slowTimer = new QTimer(this);
    m_slowTimer->setObjectName(QStringLiteral("slowTimer"));
    m_slowTimer->setInterval(kSlowIntervalMs);

    // Comes after the uploader and both timers are made, since they are senders here, and before
    // the first request below, which would otherwise reach nobody.
    makeConnections();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Tool);
    // The zone is read at the time of the call, not copied: until ensureForm has set it, the
    // rectangle is null and contains no point.
    TevkWindowDrag::install(this, [this](const QPoint& at) { return m_dragZone.contains(at); });
    setWindowModality(Qt::ApplicationModal);
    // A frameless tool window has no place of its own: without this it opens at the screen's
    // corner, away from the panel that asked for it, or past the screen's edge beside a window
    // that stands by one.
    TevkDialogPlacement::placeOnShow(this);

    m_store->updateDBSizeOnce();
    m_slowTimer->start();
    // Asks at once, so that records already waiting in the store need not sit out the first hour
    // of the slow timer.
    emit needUploadingPrintInfo();
}

TevkLogManager::~TevkLogManager()
{
    // The wait cursor belongs to the whole application; a window destroyed during a search has to
    // give it back, or it would stay on the other windows.
    setBusy(false);
    if (m_holdsQuickMode)
        s_quickUploadMode = false;
    // m_store is still held here, as members are destroyed after this body. Should this be the
    // last window, the manager's destructor lets the queued release run before its thread ends.
    emit m_store->needReleaseRequester(m_requester);
    delete m_ui;
}

bool TevkLogManager::quickUploadMode()
{
    return s_quickUploadMode;
}

void TevkLogManager::setUploadIntervals(int quickMs, int slowMs)
{
    m_quickTimer->setInterval(quickMs);
    m_slowTimer->setInterval(slowMs);
}

void TevkLogManager::ensureForm()
{
    if (m_ui)
        return;
    // Every printer panel has a log window, most of which are never opened: the form is built
    // the first time it is needed, which keeps a panel's creation off the GUI thread's budget.
    m_ui = new Ui_TevkPrintLogShow;
    m_ui->setupUi(this);
    setupTable();
    fillFilters();
    connectForm();
    // QRect counts its right edge as left + width - 1, so left + 849 makes the zone 850 pixels
    // wide from the left edge of the title widget.
    m_dragZone = m_ui->widget->geometry();
    m_dragZone.setRight(m_dragZone.left() + 849);
    // Before layout the title bar may still be empty; the zone covers it once laid out.
    if (m_dragZone.height() < m_ui->widget->minimumHeight())
        m_dragZone.setHeight(m_ui->widget->minimumHeight());
}

void TevkLogManager::setupTable()
{
    QTableWidget* table = m_ui->tableWidget;
    // The row count stays at 15 and is also the limit given to the reply parser, so a longer reply
    // cannot write past the table.
    table->setRowCount(kPageSize);
    table->setColumnCount(TevkLogReplyParser::kColumns);
    // The order of the titles is the order in which TevkLogReplyParser::rows appends its texts; a
    // column added or moved in one must be changed in the other.
    table->setHorizontalHeaderLabels(
        {QApplication::translate("QWidget", "Task Name"), QApplication::translate("QWidget", "Model Size"),
         QApplication::translate("QWidget", "Start Time"), QApplication::translate("QWidget", "Time"),
         QApplication::translate("QWidget", "Resin Type"), QApplication::translate("QWidget", "Layers"),
         QApplication::translate("QWidget", "Completed Layers"), QApplication::translate("QWidget", "Volume(mL)"),
         QApplication::translate("QWidget", "Consumption(mL)"), QApplication::translate("QWidget", "Status")});
    QHeaderView* header = table->horizontalHeader();
    header->setFixedHeight(40);
    header->setStyleSheet(QStringLiteral("QHeaderView::section{font:9pt;};"));
    header->setSectionsClickable(false);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setColumnWidth(0, 300);
    table->setColumnWidth(2, 200);
    table->setColumnWidth(3, 200);
    table->setColumnWidth(5, 150);
    // Hides model size, resin type, completed layers, consumption and status. The cells are still
    // filled, so the column indexes keep matching the parser's rows.
    for (int column : {1, 4, 6, 8, 9})
        table->setColumnHidden(column, true);
    table->setEnabled(false);
    m_ui->m_pLabelSearchFailed->hide();
    m_ui->label_resinType->hide();
    m_ui->comboBox_resinType->hide();
    m_ui->label_consumption->hide();
    m_ui->lineEdit_consumption->hide();
}

void TevkLogManager::fillFilters()
{
    QComboBox* resin = m_ui->comboBox_resinType;
    resin->addItem(QApplication::translate("QWidget", "All"), 0);
    const auto resins =
        Singleton<TevkSliceSettingManager>::getInstance()->getSliceConfigModel()->getResinNamePairList();
    // Shifted by one to keep 0 for "All": a resin whose number is 0 is stored as 1.
    for (const auto& pair : resins)
        resin->addItem(pair.first, pair.second + 1);
    resin->setCurrentIndex(0);

    const QDate today = QDate::currentDate();
    m_ui->dateEdit_startTime->setDate(today.addMonths(-1));
    // Opened on 15 May, the filter runs from 15 April to 16 May, whole days at both ends, so that
    // today's prints fall inside it.
    m_ui->dateEdit_endTime->setDate(today.addDays(1));

    QComboBox* status = m_ui->comboBox_printStatus;
    status->addItem(QApplication::translate("QWidget", "All"), 0);
    status->addItem(QApplication::translate("QWidget", "Printed"), 1);
    status->addItem(QApplication::translate("QWidget", "Cancelled"), 2);
    status->setCurrentIndex(0);
    status->hide();
    m_ui->label_printStatus->hide();
}

void TevkLogManager::makeConnections()
{
    TevkLogDataStoreManager* store = m_store.data();
    // Carries no requester number: a stored record belongs to no window, and the store sends no
    // answer here.
    connect(this, &TevkLogManager::needInsertPrintInfoToDb, store, &TevkLogDataStoreManager::needInsertPrintInfoToDb);
    // The window's signal has no argument; the lambda adds the number by which the answer finds
    // its way back. The number is read when the signal is sent.
    connect(this, &TevkLogManager::needUploadingPrintInfo, store,
            [this, store] { emit store->needUploadingPrintInfo(m_requester); });
    connect(this, &TevkLogManager::needDeletePrintLog, store,
            [this, store] { emit store->needDeletePrintLog(m_requester); });
    // The store is shared: a hand-out answers the window that asked for it and no other.
    connect(store, &TevkLogDataStoreManager::postUploadingPrintInfoData, this,
            [this](const QJsonObject& object, quint64 requester) {
                if (requester == m_requester)
                    postUploadingPrintInfoData(object);
            });
    connect(store, &TevkLogDataStoreManager::keptRecordsFound, this,
            [this](const QVector<PrintLogInfos>& records, int total, quint64 requester, quint64 search) {
                // Only for the search whose failure is still shown.
                if (requester == m_requester && search == m_lastSearch && !m_busy)
                    showKeptRecords(records, total);
            });
    connect(m_uploader, &TevkUploadingLogInfos::requestFinished, this, &TevkLogManager::procCommunicateResult);
    connect(m_quickTimer, &QTimer::timeout, this, &TevkLogManager::timer_quick_timeout);
    connect(m_slowTimer, &QTimer::timeout, this, &TevkLogManager::timer_slow_timeout);
}

// Made after the filters are filled, so that filling them starts no search.
void TevkLogManager::connectForm()
{
    connect(m_ui->m_pBtnLast, &QPushButton::clicked, this, &TevkLogManager::m_pBtnLast_clicked);
    connect(m_ui->m_pBtnNext, &QPushButton::clicked, this, &TevkLogManager::m_pBtnNext_clicked);
    connect(m_ui->m_pBtnAboutusClose, &QPushButton::clicked, this, &TevkLogManager::m_pBtnAboutusClose_clicked);
    connect(m_ui->dateEdit_startTime, &QDateEdit::dateChanged, this, &TevkLogManager::dateEdit_startTime_dateChanged);
    connect(m_ui->dateEdit_endTime, &QDateEdit::dateChanged, this, &TevkLogManager::dateEdit_endTime_dateChanged);
    connect(m_ui->comboBox_printStatus, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TevkLogManager::comboBox_printStatus_currentIndexChanged);
    connect(m_ui->comboBox_resinType, &QComboBox::currentTextChanged, this,
            &TevkLogManager::comboBox_resinType_currentTextChanged);
}

bool TevkLogManager::printLogSwitchOn() const
{
    return Singleton<TevkSliceSettingManager>::getInstance()->getSliceAdvanceSettingModel()->getPrintLogStatus();
}

void TevkLogManager::setCancelFlag(bool cancel)
{
    m_cancelFlag = cancel;
}

void TevkLogManager::setSupportPrinLogFunctionFlag(bool supported)
{
    m_printLogSupported = supported;
}

// Status 1 is the start of a print and any other value its end before completion. Both build the
// whole record anew from the job facts, so setJobFacts, and for a stop setPrintedLayers, must have
// been called before the message arrives.
void TevkLogManager::procTaskStatusInfo(QString taskId, signed char status)
{
    // The flag is used up by the first message that is not a start, whether or not that message is
    // then dropped; a start leaves it set. It is also used up when recording is switched off,
    // because this test comes first.
    if (m_cancelFlag && status != 1) {
        m_cancelFlag = false;
        if (!m_startedTasks.contains(taskId))
            return;
    }
    // Leaving here also keeps the task out of m_startedTasks, so a later cancel of it counts as a
    // job that never started.
    if (!m_printLogSupported || !printLogSwitchOn())
        return;

    // Filled in place, since procCommunicateResult looks here for the newest record of a task. The
    // post below keeps its own copy, which a later message does not change.
    PrintLogInfos& r = m_currentRecord;
    r.clientType = 0;
    r.size = QStringLiteral("%1*%2*%3mm")
                 .arg(QString::number(m_facts.lengthMm, 'g', 6), QString::number(m_facts.widthMm, 'g', 6),
                      QString::number(m_facts.heightMm, 'g', 6));
    r.time = m_facts.printTimeS;
    // A null string is turned into an empty one here and for the serial number and task name, so
    // that these fields never hold a null QString.
    r.resinType = m_facts.resinType.isNull() ? QStringLiteral("") : m_facts.resinType;
    r.slice = m_facts.layers;
    r.sn = m_facts.sn.isNull() ? QStringLiteral("") : m_facts.sn;
    r.taskId = taskId;
    r.taskName = m_facts.taskName.isNull() ? QStringLiteral("") : m_facts.taskName;
    r.volumn = m_facts.volumeMl;

    const QDateTime now = m_clock();
    if (status == 1) {
        // The record describes the print as it will be when it completes.
        r.startTime = now.toString(QLatin1String(kTimeFormat));
        r.status = 1;
        r.consumption = r.volumn;
        r.realSlice = r.slice;
        m_startedTasks.insert(taskId);
    } else {
        // Set before the two estimates below, which both use it.
        r.realSlice = m_facts.printedLayers;
        r.status = 0;
        if (r.slice > 0) {
            // The start is reckoned back from now by the printed share of the planned time. With
            // 3600 s planned and 50 of 200 layers printed, elapsed is 3600 * 50 / 200 = 900, so
            // the start is put 15 minutes ago; of 20 mL, 5 mL count as consumed. Widening to
            // qint64 keeps a long print with many layers from overflowing an int product.
            const qint64 elapsed = qint64(r.time) * r.realSlice / r.slice;
            r.startTime = now.addSecs(-elapsed).toString(QLatin1String(kTimeFormat));
            r.consumption = r.realSlice * r.volumn / r.slice;
        } else {
            // A job without layers: nothing to apportion.
            r.startTime = now.toString(QLatin1String(kTimeFormat));
            r.consumption = 0.0;
        }
    }
    const quint64 request = m_uploader->postPrintLogInfo(r.toUploadJson());
    // The copy is kept until the answer comes, because a failed post has to be stored from it.
    m_recordPosts.insert(request, r);
}

// The store's answer to a request for a waiting record. With "exist" equal to 1 the object is such
// a record; any other value, or none, means that there is nothing to send.
void TevkLogManager::postUploadingPrintInfoData(QJsonObject object)
{
    if (object.value(QStringLiteral("exist")).toInt() == 1) {
        // "exist" is the store's mark and no part of the record, so it is taken out before the
        // object goes to the service.
        object.remove(QStringLiteral("exist"));
        m_handedOutPosts.insert(m_uploader->postPrintLogInfo(object));
        // Only the first window to find records goes over to the quick timer. Others that get one
        // meanwhile post it too, but stay on their hourly timer.
        if (!m_quickTimer->isActive() && !s_quickUploadMode) {
            m_quickTimer->start();
            m_slowTimer->stop();
            s_quickUploadMode = true;
            m_holdsQuickMode = true;
        }
        return;
    }
    // The store has run empty: back to the hourly timer, and the quick rate is free for another
    // window to take.
    if (m_quickTimer->isActive()) {
        m_slowTimer->start();
        m_quickTimer->stop();
        if (m_holdsQuickMode) {
            s_quickUploadMode = false;
            m_holdsQuickMode = false;
        }
    }
}

// Sorts an answer by what was asked: a search by its kind, a post by which of the two collections
// holds its number. A number found in neither is ignored.
void TevkLogManager::procCommunicateResult(quint64 request, int kind, int code, const QJsonObject& data)
{
    if (kind == TevkUploadingLogInfos::Search) {
        if (request != m_lastSearch)
            return; // superseded by a newer search
        // Comes before the failure is shown, because the kept records that showSearchFailure asks
        // for are accepted only while the window is not busy.
        setBusy(false);
        if (code == TevkLogReplyParser::SearchAnswered) {
            QJsonObject copy = data;
            procSearchResult(copy);
        } else {
            showSearchFailure();
        }
        return;
    }
    // remove() tells whether the number was there and forgets it in the same step. A failed post
    // needs nothing more: the record was not deleted, so it is still in the store for a later
    // request.
    if (m_handedOutPosts.remove(request)) {
        if (code == TevkLogReplyParser::SaveAnswered)
            emit needDeletePrintLog();
        return;
    }
    const auto it = m_recordPosts.find(request);
    if (it == m_recordPosts.end())
        return;
    // Copied first, as erase() ends the life of the entry the iterator points to.
    PrintLogInfos posted = it.value();
    m_recordPosts.erase(it);
    if (code == TevkLogReplyParser::SaveAnswered)
        return;
    // A newer record of the same task (a stop after the start) tells the whole story.
    if (m_currentRecord.taskId == posted.taskId)
        posted = m_currentRecord;
    emit needInsertPrintInfoToDb(posted);
}

// Override cursors form a stack, so each push needs exactly one pop. Acting on the cursor only
// when the state changes keeps the two paired: a second search begun while one is out pushes
// nothing, and the one answer that counts pops once.
void TevkLogManager::setBusy(bool busy)
{
    if (busy == m_busy) {
        setEnabled(!busy);
        return;
    }
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    setEnabled(!busy);
}

void TevkLogManager::showToUser()
{
    ensureForm();
    // Rows of an earlier visit are cleared, so that they are not taken for the answer still to
    // come.
    m_ui->tableWidget->clearContents();
    serchDetailLogInfos(m_currentPage);
    show();
}

// Used when a filter changes: the page shown before may not exist in the new result, so the search
// starts again at the first.
void TevkLogManager::serchLogInfos()
{
    serchDetailLogInfos(1);
}

void TevkLogManager::serchDetailLogInfos(int page)
{
    ensureForm();
    // Set when the search is sent, not when it is answered: procSearchResult gives this page to
    // paging(), which may correct it.
    m_currentPage = page;
    // Disables the window until the answer, so paging and filters cannot be clicked meanwhile.
    setBusy(true);
    QJsonObject query;
    query.insert(QStringLiteral("printerSn"), m_facts.sn);
    query.insert(QStringLiteral("startTime"),
                 m_ui->dateEdit_startTime->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
    query.insert(QStringLiteral("endTime"),
                 m_ui->dateEdit_endTime->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"));
    const int statusIndex = m_ui->comboBox_printStatus->currentIndex();
    // The list's positions differ from the service's values: position 1, "Printed", is sent as 1
    // and position 2, "Cancelled", as 0. For "All" the key is left out.
    if (statusIndex > 0)
        query.insert(QStringLiteral("status"), statusIndex == 1 ? 1 : 0);
    query.insert(QStringLiteral("pageSize"), kPageSize);
    query.insert(QStringLiteral("pageNum"), page);
    // Replacing the number is what drops older searches: their answers, and the kept records asked
    // for after their failure, no longer match it.
    m_lastSearch = m_uploader->searchLogInfos(query);
}

QString TevkLogManager::searchFailureText()
{
    return tr("The print log could not be searched: the service could not be reached.");
}

void TevkLogManager::showSearchFailure()
{
    ensureForm();
    // Nothing is known of the history: no count, no page may read as "no prints". The records
    // waiting for upload stay in the outbox store; a search neither stores nor deletes any.
    m_taskTotal = 0;
    m_ui->tableWidget->clearContents();
    for (QLineEdit* total :
         {m_ui->lineEdit_tasksNum, m_ui->lineEdit_consumption, m_ui->lineEdit_consumeTime, m_ui->lineEdit_layersNum})
        total->clear();
    m_ui->m_pLabelCurrentpage->setText(QStringLiteral("-"));
    m_ui->m_pLabelTotalPage->setText(QStringLiteral("-"));
    m_ui->m_pBtnLast->setEnabled(false);
    m_ui->m_pBtnNext->setEnabled(false);
    m_ui->m_pLabelSearchFailed->setText(searchFailureText());
    m_ui->m_pLabelSearchFailed->show();
    // The same whole-day range as in serchDetailLogInfos; the two must stay alike, or the kept
    // rows would cover other dates than the search that failed.
    const QString from =
        m_ui->dateEdit_startTime->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    const QString to =
        m_ui->dateEdit_endTime->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
    // The answer arrives later through keptRecordsFound; until then the failure text stands alone
    // over an empty table. The limit of one page matches the table, as the page buttons are off.
    emit m_store->needKeptRecords(m_requester, m_lastSearch, m_facts.sn, from, to, kPageSize);
}

namespace {
// The table's rows as the service's parser gives them, whichever source they came from.
void fillTable(QTableWidget* table, const QVector<QStringList>& rows)
{
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows.at(row).size(); ++column) {
            auto* item = new QTableWidgetItem(rows.at(row).at(column));
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            item->setToolTip(item->text());
            table->setItem(row, column, item);
        }
    }
}
} // namespace

// Puts the records into the shape of a service reply and sends them through the same parser, so
// the keys below must be the ones TevkLogReplyParser::rows reads.
void TevkLogManager::showKeptRecords(const QVector<PrintLogInfos>& records, int total)
{
    ensureForm();
    // The same texts as the service's rows: the table reads alike whichever way a row came.
    QJsonArray datas;
    for (const PrintLogInfos& r : records)
        datas.append(QJsonObject{{QStringLiteral("task_name"), r.taskName},
                                 {QStringLiteral("size"), r.size},
                                 {QStringLiteral("start_time"), r.startTime},
                                 {QStringLiteral("time"), r.time},
                                 {QStringLiteral("resin_type"), r.resinType},
                                 {QStringLiteral("slice"), r.slice},
                                 {QStringLiteral("real_slice"), r.realSlice},
                                 {QStringLiteral("volumn"), r.volumn},
                                 {QStringLiteral("consumption"), r.consumption},
                                 {QStringLiteral("status"), int(r.status)}});
    QTableWidget* table = m_ui->tableWidget;
    table->clearContents();
    const QVector<QStringList> rows =
        TevkLogReplyParser::rows(QJsonObject{{QStringLiteral("datas"), datas}}, table->rowCount());
    fillTable(table, rows);
    QString kept;
    // `total` counts the matching records, `rows` those that fit the table: with 40 kept, the text
    // says the newest 15 of the 40; with 3, it just gives the 3.
    if (rows.isEmpty())
        kept = tr("This computer keeps no print of this printer from these dates waiting to be sent.");
    else if (total > rows.size())
        kept = tr("Shown: the newest %1 of the %2 prints this computer keeps until the service takes them.")
                   .arg(rows.size())
                   .arg(total);
    else
        kept = tr("Shown: the %1 print(s) this computer keeps until the service takes them.").arg(total);
    m_ui->m_pLabelSearchFailed->setText(searchFailureText() + QLatin1Char('\n') + kept);
}

void TevkLogManager::procSearchResult(QJsonObject& data)
{
    ensureForm();
    // Takes away what an earlier failed search may have left, so that the text does not stand
    // above an answered result.
    m_ui->m_pLabelSearchFailed->hide();
    m_ui->m_pLabelSearchFailed->clear();
    const TevkLogReplyParser::Summary sum = TevkLogReplyParser::summary(data);
    // paging() takes an int, so a larger count is cut to the int maximum; the total shown below is
    // the uncut number.
    m_taskTotal = int(qMin<qint64>(sum.taskNum, std::numeric_limits<int>::max()));
    m_ui->lineEdit_tasksNum->setText(QString::number(sum.taskNum));
    m_ui->lineEdit_consumption->setText(QString::number(sum.consumptionMl, 'f', 2));
    m_ui->lineEdit_consumeTime->setText(TevkLogReplyParser::formatDuration(sum.timeSeconds));
    m_ui->lineEdit_layersNum->setText(QString::number(sum.layers));

    QTableWidget* table = m_ui->tableWidget;
    table->clearContents();
    const QVector<QStringList> rows = TevkLogReplyParser::rows(data, table->rowCount());
    fillTable(table, rows);
    paging(m_currentPage, m_taskTotal);
    setBusy(false);
}

// Sets the page labels and buttons from the page asked for and the number of tasks, and stores the
// page really shown. Without tasks both labels read 0 and both buttons are off.
void TevkLogManager::paging(int page, int total)
{
    ensureForm();
    const int pages = TevkLogReplyParser::pageCount(total, kPageSize);
    int shown = 0;
    // An empty result leaves m_currentPage at 0, and showToUser searches with that page again. If
    // tasks have come in since, the answer is shown as page 1.
    if (page == 0 && total != 0)
        shown = 1;
    else if (pages != 0)
        shown = page;
    m_ui->m_pLabelCurrentpage->setText(QString::number(shown));
    // The tests build on each other, so their order matters. On page 3 of 3 both buttons go off
    // here and "last" comes back on below; on page 1 of 3 only "next" is on; on page 2 of 3 both
    // are.
    if (shown == pages) {
        m_ui->m_pBtnLast->setEnabled(false);
        m_ui->m_pBtnNext->setEnabled(false);
    }
    if (shown < pages)
        m_ui->m_pBtnNext->setEnabled(true);
    if (shown > 1)
        m_ui->m_pBtnLast->setEnabled(true);
    if (shown == 1)
        m_ui->m_pBtnLast->setEnabled(false);
    m_currentPage = shown;
    m_ui->m_pLabelTotalPage->setText(QString::number(pages));
}

void TevkLogManager::m_pBtnAboutusClose_clicked()
{
    close();
}

void TevkLogManager::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget, unlike QDialog, does not close on Escape, so it is done here, the same way
    // as the close button. Escape with a modifier goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_pBtnAboutusClose_clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TevkLogManager::m_pBtnLast_clicked()
{
    // paging() leaves this button off on page 1, so the page asked for does not fall below 1.
    serchDetailLogInfos(m_currentPage - 1);
}

void TevkLogManager::m_pBtnNext_clicked()
{
    serchDetailLogInfos(m_currentPage + 1);
}

void TevkLogManager::dateEdit_startTime_dateChanged(QDate)
{
    serchLogInfos();
}

void TevkLogManager::dateEdit_endTime_dateChanged(QDate)
{
    serchLogInfos();
}

void TevkLogManager::comboBox_resinType_currentTextChanged(QString)
{
    serchLogInfos();
}

void TevkLogManager::comboBox_printStatus_currentIndexChanged(int)
{
    serchLogInfos();
}

// Both timers send the same request; which of them goes on running is decided by the answer, in
// postUploadingPrintInfoData.
void TevkLogManager::timer_quick_timeout()
{
    emit needUploadingPrintInfo();
}

void TevkLogManager::timer_slow_timeout()
{
    emit needUploadingPrintInfo();
}
