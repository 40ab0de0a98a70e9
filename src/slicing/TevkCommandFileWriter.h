#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

class TevkRSATools;

// Values of one layer's commands, resolved (no automatic -1 left).
struct TevkCommandLayer
{
    int layerNr = 1; // counted from 1; names the layer image
    double thicknessMm = 0.05;
    float exposureS = 0.0f; // whole exposure of the layer
    int cooldownS = 0;      // wait with the light off, whole seconds
    int liftSpeed = 0;
    int liftHeightMm = 0; // whole mm above the layer
    int ledPower = 0;
    double sliceZMm = 0.0;     // platform height of the layer
    bool flicker = false;      // exposed twice: "n_f.png" with lift, then "n.png" without
    float flickerRatio = 0.0f; // share of the "_f" exposure against the plain one
};

// Writes the enciphered command file "lcd.gcode" of an image job: the start block, one block
// per layer and the end block, each command filled from its template, ";" appended and
// enciphered into one Base64 line. Any line that fails to encipher or write makes the file
// failed; the caller then announces no job.
class TevkCommandFileWriter
{
public:
    static const QString startTemplate;
    static const QString liftTemplate;
    static const QString noLiftTemplate;
    static const QString endTemplate;

    // Uses the configured key pair (parsed once here).
    TevkCommandFileWriter();
    // Uses the given cipher; it must outlive the writer.
    explicit TevkCommandFileWriter(const TevkRSATools& cipher);
    ~TevkCommandFileWriter();

    // Opens (replacing) the file and writes the start block.
    bool open(const QString& path);
    bool writeLayer(const TevkCommandLayer& layer);
    // Writes the end block and closes; true only when every line of the file went out.
    bool finish();
    bool failed() const { return m_failed; }
    QString errorString() const { return m_error; }

    // The plain commands of one block, before enciphering (";" appended).
    static QStringList startCommands();
    static QStringList endCommands();
    // *ok (when given) is cleared when an expression in braces does not evaluate.
    static QStringList layerCommands(const TevkCommandLayer& layer, bool* ok = nullptr);

private:
    bool writeCommands(const QStringList& commands);
    void fail(const QString& why);

    std::unique_ptr<TevkRSATools> m_ownCipher;
    const TevkRSATools* m_cipher = nullptr;
    QFile m_file;
    bool m_failed = false;
    QString m_error;
};
