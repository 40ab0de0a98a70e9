/*
 * Runs the payment approval in an embedded browser and keeps the payer id it ends with. The
 * constructor builds a private profile, the view and its page; setUrl then checks the address and
 * loads it. When the page reports the return address, onReturnReached stores the payer id and
 * closes the dialog, after which the caller reads getPayerID.
 */
#include "WebView.h"

#include "PaymentApprovalPage.h"
#include "TevkCloudAddress.h"
#include "ui_WebView.h"

#include <QDebug>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

WebView::WebView(QWidget* parent) : QDialog(parent), ui(new Ui_WebView)
{
    ui->setupUi(this);
    m_payerId.clear();
    initWidget();
    // Must follow initWidget, which creates the view.
    connect(m_pWebView, &QWebEngineView::urlChanged, this, &WebView::onURLchanged);
}

WebView::~WebView()
{
    // The page must go before its profile.
    delete m_pWebView;
    // The profile was created without a parent, so nothing else deletes it.
    delete m_pProfile;
    delete ui;
}

void WebView::initWidget()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // A profile without a storage name is off the record.
    m_pProfile = new QWebEngineProfile;
    m_pProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_pProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_pWebView = new QWebEngineView(ui->m_pWidgetContent);
    auto* page = new PaymentApprovalPage(m_pProfile, m_pWebView);
    // Queued: the dialog ends outside the browser's own call.
    connect(page, &PaymentApprovalPage::returnReached, this, &WebView::onReturnReached, Qt::QueuedConnection);
    m_pWebView->setPage(page);
    auto* layout = new QVBoxLayout(ui->m_pWidgetContent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pWebView);
    setWindowModality(Qt::ApplicationModal);
}

bool WebView::setUrl(QString url)
{
    const QUrl address(url, QUrl::TolerantMode);
    // Checked before load, so a refused address never reaches the browser and the view stays as it
    // was.
    if (!TevkCloudAddress::isOnHost(address, TevkCloudAddress::paymentWebBase())) {
        qWarning().noquote() << "Payment page refused: not on the payment service's approval host:"
                             << PaymentApprovalPage::loggable(address);
        return false;
    }
    m_pWebView->load(address);
    return true;
}

void WebView::onURLchanged(const QUrl& url)
{
    qDebug().noquote() << "Payment page at" << PaymentApprovalPage::loggable(url);
}

QString WebView::getPayerID()
{
    return m_payerId;
}

void WebView::on_m_pBtnClose_clicked()
{
    close();
}

void WebView::onReturnReached(const QUrl& url)
{
    const QString payer = PaymentApprovalPage::payerIdOf(url);
    // The first payer id wins: a further return signal, or one without an id, leaves it unchanged.
    if (!payer.isEmpty() && m_payerId.isEmpty())
        m_payerId = payer;
    // The log tells only whether there is an id, not the id itself.
    qDebug() << "Payment page returned" << (m_payerId.isEmpty() ? "without a payer" : "with a payer");
    // Closing rejects the dialog here just as the Close button does, so a non-empty getPayerID,
    // not the dialog's result, tells that a payer came back.
    close();
}
