#include "TevkMainWindow.h"

#include "LibraryUI.h"
#include "StoreWidget.h"
#include "TevkCalibrationDialogs.h"
#include "TevkDeviceInformationBar.h"
#include "TevkEventHub.h"
#include "TevkFileTypes.h"
#include "TevkInstanceMessage.h"
#include "TevkLayout.h"
#include "TevkLoginWin.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMessageBox.h"
#include "TevkNativeEventManager.h"
#include "TevkOverrideCursor.h"
#include "TevkPlateGate.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterSettingsFactory.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSceneInfoManager.h"
#include "TevkSoftUpdate.h"
#include "TevkStoreHost.h"
#include "TevkStoreUser.h"
#include "TevkTextButton.h"
#include "TevkTitleWidget.h"
#include "TevkUtils.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The wait of a print request before it runs: a start's command line is carried out once the
// delayed start has begun watching USB, so that printers attached before are listed.
constexpr int kPrintWaitMs = 1000;
// How long a print that found no printer of its type waits for the network's answers.
constexpr int kSearchWaitMs = 1500;

TevkMainWindow* s_mainWindow = nullptr;
bool s_backgroundServices = true;

const QString kGeometryGroup = QStringLiteral("USERLAYOUT/MainWindow");

enum WorkspaceState
{
    StateNormal,
    StateMaximised,
    StateMinimised
};

// The panels' settings dialogs and firmware updaters, for as long as the main window lives.
TevkPrinterSettingsFactory* printerSettingsFactory()
{
    static TevkPrinterSettingsFactory factory;
    return &factory;
}
} // namespace

TevkMainWindow::TevkMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    s_mainWindow = this;

    auto* central = new QWidget(this);
    central->setMouseTracking(true);
    setCentralWidget(central);
    m_title = new TevkTitleWidget(central);
    m_title->setFixedHeight(TevkTitleWidget::kHeight);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_display = new TevkMainDisplayWidget(central);
    m_display->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_display->hide();
    m_login = new TevkLoginWin(central);
    m_login->hide();
    m_storeHost = new TevkStoreHost(this);

    auto* layout = new QVBoxLayout;
    layout->setSpacing(2);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_title);
    layout->addWidget(m_display);
    central->setLayout(layout);

    connect(this, &TevkMainWindow::showMaxSignal, this, &TevkMainWindow::showMax);
    const QList<QPushButton*>& pages = m_title->pageButtons();
    connect(pages.at(0), &QPushButton::clicked, this, &TevkMainWindow::on_storebtn_clicked);
    connect(pages.at(1), &QPushButton::clicked, this, &TevkMainWindow::on_librarybtn_clicked);
    connect(pages.at(2), &QPushButton::clicked, this, &TevkMainWindow::on_controlbtn_clicked);
    connect(m_title->loginButton(), &QPushButton::clicked, this, &TevkMainWindow::onLoginBtnClicked);
    // The sign-in dialog ends with its result; a successful one signs the user in here too.
    connect(m_login, &QDialog::finished, this, [this] {
        if (TevkStore::User::getInstance().customer_id() != -1)
            userLogin();
    });
    // The store signs in through a dialog of its own, another instance may share its session:
    // the title follows every sign-in, not only this window's dialog.
    connect(&TevkStore::User::getInstance(), &TevkStore::User::sig_logIsSuccess, this, [this](bool ok) {
        if (ok && TevkStore::User::getInstance().customer_id() != -1)
            userLogin();
    });

    init();
    // The title bar's widgets run into each other below the width its layout needs with every
    // button shown and signed out ("Log In" is wider than the account button); the height keeps
    // the workspace's tool column whole. Small enough for a 1366 x 768 screen.
    setMinimumSize(qMax(m_title->minimumSizeHint().width(), m_title->layout()->minimumSize().width()) +
                       layout->contentsMargins().left() + layout->contentsMargins().right(),
                   kMinimumHeight);

    TevkPanelHost::install(this);
    // The dialogs find a printer's panel through this window's printer bar.
    m_calibrationDialogs = new TevkCalibrationDialogs([](const QString& serial) -> TevkPrintProcessWid* {
        TevkMainWindow* window = TevkMainWindow::instance();
        TevkMainDisplayWidget* display = window ? window->displayWidget() : nullptr;
        return display && display->deviceBar() ? display->deviceBar()->getDevicePanel(serial) : nullptr;
    });

    TevkPanelSettingsFactory::install(printerSettingsFactory());
    TevkPrinterTypeMgr::getInstance()->registerUpdater(this);
    connect(TevkSceneInfoManager::getInstance(), &TevkSceneInfoManager::saveSceneFinished, this,
            &TevkMainWindow::onSaveSceneFinished);
    connect(TevkSceneInfoManager::getInstance(), &TevkSceneInfoManager::saveSceneFailed, this,
            &TevkMainWindow::onSaveSceneFailed);
    m_printStep = new QTimer(this);
    m_printStep->setSingleShot(true);
    // A coarse timer may end a twentieth early, and the wait is what lets the printers attached
    // before the start be listed.
    m_printStep->setTimerType(Qt::PreciseTimer);
    connect(m_printStep, &QTimer::timeout, this, &TevkMainWindow::onPrintStepDue);
    connect(TevkEventHub::getInstance(), &TevkEventHub::keyPressed, this, &TevkMainWindow::onHotKey);
    connect(plateGate(), &TevkPlateGate::closeEnded, this, &TevkMainWindow::onCloseEnded);
}

TevkMainWindow::~TevkMainWindow()
{
    delete m_storeHost;
    delete m_calibrationDialogs;
    if (TevkPanelHost::installed() == this)
        TevkPanelHost::install(nullptr);
    if (TevkPanelSettingsFactory::installed() == printerSettingsFactory())
        TevkPanelSettingsFactory::install(nullptr);
    // The pages go before the bases: the workspace stops its worker thread in its destructor.
    delete m_title;
    m_title = nullptr;
    delete m_display;
    m_display = nullptr;
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
    TevkOverrideCursor::release();
    if (s_mainWindow == this)
        s_mainWindow = nullptr;
}

