#include "TevkParseKcode.h"

#include "TevkClamp.h"
#include "TevkRSATools.h"

#include <QBuffer>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {
const QString kCommandFile = QStringLiteral("lcd.gcode");
const QString kTaskFile = QStringLiteral("task.xml");

// A value from a job file as an int; out-of-range and non-finite values are clamped, not left to
// an undefined conversion.
int toInt(double v)
{
    // An infinite value reads as no value, as NaN does, not as the largest one.
    return std::isfinite(v) ? TevkClamp::toInt(v) : 0;
}

float attr(const QDomElement& e, const char* name)
{
    return e.attribute(QLatin1String(name)).toFloat();
}

// The lines of a command file, ended by LF, CR LF or a lone CR: the writers end lines with LF,
// but a file that passed through other tools may carry either of the others, and a CR-only file
// read by LF alone would be one line that holds no command.
class CommandLines
{
public:
    enum class Result
    {
        Line,
        End,
        TooLong,  // a line of more than maxLineBytes
        TooLarge, // more than maxCommandBytes in all
        ReadError
    };

    CommandLines(QIODevice& in, int maxLineBytes, qint64 maxTotalBytes)
        : m_in(in), m_maxLine(maxLineBytes), m_maxTotal(maxTotalBytes)
    {
    }

    // The next line without its line end.
    Result next(QByteArray* line)
    {
        for (;;) {
            const char* data = m_buffer.constData();
            const int size = m_buffer.size();
            while (m_scan < size && data[m_scan] != '\n' && data[m_scan] != '\r')
                ++m_scan;
            if (m_scan - m_start > m_maxLine)
                return Result::TooLong;
            if (m_scan < size) {
                // A CR that ends the data read so far may be the first half of CR LF.
                const bool crAtEdge = data[m_scan] == '\r' && m_scan + 1 == size;
                if (!crAtEdge || !more()) {
                    data = m_buffer.constData(); // more() may have moved the bytes
                    *line = m_buffer.mid(m_start, m_scan - m_start);
                    int next = m_scan + 1;
                    if (data[m_scan] == '\r' && next < m_buffer.size() && data[next] == '\n')
                        ++next;
                    m_start = m_scan = next;
                    return Result::Line;
                }
                continue;
            }
            if (more())
                continue;
            if (m_result != Result::Line)
                return m_result;
            if (m_start == m_buffer.size())
                return Result::End;
            *line = m_buffer.mid(m_start); // the last line has no line end
            m_start = m_scan = m_buffer.size();
            return Result::Line;
        }
    }

private:
    // Reads the next block; false at the end of the data or on a failure (m_result says which).
    bool more()
    {
        if (m_done)
            return false;
        if (m_start > 0) {
            m_buffer.remove(0, m_start);
            m_scan -= m_start;
            m_start = 0;
        }
        const int block = 64 * 1024;
        const int had = m_buffer.size();
        m_buffer.resize(had + block);
        const qint64 got = m_in.read(m_buffer.data() + had, block);
        m_buffer.resize(had + int(std::max<qint64>(got, 0)));
        if (got < 0) {
            m_done = true;
            m_result = Result::ReadError;
            return false;
        }
        m_total += got;
        if (m_total > m_maxTotal) {
            m_done = true;
            m_result = Result::TooLarge;
            return false;
        }
        if (got == 0) {
            m_done = true;
            return false;
        }
        return true;
    }

    QIODevice& m_in;
    const int m_maxLine;
    const qint64 m_maxTotal;
    QByteArray m_buffer;
    int m_start = 0; // first byte of the current line in m_buffer
    int m_scan = 0;  // bytes before it are known to hold no line end
    qint64 m_total = 0;
    bool m_done = false;
    Result m_result = Result::Line; // what ended the data when m_done: Line for a plain end
};
} // namespace

TevkParseKcode::TevkParseKcode(const QString& packagePath) : m_packagePath(packagePath) {}

