#include "TabelItem.h"

#include "LabelUI.h"

TabelItem::TabelItem() : m_pImgLabel(new LabelUI)
{
    m_pImgLabel->setMinimumSize(80, 60);
    m_pImgLabel->setImg(QPixmap(":/img/image/logo.png"));
}

TabelItem::~TabelItem()
{
    disposeCell(m_pImgLabel);
}

LabelUI* TabelItem::pImgLabel() const
{
    return m_pImgLabel;
}

void TabelItem::setImg(const QPixmap& pixmap)
{
    if (m_pImgLabel)
        m_pImgLabel->setImg(pixmap);
}

void TabelItem::disposeCell(QWidget* cell)
{
    if (cell && !cell->parent())
        delete cell;
}