TevkMainWindow* TevkMainWindow::instance()
{
    return s_mainWindow;
}

void TevkMainWindow::setBackgroundServicesEnabled(bool enabled)
{
    s_backgroundServices = enabled;
}

QWidget* TevkMainWindow::workspacePage()
{
    return m_display ? m_display->workspace() : nullptr;
}

bool TevkMainWindow::workspaceVisible()
{
    QWidget* page = workspacePage();
    return page && page->isVisible();
}

void TevkMainWindow::setProgressInfo(const QString& text, int percent)
{
    QMutexLocker lock(&probar_lock);
    if (probar_wid)
        probar_wid->setinfo(text, percent);
}

void TevkMainWindow::init()
{
    TevkUtils::setShowHello(true);
    m_display->init();
    for (QPushButton* button : m_title->pageButtons())
        button->setVisible(true);
    connect(m_display->deviceBar(), &TevkDeviceInformationBar::changeDeviceType, m_title,
            &TevkTitleWidget::changePrinterType);
    connect(m_display->workspace(), &TevkLayout::setPrinterType, m_title, &TevkTitleWidget::setPrinterType);
    connect(m_display->libraryUI(), &LibraryUI::openFileRequested, this, [this](const QString& path) {
        // The workspace shows at once: a task that holds the plate is seen there, with the
        // question about it and the word on a request that waits for it.
        emit m_title->pageButtons().at(2)->clicked(false);
        plateGate()->pass(tr("open %1").arg(QFileInfo(path).fileName()), tr("Open"), TevkPlateGate::AskToStop,
                          [this, path] {
                              // The page asked about saving already. A project takes the plate's
                              // place only once it has been read: one that cannot be read leaves
                              // the plate as it was.
                              if (TevkFileTypes::isProjectSuffix(QFileInfo(path).suffix()) && isOpenableFile(path)) {
                                  m_display->workspace()->openProjectReplacingPlate(path);
                                  return;
                              }
                              clearWorkspaceScene();
                              handleMessage(path);
                          });
    });
    {
        QMutexLocker lock(&probar_lock);
        if (probar_wid)
            probar_wid->setAttribute(Qt::WA_MouseTracking);
    }
    startUpdateCheck();
    m_title->show();
    m_display->show();
    emit m_title->pageButtons().at(2)->clicked(false);
}

void TevkMainWindow::startUpdateCheck()
{
    if (!s_backgroundServices)
        return;
    // Parentless: a window closed while the check still waits must not destroy a running thread.
    auto* check = new TevkSoftUpdate;
    check->setUpdateInfo(QCoreApplication::applicationVersion().mid(8), QStringLiteral("24"), QString());
    connect(check, &TevkSoftUpdate::updateApp, this, &TevkMainWindow::updateApp);
    connect(check, &QThread::finished, check, &QObject::deleteLater);
    check->start(QThread::InheritPriority);
}

void TevkMainWindow::updateType(const QString&) {}

void TevkMainWindow::userLogin()
{
    m_title->loginButton()->hide();
    m_title->accountButton()->show();
}

// ---- pages

void TevkMainWindow::on_storebtn_clicked()
{
    m_display->storeWidget()->show();
    m_display->libraryUI()->hide();
    m_display->workspace()->hide();
    m_display->deviceBar()->hide();
    emitWorkspaceState(-1);
}

void TevkMainWindow::on_librarybtn_clicked()
{
    m_display->storeWidget()->hide();
    m_display->libraryUI()->show();
    m_display->workspace()->hide();
    m_display->deviceBar()->show();
    emitWorkspaceState(-1);
}

void TevkMainWindow::on_controlbtn_clicked()
{
    m_display->storeWidget()->hide();
    m_display->libraryUI()->hide();
    m_display->workspace()->show();
    m_display->deviceBar()->show();
    emitWorkspaceState(-2);
}

// Tells the workspace of its floating model list (-1 hide, -2 may come back) or of the window's
// state (WorkspaceState).
void TevkMainWindow::emitWorkspaceState(int which)
{
    TevkLayout* workspace = m_display ? m_display->workspace() : nullptr;
    if (!workspace)
        return;
    switch (which) {
    case -1:
        workspace->modelManagerListNeedSynch(true);
        break;
    case -2:
        workspace->modelManagerListNeedSynch(false);
        break;
    case StateMaximised:
        emit workspace->SysMaxButtonPushdown();
        break;
    case StateMinimised:
        emit workspace->SysMinButtonPushdown();
        break;
    default:
        emit workspace->SysNormal();
        break;
    }
}

// ---- geometry

void TevkMainWindow::readMainWindowRegistry()
{
    QSettings settings;
    const QStringList keys{"width", "height", "x", "y"};
    bool all = true;
    for (const QString& key : keys)
        all = all && settings.contains(kGeometryGroup + '/' + key);
    if (all) {
        settings.beginGroup(kGeometryGroup);
        resize(settings.value("width").toInt(), settings.value("height").toInt());
        move(settings.value("x").toInt(), settings.value("y").toInt());
        settings.endGroup();
        return;
    }
    if (isMaximized()) {
        emitWorkspaceState(StateNormal);
        showNormal();
    } else {
        showMaximized();
    }
}

void TevkMainWindow::saveWindowPosition()
{
    QSettings settings;
    settings.beginGroup(kGeometryGroup);
    settings.setValue("width", width());
    settings.setValue("height", height());
    settings.setValue("x", x());
    settings.setValue("y", y());
    settings.endGroup();
}

void TevkMainWindow::registerMainWindowSizeChangeDelegate(MainWindowSizeChangeDelegate* delegate)
{
    m_sizeDelegates.append(delegate);
}

