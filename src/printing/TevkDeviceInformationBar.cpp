/*
 * Keeps printers by serial number, each with a checkable button in a paged column and a print
 * panel, fed by USB attach and detach signals and by network discovery. addItemToBar and dropEntry
 * change m_btnMap and m_panelMap together, so both hold the same keys; m_btnList gives the paging
 * order. Button clicks decide which panel is open and set m_currentSN. A sliced file goes to the
 * panels of its type. A print request picks a panel, opens it if needed and presses its Start,
 * waiting for a first status when none has come. USB printers are noticed only after initUSB.
 */
#include "TevkDeviceInformationBar.h"

#include "GeneralTransferFrame.h"
#include "LibUsbManager.h"
#include "TevkMessageBox.h"
#include "TevkMessageCollection.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterBtn.h"
#include "TevkPrinterFinder.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkUtils.h"
#include "USBDevice.h"

#include <QDebug>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kPanelTop = 40;
// Distance from a panel's right edge to the parent's right edge. With a parent 1000 wide and a
// panel 300 wide, a new panel lands at x = 652 and the bar's next resize moves it to 650.
constexpr int kPanelGapAtCreation = 48;
constexpr int kPanelGapAfterResize = 50;
// The bar's height that the search button, the page controls and the margins take.
constexpr int kChromeHeight = 140;
constexpr int kButtonPitch = 34; // a 32-pixel button and the 2-pixel spacing
constexpr int kNameChars = 12;

// The panel's name field before the printer reports an alias.
QString shortName(const QString& sn)
{
    // Twelve characters stay whole; a serial number of 13 is cut to 12 and gets the dots.
    return sn.size() <= kNameChars ? sn : sn.left(kNameChars) + QStringLiteral("...");
}

// The button draws what fits of the serial number: its tool tip always holds it whole, and the
// alias too once the printer reports one.
QString buttonTip(const QString& shown, const QString& sn)
{
    // The serial number in its full or shortened form counts as no alias, so the tip does not show
    // it twice. A real alias goes on the first line with the serial number below it.
    return shown.isEmpty() || shown == sn || shown == shortName(sn) ? sn : shown + QLatin1Char('\n') + sn;
}
} // namespace

