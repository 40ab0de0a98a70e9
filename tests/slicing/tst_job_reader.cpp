// Image jobs read back: the layer records and job values of a job the writers made, the key
// handling, packages beside files of the same names, and the caps on what a package may hold.
#include "TevkJobOutput.h"
#include "TevkParseKcode.h"
#include "TevkRSATools.h"
#include "TevkTestEnv.h"
#include "helper_job_packages.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QSettings>
#include <QtEndian>

namespace {

using Entries = TestZipEntries;

bool writeZip(const QString& path, const Entries& entries)
{
    return writeTestZip(path, entries);
}

// Builds the text of an lcd.gcode: one cipher line per command, each ended by '\n'. The command at
// index i therefore stands on file line i + 1, the numbering the error texts are checked against.
QByteArray encipher(const QStringList& commands, const TevkRSATools& cipher)
{
    QByteArray out;
    for (const QString& c : commands)
        out += cipher.encrypt(c).toLatin1() + '\n';
    return out;
}

QPolygonF rect(double x, double y, double w, double h)
{
    return QPolygonF({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}});
}

// What a test chooses for one layer and expects to read back: thickness in millimetres, exposure
// and cooldown in seconds. The tests fill it by position in brace lists, so reordering the fields
// silently changes their meaning.
struct LayerValues
{
    float thickness;
    float exposure;
    float cooldown;
    int liftSpeed;
    int liftHeight;
};

// A small image job written by the job writers: one layer per entry of `values`.
bool writeJob(const QString& path, const QVector<LayerValues>& values, int printTime, float volumeMl, QString* error)
{
    TevkJobOutput::Job job;
    job.jobPath = path;
    job.printerType = "TORVU C";
    job.property = TevkPrinterProperty(64, 40, 100, 100.0f);
    // z holds the top of the layers done so far. Thicknesses of 0.05, 0.05, 0.1 and 0.1 give tops
    // at 0.05, 0.10, 0.20 and 0.30 mm, and the last one becomes the model height in the summary.
    double z = 0.0;
    // Sized, then filled: appending these records trips a false GCC 12 overflow warning.
    job.layers.resize(values.size());
    for (int i = 0; i < values.size(); ++i) {
        const LayerValues& v = values[i];
        TevkSliceLayerInfo& info = job.layers[i];
        info.z = float(z + v.thickness); // the layer's top: start height 0
        info.thickness = v.thickness;
        info.exposure = v.exposure;
        info.cooldown = v.cooldown;
        info.liftSpeed = v.liftSpeed;
        info.liftHeight = v.liftHeight;
        info.ledPower = 250;
        info.offsetX = 1.0f;
        info.offsetY = 1.0f;
        job.outlinesMm << QVector<QPolygonF>{rect(-1, -1, 2, 2)};
        z += v.thickness;
    }
    // One range stands for the whole job and takes its thickness and exposure from the first
    // layer, even where later layers differ. The fallbacks keep first() from being called on an
    // empty list.
    job.segments.resize(1);
    job.segments[0].thicknessMm = values.isEmpty() ? 0.05 : values.first().thickness;
    job.segments[0].exposureS = values.isEmpty() ? 0.0f : values.first().exposure;
    job.startHeightMm = 0.0;
    job.summary.fileName = path;
    job.summary.layerCount = values.size();
    job.summary.printTimeS = printTime;
    job.summary.volumeMl = volumeMl;
    job.summary.modelHeightMm = float(z);
    return TevkJobOutput::writeImageJob(job, error);
}

// Records the entries below a folder, hidden ones included, with their contents, so that comparing
// two maps shows what was added, removed or rewritten. A folder cannot be opened as a file and
// gets a marker text instead, as would a file that refuses to open.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<dir>"));
    }
    return files;
}

} // namespace