void TevkMainWindow::unRegisterMainWindowSizeChangeDelegate(MainWindowSizeChangeDelegate* delegate)
{
    const int at = m_sizeDelegates.indexOf(delegate);
    if (at >= 0)
        m_sizeDelegates.remove(at);
}

void TevkMainWindow::setInitPrinterType()
{
    m_title->setPrinterModel(TevkUtils::getPrinterTypeName());
}

void TevkMainWindow::showMax()
{
    if (isMaximized()) {
        emitWorkspaceState(StateNormal);
        showNormal();
    } else {
        showMaximized();
    }
}

// ---- frame

int TevkMainWindow::region(const QPoint& globalPoint)
{
    const QPoint tl = mapToGlobal(QPoint(0, 0));
    const QPoint br = mapToGlobal(QPoint(width() - 1, height() - 1));
    const int x = globalPoint.x();
    const int y = globalPoint.y();
    const bool left = tl.x() <= x && x <= tl.x() + kEdgeBandPx;
    const bool right = br.x() - kEdgeBandPx <= x && x <= br.x();
    const bool top = tl.y() <= y && y <= tl.y() + kEdgeBandPx;
    const bool bottom = br.y() - kEdgeBandPx <= y && y <= br.y();

    Qt::CursorShape shape = Qt::ArrowCursor;
    if (left && top) {
        m_edge = EdgeTopLeft;
        shape = Qt::SizeFDiagCursor;
    } else if (right && bottom) {
        m_edge = EdgeBottomRight;
        shape = Qt::SizeFDiagCursor;
    } else if (left && bottom) {
        m_edge = EdgeBottomLeft;
        shape = Qt::SizeBDiagCursor;
    } else if (right && top) {
        m_edge = EdgeTopRight;
        shape = Qt::SizeBDiagCursor;
    } else if (left) {
        m_edge = EdgeLeft;
        shape = Qt::SizeHorCursor;
    } else if (right) {
        m_edge = EdgeRight;
        shape = Qt::SizeHorCursor;
    } else if (top) {
        m_edge = EdgeTop;
        shape = Qt::SizeVerCursor;
    } else if (bottom) {
        m_edge = EdgeBottom;
        shape = Qt::SizeVerCursor;
    } else {
        m_edge = EdgeNone;
    }
    TevkOverrideCursor::set(shape);
    return m_edge;
}

void TevkMainWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    if (event->button() != Qt::LeftButton) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    m_leftPressDown = true;
    if (region(event->globalPos()) != EdgeNone)
        grabMouse();
}

void TevkMainWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->globalPos();
    if (!m_leftPressDown) {
        if (!isMaximized())
            region(p);
    } else if (m_edge != EdgeNone) {
        QPoint tl = mapToGlobal(QPoint(0, 0));
        QPoint br = mapToGlobal(QPoint(width() - 1, height() - 1));
        const int minW = minimumWidth();
        const int minH = minimumHeight();
        QRect r(tl, br);
        const bool moveTop = m_edge == EdgeTop || m_edge == EdgeTopLeft || m_edge == EdgeTopRight;
        const bool moveBottom = m_edge == EdgeBottom || m_edge == EdgeBottomLeft || m_edge == EdgeBottomRight;
        const bool moveLeft = m_edge == EdgeLeft || m_edge == EdgeTopLeft || m_edge == EdgeBottomLeft;
        const bool moveRight = m_edge == EdgeRight || m_edge == EdgeBottomRight || m_edge == EdgeTopRight;
        if (moveTop && br.y() - p.y() > minH)
            r.setTop(p.y());
        if (moveBottom)
            r.setBottom(p.y() - 1);
        if (moveLeft && br.x() - p.x() > minW)
            r.setLeft(p.x());
        if (moveRight)
            r.setRight(p.x() - 1);
        setGeometry(r);
    }
    QMainWindow::mouseMoveEvent(event);
}

void TevkMainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_leftPressDown = false;
        if (m_edge != EdgeNone) {
            releaseMouse();
            TevkOverrideCursor::set(Qt::ArrowCursor);
            const QSize size(width(), height());
            for (MainWindowSizeChangeDelegate* delegate : m_sizeDelegates)
                delegate->sizeChanged(size);
        }
    }
    QMainWindow::mouseReleaseEvent(event);
}

void TevkMainWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->localPos().toPoint().y() <= kDoubleClickMaxY)
        emit showMaxSignal();
}

void TevkMainWindow::resizeEvent(QResizeEvent* event)
{
    if (!m_leftPressDown) {
        for (MainWindowSizeChangeDelegate* delegate : m_sizeDelegates)
            delegate->sizeChanged(event->size());
    }
    QMainWindow::resizeEvent(event);
}

void TevkMainWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setPen(QColor(217, 217, 217));
    const int r = width() - 3;
    const int b = height() - 3;
    painter.drawLine(0, 0, 0, b);
    painter.drawLine(0, 0, r, 0);
    painter.drawLine(r, 0, r, b);
    painter.drawLine(0, b, r, b);
    painter.end();
    QMainWindow::paintEvent(event);
}

void TevkMainWindow::leaveEvent(QEvent* event)
{
    // Outside the window the platform's cursor shows again.
    if (!m_leftPressDown)
        TevkOverrideCursor::release();
    QMainWindow::leaveEvent(event);
}

void TevkMainWindow::moveEvent(QMoveEvent* event)
{
    m_display->onMoving();
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // A window larger than its screen shrinks to fit it, never below its minimum.
        if ((area.width() < width() || area.height() < height()) && !isMaximized())
            resize(size().boundedTo(area.size()).expandedTo(minimumSize()));
    }
    QMainWindow::moveEvent(event);
}

void TevkMainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        if (windowState() & Qt::WindowMaximized)
            emitWorkspaceState(StateMaximised);
        else if (windowState() & Qt::WindowMinimized)
            emitWorkspaceState(StateMinimised);
        else if (isVisible())
            emitWorkspaceState(StateNormal);
    }
    QMainWindow::changeEvent(event);
}

