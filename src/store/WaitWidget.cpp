/*
 * Sets up the store's single busy overlay and places it over the page on request, sized to the
 * main window, with or without a line of text.
 */
#include "WaitWidget.h"

#include "StoreWindowHost.h"
#include "ui_WaitWidget.h"

#include <QMovie>

// Built on the first call and never deleted, so that call must come after the QApplication exists.
WaitWidget* WaitWidget::getInstance()
{
    static WaitWidget* const instance = new WaitWidget;
    return instance;
}

WaitWidget::WaitWidget(QWidget* parent) : QWidget(parent), ui(new Ui::WaitWidget)
{
    ui->setupUi(this);
    initWidget();
}

WaitWidget::~WaitWidget()
{
    delete ui;
}

void WaitWidget::initWidget()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // Started once and never stopped, so a shown overlay never begins on its first frame.
    m_movie = new QMovie(QStringLiteral(":/img/image/wait.gif"), QByteArray(), this);
    ui->label->setMovie(m_movie);
    m_movie->start();
    hide();
}

void WaitWidget::showbysize(QWidget* w, QString text)
{
    QPoint corner;
    // With a null w the corner stays at (0, 0), the screen's origin.
    if (w)
        corner = w->mapToGlobal(w->geometry().topLeft());
    const QSize size = StoreWindowHost::windowSize();
    setGeometry(QRect(corner, size));
    // Both branches set the label's visibility, because the one shared instance still carries what
    // the previous caller left.
    if (text.isEmpty()) {
        ui->m_pLabelTips->setVisible(false);
        ui->m_pLabelTips->clear();
    } else {
        ui->m_pLabelTips->setVisible(true);
        ui->m_pLabelTips->setText(text);
    }
    setVisible(true);
}
