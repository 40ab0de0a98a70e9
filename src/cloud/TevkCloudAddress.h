#pragma once

#include <QString>
#include <QUrl>

// Where the services of the cloud client live. Each base address is a setting, so that a
// deployment, or a test pointing at a fake on loopback, can move it; an endpoint is its base
// followed by the operation's path. Anything sent travels only over https: a plain-http base is
// refused unless it names this machine.
class TevkCloudAddress
{
public:
    // The store service ("cloud/baseAddress").
    static QString settingsKey();
    static QString defaultBase();
    // The configured base address, or the default when nothing is configured.
    static QUrl base();
    static void setBase(const QString& base);

    // The device-registration service, a host of its own.
    static QString deviceRegistrationKey();
    static QString defaultDeviceRegistrationBase();
    static void setDeviceRegistrationBase(const QString& base);

    // The payment service: its REST API base, the host of its approval web page and the
    // account's client id. All empty until configured; the client secret lives in the keyring
    // (TevkCredentialStore), never in the settings.
    static QString paymentApiKey();
    static QString paymentWebKey();
    static QString paymentClientIdKey();
    static void setPaymentApiBase(const QString& base);
    static void setPaymentWebBase(const QString& base);
    static void setPaymentClientId(const QString& id);
    static QUrl paymentApiBase();
    static QUrl paymentWebBase();
    static QString paymentClientId();
    // The host of the return and cancel pages a payment names. It serves nothing: the approval
    // dialog stops the browser there and reads the payer from the address. Under ".invalid", so
    // that a browser that did go on could never reach anybody's server.
    static QString paymentReturnHost();

    // True when base may carry credentials: https, or http to a loopback host.
    static bool isAcceptable(const QUrl& base);
    // True when address is acceptable and has the scheme, host and port of base.
    static bool isOnHost(const QUrl& address, const QUrl& base);

    // base() joined with path ("/customer/login"); an empty QUrl when the base is refused.
    static QUrl endpoint(const QString& path);
    static QUrl deviceRegistrationEndpoint(const QString& path);
    static QUrl paymentEndpoint(const QString& path);
};
