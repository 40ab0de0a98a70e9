#include "LicenseShowUI.h"

#include "TevkStoreLicense.h"
#include "ui_LicenseShowUI.h"

#include <QCoreApplication>

LicenseShowUI::LicenseShowUI(QString title, QWidget* parent) : TevkDialog(title, parent), ui(new Ui_licenseShow)
{
    ui->setupUi(contentWidget());
    resize(300, 180);
    // The slot's name does not follow the button's object name, so no connection by name is made.
    connect(ui->pushButton_Agree, &QPushButton::clicked, this, &LicenseShowUI::on_m_BtnAgree_clicked);
    hide();
}

LicenseShowUI::~LicenseShowUI()
{
    delete ui;
}

void LicenseShowUI::on_m_BtnAgree_clicked()
{
    emit agreeBtnClicked();
    hide();
}

void LicenseShowUI::setLicenseContents(int number)
{
    QPushButton* const icons[TevkStoreLicense::kIconCount] = {ui->pushButton_icon1, ui->pushButton_icon2,
                                                              ui->pushButton_icon3, ui->pushButton_icon4,
                                                              ui->pushButton_icon5, ui->pushButton_icon6};
    for (QPushButton* icon : icons)
        icon->hide();

    if (number == TevkStoreLicense::kUnknown) {
        ui->textBrowser->clear();
        ui->textBrowser->setText(tr("Unknown"));
        show();
        return;
    }
    // The hidden icons leave the layout, so the shown ones sit side by side in the table's order.
    for (int icon : TevkStoreLicense::icons(number))
        icons[icon - 1]->show();
    const QString name = QCoreApplication::translate("LicenseShowUI", TevkStoreLicense::sourceName(number));
    ui->textBrowser->setText(tr("This production is licensed under the ") + name + QLatin1Char(' ') + tr("license"));
    show();
}

void LicenseShowUI::showEvent(QShowEvent* event)
{
    TevkDialog::showEvent(event);
}
