/*
 * Stores, reads and deletes keyring entries by running qtkeychain's asynchronous jobs to
 * completion in a local event loop. All entries share one service name and differ by account, the
 * payment secret being one fixed account. Callers can be re-entered while a call waits.
 */
#include "TevkCredentialStore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt5keychain/keychain.h>
#include <utility>

namespace {
// A local static, so it exists before its first use.
TevkCredentialStore::Reader& testReader()
{
    static TevkCredentialStore::Reader reader;
    return reader;
}

// Runs a keychain job to its end or until the time-out; true when it finished without error.
bool runJob(QKeychain::Job& job, int timeoutMs)
{
    // The job lives on the caller's stack and must not delete itself.
    job.setAutoDelete(false);
    // Without a keyring, qtkeychain's fallback would write the secret into a plain settings file.
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A job that finishes inside start has already called quit, which does nothing before exec;
    // entering the loop then would wait out the whole time-out.
    if (!done)
        loop.exec();
    return done && job.error() == QKeychain::NoError;
}
} // namespace

QString TevkCredentialStore::serviceName()
{
    return QStringLiteral("Tevk Desktop sign-in");
}

bool TevkCredentialStore::writePassword(const QString& account, const QString& password, int timeoutMs)
{
    QKeychain::WritePasswordJob job(serviceName());
    job.setKey(account);
    job.setTextData(password);
    return runJob(job, timeoutMs);
}

QString TevkCredentialStore::readPassword(const QString& account, int timeoutMs)
{
    // Only reads are diverted; writes and removals still go to the keyring.
    if (testReader())
        return testReader()(account);
    QKeychain::ReadPasswordJob job(serviceName());
    job.setKey(account);
    if (!runJob(job, timeoutMs))
        return QString();
    return job.textData();
}

void TevkCredentialStore::removePassword(const QString& account, int timeoutMs)
{
    QKeychain::DeletePasswordJob job(serviceName());
    job.setKey(account);
    // The result is dropped, so a failed removal goes unreported.
    runJob(job, timeoutMs);
}

QString TevkCredentialStore::paymentSecretAccount()
{
    return QStringLiteral("payment-client-secret");
}

bool TevkCredentialStore::writePaymentSecret(const QString& secret, int timeoutMs)
{
    return writePassword(paymentSecretAccount(), secret, timeoutMs);
}

QString TevkCredentialStore::readPaymentSecret(int timeoutMs)
{
    return readPassword(paymentSecretAccount(), timeoutMs);
}

void TevkCredentialStore::setReaderForTests(Reader reader)
{
    testReader() = std::move(reader);
}
