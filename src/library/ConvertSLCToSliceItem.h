#pragma once

#include "TabelItem.h"

#include <QPointer>
#include <QString>

class convertButtonWidget;

// One row of the SLC list: the file (its absolute path as the name), its convert control, its
// modification time and its size in kilobytes.
class ConvertSLCToSliceItem : public TabelItem
{
    Q_OBJECT
public:
    explicit ConvertSLCToSliceItem(QObject* parent = nullptr);
    ~ConvertSLCToSliceItem() override;

    void setModifiedTime(const QString& time) { m_modifiedTime = time; }
    QString modifiedTime() const { return m_modifiedTime; }
    // From bytes: kilobytes rounded to two decimals.
    void setSize(qint64 bytes);
    double fileSize() const { return double(m_sizeKb); }
    // The size as the table shows it ("976.56KB").
    static QString sizeText(qint64 bytes);
    // Null once the table has disposed of the control.
    convertButtonWidget* pBtnConvert() const { return m_pBtnConvert; }
    void initConn() {}

signals:
    void sig_convertFile();

private:
    QPointer<convertButtonWidget> m_pBtnConvert;
    QString m_modifiedTime;
    float m_sizeKb = 0.0f;
};
