// The text parts of an image job: brace arithmetic, the command-line cipher and its key files,
// the enciphered command file, the job description.
#include "TevkCalcExp.h"
#include "TevkCommandFileWriter.h"
#include "TevkParseKcode.h"
#include "TevkPrinterProperty.h"
#include "TevkRSATools.h"
#include "TevkSliceInfoWriter.h"
#include "TevkTestEnv.h"

#include <QDomDocument>
#include <QProcess>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {
// A throw-away pair, made fresh for the run.
QPair<QByteArray, QByteArray> makePair()
{
    // 512 bits make a 64-byte block. Type-1 padding takes 11 of these bytes, which leaves 53 for a
    // command, and a block is 88 characters in Base64. The lengths checked in the tests rest on
    // this key size.
    EVP_PKEY* key = EVP_RSA_gen(512);
    BIO* a = BIO_new(BIO_s_mem());
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(a, key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(b, key);
    char* p = nullptr;
    // BIO_get_mem_data points p into the BIO's own buffer, so the bytes are copied into a
    // QByteArray before BIO_free_all releases that buffer.
    long n = BIO_get_mem_data(a, &p);
    QByteArray priv(p, int(n));
    n = BIO_get_mem_data(b, &p);
    QByteArray pub(p, int(n));
    BIO_free_all(a);
    BIO_free_all(b);
    EVP_PKEY_free(key);
    return {priv, pub};
}

// lineLength goes in as the expected length and comes back unchanged if the lines all had it, or
// as -1 once one did not; a null pointer skips the check. A file that cannot be opened gives an
// empty list, just as an empty file does.
QStringList decipherLines(const QString& path, const TevkRSATools& cipher, int* lineLength = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // The newline at the end of the file leaves an empty last piece, which is skipped together
    // with blank lines.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (lineLength && *lineLength >= 0 && line.size() != *lineLength)
            *lineLength = -1;
        out << cipher.decrypt(QString::fromLatin1(line));
    }
    return out;
}
} // namespace

// The cipher and command-file tests work with m_pair, made once in initTestCase. The two that go
// through the configured key files depend on their order: keyPairMadeOnFirstUseAndReplaceable
// clears the settings at its end, so readerDeciphersWithConfiguredKey runs with the default pair.
class TestJobText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void evaluator_data();
    void evaluator();
    void cipherRoundTrip_data();
    void cipherRoundTrip();
    void cipherRefuses();
    void keyPairMadeOnFirstUseAndReplaceable();
    void readerDeciphersWithConfiguredKey();
    void commandFileLayerTwelve();
    void commandFileFlickerLayer();
    void commandFileFailsWithoutKeyOrOnLongLine();
    void braceArithmeticLeftWhenTooShort();
    void descriptionOfTorvuC();
    void descriptionWithOneRangeAndAutomaticValues();
    void descriptionUnwritable();

private:
    QPair<QByteArray, QByteArray> m_pair;
    QTemporaryDir m_dir;
};

void TestJobText::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_pair = makePair();
    QVERIFY(m_pair.first.contains("BEGIN PRIVATE KEY"));
}

void TestJobText::evaluator_data()
{
    // An expression ends with '='. Rows that fail expect a value of 0.0, which a good expression
    // could give as well, so a caller has to look at the flag and not at the value.
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("product of sum") << QByteArray("2*(3+4)=") << 14.0 << true;
    QTest::newRow("decimal") << QByteArray("5+0.1=") << 5.1 << true;
    // (10 - 4) - 3 is 3, where grouping from the right would give 9. In the same way 8/2/2 is 2
    // and not 8.
    QTest::newRow("left to right minus") << QByteArray("10-4-3=") << 3.0 << true;
    QTest::newRow("left to right divide") << QByteArray("8/2/2=") << 2.0 << true;
    QTest::newRow("precedence") << QByteArray("1+2*3=") << 7.0 << true;
    QTest::newRow("two groups") << QByteArray("(2+3)*(4-1)=") << 15.0 << true;
    QTest::newRow("fraction") << QByteArray("100/8=") << 12.5 << true;
    QTest::newRow("leading point") << QByteArray(".5+.25=") << 0.75 << true;
    QTest::newRow("divide by zero") << QByteArray("6/0=") << 0.0 << false;
    QTest::newRow("open parenthesis") << QByteArray("(1+2=") << 0.0 << false;
    // Exponent notation is refused, so numbers put into an expression have to be written as plain
    // decimals.
    QTest::newRow("exponent") << QByteArray("1e-05+5=") << 0.0 << false;
    QTest::newRow("no end marker") << QByteArray("3+4") << 0.0 << false;
    QTest::newRow("number before parenthesis") << QByteArray("2(3)=") << 3.0 << true;
    // Malformed input that would reach past the stacks or the number buffer.
    QTest::newRow("missing operand") << QByteArray("5+=") << 0.0 << false;
    QTest::newRow("leading minus") << QByteArray("-3=") << 0.0 << false;
    QTest::newRow("stray close") << QByteArray("1+2)=") << 0.0 << false;
    QTest::newRow("only end") << QByteArray("=") << 0.0 << false;
    QTest::newRow("empty") << QByteArray("") << 0.0 << false;
    QTest::newRow("long number") << QByteArray(40, '1') + "+1=" << 0.0 << false;
    QTest::newRow("lone number") << QByteArray("7=") << 7.0 << true;
}