// Qt Test runs the private slots in the order declared here, initTestCase first, and a slot ending
// in _data fills the rows for its namesake. The tests share one folder, and
// readsBackWhatTheWritersWrote must stay ahead of those that write there, because it demands that
// its package is the folder's only entry.
class TestJobReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsBackWhatTheWritersWrote();
    void packagesBesideFilesOfTheSameNames();
    void lineMadeWithAnotherKey();
    void noKeyIsAFailureAndMakesNoKey();
    void taskValues_data();
    void taskValues();
    void oversizedEntries_data();
    void oversizedEntries();
    void failuresNameTheirCause_data();
    void failuresNameTheirCause();
    void descriptionDepth_data();
    void descriptionDepth();
    void fromBytes();
    void profileRecords_data();
    void profileRecords();

private:
    QString m_folder;
    QTemporaryDir m_dir;
};

void TestJobReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_folder = m_dir.path();
}

void TestJobReader::readsBackWhatTheWritersWrote()
{
    // Neighbouring layers differ in at least one value, so a record taken from the wrong layer
    // shows up. The last cooldown is 0, which has to come back as 0 like any other value.
    const QVector<LayerValues> values = {
        {0.05f, 30.0f, 2.0f, 3, 5}, {0.05f, 8.0f, 2.0f, 3, 5}, {0.1f, 7.5f, 1.0f, 5, 6}, {0.1f, 7.5f, 0.0f, 10, 8}};
    const QString path = m_folder + "/written.kcode";
    QString error;
    QVERIFY2(writeJob(path, values, 3725, 12.5f, &error), qPrintable(error));

    TevkParseKcode reader(path);
    TevkParseKcode::Layers layers;
    QVERIFY2(reader.executeParse(layers), qPrintable(reader.errorString()));
    QCOMPARE(layers->size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        const TevkSliceLayerInfo& l = layers->at(i);
        QVERIFY2(qAbs(l.thickness - values[i].thickness) < 1e-4f, qPrintable(QString::number(i)));
        QCOMPARE(l.exposure, values[i].exposure);
        QCOMPARE(l.cooldown, values[i].cooldown);
        QCOMPARE(l.liftSpeed, values[i].liftSpeed);
        QCOMPARE(l.liftHeight, values[i].liftHeight);
    }

    // The description is read by a call of its own, and getJobInfo then holds its values. The
    // weight was never passed to writeJob: it is the volume times 1.1, so 12.5 ml becomes 13.75.
    QVERIFY(reader.parseTask());
    const TevkParseKcode::JobInfo info = reader.getJobInfo();
    QCOMPARE(info.name, path);
    QCOMPARE(info.previewImage, QString("preview.png"));
    QCOMPARE(info.layers, 4);
    QCOMPARE(info.time, 3725);
    QCOMPARE(info.volume, 12.5f);
    QCOMPARE(info.price, 0.0f);
    QCOMPARE(info.weight, 13.75f);
    // Reading changed nothing beside the package.
    QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"written.kcode"}));
}

void TestJobReader::packagesBesideFilesOfTheSameNames()
{
    // "a.b.kcode" and "a.c.kcode" share the base name "a": a reader that unpacked beside the
    // package would write both into "a/" and over the user's own task.xml and lcd.gcode.
    const QString folder = m_folder + "/beside";
    QVERIFY(QDir().mkpath(folder + "/a"));
    for (const QString& dir : {folder, folder + "/a"}) {
        for (const char* name : {"task.xml", "lcd.gcode"}) {
            QFile f(dir + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("the user's own ") + name);
        }
    }
    QString error;
    QVERIFY2(writeJob(folder + "/a.b.kcode", {{0.05f, 8.0f, 2.0f, 3, 5}}, 100, 1.0f, &error), qPrintable(error));
    QVERIFY2(writeJob(folder + "/a.c.kcode", {{0.1f, 6.0f, 1.0f, 5, 6}, {0.1f, 6.0f, 1.0f, 5, 6}}, 200, 2.0f, &error),
             qPrintable(error));
    // Taken after the packages are written and before anything is read, so it covers the packages
    // as well: reading may not alter them either.
    const QMap<QString, QByteArray> before = snapshot(folder);

    // Both readers are alive at once and their calls alternate, so unpacking into a common place
    // would mix the jobs, which differ in layer count, exposure and time. The second round repeats
    // this when leftovers of the first would be in place.
    for (int round = 0; round < 2; ++round) {
        TevkParseKcode b(folder + "/a.b.kcode");
        TevkParseKcode c(folder + "/a.c.kcode");
        TevkParseKcode::Layers lb;
        TevkParseKcode::Layers lc;
        QVERIFY(b.executeParse(lb));
        QVERIFY(c.executeParse(lc));
        QVERIFY(b.parseTask());
        QVERIFY(c.parseTask());
        QCOMPARE(lb->size(), 1);
        QCOMPARE(lc->size(), 2);
        QCOMPARE(lb->first().exposure, 8.0f);
        QCOMPARE(lc->first().exposure, 6.0f);
        QCOMPARE(b.getJobInfo().time, 100);
        QCOMPARE(c.getJobInfo().time, 200);
    }
    QCOMPARE(snapshot(folder), before);
}