void TevkMainWindow::showEvent(QShowEvent* event)
{
    m_display->deviceBar()->showPrinterView();
    QMainWindow::showEvent(event);
}

void TevkMainWindow::keyPressEvent(QKeyEvent* event)
{
    TevkEventHub::getInstance()->dispatchKeyEvent(event);
}

void TevkMainWindow::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

bool TevkMainWindow::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    TevkNativeEventManager::getInstance()->updateNativeEvent(eventType, message, result);
    return QMainWindow::nativeEvent(eventType, message, result);
}

// ---- signing in

void TevkMainWindow::onLoginBtnClicked()
{
    const QRect client = geometry();
    m_login->move(client.x() + (client.width() - m_login->width()) / 2,
                  client.y() + (client.height() - m_login->height()) / 2);
    if (TevkStore::User::getInstance().customer_id() == -1)
        m_login->show();
}

// ---- closing

void TevkMainWindow::closeEvent(QCloseEvent* event)
{
    // The close a finished close-save asks for goes through, unless the plate changed since; any
    // other close while that save is outstanding asks again, and the earlier save's end no longer
    // closes the window.
    const bool closeSaved = std::exchange(m_closeSaveWritten, false);
    m_closeSave = 0;
    // A request that comes while the user is asked waits to learn whether the window stays.
    plateGate()->holdForClose();
    // Prints that have not run yet go with the window, and the question says so; a cancelled
    // close leaves them waiting, as they wait for any open question.
    const QStringList waiting = printsNotRun();
    const QString stops = waiting.isEmpty()
                              ? QString()
                              : tr("Closing stops what has not run yet: %1.").arg(waiting.join(QStringLiteral("; ")));
    if (TevkSceneInfoManager::getInstance()->needSave()) {
        QString question = tr("The project has been changed. Do you want to save changes before closing? ");
        if (!stops.isEmpty())
            question += QLatin1Char('\n') + stops;
        const int answer =
            TevkMessageBox::choise(this, QPoint(), tr("Warning"), question, tr("Yes"), tr("Cancel"), nullptr, tr("No"));
        if (answer == TevkMessageBox::Yes) {
            event->ignore();
            // The close's save goes ahead of every request, and they wait for the close, stopped
            // only once the window closes: a print would otherwise bring its own save question,
            // save or plate change between the close and its save. The print in its wait gives
            // the plate back for it.
            if (m_printHold && m_printStep->isActive()) {
                const int leftMs = qMax(0, m_printStep->remainingTime());
                m_printStep->stop();
                putPrintBack(m_printDue, leftMs);
            }
            plateGate()->beginClose([this] { m_closeSave = startProjectSave(); });
            // Without a save under way (its file dialog given up) the window stays.
            if (!m_closeSave)
                plateGate()->endClose(false);
            return;
        }
        if (answer != TevkMessageBox::No) {
            event->ignore();
            // Given up, also a close whose save an earlier close started: what waits runs again.
            plateGate()->endClose(false);
            return;
        }
    } else if (!waiting.isEmpty() && !closeSaved) {
        const int answer = TevkMessageBox::choise(this, QPoint(), tr("Warning"),
                                                  stops + QLatin1Char(' ') + tr("Close the window anyway?"),
                                                  tr("Close"), tr("Cancel"));
        if (answer != TevkMessageBox::Yes) {
            event->ignore();
            plateGate()->endClose(false);
            return;
        }
    }
    stopPrintsNotRun();
    plateGate()->endClose(true);
    saveWindowPosition();
    TevkOverrideCursor::release();
    emit m_display->workspace()->SysCloseButtonPushdown();
    TevkEventHub::getInstance()->dispatchCloseEvent(event);
    event->accept();
}

quint64 TevkMainWindow::startProjectSave()
{
    // A print that holds the plate saves as its own step; through the gate it would wait for its
    // own hold. Any other save (the close prompt's) waits at the gate for the task that runs,
    // ahead of the requests there (TevkPlateGate::beginClose).
    if (m_savingForPrint)
        return m_display->workspace()->saveProjectNow();
    TevkSceneInfoManager* scene = TevkSceneInfoManager::getInstance();
    const quint64 ticket = scene->doSaveStuff();
    // On a free plate the save is asked at once: without a chosen file it has ended already.
    return scene->saveAsked(ticket) ? ticket : 0;
}

void TevkMainWindow::onSaveSceneFinished(quint64 ticket)
{
    if (ticket == 0)
        return;
    if (ticket == m_closeSave) {
        m_closeSave = 0;
        m_closeSaveWritten = true;
        // Queued: the save may finish inside the close prompt's own close event.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    if (ticket == m_printSave) {
        m_printSave = 0;
        if (plateGate()->closing()) {
            // The close's save, asked for meanwhile, comes first: the print waits for the close,
            // and asks again whether to save should the plate change before it runs.
            putPrintBack(m_savedFor, 0);
            return;
        }
        // Still inside the save's end, which holds the plate, and under the print's own hold:
        // nothing has reached the plate since the print asked for the save. It goes on now, or,
        // when the save ended inside another dialog's loop, once that dialog is answered.
        m_printDue = m_savedFor;
        m_printDueSaved = true;
        onPrintStepDue();
    }
}

void TevkMainWindow::onSaveSceneFailed(quint64 ticket)
{
    if (ticket == 0)
        return;
    if (ticket == m_closeSave) {
        // The close prompt's save has ended without a file (failed, given up or refused): the
        // window stays.
        m_closeSave = 0;
        plateGate()->endClose(false);
        return;
    }
    if (ticket != m_printSave)
        return;
    m_printSave = 0;
    qWarning() << "Print from the command line: the project was not saved; the print is dropped";
    const QString said = tr("Not done: %1, since the project was not saved.").arg(printWhat(m_savedFor));
    m_savedFor.answer(false, said);
    plateGate()->tell(said);
    endPrintHold();
}

