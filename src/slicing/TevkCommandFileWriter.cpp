/*
 * Fills command templates with the values of a layer, works out the arithmetic in braces and
 * writes each command as one enciphered line. The static functions only build plain text and need
 * neither file nor cipher; open(), writeLayer() and finish() hand that text to writeCommands(),
 * which enciphers and writes it. They are called in that order, with writeLayer() once per layer.
 * After the first failure writeCommands() refuses further lines, so the result of finish() covers
 * the earlier calls too.
 */
#include "TevkCommandFileWriter.h"

#include "TevkCalcExp.h"
#include "TevkGcodePlaceholders.h"
#include "TevkRSATools.h"

namespace {
// The templates end with "|", so the split yields an empty last piece, which would otherwise
// become a command of a lone ";".
QStringList parts(const QString& templ)
{
    QStringList out;
    for (const QString& part : templ.split(QLatin1Char('|'))) {
        if (!part.isEmpty())
            out << part;
    }
    return out;
}

// Evaluates "{...}" in place; an expression too short to be a sum of two numbers stays as it is.
// One that does not evaluate clears *ok: its 0 would send the plate to Z0.
QString evaluateBraces(QString command, bool* ok)
{
    while (command.contains(QLatin1Char('{')) && command.contains(QLatin1Char('}'))) {
        const int open = command.indexOf(QLatin1Char('{'));
        const int close = command.indexOf(QLatin1Char('}'));
        if (close < open)
            break;
        const QString inner = command.mid(open + 1, close - open - 1);
        const QString expression = inner + QLatin1Char('=');
        // The size includes the appended "=", so fewer than four characters between the braces are
        // left alone. The loop has to end here, since the unchanged brace would be found again on
        // every pass.
        if (expression.size() < 5)
            break;
        bool evaluated = true;
        const double value = TevkCalcExp::calcExp(expression.toLatin1().constData(), &evaluated);
        if (!evaluated)
            *ok = false;
        // The result holds no braces, so each pass brings the loop closer to its end: "{5+0.600}"
        // becomes "5.600".
        command.replace(QLatin1Char('{') + inner + QLatin1Char('}'), QString::number(value, 'f', 3));
    }
    return command;
}
} // namespace

const QString TevkCommandFileWriter::startTemplate = QStringLiteral("G21|G90|M106 S0|G28 Z0|");
// G90 in the start block makes Z absolute, so the lift has to add the layer's own height: 5 mm
// above 0.600 is Z5.600. The light comes on only after the plate is back down and the cool-down
// has passed.
const QString TevkCommandFileWriter::liftTemplate =
    QStringLiteral("M6054 \"$LayerNr.png\"|G0 Z{$LiftHeight+$SliceZ} F$LiftSpeed|G0 Z$SliceZ F$LiftSpeed|"
                   "G4 P$CooldownTime|M106 S$LedPower|G4 P$ExposureTime|M106 S0|");
// The second exposure of a flickered layer happens at the height the first one left, so it has no
// move and no wait.
const QString TevkCommandFileWriter::noLiftTemplate =
    QStringLiteral("M6054 \"$LayerNr.png\"|M106 S$LedPower|G4 P$ExposureTime|M106 S0|");
const QString TevkCommandFileWriter::endTemplate = QStringLiteral("M106 S0|G1 Z500 F10|M18|");

// m_ownCipher is declared before m_cipher and therefore built first, so get() already returns the
// new object.
TevkCommandFileWriter::TevkCommandFileWriter()
    : m_ownCipher(std::make_unique<TevkRSATools>()), m_cipher(m_ownCipher.get())
{
}

TevkCommandFileWriter::TevkCommandFileWriter(const TevkRSATools& cipher) : m_cipher(&cipher) {}

// Defined here because the unique_ptr member needs the complete TevkRSATools to delete it, and the
// header only declares that class.
TevkCommandFileWriter::~TevkCommandFileWriter() = default;

QStringList TevkCommandFileWriter::startCommands()
{
    QStringList out;
    for (const QString& c : parts(startTemplate))
        out << c + QLatin1Char(';');
    return out;
}

QStringList TevkCommandFileWriter::endCommands()
{
    QStringList out;
    for (const QString& c : parts(endTemplate))
        out << c + QLatin1Char(';');
    return out;
}

