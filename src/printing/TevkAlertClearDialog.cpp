/*
 * Asks whether the resin tank is clean and turns each way of leaving the dialog into Continue or
 * CancelJob. ask() builds the dialog, places it, and takes the result from the modal loop or from
 * the hook. The buttons end it through accept() or done(), and Escape or closing the window comes
 * through reject().
 */
#include "TevkAlertClearDialog.h"

#include "TevkDialogPlacement.h"
#include "TevkShadowPainter.h"
#include "TevkWindowDrag.h"
#include "ui_TevkAlertClearDialog.h"

#include <QMovie>
#include <QPainter>

namespace {
// Starts out empty, which makes ask() run the modal loop; setting an empty hook brings that back.
TevkAlertClearDialog::AnswerHook& answerHook()
{
    static TevkAlertClearDialog::AnswerHook hook;
    return hook;
}
} // namespace

TevkAlertClearDialog::TevkAlertClearDialog(QWidget* parent) : QDialog(parent), ui(new Ui_TevkAlertClearDialog)
{
    ui->setupUi(this);
    TevkWindowDrag::install(this);
    initWidget();
}

TevkAlertClearDialog::~TevkAlertClearDialog()
{
    delete ui;
}

void TevkAlertClearDialog::setAnswerHook(AnswerHook hook)
{
    answerHook() = std::move(hook);
}

int TevkAlertClearDialog::ask(const QWidget* over)
{
    TevkAlertClearDialog dialog;
    // Without a parent the window system would centre it on the screen, away from the window
    // that asks.
    TevkDialogPlacement::placeOnShow(&dialog, over);
    if (answerHook()) {
        dialog.show();
        // Kept before close(), which rejects a dialog that is still visible and would set its
        // result to CancelJob.
        const int result = answerHook()(dialog);
        dialog.close();
        return result;
    }
    return dialog.exec();
}

void TevkAlertClearDialog::initWidget()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    setWindowModality(Qt::ApplicationModal);
    setStyleSheet(QStringLiteral("QDialog{border: 2px solid #FF0000;}"));
    // QLabel does not own its movie, so the dialog is made the parent and frees it.
    auto* movie = new QMovie(QStringLiteral(":/image/clearTank.gif"), QByteArray(), this);
    ui->label_content->setMovie(movie);
    movie->start();
}

// QDialog's own reject() would end with 0, which is neither of the two answers.
void TevkAlertClearDialog::reject()
{
    done(CancelJob);
}

void TevkAlertClearDialog::on_m_pBtnAboutusClose_clicked()
{
    done(CancelJob);
    close();
}

void TevkAlertClearDialog::on_About_OK_clicked()
{
    // accept() hides the dialog first; close() then finds it hidden and does not reject, so the
    // result stays Continue.
    accept();
    close();
}

void TevkAlertClearDialog::on_m_pMessageboxBtnCancel_clicked()
{
    done(CancelJob);
    close();
}

void TevkAlertClearDialog::drawShadow(QPainter& painter)
{
    TevkShadowPainter::drawShadow(painter, width(), height());
}

void TevkAlertClearDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawShadow(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(12, 12, width() - 24, height() - 24);
    painter.setPen(QColor(0, 0, 0, 50));
    painter.setBrush(QColor(0, 161, 222, 255));
    // Drawn last, so the title band covers the top of the white area.
    painter.drawRect(0, 0, width(), 50);
}