// ---- update offer

void TevkMainWindow::updateApp(QString url)
{
    const int answer =
        TevkMessageBox::choise(m_display->workspace(), QPoint(), tr("Upgrade"),
                               tr("A new version is available. Would you like to update now?"), tr("Yes"), tr("No"));
    if (answer != TevkMessageBox::Yes)
        return;
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty()) {
        qWarning() << "Update offer: not opening" << url;
        return;
    }
    const QString segment = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    if (segment.lastIndexOf(QLatin1Char('.')) < segment.lastIndexOf(QLatin1Char('_')))
        return;
    QDesktopServices::openUrl(address);
    close();
}

// ---- command lines of this and later starts

void TevkMainWindow::setPrintParameters(QString files, QString printerType, QString resinType, QString thickness,
                                        bool flag)
{
    if (!files.isEmpty())
        m_files = files;
    if (!printerType.isEmpty())
        m_printerType = printerType;
    if (!resinType.isEmpty())
        m_resinType = resinType;
    if (!thickness.isEmpty())
        m_thickness = thickness;
    m_flag = flag;
}

bool TevkMainWindow::isPrintableModelSuffix(const QString& suffix)
{
    return TevkFileTypes::isModelSuffix(suffix);
}

bool TevkMainWindow::isOpenableFile(const QString& path)
{
    return whyNotOpenable(path).isEmpty();
}

QString TevkMainWindow::whyNotOpenable(const QString& path)
{
    // Paths arrive absolute; a relative one would be looked for in this process's own folder,
    // which is not where the user named it.
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.exists())
        return tr("no such file");
    if (!TevkFileTypes::isOpenableSuffix(info.suffix()))
        return tr("not a model or project");
    // A folder or a pipe named like a model is not read: a pipe would hold the loader forever.
    if (!info.isFile() || !info.isReadable())
        return tr("cannot be read");
    return QString();
}

bool TevkMainWindow::opensFiles() const
{
    return m_executeFlag > 0 && !TevkPrinterTypeMgr::getInstance()->getPrinterType().isNull();
}

bool TevkMainWindow::takesFields(const QStringList& fields, QString* why) const
{
    QString reason;
    // What comes after the window closed is refused as it comes, not read first for nothing.
    if (plateGate()->windowClosed())
        reason = closedBefore(fields);
    else if (fields.size() == 4 || fields.size() == 5)
        return true;
    else if (fields.size() != 1)
        reason = tr("it takes one file or the four or five fields of a print");
    else if (!opensFiles())
        reason = tr("it opens no file in this start mode");
    else if (const QString file = whyNotOpenable(fields.first()); !file.isEmpty())
        reason = tr("Cannot open %1: %2.").arg(fields.first(), file);
    if (why)
        *why = reason;
    return reason.isEmpty();
}

void TevkMainWindow::handleMessage(const QString& message)
{
    handleFields({message});
}

bool TevkMainWindow::handleFields(const QStringList& fields)
{
    return takeFields(fields, HandOverAnswer());
}

void TevkMainWindow::handOver(const QStringList& fields, Answer answer, StillWaits stillWaits, bool readByLoad,
                              OnGone onGone)
{
    takeFields(fields, HandOverAnswer(std::move(answer), std::move(stillWaits), std::move(onGone)), readByLoad);
}

QString TevkMainWindow::closedBefore(const QStringList& fields)
{
    if (fields.size() == 4 || fields.size() == 5) {
        PrintRequest request;
        request.files = fields.first();
        return tr("the window closed before it could print %1").arg(fileNames(request));
    }
    return tr("the window closed before it could open %1").arg(fields.value(0));
}

bool TevkMainWindow::takeFields(const QStringList& fields, const HandOverAnswer& answer, bool readByLoad)
{
    // A closed window takes nothing more: what comes between its close and the program's end
    // would wait for nothing.
    if (plateGate()->windowClosed()) {
        qInfo().noquote() << "Single instance: not taken, the window has closed:" << fields.join(QLatin1Char('|'));
        answer(false, closedBefore(fields));
        return false;
    }
    if (fields.size() == 4 || fields.size() == 5) {
        const bool flag = fields.size() == 5 && fields.at(4) != QLatin1String("0");
        m_printHandedOver = true;
        setPrintParameters(fields.at(0), fields.at(1), fields.at(2), fields.at(3), flag);
        // The request keeps what it came with: a later one changes the stored fields, not these.
        PrintRequest request = storedPrintRequest();
        request.answer = answer;
        passPrint(request, kPrintWaitMs);
        return true;
    }
    QString why;
    if (fields.size() != 1) {
        qWarning() << "Single instance: dropped a message of" << fields.size() << "fields";
        answer(false, tr("it takes one file or the four or five fields of a print"));
        return false;
    }
    // Whether the window stays is known only once the close it comes into has ended.
    const bool heldForClose = plateGate()->closing();
    bool dropped = false;
    const QString what = tr("open %1").arg(QFileInfo(fields.first()).fileName());
    const QMetaObject::Connection watch =
        connect(plateGate(), &TevkPlateGate::requestDropped, this, [&dropped, what](const QString& droppedWhat) {
            if (droppedWhat == what)
                dropped = true;
        });
    bool answeredByItsEnd = false;
    // The gate may ask whether to stop what runs: that question is the later start's, and closes
    // should it give up meanwhile.
    const auto gone = std::make_shared<bool>(false);
    answer.onGone([gone] { *gone = true; });
    const bool taken = TevkOwnQuestions::closedOnGone(
        [&answer](std::function<void()> closeQuestions) { answer.onGone(std::move(closeQuestions)); },
        [&] { return openHandedOver(fields.first(), answer, readByLoad, &why, &answeredByItsEnd); });
    disconnect(watch);
    if (!taken)
        answer(false, why);
    else if (dropped && *gone)
        plateGate()->tell(
            tr("Not done: %1: the start that handed it over gave up while the question was open.").arg(what));
    else if (dropped)
        answer(false, plateGate()->said());
    else if (readByLoad && !answeredByItsEnd)
        m_opensToRead.append({answer, closedBefore(fields)});
    else if (heldForClose && plateGate()->closing())
        m_opensHeldForClose.append({answer, closedBefore(fields)});
    else if (!answeredByItsEnd)
        answer(true);
    return taken;
}

