/*
 * Runs the settings popup of one printer panel: it builds the rows, draws their state and turns
 * presses on labels into calls of the row handlers. Each show puts the network row into a waiting
 * state and then asks the printer for its Wi-Fi or Ethernet status by emitting a signal of the
 * panel; the answers return through the panel's command signals, which initConn connects. One
 * animation, owned by the dialog, serves every waiting label. The arrow and the Wi-Fi list lie
 * outside the popup's rectangle, so the move and paint handlers place them in global coordinates.
 */
#include "SettingDialog.h"

#include "EthnetModel.h"
#include "FixedIPWidget.h"
#include "PrinterUpdateObject.h"
#include "SetPassWordDlg.h"
#include "SettingDialogForm.h"
#include "TevkMessageBox.h"
#include "TevkNetworkRecords.h"
#include "TevkPanelHost.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkRecordText.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreSignInPrompt.h"
#include "WIFIModel.h"
#include "WIFIModelManager.h"
#include "WifiItem.h"
#include "WifiItemWidget.h"

#include <QDebug>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace {

using Oper = TevkStore::HttpOper;

// Shared by all dialogs. showEvent reads it when it starts its timer, so a change reaches the next
// show and not a wait that is already running.
SettingDialog::Timing s_timing;

// The types for which initUI also removes the pump rows and the remote-monitoring row.
bool isTypeCB(const QString& type)
{
    namespace T = TevkPrinterType;
    return type == T::TORVU_C || type == T::TORVU_B || type == T::TORVU_C_BETA;
}

} // namespace

void SettingDialog::setTiming(const Timing& timing)
{
    s_timing = timing;
}

SettingDialog::Timing SettingDialog::timing()
{
    return s_timing;
}

// The order matters: setupUi creates the widgets that initUI changes, and initConn comes last so
// that no printer command reaches a half-built dialog.
SettingDialog::SettingDialog(TevkPrintProcessWid* panel, QWidget* parent)
    : QWidget(parent), m_form(new SettingDialogForm), m_pPrintProcessWid(panel)
{
    // Qt can queue a signal only when its argument types are registered, so the command enums are
    // made known before initConn connects signals that carry them.
    qRegisterMetaType<WIFI_COMMAND>("WIFI_COMMAND");
    qRegisterMetaType<UPDATE_COMMAND>("UPDATE_COMMAND");
    qRegisterMetaType<USER_DEBUG_COMMAND>("USER_DEBUG_COMMAND");
    qRegisterMetaType<GENERAL_COMMAND>("GENERAL_COMMAND");
    qRegisterMetaType<ETHNET_COMMAND>("ETHNET_COMMAND");
    QFile style(QStringLiteral(":/qss/qss/printersetting.qss"));
    // When the resource cannot be opened, the dialog keeps the style it inherits.
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));
    m_form->setupUi(this);
    initUI();
    initConn();
}

// Leaves the two delegate lists first, as they were given a plain pointer to this dialog. The
// destructor has to stay in a source file that includes SettingDialogForm.h, because unique_ptr
// needs the complete type to delete the form.
SettingDialog::~SettingDialog()
{
    TevkStore::User::getInstance().unRegisterDelegate(this);
    Oper::getInstance()->unRegisterHttpDelegate(this);
    releaseMonitorRequest();
    // A running update ends with the dialog: the progress display goes back to ready and the
    // transfer is stopped before its object is deleted.
    if (m_pUpdateObject) {
        TevkPanelHost::showProgress(tr("Ready"), 100);
        m_pUpdateObject->stopTransfer();
        delete m_pUpdateObject;
        m_pUpdateObject = nullptr;
    }
    delete m_pCurrentWifi;
    delete m_pWifiCheckTimer;
    delete m_pEthnetCheckTimer;
    delete m_pWifiItemWidget;
    // The arrow is a child of the dialog; deleting it here takes it out of the child list, so
    // QWidget does not delete it a second time.
    delete m_pArrowLabel;
}

