#pragma once

#include "TabelItem.h"

#include <QString>

// One example project of the library: its project file's path as the name, its picture, and the
// resin and fast mode it was made for.
class ExampleItem : public TabelItem
{
    Q_OBJECT
public:
    explicit ExampleItem(QObject* parent = nullptr) { setParent(parent); }

    void setResinType(const QString& resin) { m_resinType = resin; }
    QString getResinType() const { return m_resinType; }
    void setSupportJVX(bool jvx) { m_supportJvx = jvx; }
    bool getSupportJVX() const { return m_supportJvx; }

signals:
    void sig_open();

private:
    QString m_resinType;
    bool m_supportJvx = false;
};
