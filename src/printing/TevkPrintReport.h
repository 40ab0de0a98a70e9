#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

// The one-page PDF report of a job sent to a printer. Everything it shows is taken on the GUI
// thread when the job is sent (Inputs); reading the job back and drawing the page need nothing
// else, so write() runs on a worker thread and a large job or overview picture never stalls the
// panel.
class TevkPrintReport
{
public:
    struct Inputs
    {
        QString jobPath;        // the job file read back for layers, volume and print time
        QString reportPath;     // the file to write; reserve() made it, empty
        bool seriesOne = false; // the job's summary trailer pads each record with one byte
        bool imageJob = false;  // the job describes itself instead of a trailer
        QDateTime now;          // printed as the report's date
        QString jobName;
        QString printerType;
        QString serialNumber;
        bool fromWorkspace = false; // adds the picture row
        QImage overview;            // the models on the tray, when fromWorkspace
    };

    // The first free name in `folder` for the time `now` ("yyyyMMddhhmmss.pdf", then "-1", "-2"
    // ...), created empty at once so that a second report started before the first is written
    // cannot take it. Empty when the folder takes no file.
    static QString reserve(const QString& folder, const QDateTime& now);
    // Reads the job and writes the report over the reserved file. Returns the report's path, or
    // an empty string when it could not be written (the reserved file is then removed).
    static QString write(const Inputs& inputs);
};