bool TevkMainWindow::openHandedOver(const QString& path, const HandOverAnswer& answer, bool readByLoad, QString* why,
                                    bool* answered)
{
    if (!opensFiles()) {
        qInfo() << "Single instance: not opening files in this start mode:" << path;
        *why = tr("it opens no file in this start mode");
        return false;
    }
    const QString reason = whyNotOpenable(path);
    if (!reason.isEmpty()) {
        qWarning().noquote() << "Not opening" << path + ":" << reason;
        *why = tr("Cannot open %1: %2.").arg(path, reason);
        plateGate()->tell(*why);
        return false;
    }
    activateWindow();
    emit needToShow();
    // A file not read yet is named as opening once its load has read it.
    if (!readByLoad)
        qInfo().noquote() << "Opening" << path;
    // Run at once, the open answers the later start once its files are placed or not; one that
    // waited for a task was answered as it came, and is the program's own from then on.
    *answered = plateGate()->pass(
        tr("open %1").arg(QFileInfo(path).fileName()), tr("Open"), TevkPlateGate::AskToStop,
        [this, path, answer, readByLoad] {
            // Slice mode shows the plate as it was sliced and does not change it (Ctrl+O is refused
            // there): the file asked for is opened once the user's own keys would have left it.
            m_display->workspace()->leaveSliceMode();
            if (!answer.waitsForEnd()) {
                loadIntoWorkspace({path}, false, QString(), QString(), false, false);
                return;
            }
            // The later start is asked before each step that changes the plate (a project's
            // replacing it, the placing of what was read), after the questions on the way: not
            // here, where its answer would only be waited for.
            TevkLayout::OpenAsker asker;
            asker.stillWaits = [this, answer](std::function<void(bool)> then) {
                answer.confirm(this, std::move(then));
            };
            asker.onGone = [answer](std::function<void()> gone) { answer.onGone(std::move(gone)); };
            asker.ended = [answer](bool placed, const QString& why) { answer(placed, why); };
            asker.refuseUnreadable = readByLoad;
            if (readByLoad)
                asker.read = [path] { qInfo().noquote() << "Opening" << path; };
            m_display->workspace()->loadFilesNow({path}, false, QString(), QString(), false, std::move(asker));
        });
    return true;
}

void TevkMainWindow::onCloseEnded(bool windowClosed)
{
    // Those their load answers hear of a close that went through now; given up, they wait on.
    const auto toRead = std::exchange(m_opensToRead, {});
    for (const auto& open : toRead) {
        if (windowClosed)
            open.first(false, open.second);
        else if (open.first.waitsForEnd())
            m_opensToRead.append(open);
    }
    // In the order they came; a close given up lets them run as if it had not come.
    const auto held = std::exchange(m_opensHeldForClose, {});
    for (const auto& open : held) {
        if (windowClosed)
            qInfo().noquote() << "Single instance: not done, the window closed:" << open.second;
        open.first(!windowClosed, windowClosed ? open.second : QString());
    }
}

TevkPlateGate* TevkMainWindow::plateGate() const
{
    return m_display->workspace()->plateGate();
}

