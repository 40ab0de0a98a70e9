#pragma once

#include <QString>

#include <functional>

// The remembered sign-in password, kept in the system keyring (a Secret Service reached through
// qtkeychain) and nowhere else. Where no keyring answers, nothing is remembered: the password is
// never written to the settings, plainly or encoded.
class TevkCredentialStore
{
public:
    // Each call waits for the keyring at most timeoutMs, processing events meanwhile.
    static bool writePassword(const QString& account, const QString& password, int timeoutMs = 5000);
    // Empty when the keyring holds nothing for account or cannot be reached.
    static QString readPassword(const QString& account, int timeoutMs = 5000);
    static void removePassword(const QString& account, int timeoutMs = 5000);

    // The keyring service name the entries are filed under.
    static QString serviceName();

    // The payment service account's client secret, filed under its own account name.
    static QString paymentSecretAccount();
    static bool writePaymentSecret(const QString& secret, int timeoutMs = 5000);
    static QString readPaymentSecret(int timeoutMs = 5000);

    // Where no Secret Service can run (a build server), tests read through this instead of the
    // keyring; an empty function restores the keyring.
    using Reader = std::function<QString(const QString& account)>;
    static void setReaderForTests(Reader reader);
};