TevkParseKcode TevkParseKcode::fromBytes(const QByteArray& package)
{
    TevkParseKcode reader;
    reader.m_packageBytes = package;
    reader.m_fromBytes = true;
    return reader;
}

void TevkParseKcode::fail(const QString& why)
{
    m_error = why;
}

bool TevkParseKcode::failArchive(const QString& why)
{
    m_archiveFailed = true;
    fail(why);
    return false;
}

bool TevkParseKcode::visitEntries(const std::function<bool(QIODevice&)>& onCommandFile)
{
    QBuffer buffer;
    std::unique_ptr<QuaZip> zip;
    if (m_fromBytes) {
        buffer.setData(m_packageBytes);
        zip = std::make_unique<QuaZip>(&buffer);
    } else {
        if (!QFileInfo(m_packagePath).isFile())
            return failArchive(QStringLiteral("no package at %1").arg(m_packagePath));
        zip = std::make_unique<QuaZip>(m_packagePath);
    }
    if (!zip->open(QuaZip::mdUnzip)) {
        qCritical("Could not open kcode.");
        return failArchive(QStringLiteral("not a readable package"));
    }
    for (bool more = zip->goToFirstFile(); more; more = zip->goToNextFile()) {
        const QString name = zip->getCurrentFileName();
        if (name != kTaskFile && name != kCommandFile)
            continue;
        QuaZipFileInfo64 info;
        if (!zip->getCurrentFileInfo(&info))
            continue;
        const qint64 cap = name == kTaskFile ? maxTaskBytes : maxCommandBytes;
        // A description that cannot be read is remembered with its cause: "no description"
        // would send the user looking for the wrong fault.
        if (info.uncompressedSize > quint64(cap)) {
            const QString why = QStringLiteral("%1 is larger than %2 bytes").arg(name).arg(cap);
            if (name == kCommandFile) {
                fail(why);
                return false;
            }
            m_taskError = why;
            continue;
        }
        QuaZipFile entry(zip.get());
        if (!entry.open(QIODevice::ReadOnly)) {
            qDebug("ZipFile opens fail!");
            const QString why = QStringLiteral("%1 cannot be opened").arg(name);
            if (name == kCommandFile) {
                fail(why);
                return false;
            }
            m_taskError = why;
            continue;
        }
        if (name == kTaskFile) {
            // Read up to one chunk past the cap: the size in the header is the writer's word, not a fact.
            QByteArray bytes;
            bool damaged = false;
            const int chunk = 64 * 1024;
            while (bytes.size() <= maxTaskBytes) {
                const int had = bytes.size();
                bytes.resize(had + chunk);
                const qint64 got = entry.read(bytes.data() + had, chunk);
                bytes.resize(had + int(std::max<qint64>(got, 0)));
                // Data that does not inflate ends the read early; closing then finds no fault,
                // as the check sum is only compared at the end of the data.
                damaged = got < 0;
                if (got <= 0)
                    break;
            }
            entry.close();
            if (bytes.size() > maxTaskBytes) {
                m_taskError = QStringLiteral("task.xml is larger than %1 bytes").arg(maxTaskBytes);
                continue;
            }
            if (damaged || entry.getZipError() != UNZ_OK) {
                m_taskError = QStringLiteral("task.xml is damaged");
                continue;
            }
            m_task = bytes;
            m_taskRead = true;
            continue;
        }
        const bool ok = onCommandFile(entry);
        entry.close();
        if (ok && entry.getZipError() != UNZ_OK) {
            fail(QStringLiteral("lcd.gcode is damaged"));
            return false;
        }
        return ok;
    }
    if (zip->getZipError() != UNZ_OK && zip->getZipError() != UNZ_END_OF_LIST_OF_FILE)
        return failArchive(QStringLiteral("the package is damaged"));
    fail(QStringLiteral("the package has no lcd.gcode"));
    return false;
}