TevkDeviceInformationBar::TevkDeviceInformationBar(QWidget* parent) : QWidget(parent), m_pParentWidget(parent)
{
    setObjectName("deviceInformationBar");
    // Without this the Window colour set below would not be painted, since a child widget leaves
    // its background to its parent by default.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::Window, QColor(64, 64, 64));
    pal.setColor(QPalette::Inactive, QPalette::Window, QColor(64, 64, 64));
    setPalette(pal);

    m_pBtnFind = new QPushButton(this);
    m_pBtnFind->setObjectName("MenuWifi");
    m_pBtnFind->setFixedSize(32, 32);
    m_pBtnFind->setToolTip(tr("List LAN Printers"));
    m_pBtnPrevious = new QPushButton(this);
    m_pBtnPrevious->setObjectName("printerPrevious");
    m_pBtnPrevious->setFixedSize(20, 20);
    m_pBtnPrevious->setToolTip(QStringLiteral("Previous"));
    m_pBtnNext = new QPushButton(this);
    m_pBtnNext->setObjectName("printerNext");
    m_pBtnNext->setFixedSize(20, 20);
    m_pBtnNext->setToolTip(QStringLiteral("Next"));
    m_pPageLabel = new QLabel(this);
    m_pPageLabel->setObjectName("PrinterPage");
    m_pPageLabel->setFixedSize(32, 12);
    m_pPageLabel->setAlignment(Qt::AlignCenter);

    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pMainLayout->addSpacing(5);
    m_pMainLayout->addSpacing(4);
    m_pMainLayout->addWidget(m_pBtnFind, 0, Qt::AlignHCenter);
    m_pMainLayout->addSpacing(5);
    // Holds nothing but the buttons of the current page. refreshCurrentPage empties it completely,
    // so any other item put here would be lost on the next page change.
    m_pBtnLayout = new QVBoxLayout;
    m_pBtnLayout->setSpacing(2);
    m_pMainLayout->addLayout(m_pBtnLayout);
    m_pMainLayout->addSpacing(20);
    m_pMainLayout->addStretch(1);
    m_pMainLayout->addWidget(m_pBtnPrevious, 0, Qt::AlignHCenter);
    m_pMainLayout->addWidget(m_pPageLabel, 0, Qt::AlignHCenter);
    m_pMainLayout->addWidget(m_pBtnNext, 0, Qt::AlignHCenter);

    m_usbStyle = TevkUtils::loadStyleSheet(":/qss/usb_button.qss");
    m_wifiStyle = TevkUtils::loadStyleSheet(":/qss/wifi_button.qss");

    // Registered by name so that the type can be carried by queued signal connections.
    qRegisterMetaType<GeneralTransferFrame>("GeneralTransferFrame");

    m_pendingStartTimer = new QTimer(this);
    m_pendingStartTimer->setSingleShot(true);
    // The request is cleared before the warning, so a report arriving from then on no longer
    // presses Start.
    connect(m_pendingStartTimer, &QTimer::timeout, this, [this] {
        endPendingStart();
        warnNoIdlePrinter();
    });
    m_pPrinterFinder = new TevkPrinterFinder(this);
    connect(m_pBtnFind, &QPushButton::clicked, this, &TevkDeviceInformationBar::onFindPrinters);
    connect(m_pPrinterFinder, &TevkPrinterFinder::printerDetected, this, &TevkDeviceInformationBar::onPrinterDetected);
    connect(m_pBtnPrevious, &QPushButton::clicked, this, &TevkDeviceInformationBar::onUpPageBtnClicked);
    connect(m_pBtnNext, &QPushButton::clicked, this, &TevkDeviceInformationBar::onDownPageBtnClicked);

    updatePageIndex();
    setFixedWidth(50);
    m_printerType = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    // The type manager now holds a pointer to this bar, which is why the destructor must
    // unregister it.
    TevkPrinterTypeMgr::getInstance()->registerUpdater(this);
}

// Unregisters first, so no type update reaches a bar that is being taken apart. Buttons on the
// current page are children of the bar and go with it; the others and the panels are deleted here.
TevkDeviceInformationBar::~TevkDeviceInformationBar()
{
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
    // Off-page buttons have no parent.
    for (QPushButton* button : qAsConst(m_btnList))
        if (!button->parent())
            delete button;
    // The panels are the parent's children, but a panel of a bar that goes before its parent
    // must not outlive the bar that routes its printer.
    qDeleteAll(m_panelMap);
}

// The new type steers the next print request and the warnings; panels already open are left alone.
void TevkDeviceInformationBar::updateType(const QString& type)
{
    m_printerType = type;
}

// The tests run one after another, not as alternatives, so a result can be mapped again. Text
// starting with "torvu-plus" becomes TORVU_PLUSSIGN in the second step and TORVU_PLUS in the
// third. Keep the order. Text that matches nothing is returned unchanged, and matching is
// case-sensitive.
QString TevkDeviceInformationBar::getDeviceType(const QString& text)
{
    QString type = text;
    if (type.startsWith(QLatin1String("torvu-w8")))
        type = TevkPrinterType::TORVU;
    if (type.startsWith(QLatin1String("torvu-plus")))
        type = TevkPrinterType::TORVU_PLUSSIGN;
    if (type.startsWith(TevkPrinterType::TORVU_PLUSSIGN))
        type = TevkPrinterType::TORVU_PLUS;
    if (type.startsWith(TevkPrinterType::TORVU_DJ))
        type = TevkPrinterType::TORVU_DJ2;
    return type;
}

