/*
 * Reads and writes the service addresses in the application's settings and builds request URLs
 * from them. The setters store text unchecked; the check comes when an endpoint is built, where
 * join asks isAcceptable and returns an empty URL for a refused base. Each access opens the
 * settings anew, so a changed address applies to the next endpoint.
 */
#include "TevkCloudAddress.h"

#include <QHostAddress>
#include <QSettings>

namespace {
// The fallback applies only when the key is absent; a stored value wins even if it is empty.
QString read(const QString& key, const QString& fallback)
{
    QSettings settings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
    return settings.value(key, fallback).toString();
}

void write(const QString& key, const QString& value)
{
    QSettings settings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
    settings.setValue(key, value);
}

// Trailing slashes of the base are dropped and path is appended as it stands, so path must bring
// its own leading slash: "/api/" and "/customer/login" give "/api/customer/login".
QUrl join(const QUrl& base, const QString& path)
{
    if (!TevkCloudAddress::isAcceptable(base))
        return QUrl();
    QUrl url = base;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

// Fills in the scheme's default port, so an https address without a port equals one naming 443.
int effectivePort(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : 80);
}
} // namespace

QString TevkCloudAddress::settingsKey()
{
    return QStringLiteral("cloud/baseAddress");
}

QString TevkCloudAddress::defaultBase()
{
    // Under the reserved ".example" domain until the service is deployed.
    return QStringLiteral("https://cloud.tevk3d.example");
}

QUrl TevkCloudAddress::base()
{
    // Strict parsing turns malformed text into an invalid URL, which isAcceptable refuses, instead
    // of repairing it into some other address.
    return QUrl(read(settingsKey(), defaultBase()), QUrl::StrictMode);
}

void TevkCloudAddress::setBase(const QString& base)
{
    write(settingsKey(), base);
}

QString TevkCloudAddress::deviceRegistrationKey()
{
    return QStringLiteral("cloud/deviceRegistrationAddress");
}

QString TevkCloudAddress::defaultDeviceRegistrationBase()
{
    return QStringLiteral("https://iot.tevk3d.example");
}

void TevkCloudAddress::setDeviceRegistrationBase(const QString& base)
{
    write(deviceRegistrationKey(), base);
}

QString TevkCloudAddress::paymentApiKey()
{
    return QStringLiteral("cloud/paymentApiAddress");
}

QString TevkCloudAddress::paymentWebKey()
{
    return QStringLiteral("cloud/paymentWebAddress");
}

QString TevkCloudAddress::paymentClientIdKey()
{
    return QStringLiteral("cloud/paymentClientId");
}

void TevkCloudAddress::setPaymentApiBase(const QString& base)
{
    write(paymentApiKey(), base);
}

void TevkCloudAddress::setPaymentWebBase(const QString& base)
{
    write(paymentWebKey(), base);
}

void TevkCloudAddress::setPaymentClientId(const QString& id)
{
    write(paymentClientIdKey(), id);
}

// The payment addresses have no default, so paymentEndpoint yields an empty URL until one is
// configured.
QUrl TevkCloudAddress::paymentApiBase()
{
    return QUrl(read(paymentApiKey(), QString()), QUrl::StrictMode);
}

QUrl TevkCloudAddress::paymentWebBase()
{
    return QUrl(read(paymentWebKey(), QString()), QUrl::StrictMode);
}

QString TevkCloudAddress::paymentClientId()
{
    return read(paymentClientIdKey(), QString());
}

QString TevkCloudAddress::paymentReturnHost()
{
    return QStringLiteral("payment-return.tevk3d.invalid");
}

bool TevkCloudAddress::isAcceptable(const QUrl& base)
{
    if (!base.isValid() || base.isRelative() || base.host().isEmpty())
        return false;
    const QString scheme = base.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // Plain http only where nothing leaves the machine.
    const QString host = base.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    // Only a literal IP address parses here. Other host names give a null address and are refused
    // without a name lookup.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Path and query are not compared. Both sides must pass isAcceptable first, which leaves
// effectivePort only http and https to handle.
bool TevkCloudAddress::isOnHost(const QUrl& address, const QUrl& base)
{
    return isAcceptable(address) && isAcceptable(base) &&
           address.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0 &&
           address.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(address) == effectivePort(base);
}

QUrl TevkCloudAddress::endpoint(const QString& path)
{
    return join(base(), path);
}

QUrl TevkCloudAddress::deviceRegistrationEndpoint(const QString& path)
{
    return join(QUrl(read(deviceRegistrationKey(), defaultDeviceRegistrationBase()), QUrl::StrictMode), path);
}

QUrl TevkCloudAddress::paymentEndpoint(const QString& path)
{
    return join(paymentApiBase(), path);
}