bool TevkParseKcode::executeParse(Layers& layers)
{
    m_error.clear();
    std::unique_ptr<TevkRSATools> ownCipher;
    const TevkRSATools* cipher = m_cipher;
    if (!cipher) {
        ownCipher = std::make_unique<TevkRSATools>(TevkRSATools::KeyUse::Read);
        cipher = ownCipher.get();
    }
    if (!cipher->canDecrypt()) {
        fail(QStringLiteral("no public job key to read lcd.gcode with (%1)").arg(TevkRSATools::publicKeyPath()));
        qWarning("%s", qPrintable(m_error));
        return false;
    }
    // Parsed into a vector of our own first, so a failure leaves the caller's list unchanged.
    QVector<LayerInfo> parsed;
    const bool ok = visitEntries([&](QIODevice& commandFile) {
        QString error;
        if (parseCommands(commandFile, parsed, *cipher, &error))
            return true;
        fail(error);
        return false;
    });
    if (ok && parsed.isEmpty()) {
        // A job without layers prints nothing; saying so here keeps an empty preview or a
        // misread command file from passing as a job.
        fail(QStringLiteral("lcd.gcode holds no layer"));
    }
    if (!ok || parsed.isEmpty()) {
        qWarning("Job %s: %s", qPrintable(m_packagePath), qPrintable(m_error));
        return false;
    }
    if (!layers)
        layers = Layers::create();
    *layers += parsed;
    return true;
}

bool TevkParseKcode::parseTask()
{
    m_error.clear();
    if (!m_taskRead) {
        // Only the description is wanted: the command file ends the visit unread.
        m_archiveFailed = false;
        m_taskError.clear();
        visitEntries([](QIODevice&) { return true; });
    }
    if (!m_taskRead) {
        if (m_archiveFailed)
            return false; // the visit's message says what is wrong with the package
        fail(m_taskError.isEmpty() ? QStringLiteral("the package has no task.xml before its lcd.gcode") : m_taskError);
        return false;
    }
    m_error.clear();
    QDomDocument document;
    QString message;
    if (!readDescription(m_task, &document, &message)) {
        fail(message);
        return false;
    }
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("Job"))
            parseValueFromJob(e);
    }
    return true;
}

bool TevkParseKcode::readDescription(const QByteArray& bytes, QDomDocument* document, QString* error)
{
    auto failWith = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The depth is checked in a pass of its own before any node is made: the cost of building a
    // document grows far faster than its depth (over a minute for 120,000 levels in 840 kB).
    QXmlStreamReader scan(bytes); // expands entities only within its own limit
    int depth = 0;
    while (!scan.atEnd()) {
        const QXmlStreamReader::TokenType token = scan.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > maxTaskDepth)
            return failWith(QStringLiteral("task.xml nests its elements deeper than %1 levels").arg(maxTaskDepth));
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    if (scan.hasError())
        return failWith(QStringLiteral("task.xml: %1").arg(scan.errorString()));
    QXmlStreamReader xml(bytes);
    QString message;
    if (!document->setContent(&xml, false, &message))
        return failWith(QStringLiteral("task.xml: %1").arg(message));
    return true;
}

bool TevkParseKcode::parseValueFromJob(const QDomElement& job)
{
    for (QDomElement e = job.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.nodeName();
        const QString text = e.text();
        if (tag == QLatin1String("name"))
            m_job.name = text;
        else if (tag == QLatin1String("previewImage"))
            m_job.previewImage = text;
        else if (tag == QLatin1String("layers"))
            m_job.layers = text.toInt();
        else if (tag == QLatin1String("time"))
            m_job.time = text.toInt();
        else if (tag == QLatin1String("volumn"))
            m_job.volume = text.toFloat();
        else if (tag == QLatin1String("price"))
            m_job.price = text.toFloat();
        else if (tag == QLatin1String("weight"))
            m_job.weight = text.toFloat();
    }
    return true;
}

