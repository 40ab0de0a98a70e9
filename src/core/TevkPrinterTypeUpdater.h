#pragma once

#include <QString>

// Observer of printer-type changes. Subscribers derive from it beside their Qt base and
// register with TevkPrinterTypeMgr; they must unregister before they are destroyed.
class TevkPrinterTypeUpdater
{
public:
    virtual ~TevkPrinterTypeUpdater() {}
    virtual void updateType(const QString& type) = 0;
};
