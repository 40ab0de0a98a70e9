/*
 * Loads an RSA key pair from PEM files, or creates it, and uses it to turn short texts into Base64
 * blocks and back. Construction settles both key handles; a half that is missing or does not parse
 * stays null, and encrypt or decrypt then answers with an empty string. Of the constructors, only
 * the writing form may create a pair, and it does so before loading the files. Nothing replaces
 * the handles afterwards, and each call makes its own OpenSSL context.
 */
#include "TevkRSATools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSettings>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {
const QString kPrivateKey = QStringLiteral("JobCipher/privateKeyFile");
const QString kPublicKey = QStringLiteral("JobCipher/publicKeyFile");
const QString kPrivateFile = QStringLiteral("tevk_job_key.pem");
const QString kPublicFile = QStringLiteral("tevk_job_key_pub.pem");
// 512 bits make a 64-byte block; the padding takes at least 11 bytes, which leaves 53 for text,
// and Base64 turns the 64 bytes into 88 characters.
const int kKeyBits = 512;

QString settingsFolder()
{
    QSettings settings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
    return QFileInfo(settings.fileName()).absolutePath();
}

// The caller owns the returned key. Null stands for empty input, PEM that does not parse and keys
// of another type.
EVP_PKEY* readKey(const QByteArray& pem, bool isPrivate)
{
    if (pem.isEmpty())
        return nullptr;
    // The BIO reads from pem's own memory without copying, so pem must stay alive until the BIO is
    // freed.
    BIO* bio = BIO_new_mem_buf(pem.constData(), pem.size());
    if (!bio)
        return nullptr;
    EVP_PKEY* key = isPrivate ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr)
                              : PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free_all(bio);
    // An elliptic-curve key, say, parses as well, but the RSA padding set later would not apply to
    // it.
    if (key && EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

QByteArray pemOf(EVP_PKEY* key, bool isPrivate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio)
        return {};
    const int ok = isPrivate ? PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                             : PEM_write_bio_PUBKEY(bio, key);
    QByteArray out;
    if (ok == 1) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        // Copied here because data points into the BIO's buffer, which is released below.
        out = QByteArray(data, static_cast<int>(n));
    }
    BIO_free_all(bio);
    return out;
}

bool writeOwnerOnly(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Restricted before the key reaches the disk; QSaveFile renames the finished file into place.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Leaving without commit() discards the temporary file, so a file already at path stays as it
    // was.
    if (file.write(bytes) != bytes.size())
        return false;
    // False can also mean that the file is in place but its permissions could not be set.
    return file.commit() && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A file that cannot be opened gives empty bytes, which readKey turns into a null key.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Two threads (the slicer and an SLC conversion) may both be first to need the pair.
QMutex& keyCreation()
{
    static QMutex mutex;
    return mutex;
}
} // namespace

struct TevkRSATools::Keys
{
    EVP_PKEY* privateKey = nullptr;
    EVP_PKEY* publicKey = nullptr;
    ~Keys()
    {
        // EVP_PKEY_free ignores null, so a half that never loaded needs no check.
        EVP_PKEY_free(privateKey);
        EVP_PKEY_free(publicKey);
    }
};

TevkRSATools::TevkRSATools(KeyUse use) : m_keys(std::make_unique<Keys>())
{
    const QString pub = publicKeyPath();
    if (use == KeyUse::Read) {
        m_keys->publicKey = readKey(readFile(pub), false);
        return;
    }
    const QString priv = privateKeyPath();
    {
        // The lock covers check and creation together: a second thread waits, then finds the files
        // and loads the same pair.
        QMutexLocker lock(&keyCreation());
        // One existing file is enough to prevent generation, so a lone configured half is never
        // overwritten.
        if (!QFileInfo::exists(priv) && !QFileInfo::exists(pub))
            generateKeyPair(priv, pub);
    }
    m_keys->privateKey = readKey(readFile(priv), true);
    m_keys->publicKey = readKey(readFile(pub), false);
}