// Call this once per manager: a second call would connect both slots again and handle each
// announcement twice.
void TevkDeviceInformationBar::initUSB(LibUsbManager* manager)
{
    m_pUsbManager = manager ? manager : LibUsbManager::getInstance();
    // Connected before initRegister and start, so a device announced during either step is not
    // missed.
    connect(m_pUsbManager, &LibUsbManager::deviceAttached, this, &TevkDeviceInformationBar::deviceAdded);
    connect(m_pUsbManager, &LibUsbManager::deviceDetached, this, &TevkDeviceInformationBar::deviceDeleted);
    m_pUsbManager->initRegister();
    if (m_pUsbManager->usbAvailable() && !m_pUsbManager->isRunning())
        m_pUsbManager->start();
}

void TevkDeviceInformationBar::deviceAdded(USBDevice* device)
{
    if (!device)
        return;
    const QString type = getDeviceType(device->getIProduct());
    const QString sn = device->getSerialNum();
    // A printer already listed, for example through the network, keeps its panel and page
    // position. It only gains the USB channel and the USB button style, and no list change is
    // announced.
    if (TevkPrintProcessWid* panel = m_panelMap.value(sn)) {
        panel->bindUSBDevice(device);
        m_btnMap.value(sn)->setStyleSheet(m_usbStyle);
        return;
    }
    qDebug() << "=== libusb add new device!";
    TevkPrintProcessWid* panel = addItemToBar(sn, m_usbStyle);
    // The type and the last job are in place before the device is bound to the panel.
    panel->setPrinterType(type);
    offerLastJob(panel, type);
    panel->bindUSBDevice(device);
    TevkMessageCollection::getInstance()->setSN(sn);
    emit deviceListChanged();
}

void TevkDeviceInformationBar::deviceDeleted(int deviceId)
{
    if (!m_pUsbManager)
        return;
    // The registry must still hold the device when this slot runs, because the serial number is
    // read from it.
    USBDevice* device = m_pUsbManager->getDevice(deviceId);
    if (!device)
        return;
    const QString sn = device->getSerialNum();
    TevkPrintProcessWid* panel = m_panelMap.value(sn);
    if (!panel) {
        m_pUsbManager->removeDeviceBySN(sn);
        return;
    }
    if (panel->isWifiInit()) {
        // The printer stays reachable on the network. The registry deletes the channel once this
        // returns; nothing here may remove one by serial number later, when a channel opened
        // afresh for the same printer may already carry it.
        panel->unbindUSBdevice();
        m_btnMap.value(sn)->setStyleSheet(m_wifiStyle);
        return;
    }
    // The panel bound to the device is deleted before the registry is told to remove that device.
    dropEntry(sn);
    m_pUsbManager->removeDeviceBySN(sn);
    emit deviceChanged();
    emit deviceListChanged();
}

// Tidies the list before searching. A printer on USB stays but gives up its network side, one with
// a live network connection stays untouched, and the rest are dropped, to be listed again if they
// answer. Answers arrive in onPrinterDetected.
void TevkDeviceInformationBar::onFindPrinters()
{
    // A copy of the keys, because dropEntry takes entries out of the map during the loop.
    const QStringList serials = m_panelMap.keys();
    bool removed = false;
    for (const QString& sn : serials) {
        TevkPrintProcessWid* panel = m_panelMap.value(sn);
        if (panel->isUSBConnection()) {
            panel->destoyWifiDevice();
            continue;
        }
        if (panel->isWifiConnection())
            continue;
        dropEntry(sn);
        removed = true;
    }
    if (removed)
        emit deviceListChanged();
    m_pPrinterFinder->getPrinterAddress();
}

