#include "TabelItem.h"

#include "LabelUI.h"

#include <QCoreApplication>

TabelItem::TabelItem() = default;

TabelItem::~TabelItem()
{
    disposeCell(m_pImgLabel);
}

QString TabelItem::sizeText(double kilobytes)
{
    return QCoreApplication::translate("LibraryUI", "%1KB").arg(kilobytes, 0, 'g', 6);
}

LabelUI* TabelItem::pImgLabel() const
{
    return m_pImgLabel;
}

LabelUI* TabelItem::makeImgCell()
{
    if (m_pImgLabel && !m_pImgLabel->parent())
        return m_pImgLabel;
    m_pImgLabel = new LabelUI;
    m_pImgLabel->setMinimumSize(80, 60);
    // Until a row has a picture of its own it shows the logo, loaded when a cell needs it.
    m_pImgLabel->setImg(m_pixmap.isNull() ? QPixmap(":/img/image/logo.png") : m_pixmap);
    return m_pImgLabel;
}

void TabelItem::setImg(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    if (m_pImgLabel)
        m_pImgLabel->setImg(pixmap);
}

void TabelItem::disposeCell(QWidget* cell)
{
    if (cell && !cell->parent())
        delete cell;
}