// One line that the reader's key cannot decipher fails the whole command file. The caller's list
// stays empty, even if good lines came before the foreign one.
void TestJobReader::lineMadeWithAnotherKey()
{
    const QString dir = m_folder + "/otherkey";
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(TevkRSATools::generateKeyPair(dir + "/other.pem", dir + "/other_pub.pem"));
    QFile priv(dir + "/other.pem");
    QVERIFY(priv.open(QIODevice::ReadOnly));
    // The private half is enough to encipher and the public half to decipher, so the stranger's
    // objects each get just the half they need. The cipher made without arguments uses the
    // configured pair, as does a reader that was given no cipher.
    const TevkRSATools stranger(priv.readAll(), QByteArray());
    const TevkRSATools ours;
    const QStringList layer = {"M6054 \"1.png\";", "G0 Z5.050 F3;", "G0 Z0.050 F3;", "G4 P2000;",
                               "M106 S250;",       "G4 P8000;",     "M106 S0;"};

    // Wholly made with another key, and one foreign line inside a job of ours.
    QByteArray mixed = encipher(layer.mid(0, 4), ours) + encipher({layer[4]}, stranger) + encipher(layer.mid(5), ours);
    const QList<QPair<QByteArray, int>> cases = {{encipher(layer, stranger), 1}, {mixed, 5}};
    for (const auto& c : cases) {
        const QString path = dir + QString("/job%1.kcode").arg(c.second);
        QVERIFY(writeZip(path, {{"task.xml", "<Print/>"}, {"lcd.gcode", c.first}}));
        TevkParseKcode reader(path);
        TevkParseKcode::Layers layers = TevkParseKcode::Layers::create();
        QVERIFY(!reader.executeParse(layers));
        QVERIFY(layers->isEmpty());
        QVERIFY2(reader.errorString().contains(QString("line %1 ").arg(c.second)), qPrintable(reader.errorString()));
    }
    // The same lines read with the stranger's public half are fine.
    QFile pub(dir + "/other_pub.pem");
    QVERIFY(pub.open(QIODevice::ReadOnly));
    const TevkRSATools strangerReader(QByteArray(), pub.readAll());
    TevkParseKcode reader(dir + "/job1.kcode");
    // The reader is given an address. The cipher is declared before the reader and is therefore
    // destroyed after it.
    reader.setCipher(&strangerReader);
    TevkParseKcode::Layers layers;
    QVERIFY(reader.executeParse(layers));
    QCOMPARE(layers->size(), 1);
}

// Enciphering makes a missing key pair on first use; reading must not. It has to report the
// missing key and leave no files behind.
void TestJobReader::noKeyIsAFailureAndMakesNoKey()
{
    const QString dir = m_folder + "/nokey";
    QVERIFY(QDir().mkpath(dir));
    const TevkRSATools ours;
    const QString path = dir + "/job.kcode";
    QVERIFY(writeZip(path, {{"lcd.gcode", encipher({"G21;", "G90;"}, ours)}}));

    QSettings settings("TEVK", "Tevk Desktop");
    settings.setValue("JobCipher/privateKeyFile", dir + "/keys/priv.pem");
    settings.setValue("JobCipher/publicKeyFile", dir + "/keys/pub.pem");
    settings.sync();
    TevkParseKcode reader(path);
    TevkParseKcode::Layers layers;
    // The outcomes are stored and the settings restored before anything is checked: QVERIFY leaves
    // the function on failure, and later tests would then run with settings that name missing key
    // files.
    const bool ok = reader.executeParse(layers);
    const QString decoded = TevkRSATools::rsa_pub_decrypt_base64(ours.encrypt("G21;"));
    settings.remove("JobCipher");
    settings.sync();

    QVERIFY(!ok);
    QVERIFY(reader.errorString().contains("no public job key"));
    QVERIFY(decoded.isEmpty());
    QVERIFY(!QFileInfo::exists(dir + "/keys"));
}

