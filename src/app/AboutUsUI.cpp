#include "AboutUsUI.h"

#include "TevkShadowPainter.h"
#include "ui_aboutTevk.h"

#include <QCoreApplication>
#include <QPainter>

AboutUsUI::AboutUsUI(QWidget* parent) : TevkFramelessDialog(parent), ui(new Ui::AboutTevkDialog)
{
    ui->setupUi(this);
    initWidget();
}

AboutUsUI::~AboutUsUI()
{
    delete ui;
}

void AboutUsUI::initWidget()
{
    TevkFramelessFrame::setUp(this);
    setStyleSheet(QStringLiteral("QDialog{border: 2px solid #FF0000;}"));
    // The build's own version, not the application's version string: start-up may not have set
    // that yet, and the number has one source, the project's version.
    ui->m_pLabelSoftVersion->setText(tr("%1").arg(QStringLiteral(TEVK_VERSION_NUMBER)));
}

void AboutUsUI::on_About_OK_clicked()
{
    close();
}

void AboutUsUI::on_m_pBtnAboutusClose_clicked()
{
    close();
}
