/*
 * Builds the form, applies the frameless frame and opens on page5 whatever page the form itself
 * selects; the destructor frees the form object.
 */
#include "HellowDialog.h"

#include "TevkShadowPainter.h"
#include "ui_hellowdialog.h"

#include <QPainter>

HellowDialog::HellowDialog(QWidget* parent) : TevkFramelessDialog(parent), ui(new Ui::HellowDialog)
{
    ui->setupUi(this);
    TevkFramelessFrame::setUp(this);
    ui->stackedWidget->setCurrentWidget(ui->page5);
}

HellowDialog::~HellowDialog()
{
    delete ui;
}

void HellowDialog::on_m_pBtnAboutusClose_clicked()
{
    close();
}