void TestJobReader::taskValues_data()
{
    // ok is the expected result of parseTask. Rows that fail expect 0 for layers and time, so a
    // refused description may not leave values behind.
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("layers");
    QTest::addColumn<int>("time");
    // The element is spelled "volumn" by the writer and the reader alike. Spelling it differently
    // here would make the volume check in taskValues fail.
    const QByteArray job = "<Print><Device/><Job><name>n</name><layers>7</layers><time>99</time>"
                           "<volumn>1.5</volumn><height>3</height></Job></Print>";
    QTest::newRow("description first") << Entries{{"task.xml", job}, {"lcd.gcode", ""}} << true << 7 << 99;
    QTest::newRow("no time") << Entries{{"task.xml", QByteArray(job).replace("<time>99</time>", "")}} << true << 7 << 0;
    // The visit ends at the command file: a description after it is not read.
    QTest::newRow("description after the commands") << Entries{{"lcd.gcode", ""}, {"task.xml", job}} << false << 0 << 0;
    QTest::newRow("no description") << Entries{{"lcd.gcode", ""}} << false << 0 << 0;
    QTest::newRow("not XML") << Entries{{"task.xml", "<Print><Job>"}} << false << 0 << 0;
    QTest::newRow("entry in a folder") << Entries{{"x/task.xml", job}} << false << 0 << 0;
    // Entities that multiply are refused, not expanded.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE Print [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    // The loop defines b to j, each as ten references to the entity before it: b is ten times a, c
    // a hundred times, and j, used in the job name, 10^9 times. Expanding that name would take
    // gigabytes from a description of a few hundred bytes.
    for (int i = 1; i < 10; ++i)
        laughs += QString("<!ENTITY %1 \"&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;\">")
                      .arg(QChar('a' + i))
                      .arg(QChar('a' + i - 1))
                      .toLatin1();
    laughs += "]><Print><Job><name>&j;</name><layers>7</layers></Job></Print>";
    QTest::newRow("entity expansion") << Entries{{"task.xml", laughs}} << false << 0 << 0;
}

void TestJobReader::taskValues()
{
    QFETCH(Entries, entries);
    QFETCH(bool, ok);
    QFETCH(int, layers);
    QFETCH(int, time);
    const QString path = m_folder + "/task-" + QString(QTest::currentDataTag()).replace(' ', '_') + ".kcode";
    QVERIFY(writeZip(path, entries));
    TevkParseKcode reader(path);
    QCOMPARE(reader.parseTask(), ok);
    QCOMPARE(reader.getJobInfo().layers, layers);
    QCOMPARE(reader.getJobInfo().time, time);
    if (ok)
        QCOMPARE(reader.getJobInfo().volume, 1.5f);
}