void TestJobText::evaluator()
{
    QFETCH(QByteArray, expression);
    QFETCH(double, value);
    QFETCH(bool, ok);
    // Starts as the opposite of the expected flag, so the test also fails if calcExp leaves the
    // flag untouched on either outcome.
    bool evaluated = !ok;
    QCOMPARE(TevkCalcExp::calcExp(expression.constData(), &evaluated), value);
    QCOMPARE(evaluated, ok);
}

void TestJobText::cipherRoundTrip_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("start") << "G21;";
    QTest::newRow("image") << "M6054 \"12.png\";";
    QTest::newRow("non-ascii") << QString::fromUtf8("M117 Größe ✓;");
    // The longest command that fits one block; cipherRefuses tries one character more.
    QTest::newRow("53 bytes") << QString(52, 'x') + ";";
}

void TestJobText::cipherRoundTrip()
{
    QFETCH(QString, command);
    const TevkRSATools cipher(m_pair.first, m_pair.second);
    const QString line = cipher.encrypt(command);
    // 64 bytes are 21 groups of three with one byte over. That makes 22 groups of four characters,
    // 88 in all, the last of them ending in "==".
    QCOMPARE(line.size(), 88);
    QVERIFY(line.endsWith("=="));
    QCOMPARE(cipher.encrypt(command), line); // type-1 padding is fixed: same command, same line
    QCOMPARE(cipher.decrypt(line), command);
}

void TestJobText::cipherRefuses()
{
    // A refusal shows as an empty string: for a command that is too long, for text that is no
    // cipher line, for a block of another key and for keys that cannot be read. Callers have to
    // test for it before they use the result.
    const TevkRSATools cipher(m_pair.first, m_pair.second);
    QVERIFY(cipher.encrypt(QString(54, 'x')).isEmpty());
    QVERIFY(cipher.decrypt(QString()).isEmpty());
    QVERIFY(cipher.decrypt("not base64 at all").isEmpty());
    const auto other = makePair();
    const TevkRSATools stranger(other.first, other.second);
    QVERIFY(cipher.decrypt(stranger.encrypt("G21;")).isEmpty());
    const TevkRSATools noKeys(QByteArray("junk"), QByteArray());
    QVERIFY(!noKeys.canEncrypt() && !noKeys.canDecrypt());
    QVERIFY(noKeys.encrypt("G21;").isEmpty());
}

void TestJobText::keyPairMadeOnFirstUseAndReplaceable()
{
    QSettings settings("TEVK", "Tevk Desktop");
    // With the settings cleared and both files gone, the first encryption has to make the pair
    // itself. The path check makes sure that this happens below the test's own home folder.
    settings.remove("JobCipher");
    QFile::remove(TevkRSATools::privateKeyPath());
    QFile::remove(TevkRSATools::publicKeyPath());
    const QString line = TevkRSATools::rsa_pri_encrypt_base64("G21;");
    QCOMPARE(line.size(), 88);
    QVERIFY(TevkRSATools::privateKeyPath().startsWith(TevkTestEnv::home()));
    const QFileDevice::Permissions perms = QFile::permissions(TevkRSATools::privateKeyPath());
    QVERIFY(perms & QFileDevice::ReadOwner);
    QCOMPARE(int(perms & 0x0077), 0); // nothing for group or others
    // The pair stays: a second use reads the same key.
    QCOMPARE(TevkRSATools::rsa_pub_decrypt_base64(line), QString("G21;"));
    QCOMPARE(TevkRSATools::rsa_pri_encrypt_base64("G21;"), line);

    // The maker's pair, named by the settings, takes over.
    const QString priv = m_dir.filePath("maker.pem");
    const QString pub = m_dir.filePath("maker_pub.pem");
    QVERIFY(TevkRSATools::generateKeyPair(priv, pub));
    settings.setValue("JobCipher/privateKeyFile", priv);
    settings.setValue("JobCipher/publicKeyFile", pub);
    settings.sync();
    // The static calls follow the settings as they are at the time of the call, so the new pair
    // applies within the same process. Lines made with the old pair no longer decipher after the
    // change.
    const QString makerLine = TevkRSATools::rsa_pri_encrypt_base64("G21;");
    QVERIFY(makerLine != line);
    QCOMPARE(TevkRSATools::rsa_pub_decrypt_base64(makerLine), QString("G21;"));
    QVERIFY(TevkRSATools::rsa_pub_decrypt_base64(line).isEmpty());
    settings.remove("JobCipher");
}

