/*
 * Lays out the main window's header strip and turns clicks on it into actions. An accepted printer
 * model, picked in the combo box or passed to a slot, ends in onType_changed, which stores the
 * name, informs the type manager and then updates the display widget's parts. Page buttons reach
 * turnPage through a signal mapper, while the help and account buttons open their menus through
 * runMenu. The mouse handlers share the state recorded on a press to drag the window.
 */
#include "TevkTitleWidget.h"

#include "AboutUsUI.h"
#include "KeyboardDialog.h"
#include "TevkDeviceInformationBar.h"
#include "TevkLayout.h"
#include "TevkLoginWin.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSharedConstants.h"
#include "TevkStoreUser.h"
#include "TevkTextButton.h"
#include "TevkUtils.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalMapper>
#include <QUrl>

TevkTitleWidget::TevkTitleWidget(QWidget* parent) : QWidget(parent)
{
    // Move events now arrive with no button held as well, so mouseMoveEvent has to check the
    // buttons itself.
    setMouseTracking(true);
    setFixedHeight(kHeight);

    m_logo = new QLabel(this);
    m_logo->setPixmap(QPixmap(":/image/title_logo.png"));
    // Fixed to the picture's own size, so the layout can neither stretch nor squeeze the label.
    m_logo->setFixedSize(m_logo->pixmap(Qt::ReturnByValue).size());
    m_logoText = new QLabel(this);
    m_logoText->setPixmap(QPixmap(":/image/title_logo_text.png"));
    m_logoText->setFixedSize(m_logoText->pixmap(Qt::ReturnByValue).size());

    m_printerModel = new QComboBox(this);
    m_printerModel->setObjectName("printerModel");
    m_printerModel->setFixedWidth(90);
    // Each name is both the item's text and its data. onType_changed reads the two separately, so
    // an item added without data would apply an empty type.
    for (const QString& type : printerModels())
        m_printerModel->addItem(type, type);

    m_account = new QPushButton(this);
    m_account->setObjectName("account");
    m_account->setFixedSize(18, 20);
    m_account->setCheckable(true);
    m_account->hide();

    m_login = new TevkTextButton(this);
    m_login->setObjectName("login");
    m_login->setText(tr("Log In"));
    m_login->setCursor(Qt::PointingHandCursor);

    m_help = new QPushButton(this);
    m_help->setObjectName("softhelp");
    m_help->setFixedSize(18, 18);
    m_help->setCheckable(true);
    m_help->setToolTip(tr("Menu"));
    m_help->setCursor(Qt::PointingHandCursor);

    const QStringList pageNames{"Store", "Library", "Control"};
    // Each button is mapped to its index as text: a click on "Library" makes the mapper emit "1",
    // which turnPage reads back as a number. The order of pageNames therefore has to match the
    // page numbers used by callers of turnPage.
    m_pageMapper = new QSignalMapper(this);
    for (int i = 0; i < pageNames.size(); ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(pageNames.at(i));
        button->setToolTip(tr(pageNames.at(i).toUtf8().constData()));
        button->setCheckable(true);
        button->hide();
        m_pageButtons << button;
        connect(button, &QPushButton::clicked, m_pageMapper, qOverload<>(&QSignalMapper::map));
        m_pageMapper->setMapping(button, QString::number(i));
    }

    m_accountMenu = new QMenu;
    QAction* changePassword = m_accountMenu->addAction(tr("Change Password"));
    QAction* logout = m_accountMenu->addAction(tr("Logout"));
    m_helpMenu = new QMenu;
    QAction* about = m_helpMenu->addAction(tr("About TEVK Desktop"));
    QAction* keys = m_helpMenu->addAction(tr("Keyboard Shortcuts"));
    QAction* help = m_helpMenu->addAction(tr("Online Help"));
    QAction* notes = m_helpMenu->addAction(tr("Releases Notes"));

    auto* pages = new QHBoxLayout;
    pages->setSpacing(0);
    pages->setContentsMargins(0, 0, 0, 0);
    // The four 50-pixel gaps stay in the layout while the buttons are hidden, so 200 pixels remain
    // reserved between the two stretches.
    pages->addSpacing(50);
    for (QPushButton* button : m_pageButtons) {
        pages->addWidget(button, 0, Qt::AlignHCenter);
        pages->addSpacing(50);
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(m_logo, 0, Qt::AlignVCenter);
    layout->addSpacing(5);
    layout->addWidget(m_logoText, 0, Qt::AlignVCenter);
    layout->addSpacing(100);
    layout->addStretch(1);
    layout->addLayout(pages);
    layout->addStretch(1);
    layout->addWidget(m_account, 0, Qt::AlignCenter);
    layout->addWidget(m_login, 0, Qt::AlignCenter);
    layout->addSpacing(20);
    layout->addWidget(m_help, 0, Qt::AlignCenter);
    layout->addSpacing(20);
    layout->addWidget(m_printerModel, 0, Qt::AlignCenter);
    layout->addSpacing(10);

    // Shown without applying: the saved type is applied by the start-up.
    const int saved =
        m_printerModel->findText(TevkUtils::getPrinterTypeName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An unlisted name gives -1 and shows the first model instead. This has to come before the
    // connect below, otherwise showing the saved model would already run onType_changed.
    m_printerModel->setCurrentIndex(saved < 0 ? 0 : saved);

    connect(m_printerModel, qOverload<int>(&QComboBox::currentIndexChanged), this, &TevkTitleWidget::onType_changed);
    connect(m_pageMapper, &QSignalMapper::mappedString, this, &TevkTitleWidget::turnPage);
    connect(m_help, &QPushButton::pressed, this, &TevkTitleWidget::onHelpButtonPressed);
    connect(m_account, &QPushButton::pressed, this, &TevkTitleWidget::onAccountButtonPressed);
    connect(changePassword, &QAction::triggered, this, &TevkTitleWidget::onChangedPassword);
    connect(logout, &QAction::triggered, this, &TevkTitleWidget::onLogout);
    connect(help, &QAction::triggered, this, &TevkTitleWidget::onHelp);
    connect(notes, &QAction::triggered, this, &TevkTitleWidget::onVersionNotes);
    connect(about, &QAction::triggered, this, [this] {
        AboutUsUI dialog(this);
        dialog.exec();
    });
    connect(keys, &QAction::triggered, this, [this] {
        KeyboardDialog dialog(this);
        dialog.exec();
    });
}

TevkTitleWidget::~TevkTitleWidget()
{
    delete m_accountMenu;
    delete m_helpMenu;
}

// The order fixes the combo box indexes, and the first entry is the fallback for an unknown saved
// name. Lookups match the whole name and its case, so respelling an entry makes a previously saved
// name unknown.
QStringList TevkTitleWidget::printerModels()
{
    using namespace TevkPrinterType;
    // In ASCII order of their names. The three without a constant of their own are named here.
    return {TORVU,         TORVU_2,
            TORVU_2_PRO,   TORVU_2_PRO_PLUS,
            TORVU_B,       TORVU_C,
            "TORVU DJ2",   TORVU_J,
            TORVU_J_JVX,   "TORVU OL",
            TORVU_PLUS,    TORVU_PLUS_JVX,
            TORVU_PRO,     QStringLiteral("TORVU PRO OL"),
            TORVU_PRO_JVX, KDUNL_15,
            KDUNL_23};
}

// Applies the model at index to the whole program. The name is stored and the type manager updated
// before the window is looked up, so both happen even when no main window or display widget exists
// yet; only the device bar and workspace updates are then skipped. An index out of range, such as
// the -1 of an empty selection, changes nothing.
void TevkTitleWidget::onType_changed(int index)
{
    if (index < 0 || index >= m_printerModel->count())
        return;
    const QString text = m_printerModel->itemText(index);
    const QString type = m_printerModel->itemData(index).toString();
    TevkUtils::setPrinterTypeName(text);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(type);
    TevkMainWindow* window = TevkMainWindow::instance();
    if (!window || !window->displayWidget())
        return;
    if (TevkDeviceInformationBar* bar = window->displayWidget()->deviceBar())
        bar->hideUnselectedPrinterView(text);
    if (TevkLayout* workspace = window->displayWidget()->workspace())
        workspace->setEnableUpdateSlice(type);
}

// setCurrentIndex emits its signal only when the index changes, so the direct call is what applies
// a model that is already selected. When the index does differ, the signal runs onType_changed
// again with the same values.
void TevkTitleWidget::selectAndApply(int index)
{
    onType_changed(index);
    m_printerModel->setCurrentIndex(index);
}

// Applies the named model even if it is already shown, unlike setPrinterType and
// changePrinterType. An empty name is reported as a connection timeout, and an unlisted one, such
// as "torvu ol" for "TORVU OL", as unknown; both leave the selection alone.
void TevkTitleWidget::setPrinterModel(QString printerType)
{
    if (printerType.isEmpty()) {
        TevkMessageBox::warning(TevkMainWindow::instance(), QPoint(), tr("Warning"),
                                tr("Connection timeout, please unplug and replug USB cable."), tr("OK"));
        return;
    }
    const int index = m_printerModel->findText(printerType, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        TevkMessageBox::warning(nullptr, QPoint(), tr("Warning"), tr("Unknown printer type: %1.").arg(printerType),
                                tr("OK"));
        return;
    }
    selectAndApply(index);
}

// The quiet variant: an empty name or the model already shown returns without a message or a
// second update. Only an unlisted name raises a warning.
void TevkTitleWidget::setPrinterType(QString printerType)
{
    if (printerType.isEmpty() || printerType == m_printerModel->currentText())
        return;
    const int index = m_printerModel->findText(printerType, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        TevkMessageBox::warning(nullptr, QPoint(), tr("Warning"), tr("Unknown printer type: %1.").arg(printerType),
                                tr("OK"));
        return;
    }
    selectAndApply(index);
}

// Skips the model already shown but passes an empty name on, so the user still gets
// setPrinterModel's timeout warning.
void TevkTitleWidget::changePrinterType(QString printerType)
{
    if (printerType == m_printerModel->currentText())
        return;
    setPrinterModel(printerType);
}

// Checks the one button whose index matches and unchecks the others, which also undoes the toggle
// a click gave a checkable button. Text that is not a number converts to 0 and so selects the
// first page.
void TevkTitleWidget::turnPage(QString current_page)
{
    const int page = current_page.toInt();
    for (int i = 0; i < m_pageButtons.size(); ++i)
        m_pageButtons.at(i)->setChecked(i == page);
}

// Keeps the button checked while its menu is open. The position is the button's lower left corner:
// a button at (900, 16) that is 18 high opens its menu at (900, 34) in this widget, then mapped to
// the screen. The button must be a direct child, since its x and y are read as this widget's
// coordinates.
void TevkTitleWidget::runMenu(QPushButton* button, QMenu* menu)
{
    if (!button->isChecked())
        button->setChecked(true);
    menu->exec(mapToGlobal(QPoint(button->x(), button->y() + button->height())));
    // exec returns once the menu closes. The slot runs on the press and the open menu can take the
    // release, so the down state is reset by hand.
    button->setChecked(false);
    button->setDown(false);
}

void TevkTitleWidget::onHelpButtonPressed()
{
    runMenu(m_help, m_helpMenu);
}

// A customer id of -1 counts as signed out: the press is undone and handed to the login button
// instead of opening the account menu.
void TevkTitleWidget::onAccountButtonPressed()
{
    if (TevkStore::User::getInstance().customer_id() == -1) {
        m_account->setChecked(false);
        m_account->setDown(false);
        m_login->click();
        return;
    }
    runMenu(m_account, m_accountMenu);
}

void TevkTitleWidget::onHelp()
{
    QDesktopServices::openUrl(QUrl(TevkSharedConstants::URL_SUPPORT_SOFTWARE));
}

void TevkTitleWidget::onVersionNotes()
{
    QDesktopServices::openUrl(QUrl(TevkSharedConstants::URL_VERSION_NOTES));
}

void TevkTitleWidget::onChangedPassword()
{
    QDesktopServices::openUrl(QUrl(TevkSharedConstants::URL_EDIT_ACCOUNT));
}

// Any answer but Yes leaves the session as it is. Otherwise the user data is cleared first, then
// the login button replaces the account button.
void TevkTitleWidget::onLogout()
{
    TevkMainWindow* window = TevkMainWindow::instance();
    QWidget* parent = window && window->displayWidget() ? window->displayWidget()->workspace() : nullptr;
    const int answer =
        TevkMessageBox::choise(parent, QPoint(), tr("Log Out"), tr("Are you sure to log out ?"), tr("Yes"), tr("No"));
    if (answer != TevkMessageBox::Yes)
        return;
    TevkStore::User::getInstance().clear();
    m_login->setText(tr("Log In"));
    m_account->hide();
    m_login->show();
    if (window && window->loginWindow()) {
        // The field is found by its object name, so renaming it in the login window would silently
        // leave the old password typed in.
        if (auto* password = window->loginWindow()->findChild<QLineEdit*>("password_edit"))
            password->clear();
    }
}

QWidget* TevkTitleWidget::movedWindow() const
{
    return window();
}

void TevkTitleWidget::mousePressEvent(QMouseEvent* event)
{
    // Qt's default double-click handler calls mousePressEvent too; the type check keeps that
    // second press from starting a drag.
    if (event->button() == Qt::LeftButton && event->type() != QEvent::MouseButtonDblClick) {
        m_pressed = true;
        // The offset stays fixed during a drag. With the pointer at (500, 310) and the window at
        // (200, 300) it is (300, 10), so moving the pointer to (520, 330) puts the window at (220,
        // 320).
        m_dragOffset = event->globalPos() - movedWindow()->pos();
        m_pressPos = event->pos();
    }
    QWidget::mousePressEvent(event);
}

void TevkTitleWidget::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* moved = movedWindow();
    // A maximised window is not moved. Straying more than the slack on either axis cancels the
    // press, so a later restore with the button still held does not make the window jump: 20
    // pixels keeps the press, 21 ends it.
    if (moved->isMaximized()) {
        const QPoint d = event->pos() - m_pressPos;
        if (m_pressed && (qAbs(d.x()) > kMaximisedDragSlackPx || qAbs(d.y()) > kMaximisedDragSlackPx))
            m_pressed = false;
        return;
    }
    // The comparison is exact, so holding a second button along with the left one pauses the drag.
    if (!m_pressed || event->buttons() != Qt::LeftButton) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    moved->move(event->globalPos() - m_dragOffset);
}

void TevkTitleWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void TevkTitleWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Pen and brush share one colour, so the rectangle shows no border.
    painter.setPen(QColor(234, 234, 234));
    painter.setBrush(QColor(234, 234, 234));
    painter.drawRect(rect());
}
