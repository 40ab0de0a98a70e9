#pragma once

#include "TabelItem.h"

#include <QDateTime>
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

    // The text is made when asked for: a list of thousands of jobs shows ten at a time.
    void setModifiedMSecs(qint64 msecsSinceEpoch) { m_modifiedMSecs = msecsSinceEpoch; }
    QString modifiedTime() const
    {
        return QDateTime::fromMSecsSinceEpoch(m_modifiedMSecs).toString("yyyy-MM-dd hh:mm:ss");
    }
    // Takes bytes; keeps kilobytes rounded to two decimals.
    void setSize(double bytes);
    double stlSize() const { return m_sizeKb; }
    // The print cell made last; null once the table has disposed of it.
    ButtonUI* pBtnPirnt() const { return m_pBtnPrint; }
    // A print cell for a table: the unplaced one made last, or a new one.
    ButtonUI* makePrintCell();

signals:
    void sig_startPrint(int kind);

private:
    qint64 m_modifiedMSecs = 0;
    double m_sizeKb = 0.0;
    QPointer<ButtonUI> m_pBtnPrint;
};
