#pragma once

#include "BaseImporter.h"

#include <QBuffer>
#include <QFile>
#include <QVector3D>
#include <QVector>
#include <QtGlobal>

class QIODevice;

// Reads STL files, text and binary, into an unwelded triangle list: every facet adds three new
// vertices and indices, whether or not its corners repeat earlier ones. The facet normals of the
// file are never used; the loader derives its own.
//
// A file whose size is exactly 84 + 50 bytes times the facet count of its header is binary,
// whatever its header says, and so is one that runs fewer than 50 bytes past that size after
// records that are no text (the bytes past them are left unread, with a warning); any other file
// with the word "facet" among its first 50 words is text. Text lines may end in LF, CR LF or CR,
// and a solid may be written on one line.
// A text file is read strictly: a coordinate that is not a number, a facet of more or fewer than
// three vertices or a word out of place refuses the file, with its line in the log. A binary file
// whose header miscounts its whole records is read for what it holds, with a warning.
class TevkSTLImporter : public BaseImporter
{
public:
    TevkSTLImporter();

    bool canRead(const QString& path) const override;

    // Tests and readers of the current input (named by the last readFile or readBuffer).
    bool isASCII();
    bool isBinary();
    // Whether the first bytes are all text; a binary record nearly always holds a control byte.
    bool startsAsText();
    void loadASCIIFile(TevkModelData* model);
    void loadBinaryFile(TevkModelData* model);

protected:
    void internalReadFile(const QString& path, TevkModelData* model) override;
    void internalReadBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model) override;

private:
    void readInput(TevkModelData* model);
    // A file that is neither: read as binary when its records are whole and only the header's
    // count is wrong (with a warning), refused otherwise.
    void readMiscountedBinary(TevkModelData* model);
    // The bytes a binary file runs past the records its header counts, fewer than a record, after
    // records that are no text; 0 for any other file.
    qint64 strayBytes();
    // Reads this many binary records, or to the end of the input for -1.
    void readBinary(TevkModelData* model, qint64 records);
    // Facets above this are refused: the size limits every reader shares, as three vertices and
    // three indices a facet.
    qint64 maxFacets() const;
    // Applies the rule for coordinates that are not finite and hands the arrays to the record.
    void store(QVector<QVector3D>& vertices, QVector<unsigned int>& indices, TevkModelData* model) const;
    bool openInput();
    void failOpen() const;
    [[noreturn]] void fail(const char* reason);
    // A text file that cannot be read as written: the line, from 1, and what is wrong there.
    [[noreturn]] void failAt(qint64 line, const QString& reason);

    QFile m_file;
    QBuffer m_buffer;
    QIODevice* m_input = nullptr; // m_file or m_buffer
    QString m_name;               // the path, or the name given with a buffer, for the log lines
    quint64 m_fileSize = 0;       // bytes; written by each test, the denominator of the progress
};