void SettingDialog::initUI()
{
    TevkStore::User::getInstance().registerDelegate(this);
    Oper::getInstance()->registerHttpDelegate(this);
    // A popup beside the button: no frame of the window system around it.
    setWindowFlags(windowFlags() | Qt::SplashScreen | Qt::FramelessWindowHint);
    // With the width fixed, the adjustSize in fitSize can change only the height.
    setFixedWidth(167);

    m_pArrowLabel = new QLabel(this);
    // The flag makes the label a window of its own, though the dialog still owns it. That lets it
    // stand outside the popup, but it must then be shown, hidden and moved separately.
    m_pArrowLabel->setWindowFlags(m_pArrowLabel->windowFlags() | Qt::SplashScreen);
    m_pArrowLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pArrowLabel->setFixedSize(5, 15);
    m_pArrowLabel->setScaledContents(true);
    m_pArrowLabel->setPixmap(QPixmap(QStringLiteral(":/image/images/observe_right_normal.png")));
    m_pArrowLabel->raise();

    b_connectedWifi = false;
    b_needUpdate = false;
    setResetAccessoriesUI();

    SettingDialogForm* f = m_form.get();
    // QLabel has no clicked signal, so presses are caught in eventFilter. A new clickable label
    // needs both an entry here and a branch there.
    for (QWidget* w :
         {static_cast<QWidget*>(f->m_pLabelSetWifi), static_cast<QWidget*>(f->m_pLabelUpdate),
          static_cast<QWidget*>(f->m_pLabelRemoteMonitorSwitch), static_cast<QWidget*>(f->m_pLabelSetwifiImg),
          static_cast<QWidget*>(f->m_pLabelUpdateImg), static_cast<QWidget*>(f->m_pLabelFixedIP),
          static_cast<QWidget*>(f->mLabel_LED), static_cast<QWidget*>(f->mLabel_LED_Img),
          static_cast<QWidget*>(f->mLabel_LCD), static_cast<QWidget*>(f->mLabel_LCD_Img),
          static_cast<QWidget*>(f->mLabel_AirPump), static_cast<QWidget*>(f->mLabel_AirPump_Img),
          static_cast<QWidget*>(f->mLabel_WaterPump), static_cast<QWidget*>(f->mLabel_WaterPump_Img),
          static_cast<QWidget*>(f->mLabel_ResinPump), static_cast<QWidget*>(f->mLabel_ResinPump_Img)})
        w->installEventFilter(this);

    // By the application's current printer type, not the connected printer's own.
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    const QList<QWidget*> airRow{f->mLabel_AirPump, f->mLabel_AirPump_Img, f->m_pLineAirpump,
                                 f->horizontalSlider_AirPump};
    const QList<QWidget*> resinRow{f->mLabel_ResinPump, f->mLabel_ResinPump_Img, f->m_pLineResinpump,
                                   f->horizontalSlider_ResinPump};
    // The air pump row stays only on series one types; the block below can still remove it.
    if (!TevkPrinterTypeMgr::isSeriesOne(type))
        for (QWidget* w : airRow)
            w->hide();
    if (isTypeCB(type)) {
        for (QWidget* w : airRow + resinRow)
            w->hide();
        for (QWidget* w :
             {static_cast<QWidget*>(f->m_pLabelRemoteMonitor), static_cast<QWidget*>(f->m_pLabelRemoteMonitorSwitch),
              static_cast<QWidget*>(f->m_pLineWaterpump), static_cast<QWidget*>(f->m_pLineSettingDialog3),
              static_cast<QWidget*>(f->m_pLineLED), static_cast<QWidget*>(f->m_pLineLCD)})
            w->hide();
    }
    // Hidden for every type. The widgets still exist, so code that sets their text or value keeps
    // working, and showing the popup does not bring back children that were hidden explicitly.
    for (QWidget* w : {static_cast<QWidget*>(f->mLabel_LED), static_cast<QWidget*>(f->mLabel_LED_Img),
                       static_cast<QWidget*>(f->m_pLineLED), static_cast<QWidget*>(f->horizontalSlider_LED),
                       static_cast<QWidget*>(f->mLabel_LCD), static_cast<QWidget*>(f->mLabel_LCD_Img),
                       static_cast<QWidget*>(f->m_pLineLCD), static_cast<QWidget*>(f->horizontalSlider_LCD),
                       static_cast<QWidget*>(f->mLabel_WaterPump), static_cast<QWidget*>(f->mLabel_WaterPump_Img),
                       static_cast<QWidget*>(f->m_pLineWaterpump), static_cast<QWidget*>(f->horizontalSlider_WaterPump),
                       static_cast<QWidget*>(f->m_pLabelUpdate), static_cast<QWidget*>(f->m_pLabelUpdateImg),
                       static_cast<QWidget*>(f->m_pLineSettingDialog3)})
        w->hide();
}