void TevkParseKcode::parseProfile(int layerCount, float modelHeight, const QDomElement& profile, Layers& layers)
{
    if (!layers)
        layers = Layers::create();
    if (profile.tagName() != QLatin1String("Profile"))
        return;
    auto entry = [](const QDomElement& e, const char* thickness, const char* exposure, const char* cooldown,
                    const char* speed, const char* height) {
        LayerInfo info;
        info.thickness = attr(e, thickness);
        info.exposure = attr(e, exposure);
        info.cooldown = attr(e, cooldown);
        info.liftSpeed = toInt(attr(e, speed));
        info.liftHeight = toInt(attr(e, height));
        info.flicker = e.attribute(QStringLiteral("flicker")).toInt() > 0;
        info.flickerValue = attr(e, "flicker_value");
        info.flickerRatio = attr(e, "flicker_ratio");
        info.pixelShrink = attr(e, "shrink");
        return info;
    };
    const int room = std::max(0, maxProfileLayers - layers->size());
    int added = 0;
    const QDomElement firstSegment = profile.firstChildElement(QStringLiteral("Segment"));
    if (!firstSegment.isNull()) {
        for (QDomElement s = firstSegment; !s.isNull(); s = s.nextSiblingElement(QStringLiteral("Segment"))) {
            const double up = double(attr(s, "upratio")) * modelHeight;
            const double down = double(attr(s, "downratio")) * modelHeight;
            const double step = attr(s, "thickness");
            // A step that does not advance would never end the range.
            if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(up) || !std::isfinite(down))
                continue;
            const LayerInfo info = entry(s, "thickness", "exposure", "cooldown", "speed", "height");
            for (double z = down + step / 2; up > z && added < room; z += step, ++added)
                layers->append(info);
        }
        return;
    }
    const QDomElement slice = profile.firstChildElement(QStringLiteral("Slice"));
    if (slice.isNull())
        return;
    const int total = std::min(layerCount, room);
    const int bottom = std::min(slice.attribute(QStringLiteral("bottom_layers")).toInt(), total);
    const LayerInfo bottomInfo =
        entry(slice, "thickness", "exposure_bottom", "cooldown_bottom", "speed_bottom", "height_bottom");
    const LayerInfo plainInfo = entry(slice, "thickness", "exposure", "cooldown", "speed", "height");
    for (int i = 0; i < bottom; ++i)
        layers->append(bottomInfo);
    for (int i = std::max(bottom, 0); i < total; ++i)
        layers->append(plainInfo);
}

QString TevkParseKcode::decodeCommandLine(const QByteArray& line)
{
    return decodeCommandLine(line, TevkRSATools(TevkRSATools::KeyUse::Read));
}

QString TevkParseKcode::decodeCommandLine(const QByteArray& line, const TevkRSATools& cipher)
{
    QByteArray text = line;
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return cipher.decrypt(QString::fromLatin1(text));
}

bool TevkParseKcode::parseCommands(QIODevice& commandFile, QVector<LayerInfo>& layers, const TevkRSATools& cipher,
                                   QString* error)
{
    return parseCommandLines(
        commandFile, layers,
        [&cipher](const QByteArray& line, QString* command) {
            *command = decodeCommandLine(line, cipher);
            return !command->isEmpty();
        },
        error);
}

