/*
 * Row for a job file: passes on its print cell's start signal and frees that cell while unplaced.
 */
#include "LocalItem.h"

#include "ButtonUI.h"

LocalItem::LocalItem() = default;

ButtonUI* LocalItem::makePrintCell()
{
    if (m_pBtnPrint && !m_pBtnPrint->parent())
        return m_pBtnPrint;
    m_pBtnPrint = new ButtonUI;
    connect(m_pBtnPrint, &ButtonUI::sig_startPrint, this, &LocalItem::sig_startPrint);
    return m_pBtnPrint;
}

LocalItem::~LocalItem()
{
    disposeCell(m_pBtnPrint);
}

void LocalItem::setSize(double bytes)
{
    // 1000000 bytes become 976.56.
    m_sizeKb = QString::number(bytes / 1024.0, 'f', 2).toDouble();
}