void TevkMainWindow::failPrint(const PrintRequest& request, const QString& title, const QString& text, bool warning)
{
    qWarning().noquote() << "Print from the command line:" << text;
    // Answered before the box, which waits for the user.
    request.answer(false, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    if (warning)
        TevkMessageBox::warning(nullptr, QPoint(), title, text, tr("OK"));
    else
        TevkMessageBox::error(nullptr, QPoint(), title, text, tr("OK"));
    // A process started for the print has nothing else to do.
    if (ownsPrintRequest())
        close();
}

bool TevkMainWindow::ownsPrintRequest() const
{
    return (m_executeFlag == 3 || m_executeFlag == 4) && !m_printHandedOver;
}

bool TevkMainWindow::offerSaveBeforePrint(const PrintRequest& request)
{
    if (!TevkSceneInfoManager::getInstance()->needSave())
        return true;
    const int answer = TevkMessageBox::choise(
        this, QPoint(), tr("Warning"),
        tr("The project has been changed. Do you want to save changes before printing the new models? "), tr("Yes"),
        tr("Cancel"), nullptr, tr("No"));
    if (answer == TevkMessageBox::No)
        return true;
    if (answer == TevkMessageBox::Yes) {
        // The print goes on once the project is on disk.
        m_savedFor = request;
        m_savingForPrint = true;
        m_printSave = startProjectSave();
        m_savingForPrint = false;
        if (!m_printSave && m_printHold) {
            qWarning() << "Print from the command line: the project was not saved; the print is dropped";
            const QString said = tr("Not done: %1, since the project was not saved.").arg(printWhat(request));
            request.answer(false, said);
            plateGate()->tell(said);
        }
        return false;
    }
    const QString said = tr("Not done: %1.").arg(printWhat(request));
    request.answer(false, said);
    plateGate()->tell(said);
    return false;
}

TevkMainWindow::PrintRequest TevkMainWindow::storedPrintRequest() const
{
    PrintRequest request;
    request.files = m_files;
    request.printerType = m_printerType;
    request.resinType = m_resinType;
    request.thickness = m_thickness;
    request.flag = m_flag;
    return request;
}

void TevkMainWindow::startPrint()
{
    passPrint(storedPrintRequest(), 0);
}

void TevkMainWindow::requestPrint()
{
    passPrint(storedPrintRequest(), kPrintWaitMs);
}

TevkMainWindow::HandOverAnswer::HandOverAnswer(Answer answer, StillWaits stillWaits, OnGone onGone)
    : m_answer(answer ? std::make_shared<Answer>(std::move(answer)) : nullptr), m_stillWaits(std::move(stillWaits)),
      m_onGone(std::move(onGone))
{
}

void TevkMainWindow::HandOverAnswer::confirm(QObject* context, std::function<void(bool)> then) const
{
    if (!waitsForEnd() || !m_stillWaits) {
        then(true);
        return;
    }
    QPointer<QObject> guard(context);
    m_stillWaits([answer = m_answer, guard, then = std::move(then)](bool stillWaits) {
        if (!stillWaits)
            *answer = nullptr; // nobody to tell any more
        if (guard)
            then(stillWaits);
    });
}

void TevkMainWindow::HandOverAnswer::onGone(std::function<void()> gone) const
{
    if (waitsForEnd() && m_onGone)
        m_onGone(std::move(gone));
}

void TevkMainWindow::HandOverAnswer::operator()(bool taken, const QString& why) const
{
    if (!m_answer || !*m_answer)
        return;
    const Answer answer = std::exchange(*m_answer, nullptr);
    answer(taken, why);
}

QString TevkMainWindow::fileNames(const PrintRequest& request)
{
    QStringList names;
    for (const QString& file : request.files.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << QFileInfo(file).fileName();
    return names.join(QStringLiteral(", "));
}

QString TevkMainWindow::printWhat(const PrintRequest& request)
{
    return tr("print %1").arg(fileNames(request));
}

QStringList TevkMainWindow::printsNotRun() const
{
    QStringList names;
    // The held one has come further than any at the gate.
    if (m_printSave)
        names << printWhat(m_savedFor);
    else if (m_printHold && m_printStep->isActive())
        names << printWhat(m_printDue);
    for (const PrintRequest& request : m_printsAtGate)
        names << printWhat(request);
    return names;
}

void TevkMainWindow::stopPrintsNotRun()
{
    const QStringList stopped = printsNotRun();
    if (stopped.isEmpty())
        return;
    const auto closed = [](const PrintRequest& request) {
        request.answer(false, closedBefore({request.files, request.printerType, request.resinType, request.thickness}));
    };
    if (m_printSave)
        closed(m_savedFor);
    else if (m_printHold && m_printStep->isActive())
        closed(m_printDue);
    for (const PrintRequest& request : qAsConst(m_printsAtGate))
        closed(request);
    if (m_printSave) {
        // Its save goes on; its end no longer runs the print.
        m_printSave = 0;
        endPrintHold();
    }
    if (m_printHold && m_printStep->isActive()) {
        m_printStep->stop();
        endPrintHold();
    }
    const QList<PrintRequest> atGate = m_printsAtGate.values();
    m_printsAtGate.clear();
    for (const PrintRequest& request : atGate)
        plateGate()->withdraw(printWhat(request));
    qInfo().noquote() << "Print from the command line: stopped by the window's close:"
                      << stopped.join(QStringLiteral("; "));
    plateGate()->tell(tr("Not done: %1.").arg(stopped.join(QStringLiteral("; "))));
}

void TevkMainWindow::passPrint(const PrintRequest& request, int waitMs)
{
    // The request waits its turn at the gate from its arrival: the plate it clears and fills may
    // be read by a task now, and whatever comes after it waits for it.
    const quint64 id = ++m_lastPrintId;
    m_printsAtGate.insert(id, request);
    plateGate()->pass(printWhat(request), tr("Print"), TevkPlateGate::Wait, printTurn(id, waitMs));
}

std::function<void()> TevkMainWindow::printTurn(quint64 id, int waitMs)
{
    return [this, id, waitMs] {
        // Gone when the window's close stopped it while it waited.
        if (!m_printsAtGate.contains(id))
            return;
        const PrintRequest request = m_printsAtGate.take(id);
        // Held from here, its wait included, until its load has taken the plate.
        m_printHold = m_display->workspace()->holdPlate(TevkPlateGate::Printing);
        m_printDue = request;
        m_printDueSaved = false;
        // Let through, the gate runs this from the idle point already.
        if (waitMs <= 0)
            onPrintStepDue();
        else
            m_printStep->start(waitMs);
    };
}

void TevkMainWindow::putPrintBack(const PrintRequest& request, int waitMs)
{
    endPrintHold();
    const quint64 id = ++m_lastPrintId;
    m_printsAtGate.insert(id, request);
    plateGate()->putBack(printWhat(request), printTurn(id, waitMs));
}

void TevkMainWindow::onPrintStepDue()
{
    // A box or dialog opened meanwhile (a printer's panel, the Library and the settings stay
    // reachable while the page is held) is answered first: the print's questions, the clear and
    // the load would otherwise run inside its loop, under the code that asked it.
    if (TevkPlateGate::questionOpen()) {
        m_printStep->start(TevkPlateGate::kLookMs);
        return;
    }
    if (runPrint(m_printDue, m_printDueSaved))
        endPrintHold();
}

void TevkMainWindow::onHotKey(QKeyEvent* event)
{
    // As the workspace takes Ctrl+Q: only while it is shown.
    if (!m_printStep->isActive() || !m_display->workspace()->isVisible())
        return;
    if (event->key() != Qt::Key_Q || (event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return;
    m_printStep->stop();
    qInfo().noquote() << "Print from the command line: stopped before it ran:" << printWhat(m_printDue);
    const QString said = tr("Not done: %1.").arg(printWhat(m_printDue));
    m_printDue.answer(false, said);
    plateGate()->tell(said);
    endPrintHold();
}

void TevkMainWindow::endPrintHold()
{
    if (m_printSave || !m_printHold)
        return;
    const TevkLayout::HoldId hold = m_printHold;
    m_printHold = 0;
    m_display->workspace()->releasePlate(hold);
}

bool TevkMainWindow::runPrint(const PrintRequest& request, bool saved)
{
    // Everything that can be checked is checked before the plate changes: a print that cannot
    // run leaves the user's models where they are.
    const QStringList files = request.files.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (file.isEmpty() || !info.exists() || !info.isFile()) {
            failPrint(request, "Error", QString("The file: %1 is not exit").arg(info.absoluteFilePath()), false);
            return true;
        }
        if (!isPrintableModelSuffix(info.suffix())) {
            failPrint(request, "Error", QString("Attempted to open an invalid file type: %1 .").arg(info.suffix()),
                      false);
            return true;
        }
    }
    QComboBox* models = m_title->printerModelCombo();
    const int index = models->findText(request.printerType, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        failPrint(request, "Error", QString("Unknown Printer Type: %1 .").arg(request.printerType), false);
        return true;
    }
    const QString noPrinter =
        request.searched
            ? tr("No %1 was found over USB or on the network. Please connect your printer with a USB cable and try "
                 "again.")
                  .arg(request.printerType)
            : tr("Please connect your printer with a USB cable and try again.");
    TevkDeviceInformationBar* bar = m_display->deviceBar();
    const QMap<QString, TevkPrintProcessWid*> ofType = bar->getCurrentTypePrinter(request.printerType);
    if (bar->printerButtons().isEmpty() || ofType.isEmpty()) {
        if (!request.searched && s_backgroundServices) {
            // A printer on the network is listed only once someone searched for it: the print
            // searches as a one-click print does, and looks again before it asks for a cable.
            qInfo().noquote() << "Print from the command line: no" << request.printerType
                              << "listed; searching the network first:" << printWhat(request);
            m_printDue = request;
            m_printDue.searched = true;
            m_printDueSaved = saved;
            m_display->workspace()->findPrinters();
            m_printStep->start(kSearchWaitMs);
            return false;
        }
        failPrint(request, "Error", noPrinter, false);
        return true;
    }
    const auto isReady = [](TevkPrintProcessWid* panel) {
        const int state = panel->getPrinterStatus();
        return state == TevkPrintProcessWid::kStateUnknown || state == TevkPrintProcessWid::kStateFinished;
    };
    // The user hands the print over again later: the box says which one was not sent.
    const QString busy =
        tr("Printer is busy. Please try again later.") + QLatin1Char('\n') + tr("Not sent: %1").arg(fileNames(request));
    if (!isReady(ofType.first())) {
        failPrint(request, tr("Warning"), busy, true);
        return true;
    }

    if (!saved && !offerSaveBeforePrint(request))
        return true;
    // The last moment before the print changes anything: a later start that no longer waits for
    // it (ended, gave up, or stopped) leaves nothing behind. Its answer is not waited for here: the
    // print holds the plate until it comes.
    request.answer.confirm(this, [this, request, index](bool stillWaits) {
        if (!stillWaits) {
            qInfo().noquote() << "Print from the command line: not done, the start that handed it over no longer waits:"
                              << printWhat(request);
            plateGate()->tell(
                tr("Not done: %1: the start that handed it over no longer waits.").arg(printWhat(request)));
        } else if (plateGate()->windowClosed()) {
            request.answer(false,
                           closedBefore({request.files, request.printerType, request.resinType, request.thickness}));
        } else {
            sendPrint(request, index);
        }
        endPrintHold();
    });
    return false;
}

void TevkMainWindow::sendPrint(const PrintRequest& request, int index)
{
    const QStringList files = request.files.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    QComboBox* models = m_title->printerModelCombo();
    TevkDeviceInformationBar* bar = m_display->deviceBar();
    // Checked again: the time a save or the sender's answer took may have changed the bar.
    const QMap<QString, TevkPrintProcessWid*> ofType = bar->getCurrentTypePrinter(request.printerType);
    if (ofType.isEmpty()) {
        failPrint(request, "Error", tr("Please connect your printer with a USB cable and try again."), false);
        return;
    }
    const auto isReady = [](TevkPrintProcessWid* panel) {
        const int state = panel->getPrinterStatus();
        return state == TevkPrintProcessWid::kStateUnknown || state == TevkPrintProcessWid::kStateFinished;
    };
    if (std::none_of(ofType.cbegin(), ofType.cend(), isReady)) {
        failPrint(request, tr("Warning"),
                  tr("Printer is busy. Please try again later.") + QLatin1Char('\n') +
                      tr("Not sent: %1").arg(fileNames(request)),
                  true);
        return;
    }
    models->setCurrentIndex(index);
    m_title->onType_changed(index);
    request.answer(true);
    // The printer is chosen and opened, and the tank question asked, once the job exists, as for
    // a one-click print: the Slice panel hands the finished job to the printer bar, which picks an
    // idle printer of the type.
    clearWorkspaceScene();
    loadIntoWorkspace(files, true, request.resinType, request.thickness, request.flag, true);
}

void TevkMainWindow::onAppStartDelayExec()
{
    TevkDeviceInformationBar* bar = m_display->deviceBar();
    // Cleared before USB monitoring starts, which lists the printers already attached at once.
    bar->removeAllDevices();
    setInitPrinterType();
    if (s_backgroundServices)
        bar->initUSB();
    if (m_executeFlag == 2)
        handleMessage(m_files);
}

// Both are steps of a request the gate has let through (an open, a print under its hold): they
// go to the plate directly.
void TevkMainWindow::loadIntoWorkspace(const QStringList& files, bool printRequest, const QString& resinType,
                                       const QString& thickness, bool, bool delayed)
{
    m_display->workspace()->loadFilesNow(files, printRequest, resinType, thickness, delayed);
}

void TevkMainWindow::clearWorkspaceScene()
{
    m_display->workspace()->clearPlate();
}