void TevkDeviceInformationBar::onPrinterDetected(QList<PrinterSettings> printerSettingList)
{
    bool added = false;
    for (const PrinterSettings& settings : printerSettingList) {
        const QString sn = settings.sn;
        const QString type = getDeviceType(settings.printerType);
        if (sn.isEmpty() || type.isEmpty()) {
            // One bad answer must not hide the other printers of the same batch.
            qWarning().noquote() << "Printer discovery: an answer from" << settings.address.toString()
                                 << "without serial number or printer type is skipped";
            continue;
        }
        // A serial number already listed only receives the address, so a printer on both USB and
        // network has one entry. This also catches a second answer from the same printer within
        // one batch.
        if (TevkPrintProcessWid* panel = m_panelMap.value(sn)) {
            panel->initWifiDevice(settings.address);
            continue;
        }
        TevkPrintProcessWid* panel = addItemToBar(sn, m_wifiStyle);
        panel->setPrinterType(type);
        offerLastJob(panel, type);
        panel->initWifiDevice(settings.address);
        TevkMessageCollection::getInstance()->setSN(sn);
        TevkMessageCollection::getInstance()->setPrinterType(m_printerType);
        added = true;
    }
    if (added)
        emit deviceListChanged();
}

// Builds the button and the hidden panel of one printer and enters both in the maps. The serial
// number must not be listed yet, since insert would replace the old pointers without deleting
// their objects; the callers look it up first. Setting the type, offering the job, opening a
// channel and emitting deviceListChanged are left to the caller.
TevkPrintProcessWid* TevkDeviceInformationBar::addItemToBar(const QString& sn, const QString& style)
{
    // No parent yet: addDeviceBtn gives it one only if it falls on the current page.
    auto* button = new TevkPrinterBtn(nullptr);
    button->setObjectName("printerBtn");
    button->setCheckable(true);
    button->setFixedSize(32, 32);
    button->setBtnName(sn);
    button->setDisPlayPosition(QPoint(0, 18));
    button->setStyleSheet(style);
    addDeviceBtn(button);
    m_btnMap.insert(sn, button);

    auto* panel = new TevkPrintProcessWid(m_pParentWidget);
    panel->setObjectName("printProcess_" + sn);
    // The button names the printer as its panel does: the short serial number, then the alias.
    connect(panel, &TevkPrintProcessWid::printerNameShown, button, [button, sn](const QString& name) {
        // The button is the connection's context object, so the connection ends when the button is
        // deleted. dropEntry deletes the button before the panel, and a late name can't reach a
        // dead button.
        button->setToolTip(buttonTip(name, sn));
        button->update();
    });
    // The connection above comes first, so a name announced from here on reaches the tool tip.
    panel->setDeviceSerialNumber(sn);
    panel->setprintsn(sn);
    panel->setprintname(shortName(sn));
    const int parentWidth = m_pParentWidget ? m_pParentWidget->width() : 0;
    panel->move(parentWidth - kPanelGapAtCreation - panel->width(), kPanelTop);
    panel->hide();
    m_panelMap.insert(sn, panel);

    connect(button, &QPushButton::clicked, this, &TevkDeviceInformationBar::onDeviceBtnClicked);
    connect(button, &QPushButton::toggled, this, &TevkDeviceInformationBar::onDeviceBtnToggled);
    return panel;
}

// The type is stored as given, without getDeviceType. Panel types are compared for equality, so
// the caller has to pass the name in its final form.
TevkPrintProcessWid* TevkDeviceInformationBar::addDevice(const QString& serialNumber, const QString& printerType)
{
    if (TevkPrintProcessWid* panel = m_panelMap.value(serialNumber))
        return panel;
    TevkPrintProcessWid* panel = addItemToBar(serialNumber, m_usbStyle);
    panel->setPrinterType(printerType);
    offerLastJob(panel, printerType);
    emit deviceListChanged();
    return panel;
}

// Emits nothing, so callers can drop several entries and announce the change once. Don't pass
// m_currentSN itself: the parameter is a reference and would be emptied before the maps are
// searched.
void TevkDeviceInformationBar::dropEntry(const QString& sn)
{
    if (m_currentSN == sn)
        m_currentSN = QString();
    QPushButton* button = m_btnMap.take(sn);
    TevkPrintProcessWid* panel = m_panelMap.take(sn);
    if (button) {
        // Takes the button out of the list and the page layout first, because a page refresh
        // touches the buttons it finds there.
        delDeviceBtn(button);
        delete button;
    }
    delete panel;
}

