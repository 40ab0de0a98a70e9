/*
 * Makes the row's convert control on demand and stores the file size in kilobytes.
 */
#include "ConvertSLCToSliceItem.h"

#include "convertButtonWidget.h"

#include <QtMath>

ConvertSLCToSliceItem::ConvertSLCToSliceItem(QObject* parent)
{
    setParent(parent);
}

convertButtonWidget* ConvertSLCToSliceItem::makeConvertCell()
{
    // A control that has gained a parent counts as placed, so the next call makes a new one.
    if (!m_pBtnConvert || m_pBtnConvert->parent())
        m_pBtnConvert = new convertButtonWidget;
    return m_pBtnConvert;
}

ConvertSLCToSliceItem::~ConvertSLCToSliceItem()
{
    disposeCell(m_pBtnConvert);
}

namespace {
float kilobytes(qint64 bytes)
{
    // 1000 bytes are 0.9766 KB; times 100 and rounded that is 98, which gives 0.98.
    return float(qRound64(double(bytes) / 1024.0 * 100.0) / 100.0);
}
} // namespace

void ConvertSLCToSliceItem::setSize(qint64 bytes)
{
    m_sizeKb = kilobytes(bytes);
}
