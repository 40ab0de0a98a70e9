#include "TevkUtils.h"

#include "TevkPrinterType.h"

#include <QSettings>

QString TevkUtils::getPrinterTypeName()
{
    QSettings settings;
    settings.beginGroup("Device");
    QString type = settings.value("Model", TevkPrinterType::TORVU).toString();
    settings.endGroup();
    if (type.size() < 2)
        type = TevkPrinterType::TORVU;
    return type;
}

QString TevkUtils::getPrinterTypeValue()
{
    const QString type = getPrinterTypeName();
    if (type == QLatin1String("HX50-pelit"))
        return TevkPrinterType::TORVU_PLUS_JVX;
    if (type == QLatin1String("HX90-pelit"))
        return TevkPrinterType::TORVU_PRO;
    return type;
}

void TevkUtils::setPrinterTypeName(const QString& type)
{
    QSettings settings;
    settings.beginGroup("Device");
    settings.setValue("Model", type);
    settings.endGroup();
}