void TestJobReader::oversizedEntries_data()
{
    // The two results are kept apart because the entries are judged apart: an oversized
    // description does not stop the commands from being read, nor the reverse.
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<bool>("taskOk");
    QTest::addColumn<bool>("commandsOk");
    const TevkRSATools ours;
    const QByteArray line = encipher({"G21;"}, ours);
    const QByteArray layer =
        encipher({"M6054 \"1.png\";", "G0 Z5.050 F3;", "G0 Z0.050 F3;", "G4 P2000;", "M106 S250;", "G4 P8000;"}, ours);
    // The tags add 15 bytes to maxTaskBytes blanks, so the entry passes the cap while staying
    // well-formed XML: its size, not its syntax, gets it refused.
    QTest::newRow("description over its cap")
        << Entries{{"task.xml", "<Print>" + QByteArray(TevkParseKcode::maxTaskBytes, ' ') + "</Print>"},
                   {"lcd.gcode", layer}}
        << false << true;
    QTest::newRow("command file over its cap")
        << Entries{{"task.xml", "<Print/>"}, {"lcd.gcode", QByteArray(TevkParseKcode::maxCommandBytes + 1, '\n')}}
        << true << false;
    // The long line stands between two good ones. The package has no task.xml, which is why the
    // description fails here too.
    QTest::newRow("line over its cap")
        << Entries{{"lcd.gcode", line + QByteArray(TevkParseKcode::maxLineBytes + 10, 'A') + "\n" + line}} << false
        << false;
}

void TestJobReader::oversizedEntries()
{
    QFETCH(Entries, entries);
    QFETCH(bool, taskOk);
    QFETCH(bool, commandsOk);
    const QString path = m_folder + "/big-" + QString(QTest::currentDataTag()).replace(' ', '_') + ".kcode";
    QVERIFY(writeZip(path, entries));
    TevkParseKcode reader(path);
    TevkParseKcode::Layers layers;
    QCOMPARE(reader.executeParse(layers), commandsOk);
    QCOMPARE(TevkParseKcode(path).parseTask(), taskOk);
}

void TestJobReader::failuresNameTheirCause_data()
{
    QTest::addColumn<QByteArray>("package"); // a null array: no file at all
    // An empty cause means that this part must be read successfully. The test derives the expected
    // result from isEmpty, and contains() with an empty text holds for any message.
    QTest::addColumn<QString>("taskCause");
    QTest::addColumn<QString>("commandCause");
    const TevkRSATools ours;
    const QByteArray layer =
        encipher({"M6054 \"1.png\";", "G0 Z5.050 F3;", "G0 Z0.050 F3;", "G4 P2000;", "M106 S250;", "G4 P8000;"}, ours);
    const QByteArray task = "<Print><Job><layers>1</layers></Job></Print>";
    // Returns a package's bytes by way of a scratch file that each call replaces. The file is
    // opened after writeZip has made it. If either step fails, the result is "?" and not a null
    // array, since null means "no file" to the test.
    auto zip = [this](const Entries& entries) {
        const QString path = m_folder + "/cause.kcode";
        QFile::remove(path);
        QFile f(path);
        return writeZip(path, entries) && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
    };

    QTest::newRow("no file") << QByteArray() << "no package at"
                             << "no package at";
    QTest::newRow("not an archive") << QByteArray("plain text") << "not a readable package"
                                    << "not a readable package";
    QTest::newRow("description over its cap")
        << zip({{"task.xml", QByteArray(TevkParseKcode::maxTaskBytes + 1, ' ')}, {"lcd.gcode", layer}})
        << "task.xml is larger than"
        << "";
    // The description's data damaged inside the archive: its check sum no longer matches.
    QByteArray damaged = zip({{"task.xml", task}, {"lcd.gcode", layer}});
    // A ZIP local file header has 30 fixed bytes, with the name length at offset 26 and the extra
    // field's length at 28, both little-endian; name, extra field and data follow. For "task.xml",
    // 8 bytes long, and no extra field, the byte changed below is 30 + 8 + 0 + 3 = 41.
    const int nameLength = qFromLittleEndian<quint16>(damaged.constData() + 26);
    const int extraLength = qFromLittleEndian<quint16>(damaged.constData() + 28);
    // Flipping a single bit leaves the lengths and offsets as they were, so the archive still
    // opens and lcd.gcode behind it stays readable.
    damaged[30 + nameLength + extraLength + 3] = char(damaged[30 + nameLength + extraLength + 3] ^ 0x10);
    QTest::newRow("damaged description") << damaged << "task.xml is damaged"
                                         << "";
    QTest::newRow("no description") << zip({{"lcd.gcode", layer}}) << "has no task.xml"
                                    << "";
    QTest::newRow("commands without layers")
        << zip({{"task.xml", task}, {"lcd.gcode", encipher({"G21;", "G90;", "M18;"}, ours)}}) << ""
        << "lcd.gcode holds no layer";
    QTest::newRow("empty command file") << zip({{"task.xml", task}, {"lcd.gcode", ""}}) << ""
                                        << "lcd.gcode holds no layer";
}