// The panel overloads its signals by command enum, so qOverload has to name the one meant. With
// this dialog as receiver, Qt drops the connections when it is destroyed.
void SettingDialog::initConn()
{
    using P = TevkPrintProcessWid;
    const bool update =
        bool(connect(m_pPrintProcessWid, qOverload<UPDATE_COMMAND, void*, int>(&P::sig_recevicedCommand), this,
                     &SettingDialog::onHandleUpdateCommand));
    const bool wifi = bool(connect(m_pPrintProcessWid, qOverload<WIFI_COMMAND, void*, int>(&P::sig_recevicedCommand),
                                   this, &SettingDialog::onHandleWifiCommand));
    connect(m_pPrintProcessWid, qOverload<ETHNET_COMMAND, void*, int>(&P::sig_recevicedCommand), this,
            &SettingDialog::onHandleEthnetCommand);
    connect(m_pPrintProcessWid, qOverload<WIFI_COMMAND>(&P::sig_commandNotSent), this,
            &SettingDialog::onWifiCommandNotSent);
    connect(m_pPrintProcessWid, qOverload<ETHNET_COMMAND>(&P::sig_commandNotSent), this,
            &SettingDialog::onEthnetCommandNotSent);
    qDebug() << (update ? "true" : "false") << (wifi ? "true" : "false");
}

void SettingDialog::fitSize()
{
    adjustSize();
}

// Message boxes get the panel's top-level window as parent instead of this popup, which may be
// deleted while a box is open.
QWidget* SettingDialog::boxParent() const
{
    return m_pPrintProcessWid->window();
}

void SettingDialog::reportStatistic(Oper::OperStatisticsType type)
{
    Oper::getInstance()->updateStatistics(TevkStore::User::getInstance().email(),
                                          m_pPrintProcessWid->getDeviceSerialNumber(), type,
                                          m_pPrintProcessWid->getPrinterConnectionStatus());
}

// Disabling also blocks the click, since eventFilter ignores disabled labels. The Ethernet,
// remote-monitoring and accessory rows are not affected.
void SettingDialog::setComponentEnable(bool enable)
{
    for (QLabel* l :
         {m_form->m_pLabelUpdate, m_form->m_pLabelUpdateImg, m_form->m_pLabelSetWifi, m_form->m_pLabelSetwifiImg})
        l->setEnabled(enable);
}

// True for a press outside the popup's own rectangle. At a width of 167, local x 0 to 166 is
// inside and 167 is outside. The Wi-Fi list is placed left of the popup, so a press on it counts
// as outside too.
bool SettingDialog::isCloseDialog(QMouseEvent* event) const
{
    const QPoint local = mapFromGlobal(event->globalPos());
    return !QRect(0, 0, width(), height()).contains(local);
}

// Show, hide and placement.

void SettingDialog::showEvent(QShowEvent* event)
{
    // The dialog is the timer's context, so the call is dropped if the dialog is destroyed first.
    // An answer that has already replaced the animation makes the isWaiting test fail, and the row
    // is left alone.
    QTimer::singleShot(s_timing.showSettleMs, this, [this] {
        if (isVisible() && isWaiting(m_form->m_pLabelSetwifiImg)) {
            m_form->m_pLabelSetwifiImg->clear();
            setWifiConnected(false);
        }
    });
    // Must come before initShow, which disables the labels it animates; enabling them afterwards
    // would let clicks through during the check.
    setComponentEnable(m_pPrintProcessWid->getPrinterStatus() == TevkPrintProcessWid::kStateFinished);
    initShow();
    if (m_pPrintProcessWid->Ethernet_Connect()) {
        m_form->m_pLabelFixedIP->setText(tr("Ethernet Connected"));
        m_form->m_pLabelFixedIPImage->setPixmap(QPixmap(QStringLiteral(":/image/images/enthnet.png")));
        emit m_pPrintProcessWid->sendEthnetCommand(ETHNET_STATUS, QByteArray());
    } else {
        // Sent after initShow, so that the answer finds the row already waiting and can replace
        // the animation.
        emit m_pPrintProcessWid->sendWIFICommand(WIFI_STATUS, QByteArray());
    }
    m_pArrowLabel->show();
    QWidget::showEvent(event);
}