// An unknown serial number changes nothing and emits nothing. The USB registry is not touched.
void TevkDeviceInformationBar::removeDevice(const QString& serialNumber)
{
    if (!m_panelMap.contains(serialNumber))
        return;
    dropEntry(serialNumber);
    emit deviceListChanged();
}

// Rebuilds the list rather than just emptying it: printers the USB registry still holds are listed
// again, with new panels, before this returns.
void TevkDeviceInformationBar::removeAllDevices()
{
    for (const QString& sn : m_panelMap.keys())
        dropEntry(sn);
    emit deviceChanged();
    m_currentSN = QString();
    m_btnMap.clear();
    m_panelMap.clear();
    // The registry keeps the printers it opened before start-up; without announcing them again
    // they would stay unlisted until unplugged and plugged in.
    if (m_pUsbManager) {
        // Uses the same path as a fresh attachment, so each printer listed again emits
        // deviceListChanged too.
        for (USBDevice* device : m_pUsbManager->devices())
            deviceAdded(device);
    }
    emit deviceListChanged();
}

// Searches the map by value. An unknown or null object gives a null string, for which the callers
// find no panel.
QString TevkDeviceInformationBar::serialOfButton(QObject* button) const
{
    for (auto it = m_btnMap.cbegin(); it != m_btnMap.cend(); ++it)
        if (it.value() == button)
            return it.key();
    return QString();
}

// Finds its printer through sender(), so it works only when reached by a button's signal, not by a
// direct call. Other methods emit clicked themselves, which does not change the check state as a
// real click does; that is why the state is set explicitly here.
void TevkDeviceInformationBar::onDeviceBtnClicked(bool checked)
{
    const QString sn = serialOfButton(sender());
    TevkPrintProcessWid* panel = m_panelMap.value(sn);
    if (!panel)
        return;
    if (checked) {
        if (sn == m_currentSN && panel->isVisible()) {
            // Chosen again (a print road selects its printer this way): hiding the panel would
            // close a network printer's link, which the panel opens again only when it is shown
            // after the link has gone.
            m_btnMap.value(sn)->setChecked(true);
            panel->raise();
            return;
        }
        // Nothing is found when m_currentSN is empty, so the first panel opens without closing
        // another.
        if (TevkPrintProcessWid* open = m_panelMap.value(m_currentSN)) {
            open->hide();
            m_btnMap.value(m_currentSN)->setChecked(false);
        }
        // The own button was just unchecked with the open panel when it was the same.
        m_btnMap.value(sn)->setChecked(true);
        panel->show();
        panel->raise();
        m_currentSN = sn;
        emit changeDeviceType(panel->getPrinterType());
    } else {
        panel->hide();
        m_currentSN = QString();
    }
}

// toggled also fires on setChecked, so the colour follows changes made in code as well as clicks.
void TevkDeviceInformationBar::onDeviceBtnToggled(bool checked)
{
    if (auto* button = qobject_cast<TevkPrinterBtn*>(sender()))
        button->setBtnColor(checked);
}

// Counterpart of hideEvent, which hides the panels but leaves their buttons checked: the checked
// button tells which panel to bring back.
void TevkDeviceInformationBar::showPrinterView()
{
    for (auto it = m_btnMap.cbegin(); it != m_btnMap.cend(); ++it) {
        TevkPrintProcessWid* panel = m_panelMap.value(it.key());
        if (it.value()->isChecked() && panel && panel->isHidden())
            panel->show();
    }
}

void TevkDeviceInformationBar::hideUnselectedPrinterView(const QString& type)
{
    const QStringList serials = m_panelMap.keys();
    for (const QString& sn : serials) {
        TevkPrintProcessWid* panel = m_panelMap.value(sn);
        if (!panel || panel->isHidden() || panel->getPrinterType() == type)
            continue;
        // Closes the panel through its button, so onDeviceBtnClicked hides it and clears
        // m_currentSN. The button is unchecked first because emitting clicked leaves its state
        // alone.
        QPushButton* button = m_btnMap.value(sn);
        button->setChecked(false);
        emit button->clicked(false);
    }
}