QStringList TevkCommandFileWriter::layerCommands(const TevkCommandLayer& layer, bool* ok)
{
    bool evaluated = true;
    namespace P = TevkGcodePlaceholders;
    const float e = layer.exposureS;
    const float r = layer.flickerRatio;
    // The two parts add up to the whole exposure: 8 s at a ratio of 3 gives 6000 ms with the lift
    // and 2000 ms without.
    const float liftExposureMs = layer.flicker ? r * e / (r + 1.0f) * 1000.0f : e * 1000.0f;
    const float plainExposureMs = e / (r + 1.0f) * 1000.0f;
    const QString nr = QString::number(layer.layerNr);

    // The height is printed in fixed notation because calcExp() does not read exponents; a value
    // such as "1e-05" would fail at its "e".
    const QList<QPair<QString, QString>> values = {
        {P::LAYER_NR, layer.flicker ? nr + QStringLiteral("_f") : nr},
        {P::THICKNESS, QString::number(layer.thicknessMm, 'f', 3)},
        {P::EXPOSURE_TIME, QString::number(liftExposureMs, 'f', 0)},
        {P::COOLDOWN_TIME, QString::number(layer.cooldownS * 1000.0, 'f', 0)},
        {P::LIFT_SPEED, QString::number(layer.liftSpeed)},
        {P::LIFT_HEIGHT, QString::number(layer.liftHeightMm)},
        {P::LED_POWER, QString::number(layer.ledPower)},
        {P::SLICE_Z, QString::number(layer.sliceZMm, 'f', 3)},
    };
    QStringList out;
    for (QString command : parts(liftTemplate)) {
        for (const auto& v : values)
            command.replace(v.first, v.second);
        // The names must be replaced before the braces are evaluated, as calcExp() accepts digits
        // but no placeholders.
        out << evaluateBraces(command, &evaluated) + QLatin1Char(';');
    }
    if (layer.flicker) {
        for (QString command : parts(noLiftTemplate)) {
            // Layer 7 with flicker thus shows "7_f.png" in the block above and "7.png" in this
            // one.
            command.replace(P::LAYER_NR, nr);
            command.replace(P::EXPOSURE_TIME, QString::number(plainExposureMs, 'f', 0));
            command.replace(P::LED_POWER, QString::number(layer.ledPower));
            out << command + QLatin1Char(';');
        }
    }
    // Written on success as well, so a caller that gathers the result over several layers needs
    // its own variable for that.
    if (ok)
        *ok = evaluated;
    return out;
}

bool TevkCommandFileWriter::open(const QString& path)
{
    m_file.setFileName(path);
    // Checked before the file is opened, because opening truncates it: without a key an existing
    // file keeps its contents.
    if (!m_cipher->canEncrypt()) {
        fail(QStringLiteral("no job cipher key"));
        return false;
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(m_file.errorString());
        return false;
    }
    return writeCommands(startCommands());
}

bool TevkCommandFileWriter::writeLayer(const TevkCommandLayer& layer)
{
    // The whole block is built before any of it is written, so a layer whose height does not
    // evaluate leaves no partial block in the file.
    bool evaluated = true;
    const QStringList commands = layerCommands(layer, &evaluated);
    if (!evaluated) {
        fail(QStringLiteral("a lift height of layer %1 does not evaluate").arg(layer.layerNr));
        return false;
    }
    return writeCommands(commands);
}

bool TevkCommandFileWriter::finish()
{
    if (m_file.isOpen()) {
        // Does nothing once the file has failed; the file is still closed.
        writeCommands(endCommands());
        // QFile buffers its writes, so a full disk may show only here, after every write() has
        // reported success.
        if (!m_file.flush())
            fail(m_file.errorString());
        m_file.close();
        if (m_file.error() != QFileDevice::NoError)
            fail(m_file.errorString());
    }
    return !m_failed;
}

bool TevkCommandFileWriter::writeCommands(const QStringList& commands)
{
    if (m_failed || !m_file.isOpen())
        return false;
    for (const QString& command : commands) {
        const QString line = m_cipher->encrypt(command);
        // An empty result from the cipher counts as a failure, and the line is not written.
        if (line.isEmpty()) {
            fail(QStringLiteral("could not encipher \"%1\"").arg(command));
            return false;
        }
        const QByteArray bytes = line.toLatin1() + '\n';
        if (m_file.write(bytes) != bytes.size()) {
            fail(m_file.errorString());
            return false;
        }
    }
    return true;
}

void TevkCommandFileWriter::fail(const QString& why)
{
    // Only the first reason is kept, as later failures may merely follow from it.
    if (!m_failed)
        m_error = why;
    m_failed = true;
}
