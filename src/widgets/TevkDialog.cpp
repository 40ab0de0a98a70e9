#include "TevkDialog.h"

#include "TevkDialogPlacement.h"
#include "TevkWindowDrag.h"
#include "ui_TevkDialog.h"

#include <QKeyEvent>
#include <QVBoxLayout>

TevkDialog::TevkDialog(QString title, QWidget* parent) : QDialog(parent), m_ui(new Ui_TevkDialog)
{
    m_ui->setupUi(this);
    initWidget(title);
    TevkWindowDrag::install(this);
}

TevkDialog::~TevkDialog() = default;

QWidget* TevkDialog::contentWidget()
{
    m_ui->m_pTevkDialogWidgetContent->setObjectName(QString());
    return m_ui->m_pTevkDialogWidgetContent;
}

void TevkDialog::setContent(QWidget* content)
{
    QWidget* area = m_ui->m_pTevkDialogWidgetContent;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    area->adjustSize();
    adjustSize();
}

void TevkDialog::initWidget(QString title)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_ui->m_pLabelTevkDialogTitle->setText(title);
}

void TevkDialog::on_m_pBtnTevkDialogClose_clicked()
{
    close();
}

void TevkDialog::keyPressEvent(QKeyEvent* event)
{
    QDialog::keyPressEvent(event);
}

void TevkDialog::showEvent(QShowEvent* event)
{
    // Only the content area's size enters: a rectangle of that size is centred on the parent, so
    // the dialog sits lower by the title bar's height. A parent near the screen's edge must not
    // push the dialog past it.
    if (QWidget* parent = parentWidget()) {
        const QPoint origin = parent->mapToGlobal(QPoint(0, 0));
        const QSize content = m_ui->m_pTevkDialogWidgetContent->size();
        TevkDialogPlacement::place(this, parent,
                                   QPoint(origin.x() + parent->width() / 2 - content.width() / 2,
                                          origin.y() + parent->height() / 2 - content.height() / 2));
    }
    QDialog::showEvent(event);
}