// The panels belong to the bar's parent, so they would stay on screen when only the bar is hidden.
// The buttons keep their check state for showPrinterView.
void TevkDeviceInformationBar::hideEvent(QHideEvent*)
{
    for (TevkPrintProcessWid* panel : qAsConst(m_panelMap))
        panel->hide();
}

// The map is a copy, but the panels in it still belong to the bar and may be deleted when a
// printer leaves.
QMap<QString, TevkPrintProcessWid*> TevkDeviceInformationBar::getCurrentTypePrinter(QString type) const
{
    QMap<QString, TevkPrintProcessWid*> result;
    for (auto it = m_panelMap.cbegin(); it != m_panelMap.cend(); ++it)
        if (it.value()->getPrinterType() == type)
            result.insert(it.key(), it.value());
    return result;
}

TevkPrintProcessWid* TevkDeviceInformationBar::getDevicePanel(QString serialNumber) const
{
    return m_panelMap.value(serialNumber, nullptr);
}

void TevkDeviceInformationBar::offerLastJob(TevkPrintProcessWid* panel, const QString& type)
{
    if (!m_sliceFilePath.isEmpty() && type == m_sliceFileType)
        panel->setSliceJob(m_sliceFilePath, m_sliceFacts);
}

// Remembers the job for printers listed later, which get it through offerLastJob, and hands it to
// the present panels of its type. Panels of another type have their file cleared, so an earlier
// job does not linger there.
void TevkDeviceInformationBar::onSliceFileNameChanged(const QString& fileName, const QString& type)
{
    m_sliceFilePath = fileName;
    m_sliceFileType = type;
    // The workspace has just gathered what the slicer, the 3D view and the layer slider know of
    // this job; taken now, before another slice or the models' next move changes it.
    const TevkMessageCollection* collector = TevkMessageCollection::getInstance();
    // Starts from defaults, so no fact of the previous job is carried over.
    m_sliceFacts = TevkPrintJobFacts();
    m_sliceFacts.resinType = collector->getResinType();
    m_sliceFacts.lengthMm = collector->getModelLength();
    m_sliceFacts.widthMm = collector->getModelWidth();
    m_sliceFacts.heightMm = collector->getModelHeight();
    m_sliceFacts.printTimeS = collector->getPrintTime();
    m_sliceFacts.volumeMl = collector->getVolume();
    for (TevkPrintProcessWid* panel : qAsConst(m_panelMap)) {
        if (panel->getPrinterType() == type)
            panel->setSliceJob(fileName, m_sliceFacts);
        else
            panel->setSliceFilePath(QString());
    }
}