// Shows exactly one of the two network rows, by the panel's Ethernet state at this moment, and
// fits the height to what is left visible.
void SettingDialog::initShow()
{
    SettingDialogForm* f = m_form.get();
    const bool ethernet = m_pPrintProcessWid->Ethernet_Connect();
    f->m_pLabelSetWifi->setVisible(!ethernet);
    f->m_pLabelSetwifiImg->setVisible(!ethernet);
    f->m_pLabelFixedIP->setVisible(ethernet);
    f->m_pLabelFixedIPImage->setVisible(ethernet);
    f->m_pLineSettingDialog5->setVisible(ethernet);
    if (!ethernet)
        setLabelMovie(f->m_pLabelSetwifiImg, f->m_pLabelSetWifi, tr("Checking..."));
    setLabelMovie(f->m_pLabelUpdateImg, f->m_pLabelUpdate, tr("Checking..."));
    fitSize();
}

// Resets what the next show must not start with: the old Wi-Fi text, the drawn monitoring state
// and the Wi-Fi list.
void SettingDialog::hideEvent(QHideEvent* event)
{
    m_form->m_pLabelSetWifi->setText(tr("Disconnected"));
    m_pArrowLabel->hide();
    if (m_lastRemoteMonitor != -1)
        m_form->m_pLabelRemoteMonitorSwitch->clear();
    m_lastRemoteMonitor = -1;
    delete m_pWifiItemWidget;
    // The move, paint and click handlers test this pointer, so it must not keep the address of the
    // deleted list.
    m_pWifiItemWidget = nullptr;
    QWidget::hideEvent(event);
}

void SettingDialog::leaveEvent(QEvent*) {}

void SettingDialog::placeWifiList(bool raise)
{
    if (!m_pWifiItemWidget)
        return;
    const QPoint g = mapToGlobal(QPoint(0, 0));
    // Puts the list to the left of the popup with their tops level. With the popup at x 500 and a
    // list 200 wide, the list starts at 500 - 6 - 199 = 295 and ends at 494, which leaves five
    // free pixels.
    m_pWifiItemWidget->move(g.x() - 6 - (m_pWifiItemWidget->width() - 1), g.y());
    if (raise)
        m_pWifiItemWidget->raise();
}

void SettingDialog::moveEvent(QMoveEvent* event)
{
    if (m_pWifiItemWidget && m_pWifiItemWidget->isVisible())
        placeWifiList(true);
    const QPoint g = mapToGlobal(QPoint(0, 0));
    // The arrow overlaps the popup's last column: at x 500 and width 167 it starts at 666, eight
    // pixels below the top.
    m_pArrowLabel->move(g.x() + width() - 1, g.y() + 8);
    m_pArrowLabel->raise();
    QWidget::moveEvent(event);
}

void SettingDialog::paintEvent(QPaintEvent* event)
{
    // Lines the list up again when its width has changed without a move of the popup. It is not
    // raised here, as that would restack the windows at each repaint.
    placeWifiList(false);
    QWidget::paintEvent(event);
}

// Click routing.