bool TevkParseKcode::parseCommandLines(QIODevice& commandFile, QVector<LayerInfo>& result, const LineDecoder& decode,
                                       QString* error)
{
    auto failWith = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Gathered in a std::vector: QVector::append inlined here trips a false GCC 12 overflow warning.
    std::vector<LayerInfo> layers;
    bool ledOff = false;
    float exposureMs = 0.0f;
    float cooldownMs = 0.0f;
    float liftSpeed = 0.0f;
    float h1 = -1.0f; // first platform height of the layer, mm
    float h2 = -1.0f; // second platform height of the layer, mm
    float previousHeight = 0.0f;
    bool flickerImage = false; // the image command just read showed a layer's "_f" image
    int flickerEntry = -1;     // the flicker layer whose second exposure is still to come

    auto closeLayer = [&]() {
        if (!(h1 > 0.0f && h2 > 0.0f))
            return false;
        LayerInfo info;
        const float low = std::min(h1, h2);
        info.thickness = low - previousHeight;
        info.cooldown = cooldownMs * 0.001f;
        info.exposure = exposureMs * 0.001f;
        info.liftSpeed = toInt(liftSpeed);
        info.liftHeight = toInt(std::fabs(h1 - h2));
        previousHeight = low;
        layers.push_back(info);
        return true;
    };

    CommandLines lines(commandFile, maxLineBytes, maxCommandBytes);
    QByteArray line;
    int lineNr = 0;
    for (;;) {
        const CommandLines::Result read = lines.next(&line);
        ++lineNr;
        if (read == CommandLines::Result::End)
            break;
        if (read == CommandLines::Result::ReadError)
            return failWith(QStringLiteral("lcd.gcode cannot be read at line %1").arg(lineNr));
        if (read == CommandLines::Result::TooLarge)
            return failWith(QStringLiteral("lcd.gcode is larger than %1 bytes").arg(maxCommandBytes));
        if (read == CommandLines::Result::TooLong)
            return failWith(QStringLiteral("line %1 of lcd.gcode is too long").arg(lineNr));
        if (line.trimmed().isEmpty())
            continue;
        QString command;
        if (!decode(line, &command))
            return failWith(QStringLiteral("line %1 of lcd.gcode does not decipher with the job key").arg(lineNr));
        const QStringList parts = command.split(QLatin1Char(' '));

        if (command.startsWith(QLatin1String("M106 S")) && parts.size() == 2) {
            QString value = parts[1];
            value.remove(QLatin1Char('S')).remove(QLatin1Char(';'));
            ledOff = value.toInt() == 0;
        } else if (command.startsWith(QLatin1String("G4")) && parts.size() == 2) {
            QString value = parts[1];
            const float dwellMs = value.remove(QLatin1Char('P')).remove(QLatin1Char(';')).toFloat();
            if (ledOff) {
                cooldownMs = dwellMs;
            } else {
                exposureMs = dwellMs;
                // A flicker layer is exposed twice (the "_f" image, then the plain one); its record
                // carries the sum, the layer's whole exposure.
                if (flickerEntry >= 0) {
                    layers[size_t(flickerEntry)].exposure += dwellMs * 0.001f;
                    flickerEntry = -1;
                }
            }
        } else if (command.startsWith(QLatin1String("G0")) && parts.size() == 3) {
            QString height = parts[1];
            const float z = height.remove(QLatin1Char('Z')).toFloat();
            if (h1 < 0.0f)
                h1 = z;
            else
                h2 = z;
            QString speed = parts[2];
            liftSpeed = speed.remove(QLatin1Char('F')).remove(QLatin1Char(';')).toFloat();
        } else if (command.startsWith(QLatin1String("M6054"))) {
            const int first = command.indexOf(QLatin1Char('"'));
            const int last = command.lastIndexOf(QLatin1Char('"'));
            QString image = (first >= 0 && last > first) ? command.mid(first + 1, last - first - 1) : QString();
            image.remove(QLatin1String(".png"));
            const bool closed = closeLayer();
            if (closed && flickerImage) {
                flickerEntry = static_cast<int>(layers.size()) - 1;
                layers[size_t(flickerEntry)].flicker = true;
            }
            flickerImage = image.endsWith(QLatin1String("_f"));
            h1 = -1.0f;
            h2 = -1.0f;
        }
    }
    closeLayer();
    result.reserve(result.size() + static_cast<int>(layers.size()));
    for (const LayerInfo& info : layers)
        result.append(info);
    return true;
}