// Prefers a visible, finished panel of the current type, then takes the first in serial number
// order that is finished or has no state yet. With A closed and unknown and B open and finished, B
// is chosen; if B is printing, A is.
void TevkDeviceInformationBar::onStartPrint(int)
{
    if (m_panelMap.isEmpty()) {
        TevkMessageBox::warning(window(), QPoint(), tr("Warning"),
                                tr("No %1 found, please connect your printer via usb or LAN.").arg(m_printerType),
                                tr("OK"));
        return;
    }
    TevkPrintProcessWid* chosen = nullptr;
    for (TevkPrintProcessWid* panel : qAsConst(m_panelMap)) {
        // A later match wins; normally only the open panel is visible.
        if (panel->isVisible() && panel->getPrinterStatus() == TevkPrintProcessWid::kStateFinished &&
            panel->getPrinterType() == m_printerType)
            chosen = panel;
    }
    if (!chosen) {
        for (TevkPrintProcessWid* panel : qAsConst(m_panelMap)) {
            const int state = panel->getPrinterStatus();
            if ((state == TevkPrintProcessWid::kStateUnknown || state == TevkPrintProcessWid::kStateFinished) &&
                panel->getPrinterType() == m_printerType) {
                chosen = panel;
                break;
            }
        }
    }
    if (!chosen) {
        warnNoIdlePrinter();
        return;
    }
    // A new choice replaces a request that is still waiting. A request that found no printer has
    // returned above and leaves the earlier one waiting.
    endPendingStart();
    if (!chosen->isVisible()) {
        QPushButton* button = m_btnMap.value(m_panelMap.key(chosen));
        // Opens the panel as a user's click would, so onDeviceBtnClicked also closes the panel
        // open until now and emits changeDeviceType.
        button->setChecked(true);
        emit button->clicked(true);
    }
    // A printer whose panel was closed has no state yet: a network printer is connected only
    // while its panel is shown, so its Start would be refused as busy before the printer had a
    // chance to say it is idle.
    if (chosen->getPrinterStatus() == TevkPrintProcessWid::kStateUnknown) {
        startWhenReported(chosen);
        return;
    }
    // Emitting the signal, unlike click(), reaches the handlers even while the button is disabled.
    emit chosen->startButton()->clicked(false);
}

// Call endPendingStart first, as onStartPrint does. Otherwise the handle of the earlier connection
// is overwritten and can no longer be disconnected.
void TevkDeviceInformationBar::startWhenReported(TevkPrintProcessWid* panel)
{
    m_pendingStart = panel;
    // Pressed from the event loop, not from inside the report being decoded: Start asks its
    // question in a modal dialog.
    m_pendingStartReport = connect(
        panel, &TevkPrintProcessWid::printStatusReported, this,
        [this, target = QPointer<TevkPrintProcessWid>(panel)] {
            // A report queued before this request was replaced by another one is not its answer.
            if (!target || m_pendingStart != target)
                return;
            // Ends the wait before pressing, so only the first report starts a print. target is
            // the lambda's own copy and still names the panel after m_pendingStart is cleared.
            endPendingStart();
            emit target->startButton()->clicked(false);
        },
        Qt::QueuedConnection);
    // If the panel is deleted while waiting, no report can come and the timer still runs out with
    // the warning.
    m_pendingStartTimer->start(m_startWaitMs);
}

// Has no effect when nothing is pending, so it can be called before each new request.
void TevkDeviceInformationBar::endPendingStart()
{
    disconnect(m_pendingStartReport);
    m_pendingStartTimer->stop();
    m_pendingStart = nullptr;
}

void TevkDeviceInformationBar::warnNoIdlePrinter()
{
    TevkMessageBox::warning(window(), QPoint(), tr("Warning"),
                            tr("No idle %1 found. Please check your printer or try again later.").arg(m_printerType),
                            tr("OK"));
}

void TevkDeviceInformationBar::onExecNativeEvent(const QByteArray&, void*, long*) {}