void TestJobReader::failuresNameTheirCause()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, taskCause);
    QFETCH(QString, commandCause);
    const QString path = m_folder + "/cause-" + QString(QTest::currentDataTag()).replace(' ', '_') + ".kcode";
    if (!package.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(package);
    }
    // Two messages are announced because parseTask and executeParse each report the unreadable
    // package once. Qt Test fails a test whose announced message does not arrive, so the number
    // has to match the calls.
    if (package.startsWith("plain")) {
        QTest::ignoreMessage(QtCriticalMsg, "Could not open kcode.");
        QTest::ignoreMessage(QtCriticalMsg, "Could not open kcode.");
    }

    TevkParseKcode task(path);
    QCOMPARE(task.parseTask(), taskCause.isEmpty());
    QVERIFY2(task.errorString().contains(taskCause), qPrintable(task.errorString()));

    TevkParseKcode commands(path);
    TevkParseKcode::Layers layers = TevkParseKcode::Layers::create();
    QCOMPARE(commands.executeParse(layers), commandCause.isEmpty());
    QVERIFY2(commands.errorString().contains(commandCause), qPrintable(commands.errorString()));
    QCOMPARE(layers->size(), commandCause.isEmpty() ? 1 : 0);
}

void TestJobReader::descriptionDepth_data()
{
    QTest::addColumn<int>("depth"); // element levels of the whole description
    QTest::addColumn<bool>("ok");
    QTest::newRow("at the cap") << TevkParseKcode::maxTaskDepth << true;
    QTest::newRow("one past the cap") << TevkParseKcode::maxTaskDepth + 1 << false;
    // About 3 KB in the package; building it as a document took minutes.
    QTest::newRow("120,000 levels") << 120000 << false;
}

void TestJobReader::descriptionDepth()
{
    QFETCH(int, depth);
    QFETCH(bool, ok);
    // Print, then the job values, then a chain of empty elements to the depth.
    const int chain = depth - 1;
    // The depth counts Print as the first level, so a depth of 5 means four nested x elements. The
    // Job branch is three levels deep by itself, which is why the sum holds only for depths of 3
    // and more.
    QByteArray task = "<Print><Job><layers>7</layers><volumn>1.5</volumn></Job>";
    task += QByteArray("<x>").repeated(chain) + QByteArray("</x>").repeated(chain) + "</Print>";
    const QString path = m_folder + "/depth-" + QString::number(depth) + ".kcode";
    QVERIFY(writeZip(path, {{"task.xml", task}, {"lcd.gcode", ""}}));
    // 120,000 levels are about 840 KB of text (119,999 times 7 bytes) but shrink to a few KB in
    // the package. The text must also stay under maxTaskBytes, or the refusal would name the size
    // instead of the depth.
    QVERIFY(QFileInfo(path).size() < 8000);

    QElapsedTimer clock;
    clock.start();
    TevkParseKcode reader(path);
    QCOMPARE(reader.parseTask(), ok);
    if (ok) {
        QCOMPARE(reader.getJobInfo().layers, 7);
    } else {
        QVERIFY2(reader.errorString().contains(QString("deeper than %1 levels").arg(TevkParseKcode::maxTaskDepth)),
                 qPrintable(reader.errorString()));
        // The job values stand in the text before the deep chain, yet a refused description may
        // not leave them in the job info.
        QCOMPARE(reader.getJobInfo().layers, 0);
    }
    QVERIFY2(clock.elapsed() < 10000, "the depth is refused before the document is built");
}

