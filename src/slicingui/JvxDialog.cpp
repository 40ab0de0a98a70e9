/*
 * Shows four picture pages in a frameless, application-modal window that paints its own shadow,
 * body and title band. The selector buttons and the previous and next buttons change pages through
 * showPage(), which keeps the stacked widget and the checked button in step. The constructor calls
 * init(), which loads the pictures, styles the titles and opens page 0.
 */
#include "JvxDialog.h"
#include "TevkDialogPlacement.h"

#include "TevkShadowPainter.h"
#include "TevkWindowDrag.h"
#include "ui_JvxDialog.h"

#include <QPainter>
#include <QPixmap>

namespace {
// Sizes the arrays below and serves as the modulus for paging, so it must equal the number of
// pages in the form.
constexpr int kPageCount = 4;
constexpr int kBodyInset = 12;
constexpr int kTitleBandHeight = 50;
} // namespace

JvxDialog::JvxDialog(QWidget* parent) : QDialog(parent), ui(new Ui::JvxDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    TevkWindowDrag::install(this);
    TevkDialogPlacement::placeOnShow(this);
    setWindowModality(Qt::ApplicationModal);
    init();
}

JvxDialog::~JvxDialog()
{
    delete ui;
}

void JvxDialog::init()
{
    const QString pictures[kPageCount] = {
        QStringLiteral(":/image/jvx_designrole/jvx_designrole_0.png"),
        QStringLiteral(":/image/jvx_designrole/jvx_designrole_1.png"),
        QStringLiteral(":/image/jvx_designrole/jvx_designrole_2.jpg"),
        QStringLiteral(":/image/jvx_designrole/jvx_designrole_3.jpg"),
    };
    // Pictures, labels and titles are matched by index, so their order must stay the same in each
    // array.
    QLabel* pictureLabels[kPageCount] = {ui->label_jvxdesign_role0, ui->label_jvxdesign_role1,
                                         ui->label_jvxdesign_role2, ui->label_jvxdesign_role3};
    QLabel* titles[kPageCount] = {ui->label_title0, ui->label_title1, ui->label_title2, ui->label_title3};
    const QString titleStyle =
        QStringLiteral("QLabel{font-size:16px; font-family: Calibri;font: bold; color:rgb(30,30,30);}");
    for (int i = 0; i < kPageCount; ++i) {
        pictureLabels[i]->setPixmap(QPixmap(pictures[i]));
        titles[i]->setStyleSheet(titleStyle);
    }
    showPage(0);
}

int JvxDialog::currentPage() const
{
    return ui->stackedWidget->currentIndex();
}

void JvxDialog::showPage(int page)
{
    ui->stackedWidget->setCurrentIndex(page);
    QPushButton* buttons[kPageCount] = {ui->pushButton_selected0, ui->pushButton_selected1, ui->pushButton_selected2,
                                        ui->pushButton_selected3};
    // Sets each button, since clicking the one of the current page would otherwise uncheck it.
    for (int i = 0; i < kPageCount; ++i)
        buttons[i]->setChecked(i == page);
}

void JvxDialog::on_pushButton_selected0_clicked()
{
    showPage(0);
}

void JvxDialog::on_pushButton_selected1_clicked()
{
    showPage(1);
}

void JvxDialog::on_pushButton_selected2_clicked()
{
    showPage(2);
}

void JvxDialog::on_pushButton_selected3_clicked()
{
    showPage(3);
}

void JvxDialog::on_m_pBtnAboutusClose_clicked()
{
    close();
}

void JvxDialog::on_pushButton_pre_clicked()
{
    // Adding kPageCount keeps the dividend from going negative: page 0 gives (0 + 4 - 1) % 4 = 3,
    // while (0 - 1) % 4 would be -1.
    showPage((currentPage() + kPageCount - 1) % kPageCount);
}

void JvxDialog::on_pushButton_next_clicked()
{
    // Wraps from the last page to the first: (3 + 1) % 4 = 0.
    showPage((currentPage() + 1) % kPageCount);
}

void JvxDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TevkShadowPainter::drawShadow(painter, width(), height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(kBodyInset, kBodyInset, width() - 2 * kBodyInset, height() - 2 * kBodyInset);
    painter.setPen(QColor(0, 0, 0, 50));
    painter.setBrush(QColor(0, 161, 222));
    // Drawn last and over the full width, so it covers the shadow at the top and the first 38
    // pixels of the white body.
    painter.drawRect(0, 0, width(), kTitleBandHeight);
}