bool SettingDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, so only real mouse events are read as such.
    if (!isEnabled() || event->type() != QEvent::MouseButtonPress ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    auto* label = qobject_cast<QLabel*>(watched);
    // An event filter sees presses on disabled widgets as well, because Qt discards those only
    // later in QWidget::event. Without this test a waiting row could be clicked.
    if (!label || !label->isEnabled())
        return QWidget::eventFilter(watched, event);
    SettingDialogForm* f = m_form.get();
    if (label == f->m_pLabelSetWifi || label == f->m_pLabelSetwifiImg) {
        onShowwifiitem();
    } else if (label == f->m_pLabelUpdate || label == f->m_pLabelUpdateImg) {
        on_m_pBtnUpdate_clicked();
    } else if (label == f->m_pLabelRemoteMonitorSwitch) {
        // A press during the wait starts nothing. When the handler returns false, the press is
        // swallowed here and goes no further.
        if (!isWaiting(label) && !onSwitchRemoteMonitor())
            return true;
    } else if (label == f->mLabel_LED || label == f->mLabel_LED_Img) {
        on_LED_clicked();
    } else if (label == f->mLabel_LCD || label == f->mLabel_LCD_Img) {
        on_LCD_clicked();
    } else if (label == f->mLabel_AirPump || label == f->mLabel_AirPump_Img) {
        on_AirPump_clicked();
    } else if (label == f->mLabel_WaterPump || label == f->mLabel_WaterPump_Img) {
        on_WaterPump_clicked();
    } else if (label == f->mLabel_ResinPump || label == f->mLabel_ResinPump_Img) {
        on_ResinPump_clicked();
    } else if (label == f->m_pLabelFixedIP) {
        if (!onSetFixedIP())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SettingDialog::userLogin() {}

void SettingDialog::userLogout()
{
    if (m_pWifiItemWidget && m_pWifiItemWidget->isVisible())
        m_pWifiItemWidget->close();
    close();
}

// Firmware row.

void SettingDialog::setUpdate(bool available)
{
    SettingDialogForm* f = m_form.get();
    // In any other printer state the labels stay disabled, as setLabelMovie left them. This method
    // only draws the row; whether a click starts an update depends on b_needUpdate, which is set
    // separately.
    if (m_pPrintProcessWid->getPrinterStatus() == TevkPrintProcessWid::kStateFinished) {
        f->m_pLabelUpdate->setEnabled(true);
        f->m_pLabelUpdateImg->setEnabled(true);
    }
    QString text;
    if (available) {
        text = QObject::tr("Upgrade Available");
        f->m_pLabelUpdateImg->setPixmap(QPixmap(QStringLiteral(":/image/images/noactivate.png")));
    } else {
        f->m_pLabelUpdate->setStyleSheet(QStringLiteral("QLabel#m_pLabelUpdate:hover{") +
                                         QString(76, QLatin1Char(' ')) + QStringLiteral("color:rgb(111,85,85);}"));
        text = QObject::tr("Up To Date");
        f->m_pLabelUpdateImg->setPixmap(QPixmap(QStringLiteral(":/image/images/alreadyactivate.png")));
    }
    f->m_pLabelUpdate->setText(text);
    f->m_pLabelUpdate->setToolTip(text);
    f->m_pLabelUpdateImg->setToolTip(text);
}

void SettingDialog::on_m_pBtnUpdate_clicked()
{
    qDebug() << "on_m_pBtnUpdate_clicked";
    if (m_pWifiItemWidget && m_pWifiItemWidget->isVisible())
        m_pWifiItemWidget->close();
    // One update at a time: the pointer stays set while an update object exists, and isUpdating
    // reports the same.
    if (!b_needUpdate || m_pUpdateObject)
        return;
    setLabelMovie(m_form->m_pLabelUpdateImg, m_form->m_pLabelUpdate, tr("Checking..."));
    m_pUpdateObject = new PrinterUpdateObject(m_firmwareAddress, m_pPrintProcessWid);
    // The error arrives through the event loop, when this object may be gone or replaced by a
    // newer one. The guarded pointer covers the first case, and the comparison with the member
    // keeps a late error from releasing the newer object.
    QPointer<PrinterUpdateObject> object(m_pUpdateObject);
    connect(
        m_pUpdateObject, &PrinterUpdateObject::sig_hasError, this,
        [this, object] {
            // Released once the object's own handler has returned.
            if (object && object == m_pUpdateObject) {
                m_pUpdateObject = nullptr;
                object->deleteLater();
            }
        },
        Qt::QueuedConnection);
}

// The waiting animation.

bool SettingDialog::isWaiting(const QLabel* label)
{
    // QLabel lets go of its movie as soon as it gets a pixmap or text or is cleared, so drawing a
    // result ends the wait without a separate flag.
    return label->movie() != nullptr;
}

// Starts the wait of a row. textLabel may be null for a row without text. Both labels are disabled
// here, so the code that ends the wait has to enable them again.
void SettingDialog::setLabelMovie(QLabel* imageLabel, QLabel* textLabel, const QString& text)
{
    if (imageLabel == m_form->m_pLabelRemoteMonitorSwitch) {
        imageLabel->setFixedSize(20, 20);
        fitSize();
        imageLabel->setScaledContents(true);
    }
    imageLabel->setEnabled(false);
    if (textLabel) {
        textLabel->setEnabled(false);
        textLabel->setText(text);
    }
    // Created at the first wait and owned by the dialog, since setMovie does not take ownership.
    // Labels that wait together share it and run in step; starting it while it runs changes
    // nothing.
    if (!m_pMovie) {
        m_pMovie = new QMovie(QStringLiteral(":/img/image/wait.gif"), QByteArray(), this);
        m_pMovie->setScaledSize(QSize(16, 16));
    }
    imageLabel->setMovie(m_pMovie);
    m_pMovie->start();
    fitSize();
}

void SettingDialog::showSetWifiItem(bool)
{
    fitSize();
}

void SettingDialog::onHandleUpdateCommand(UPDATE_COMMAND, void*, int)
{
    // The firmware row's updater listens to the panel itself; the dialog has nothing to do here.
}