QList<QPushButton*> TevkDeviceInformationBar::pageButtons() const
{
    QList<QPushButton*> buttons;
    for (int i = 0; i < m_pBtnLayout->count(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(m_pBtnLayout->itemAt(i)->widget()))
            buttons << button;
    return buttons;
}

void TevkDeviceInformationBar::recountPages()
{
    if (m_pageSize == 0)
        m_pageSize = 1;
    const quint32 count = quint32(m_btnList.size());
    // Rounds up: 16 buttons at 15 per page give (16 + 14) / 15 = 2 pages. An empty list still
    // counts as one page, so the label reads 1/1.
    m_totalPages = std::max<quint32>(1, (count + m_pageSize - 1) / m_pageSize);
}

void TevkDeviceInformationBar::addDeviceBtn(QPushButton* button)
{
    // The size before appending is the new button's index. With 15 per page and page 1 open, index
    // 14 is placed and index 15 waits without a parent until its page is opened.
    if (quint32(m_btnList.size()) < m_pageSize * m_currentPage) {
        button->setParent(this);
        m_pBtnLayout->addWidget(button, 0, Qt::AlignHCenter);
    }
    m_btnList.append(button);
    recountPages();
    updatePageIndex();
}

// Removes the button from the paging only; dropEntry deletes it afterwards. The index is taken
// before the removal, while it can still be found.
void TevkDeviceInformationBar::delDeviceBtn(QPushButton* button)
{
    const int index = m_btnList.indexOf(button);
    m_btnList.removeOne(button);
    recountPages();
    // Removing one of 16 buttons at 15 per page leaves one page, so a bar showing page 2 falls
    // back to page 1.
    if (m_currentPage > m_totalPages) {
        m_currentPage = m_totalPages;
        refreshCurrentPage();
        updatePageIndex();
    }
    // A button that was not in the list (index -1) never qualifies.
    if (quint32(index) < m_currentPage * m_pageSize)
        refreshCurrentPage();
    updatePageIndex();
}

// Rebuilds the layout from m_btnList for m_currentPage, which must already lie between 1 and
// m_totalPages. The label and arrows are updated separately by updatePageIndex.
void TevkDeviceInformationBar::refreshCurrentPage()
{
    while (QLayoutItem* item = m_pBtnLayout->takeAt(0)) {
        // Not hidden first: an explicitly hidden button would stay hidden on its next page.
        if (QWidget* widget = item->widget())
            widget->setParent(nullptr);
        // takeAt hands over the layout item but not its widget, so deleting the item leaves the
        // button alive.
        delete item;
    }
    // Page 2 at 15 per page covers indexes 15 to 29, cut short at the end of the list.
    const int first = int((m_currentPage - 1) * m_pageSize);
    const int end = std::min(int(m_currentPage * m_pageSize), m_btnList.size());
    for (int i = first; i < end; ++i) {
        QPushButton* button = m_btnList.at(i);
        button->setParent(this);
        m_pBtnLayout->addWidget(button, 0, Qt::AlignHCenter);
    }
}

void TevkDeviceInformationBar::updatePageIndex()
{
    m_pPageLabel->setText(QStringLiteral("%1/%2").arg(m_currentPage).arg(m_totalPages));
    // With a single page both arrows are disabled.
    m_pBtnPrevious->setEnabled(m_currentPage != 1);
    m_pBtnNext->setEnabled(m_currentPage != m_totalPages);
}

void TevkDeviceInformationBar::onUpPageBtnClicked()
{
    if (m_currentPage > 1) {
        --m_currentPage;
        refreshCurrentPage();
        updatePageIndex();
    }
}

void TevkDeviceInformationBar::onDownPageBtnClicked()
{
    if (m_currentPage < m_totalPages) {
        ++m_currentPage;
        refreshCurrentPage();
        updatePageIndex();
    }
}

void TevkDeviceInformationBar::resizeEvent(QResizeEvent* event)
{
    const int parentWidth = m_pParentWidget ? m_pParentWidget->width() : 0;
    // The panels lie in the parent, outside this bar's layout, so they are moved by hand. This
    // comes before the early return below, so they follow even when the page size stays the same.
    for (TevkPrintProcessWid* panel : qAsConst(m_panelMap))
        panel->move(parentWidth - kPanelGapAfterResize - panel->width(), kPanelTop);
    // At least one button per page, however short the bar: below 107 pixels the count would
    // turn negative, between 107 and 173 it is 0.
    const int n = (event->size().height() - kChromeHeight) / kButtonPitch;
    // A height of 650 gives (650 - 140) / 34 = 15 buttons per page.
    const quint32 size = quint32(std::max(1, n));
    if (size == m_pageSize)
        return;
    m_pageSize = size;
    recountPages();
    // Larger pages can mean fewer of them: with 20 buttons, going from 5 to 15 per page cuts four
    // pages to two, and a bar on page 4 moves to page 2.
    if (m_currentPage > m_totalPages)
        m_currentPage = m_totalPages;
    refreshCurrentPage();
    updatePageIndex();
}
