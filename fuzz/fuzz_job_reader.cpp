// libFuzzer target: the job reader on package bytes (zip, task.xml, enciphered command lines),
// and, on the same bytes, the command walk over plain lines and the profile records of a
// description, which enciphered input would rarely reach.
//
// The key is the throw-away test pair of tests/fixtures/jobs/image-job (TEVK_FUZZ_KEY_DIR), so
// the seeds made with it decipher.
#include "TevkParseKcode.h"
#include "TevkRSATools.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

std::unique_ptr<TevkRSATools> cipher;

QByteArray readKey(const char* name)
{
    QFile f(QStringLiteral(TEVK_FUZZ_KEY_DIR "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void check(const QVector<TevkSliceLayerInfo>& layers, qint64 inputSize)
{
    // Each record needs at least three lines of the input.
    if (qint64(layers.size()) * 3 > inputSize + 1)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessage);
    cipher = std::make_unique<TevkRSATools>(QByteArray(), readKey("test_key_pub.pem"));
    if (!cipher->canDecrypt())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

    TevkParseKcode reader = TevkParseKcode::fromBytes(bytes);
    reader.setCipher(cipher.get());
    TevkParseKcode::Layers layers;
    if (reader.executeParse(layers))
        check(*layers, qint64(size) * 1032); // deflate packs at most 1032:1
    reader.parseTask();

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QVector<TevkSliceLayerInfo> plain;
    if (TevkParseKcode::parseCommandLines(buffer, plain, [](const QByteArray& line, QString* command) {
            *command = QString::fromLatin1(line).trimmed();
            return true;
        }))
        check(plain, qint64(size));

    QDomDocument document;
    if (TevkParseKcode::readDescription(bytes, &document)) {
        TevkParseKcode::Layers profile;
        const QDomElement root = document.documentElement();
        TevkParseKcode::parseProfile(1000, 50.0f, root, profile);
        if (profile->size() > TevkParseKcode::maxProfileLayers)
            abort();
    }
    return 0;
}
