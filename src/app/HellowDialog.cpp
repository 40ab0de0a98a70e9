#include "HellowDialog.h"

#include "TevkShadowPainter.h"
#include "ui_hellowdialog.h"

#include <QPainter>

HellowDialog::HellowDialog(QWidget* parent) : QDialog(parent), ui(new Ui::HellowDialog)
{
    ui->setupUi(this);
    TevkFramelessFrame::setUp(this);
    ui->stackedWidget->setCurrentWidget(ui->page5);
}

HellowDialog::~HellowDialog()
{
    delete ui;
}

void HellowDialog::drawShadow(QPainter& painter)
{
    TevkShadowPainter::drawShadow(painter, width(), height());
}

void HellowDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TevkFramelessFrame::paint(painter, width(), height(), 50);
}

void HellowDialog::mousePressEvent(QMouseEvent* event)
{
    m_frame.mousePress(this, event);
}

void HellowDialog::mouseMoveEvent(QMouseEvent* event)
{
    m_frame.mouseMove(this, event);
}

void HellowDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_frame.mouseRelease(event);
}

void HellowDialog::on_m_pBtnAboutusClose_clicked()
{
    close();
}