TevkRSATools::TevkRSATools(const QByteArray& privatePem, const QByteArray& publicPem) : m_keys(std::make_unique<Keys>())
{
    m_keys->privateKey = readKey(privatePem, true);
    m_keys->publicKey = readKey(publicPem, false);
}

// Defaulted here because unique_ptr needs the complete Keys type to delete it.
TevkRSATools::~TevkRSATools() = default;

bool TevkRSATools::canEncrypt() const
{
    return m_keys->privateKey != nullptr;
}

bool TevkRSATools::canDecrypt() const
{
    return m_keys->publicKey != nullptr;
}

QString TevkRSATools::encrypt(const QString& text) const
{
    if (!m_keys->privateKey)
        return {};
    const QByteArray input = text.toUtf8();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(m_keys->privateKey, nullptr);
    if (!ctx)
        return {};
    QString result;
    // Goes in as the buffer's capacity and comes back as the number of bytes written.
    size_t length = static_cast<size_t>(EVP_PKEY_get_size(m_keys->privateKey));
    QByteArray block(static_cast<int>(length), '\0');
    // A signature without a digest is the raw private-key operation with type-1 padding.
    if (EVP_PKEY_sign_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_sign(ctx, reinterpret_cast<unsigned char*>(block.data()), &length,
                      reinterpret_cast<const unsigned char*>(input.constData()),
                      static_cast<size_t>(input.size())) == 1) {
        block.truncate(static_cast<int>(length));
        result = QString::fromLatin1(block.toBase64());
    }
    EVP_PKEY_CTX_free(ctx);
    return result;
}

QString TevkRSATools::decrypt(const QString& text) const
{
    if (!m_keys->publicKey)
        return {};
    const QByteArray block = QByteArray::fromBase64(text.toUtf8());
    if (block.isEmpty())
        return {};
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(m_keys->publicKey, nullptr);
    if (!ctx)
        return {};
    QString result;
    size_t length = static_cast<size_t>(EVP_PKEY_get_size(m_keys->publicKey));
    QByteArray out(static_cast<int>(length), '\0');
    // Recovery strips the padding and returns the enclosed bytes; a block whose padding does not
    // check out leaves result empty.
    if (EVP_PKEY_verify_recover_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_verify_recover(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                                reinterpret_cast<const unsigned char*>(block.constData()),
                                static_cast<size_t>(block.size())) == 1) {
        out.truncate(static_cast<int>(length));
        // Text ends at the first NUL: the bytes "G4", NUL, "x" give "G4".
        const int nul = out.indexOf('\0');
        if (nul >= 0)
            out.truncate(nul);
        result = QString::fromUtf8(out);
    }
    EVP_PKEY_CTX_free(ctx);
    return result;
}

QString TevkRSATools::rsa_pri_encrypt_base64(const QString& text)
{
    return TevkRSATools().encrypt(text);
}

QString TevkRSATools::rsa_pub_decrypt_base64(const QString& text)
{
    return TevkRSATools(KeyUse::Read).decrypt(text);
}

QString TevkRSATools::privateKeyPath()
{
    QSettings settings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
    const QString path = settings.value(kPrivateKey).toString();
    // A setting that is present but empty counts as unset.
    return path.isEmpty() ? settingsFolder() + QLatin1Char('/') + kPrivateFile : path;
}

QString TevkRSATools::publicKeyPath()
{
    QSettings settings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
    const QString path = settings.value(kPublicKey).toString();
    return path.isEmpty() ? settingsFolder() + QLatin1Char('/') + kPublicFile : path;
}

bool TevkRSATools::generateKeyPair(const QString& privatePath, const QString& publicPath)
{
    EVP_PKEY* key = EVP_RSA_gen(kKeyBits);
    if (!key)
        return false;
    const QByteArray priv = pemOf(key, true);
    const QByteArray pub = pemOf(key, false);
    EVP_PKEY_free(key);
    // Both halves must be encoded before either file is touched.
    if (priv.isEmpty() || pub.isEmpty())
        return false;
    return writeOwnerOnly(privatePath, priv) && writeOwnerOnly(publicPath, pub);
}
