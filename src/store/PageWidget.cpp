/*
 * Shows a page number beside a page total and turns button clicks or a typed number into paging
 * signals. The two text controls are the state: both numbers are parsed back from them when
 * needed. An in-range request leaves the shown number alone, so the receiver must call
 * setCurrentPage, after setTotalPage, because the button states compare the two.
 */
#include "PageWidget.h"

#include "TevkMessageBox.h"
#include "ui_PageWidget.h"

#include <QRegExpValidator>

PageWidget::PageWidget(QWidget* parent) : QWidget(parent), ui(new Ui::PageWidget)
{
    ui->setupUi(this);
    ui->horizontalLayout->setSpacing(15);
    // At most five digits keeps every page number far inside an int.
    ui->m_pLineeditCurrentPage->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^\\s*\\d{1,5}|\\d{1,5}$")), this));
}

PageWidget::~PageWidget()
{
    delete ui;
}

int PageWidget::currentPage() const
{
    return ui->m_pLineeditCurrentPage->text().trimmed().toInt();
}

int PageWidget::totalPage() const
{
    return ui->m_pLabelTotalPage->text().toInt();
}

void PageWidget::setTotalPage(int total)
{
    ui->m_pBtnLast->setEnabled(false);
    ui->m_pBtnNext->setEnabled(false);
    ui->m_pLabelTotalPage->setText(tr("%1").arg(total));
    const int current = currentPage();
    // A page strictly inside the total, such as 3 of 5, leaves both buttons disabled until
    // setCurrentPage runs; 5 of 5 goes back to 1.
    if (current == 0 || current >= total)
        setCurrentPage(1);
}

void PageWidget::setCurrentPage(int page)
{
    ui->m_pBtnLast->setEnabled(true);
    ui->m_pBtnNext->setEnabled(true);
    ui->m_pLineeditCurrentPage->setText(tr("%1").arg(page));
    if (page == totalPage())
        ui->m_pBtnNext->setEnabled(false);
    if (page == 0 || page == 1)
        ui->m_pBtnLast->setEnabled(false);
}

// Returns true when it has already corrected the field and emitted the jump, so callers must not
// emit their own signal. With a total of 5, page 9 becomes 5 and page 0 becomes 1.
bool PageWidget::clampAndJump(int page, bool withMessage)
{
    const int total = totalPage();
    int target = 0;
    if (page > total)
        target = total;
    else if (page <= 0)
        target = 1;
    else
        return false;
    setCurrentPage(target);
    if (withMessage)
        TevkMessageBox::error(this, QPoint(0, 0), tr("Error"), tr("Invalid page number,please try again."), tr("OK"));
    emit sig_jumpPage(target, total);
    return true;
}

void PageWidget::on_m_pBtnNext_clicked()
{
    const int current = currentPage();
    // Carries the page being left; ModelView's slot adds 1 itself.
    if (!clampAndJump(current, false))
        emit sig_next(current, totalPage());
}

void PageWidget::on_m_pBtnLast_clicked()
{
    const int current = currentPage();
    if (!clampAndJump(current, false))
        emit sig_last(current, totalPage());
}

void PageWidget::on_m_pLineeditCurrentPage_returnPressed()
{
    const int page = currentPage();
    if (!clampAndJump(page, true))
        emit sig_jumpPage(page, totalPage());
}