void TestJobReader::fromBytes()
{
    const QString path = m_folder + "/bytes.kcode";
    QString error;
    QVERIFY2(writeJob(path, {{0.05f, 8.0f, 2.0f, 3, 5}, {0.05f, 8.0f, 2.0f, 3, 5}}, 60, 0.5f, &error),
             qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    TevkParseKcode reader = TevkParseKcode::fromBytes(f.readAll());
    TevkParseKcode::Layers layers;
    QVERIFY(reader.executeParse(layers));
    QCOMPARE(layers->size(), 2);
    QVERIFY(reader.parseTask());
    QCOMPARE(reader.getJobInfo().layers, 2);

    // The bytes begin with the signature of a ZIP local header, so a look at the first four alone
    // would accept them; nothing usable follows.
    TevkParseKcode junk = TevkParseKcode::fromBytes("PK\x03\x04 not really");
    QTest::ignoreMessage(QtCriticalMsg, "Could not open kcode.");
    QVERIFY(!junk.executeParse(layers));
}

void TestJobReader::profileRecords_data()
{
    // With Segment elements the records follow from modelHeight and the ranges: the first row
    // passes a layerCount of 100 and expects four, and its Slice exposures of 1 and 2 go unused.
    // With a Slice alone, layerCount sets the number of records.
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("layerCount");
    QTest::addColumn<float>("modelHeight");
    QTest::addColumn<QList<float>>("exposures");
    // Ranges: [0, 0.3) at 0.1 mm gives z 0.05, 0.15, 0.25; [0.3, 0.5) at 0.2 mm gives z 0.4.
    QTest::newRow("segments") << "<Profile><Segment thickness=\"0.1\" downratio=\"0\" upratio=\"0.3\" exposure=\"8\"/>"
                                 "<Segment thickness=\"0.2\" downratio=\"0.3\" upratio=\"0.5\" exposure=\"3\"/>"
                                 "<Slice bottom_layers=\"1\" exposure=\"1\" exposure_bottom=\"2\"/></Profile>"
                              << 100 << 1.0f << QList<float>{8, 8, 8, 3};
    QTest::newRow("slice") << "<Profile><Slice thickness=\"0.05\" bottom_layers=\"3\" exposure=\"2.5\" "
                              "exposure_bottom=\"30\"/></Profile>"
                           << 5 << 1.0f << QList<float>{30, 30, 30, 2.5, 2.5};
    QTest::newRow("more bottom layers than layers")
        << "<Profile><Slice bottom_layers=\"9\" exposure=\"2\" exposure_bottom=\"30\"/></Profile>" << 2 << 1.0f
        << QList<float>{30, 30};
    // A range that does not advance would never end; it gives nothing.
    QTest::newRow("zero thickness") << "<Profile><Segment thickness=\"0\" downratio=\"0\" upratio=\"1\"/></Profile>"
                                    << 5 << 10.0f << QList<float>{};
    QTest::newRow("not a profile") << "<Slice bottom_layers=\"3\" exposure=\"2\"/>" << 5 << 1.0f << QList<float>{};
    // Steps of 0.000001 mm over a height of 1000 mm would make 10^9 records; maxProfileLayers has
    // to end the loop.
    QTest::newRow("huge range") << "<Profile><Segment thickness=\"0.000001\" downratio=\"0\" upratio=\"1\" "
                                   "exposure=\"1\"/></Profile>"
                                << 0 << 1000.0f << QList<float>{};
}

void TestJobReader::profileRecords()
{
    QFETCH(QString, profile);
    QFETCH(int, layerCount);
    QFETCH(float, modelHeight);
    QFETCH(QList<float>, exposures);
    QDomDocument doc;
    QVERIFY(doc.setContent(profile));
    TevkParseKcode::Layers layers;
    TevkParseKcode::parseProfile(layerCount, modelHeight, doc.documentElement(), layers);
    // For this row the number of records is what counts, and it must land exactly on the cap. Its
    // empty exposure list would not match below, hence the early return.
    if (QTest::currentDataTag() == QByteArray("huge range")) {
        QCOMPARE(layers->size(), TevkParseKcode::maxProfileLayers);
        return;
    }
    QVector<float> got;
    for (const TevkSliceLayerInfo& l : *layers)
        got << l.exposure;
    QCOMPARE(got.toList(), exposures);
}

TEVK_TEST_MAIN(TestJobReader)
#include "tst_job_reader.moc"
