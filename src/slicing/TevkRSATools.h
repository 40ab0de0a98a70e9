#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// The cipher of the image job's command lines: each line is one RSA block made with the private
// key under PKCS #1 v1.5 padding, Base64-encoded; the public key opens it again.
//
// The key pair is not part of the program. Its two PEM files are named by the settings
// "JobCipher/privateKeyFile" and "JobCipher/publicKeyFile"; when neither is set a fresh 512-bit
// pair is made in the settings folder on first use (owner-only permissions), and a printer
// maker's pair replaces it by pointing the settings at its files.
class TevkRSATools : public QObject
{
    Q_OBJECT
public:
    enum class KeyUse
    {
        Write, // both halves; a fresh install makes its pair here
        Read   // the public half only; never makes a key
    };

    // Loads the configured keys once. A writer makes the pair on first use; a reader that finds
    // no public key can decipher nothing (canDecrypt() is false), so a job is never read with a
    // key made up on the spot.
    explicit TevkRSATools(KeyUse use = KeyUse::Write);
    // From PEM texts; either may be empty when only the other direction is needed.
    TevkRSATools(const QByteArray& privatePem, const QByteArray& publicPem);
    ~TevkRSATools() override;

    bool canEncrypt() const;
    bool canDecrypt() const;

    // The Base64 text of one block made from text's UTF-8 bytes; empty on any failure
    // (no key, more than 53 bytes for a 512-bit key).
    QString encrypt(const QString& text) const;
    // The text one Base64 block holds; empty on any failure.
    QString decrypt(const QString& text) const;

    // One-shot forms; each loads the configured keys (deciphering in the reading form).
    static QString rsa_pri_encrypt_base64(const QString& text);
    static QString rsa_pub_decrypt_base64(const QString& text);

    // The PEM file paths in use (settings, or the defaults in the settings folder).
    static QString privateKeyPath();
    static QString publicKeyPath();
    // Makes a fresh 512-bit pair at the two paths, owner-only. False when either cannot be written.
    static bool generateKeyPair(const QString& privatePath, const QString& publicPath);

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
};