void TestJobText::readerDeciphersWithConfiguredKey()
{
    const TevkRSATools cipher;
    // decodeCommandLine takes the raw line with its line end, here "\r\n", which must not reach
    // the cipher text or the result.
    QCOMPARE(TevkParseKcode::decodeCommandLine(cipher.encrypt("G90;").toLatin1() + "\r\n"), QString("G90;"));
    // A plain-text line is no block of the key and is passed over.
    QVERIFY(TevkParseKcode::decodeCommandLine("G90;\n").isEmpty());
}

void TestJobText::commandFileLayerTwelve()
{
    const TevkRSATools cipher(m_pair.first, m_pair.second);
    const QString path = m_dir.filePath("twelve.gcode");
    TevkCommandFileWriter writer(cipher);
    QVERIFY(writer.open(path));
    TevkCommandLayer layer;
    layer.layerNr = 12;
    layer.thicknessMm = 0.05;
    layer.exposureS = 8.0f;
    layer.cooldownS = 2;
    layer.liftSpeed = 3;
    layer.liftHeightMm = 5;
    layer.ledPower = 250;
    // The lift move goes to the lift height above this z: 5 + 0.6 gives "G0 Z5.600". The next move
    // comes back down to "G0 Z0.600".
    layer.sliceZMm = 0.025 + 0.575;
    QVERIFY(writer.writeLayer(layer));
    QVERIFY(writer.finish());

    int length = 88;
    const QStringList lines = decipherLines(path, cipher, &length);
    QCOMPARE(length, 88);
    // Four lines open the file and three close it, with seven for the layer between them, 14 in
    // all. Waits are written in milliseconds, so a cooldown of 2 s becomes P2000 and an exposure
    // of 8 s P8000.
    QCOMPARE(lines.size(), 7 * 1 + 7);
    QCOMPARE(lines,
             QStringList({"G21;", "G90;", "M106 S0;", "G28 Z0;", "M6054 \"12.png\";", "G0 Z5.600 F3;", "G0 Z0.600 F3;",
                          "G4 P2000;", "M106 S250;", "G4 P8000;", "M106 S0;", "M106 S0;", "G1 Z500 F10;", "M18;"}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Lines end in a bare newline on any platform, so the file must not be written in a text mode
    // that adds carriage returns.
    QVERIFY(!f.readAll().contains('\r'));
}

void TestJobText::commandFileFlickerLayer()
{
    TevkCommandLayer layer;
    layer.layerNr = 3;
    layer.exposureS = 8.0f;
    layer.cooldownS = 1;
    layer.liftSpeed = 2;
    layer.liftHeightMm = 6;
    layer.ledPower = 200;
    layer.sliceZMm = 0.15;
    layer.flicker = true;
    // The ratio splits the exposure 3 to 1: of 8 s, the "_f" image gets 6 s and the plain image
    // the remaining 2 s. The second image takes four more commands than the seven of an ordinary
    // layer.
    layer.flickerRatio = 3.0f;
    const QStringList c = TevkCommandFileWriter::layerCommands(layer);
    QCOMPARE(c.size(), 11);
    QCOMPARE(c[0], QString("M6054 \"3_f.png\";"));
    QCOMPARE(c[1], QString("G0 Z6.150 F2;"));
    QCOMPARE(c[5], QString("G4 P6000;"));
    QCOMPARE(c[7], QString("M6054 \"3.png\";"));
    QCOMPARE(c[9], QString("G4 P2000;"));
}

void TestJobText::commandFileFailsWithoutKeyOrOnLongLine()
{
    // This cipher has the public half alone and cannot encipher, so open() refuses at once.
    // finish() has to fail as well, so that a caller who checks just the last call still learns of
    // it.
    const TevkRSATools noKey(QByteArray(), m_pair.second);
    TevkCommandFileWriter keyless(noKey);
    QVERIFY(!keyless.open(m_dir.filePath("nokey.gcode")));
    QVERIFY(!keyless.finish());

    // A layer line too long for one block must fail the file, not leave an empty line.
    const TevkRSATools cipher(m_pair.first, m_pair.second);
    TevkCommandFileWriter writer(cipher);
    QVERIFY(writer.open(m_dir.filePath("long.gcode")));
    TevkCommandLayer layer;
    layer.layerNr = 1234567;
    layer.sliceZMm = 1e60; // "G0 Z<61 digits>.000 F0;" does not fit 53 bytes (nor evaluate in braces)
    QVERIFY(!writer.writeLayer(layer));
    // The error sticks: once a layer has failed, finish() fails too and errorString() keeps a
    // reason.
    QVERIFY(!writer.finish());
    QVERIFY(!writer.errorString().isEmpty());

    // A lift height whose arithmetic does not evaluate would otherwise become "G0 Z0.000": the
    // plate driven into the vat.
    TevkCommandFileWriter badLift(cipher);
    QVERIFY(badLift.open(m_dir.filePath("badlift.gcode")));
    TevkCommandLayer negative;
    negative.liftHeightMm = -5; // "{-5+0.600}" has a leading minus
    negative.sliceZMm = 0.6;
    QVERIFY(!badLift.writeLayer(negative));
    QVERIFY(!badLift.finish());
    QVERIFY(badLift.errorString().contains("does not evaluate"));

    TevkCommandFileWriter unwritable(cipher);
    // Folders on the way to the file are not created; a missing one makes open() fail.
    QVERIFY(!unwritable.open(m_dir.filePath("missing/folder/lcd.gcode")));
}

void TestJobText::braceArithmeticLeftWhenTooShort()
{
    TevkCommandLayer layer;
    layer.liftHeightMm = 5;
    layer.sliceZMm = 0.6;
    layer.thicknessMm = 0.05;
    QString line = TevkCommandFileWriter::layerCommands(layer)[1];
    QCOMPARE(line, QString("G0 Z5.600 F0;"));
}

void TestJobText::descriptionOfTorvuC()
{
    TevkPrinterProperty property(3840, 2400, 200, 50.0f);
    TevkJobSegment bottom;
    bottom.thicknessMm = 0.05;
    bottom.upRatio = 0.1;
    bottom.exposureS = 30.0f;
    bottom.cooldownS = -1;
    bottom.liftHeightMm = -1;
    bottom.liftSpeed = -1;
    bottom.ledPower = 250;
    // Copied from the first range and then changed where it differs, so the thickness stays 0.05.
    // It starts at ratio 0.1, where the first range ends.
    TevkJobSegment rest = bottom;
    rest.downRatio = 0.1;
    rest.upRatio = 1.0;
    rest.exposureS = 2.5f;
    rest.cooldownS = 2;
    rest.liftHeightMm = 5;
    rest.liftSpeed = 3;
    rest.ledPower = 200;
    rest.flicker = true;
    QVector<TevkSliceLayerInfo> layers(3);
    layers[0].cooldown = 4.0f;
    layers[0].liftHeight = 7;
    layers[0].liftSpeed = 1;
    layers[2].cooldown = 2.0f;
    layers[2].liftHeight = 5;
    layers[2].liftSpeed = 3;
    TevkJobSummary summary{"/jobs/a.kcode", 3, 61, 10.0f, 0.15f};
    const QString path = m_dir.filePath("task.xml");
    QVector<float> progress;
    QVERIFY(TevkSliceInfoWriter::saveSliceInfo(path, "TORVU C", property, {bottom, rest}, layers, summary, 1.1f, 0.0f,
                                               [&](float v) { progress << v; }));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The element is compared as text, which fixes its indentation, attribute order and number
    // format. The values further down are read through the document, where the order of attributes
    // does not matter.
    QVERIFY(text.contains(
        "\n    <Device type=\"TORVU C\" width=\"3840\" height=\"2400\" z=\"200\" pixel_size=\"50.000\"/>"));

    QDomDocument doc;
    QVERIFY(doc.setContent(text));
    const QDomElement segment0 = doc.elementsByTagName("Segment").at(0).toElement();
    QCOMPARE(segment0.attribute("index"), QString("0"));
    // A range keeps its -1 in the Segment element, converted like any other value: -1 s becomes
    // -1000 ms. The Slice element shows a real value instead, taken from the first layer record: a
    // cooldown of 4 s gives 4000 and a lift height of 7 gives 7.000.
    QCOMPARE(segment0.attribute("cooldown"), QString("-1000"));
    QCOMPARE(segment0.attribute("height"), QString("-1.000"));
    QCOMPARE(segment0.attribute("speed"), QString("-1.000"));
    QCOMPARE(segment0.attribute("offsetX"), QString("1.0000"));
    const QDomElement slice = doc.elementsByTagName("Slice").at(0).toElement();
    QCOMPARE(slice.attribute("bottom_layers"), QString("3"));
    QCOMPARE(slice.attribute("exposure"), QString("30000"));
    QCOMPARE(slice.attribute("cooldown"), QString("4000"));
    QCOMPARE(slice.attribute("height"), QString("7.000"));
    QCOMPARE(slice.attribute("exposure_bottom"), QString("2500"));
    QCOMPARE(slice.attribute("cooldown_bottom"), QString("2000"));
    QCOMPARE(slice.attribute("led_power"), QString("200"));
    QCOMPARE(slice.attribute("flicker"), QString("1"));
    QCOMPARE(slice.attribute("anti_aliasing"), QString("4"));
    const QDomElement job = doc.elementsByTagName("Job").at(0).toElement();
    QCOMPARE(job.firstChildElement("name").text(), QString("/jobs/a.kcode"));
    QCOMPARE(job.firstChildElement("volumn").text(), QString("10.000"));
    // The weight is the volume times the 1.1 passed to saveSliceInfo: 10 ml gives 11.000. The 0.0
    // after it makes the price 0.
    QCOMPARE(job.firstChildElement("weight").text(), QString("11.000"));
    QCOMPARE(job.firstChildElement("price").text(), QString("0.000"));
    QCOMPARE(job.firstChildElement("time").text(), QString("61"));
    QCOMPARE(progress.size(), 2);
    QCOMPARE(progress[0], 0.9f);
    QVERIFY(qAbs(progress[1] - 0.91f) < 1e-6f);
}

void TestJobText::descriptionWithOneRangeAndAutomaticValues()
{
    // A single range serves as the first and the last one, so both exposures are 2500. Its -1
    // values are filled from the layer records: the first gives the cooldown of 3000, the last
    // gives the cooldown_bottom of 1000 and the height_bottom of 4.000.
    TevkJobSegment only;
    only.thicknessMm = 0.1;
    only.exposureS = 2.5f;
    only.cooldownS = -1;
    only.liftHeightMm = -1;
    only.liftSpeed = -1;
    only.ledPower = 180;
    QVector<TevkSliceLayerInfo> layers(2);
    layers[0].cooldown = 3.0f;
    layers[1].cooldown = 1.0f;
    layers[1].liftHeight = 4;
    const QString path = m_dir.filePath("one.xml");
    QVERIFY(TevkSliceInfoWriter::saveSliceInfo(path, "TORVU C", TevkPrinterProperty(), {only}, layers, TevkJobSummary(),
                                               1.1f, 0.0f));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&f));
    const QDomElement slice = doc.elementsByTagName("Slice").at(0).toElement();
    QCOMPARE(slice.attribute("thickness"), QString("0.100"));
    QCOMPARE(slice.attribute("exposure"), QString("2500"));
    QCOMPARE(slice.attribute("exposure_bottom"), QString("2500"));
    QCOMPARE(slice.attribute("cooldown"), QString("3000"));
    QCOMPARE(slice.attribute("cooldown_bottom"), QString("1000"));
    QCOMPARE(slice.attribute("height_bottom"), QString("4.000"));
    QCOMPARE(slice.attribute("led_power"), QString("180"));
}

void TestJobText::descriptionUnwritable()
{
    // The call must return false without making the missing folders. It also passes no ranges and
    // no layers, which may not upset it on the way.
    const QString path = m_dir.filePath("no/such/folder/task.xml");
    QVERIFY(!TevkSliceInfoWriter::saveSliceInfo(path, "TORVU C", TevkPrinterProperty(), {}, {}, TevkJobSummary(), 1.1f,
                                                0.0f));
    QVERIFY(!QFile::exists(path));
}

TEVK_TEST_MAIN(TestJobText)
#include "tst_job_text.moc"
