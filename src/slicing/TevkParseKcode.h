#pragma once

#include "TevkSliceWoker.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>

class QIODevice;
class TevkRSATools;

// Reads an image-job package (a zip of task.xml, lcd.gcode and the layer images) back into one
// parameter record per layer. The command file is read straight out of the archive; nothing is
// unpacked to disk, so no name inside the archive ever becomes a path.
class TevkParseKcode
{
public:
    explicit TevkParseKcode(const QString& packagePath);

    // Appends one record per layer of the package's "lcd.gcode" to `layers` (made when null).
    // False, with `layers` unchanged, when the package cannot be opened, has no command file or
    // the command file cannot be read.
    bool executeParse(QSharedPointer<QVector<TevkSliceWoker::LayerInfo>>& layers);

    // The per-layer walk over a command file: each image command ("M6054") closes the layer
    // whose platform moves ("G0 Z.. F..") and dwells ("G4 P..", cooldown while the light is
    // off, exposure while it is on) came before it. Fills thickness, cooldown, exposure, lift
    // speed and lift height; a layer with edge flicker also gets its flicker flag and the
    // exposure of both of its images.
    static bool parseCommands(QIODevice& commandFile, QVector<TevkSliceWoker::LayerInfo>& layers);

    // One line of the command file as its command text: the line deciphered with the job
    // cipher's public key (empty when the line is not a block of that key).
    static QString decodeCommandLine(const QByteArray& line);
    static QString decodeCommandLine(const QByteArray& line, const TevkRSATools& cipher);

private:
    QString m_packagePath;
};
