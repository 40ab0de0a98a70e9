#pragma once

#include "TabelItem.h"

#include <QPointer>

#include "ButtonUI.h"

// A job file of the local or the history folder: its absolute path (the row's name), the time of
// its last change, its size and a print cell.
class LocalItem : public TabelItem
{
    Q_OBJECT
public:
    LocalItem();
    ~LocalItem() override;

    void setModifiedTime(const QString& time) { m_modifiedTime = time; }
    QString modifiedTime() const { return m_modifiedTime; }
    // Takes bytes; keeps kilobytes rounded to two decimals.
    void setSize(double bytes);
    double stlSize() const { return m_sizeKb; }
    // Null once the table has disposed of the cell.
    ButtonUI* pBtnPirnt() const { return m_pBtnPrint; }

    // The size column's text: kilobytes in general notation, at most six significant digits.
    static QString sizeText(double kilobytes);

signals:
    void sig_startPrint(int kind);

private:
    QString m_modifiedTime;
    double m_sizeKb = 0.0;
    QPointer<ButtonUI> m_pBtnPrint;
};
