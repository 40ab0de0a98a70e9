#include "StoreWidget.h"

#include "ModelDetailWidget.h"
#include "ModelView.h"
#include "StoreWindowHost.h"
#include "TevkCredentialStore.h"
#include "TevkMessageBox.h"
#include "TevkSharedConstants.h"
#include "TevkStoreCheckout.h"
#include "TevkStoreModelController.h"
#include "TevkStoreUser.h"
#include "TevkUtils.h"
#include "TitleUI.h"
#include "ui_StoreWidget.h"

#include <QDebug>
#include <QSettings>
#include <QVBoxLayout>

StoreWidget::StoreWidget(QWidget* parent) : QWidget(parent), ui(new Ui_m_pWidgetMainStore)
{
    // One style sheet for everything inside the page: title bar, grid, tiles, pager, detail page.
    setStyleSheet(TevkUtils::loadStyleSheet(QStringLiteral(":/qss/qss/store.qss")));
    ui->setupUi(this);

    m_pTitleUI = new TitleUI(this);
    m_pTitleUI->setFixedHeight(46);
    m_pModelView = new ModelView(this);
    m_pModelDetail = new ModelDetailWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTitleUI);
    layout->addWidget(m_pModelView);
    layout->addWidget(m_pModelDetail);
    m_pTitleUI->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pModelView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pModelDetail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pModelDetail->hide();

    TevkStore::ModelController* dispatcher = TevkStore::ModelController::getInstance();
    dispatcher->setPModelView(m_pModelView);
    dispatcher->setPModelDetail(m_pModelDetail);
    dispatcher->setPTitleUI(m_pTitleUI);

    connect(m_pTitleUI, &TitleUI::sig_PrinterTypeChanged, m_pModelView, &ModelView::slot_PrinterTypeChanged);
    connect(m_pTitleUI, &TitleUI::sig_ModelChanged, m_pModelView, &ModelView::slot_ModelChanged);
    // Checkout of the ticked cart entries, and the ways of paying for them; it lives with the grid.
    connect(m_pTitleUI, &TitleUI::sig_payment, new TevkStore::Checkout(m_pModelView),
            &TevkStore::Checkout::slot_Payment);
    connect(dispatcher, &TevkStore::ModelController::sig_error, this, &StoreWidget::error);
    connect(dispatcher, &TevkStore::ModelController::sig_success, this, &StoreWidget::success);
    // The grid hears of an added favourite before the detail page does: the page's own signal
    // then reaches a grid that already knows.
    connect(dispatcher, &TevkStore::ModelController::sig_addFavoriter, m_pModelView, &ModelView::addFavorite);
    connect(dispatcher, &TevkStore::ModelController::sig_delFavoriter, m_pModelView, &ModelView::delFavorite);
    connect(m_pModelDetail, &ModelDetailWidget::sig_addFavorite, m_pModelView, &ModelView::addFavoritModelID);
    connect(m_pModelDetail, &ModelDetailWidget::sig_delFavorite, m_pModelView, &ModelView::delFavoritModel);
    connect(dispatcher, &TevkStore::ModelController::sig_addFavoriter, m_pModelDetail, &ModelDetailWidget::addFavorite);

    autoSignIn();
}

StoreWidget::~StoreWidget()
{
    // The dispatcher outlives the page; it must not drive widgets that are gone.
    TevkStore::ModelController* dispatcher = TevkStore::ModelController::getInstance();
    if (dispatcher->pModelView() == m_pModelView)
        dispatcher->setPModelView(nullptr);
    if (dispatcher->pModelDetail() == m_pModelDetail)
        dispatcher->setPModelDetail(nullptr);
    if (dispatcher->getPTitleUI() == m_pTitleUI)
        dispatcher->setPTitleUI(nullptr);
    delete ui;
}

void StoreWidget::autoSignIn()
{
    QSettings settings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
    if (!settings.childGroups().contains(TevkSharedConstants::SETTINGS_STORE_GROUP))
        return;
    settings.beginGroup(TevkSharedConstants::SETTINGS_STORE_GROUP);
    const QString userName = settings.value(TevkSharedConstants::SETTINGS_USER_NAME).toString();
    QString password = settings.value(TevkSharedConstants::SETTINGS_PASS_WORD).toString();
    const bool autoLogin = settings.value(TevkSharedConstants::SETTINGS_AUTO_LOGIN).toBool();
    if (settings.contains(TevkSharedConstants::SETTINGS_PASS_WORD)) {
        // A clear-text password leaves the file whether or not a keyring takes it: without one it
        // serves this sign-in only, and the customer types it again next time.
        if (!password.isEmpty() && !TevkCredentialStore::writePassword(userName, password))
            qInfo() << "store sign-in: no system keyring; the password found in the settings is not kept";
        settings.remove(TevkSharedConstants::SETTINGS_PASS_WORD);
        settings.sync();
    }
    settings.endGroup();
    if (!autoLogin)
        return;
    if (password.isEmpty())
        password = TevkCredentialStore::readPassword(userName);
    TevkStore::User::getInstance().autoLogin(userName, password);
}

bool StoreWidget::showsMessage(const QString& text) const
{
    return isVisible() && !text.isEmpty();
}

void StoreWidget::error(QString errorMsg)
{
    if (!showsMessage(errorMsg))
        return;
    QWidget* main = StoreWindowHost::boxParent(this);
    TevkMessageBox::error(main, main ? main->pos() : QPoint(), tr("Error"), errorMsg, tr("OK"), nullptr);
}

void StoreWidget::success(QString msg)
{
    if (!showsMessage(msg))
        return;
    QWidget* main = StoreWindowHost::boxParent(this);
    TevkMessageBox::submit(main, main ? main->pos() : QPoint(), tr("Message"), msg, tr("OK"), nullptr);
}
