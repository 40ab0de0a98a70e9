#pragma once

#include "BaseImporter.h"

#include <QBuffer>
#include <QFile>
#include <QtGlobal>

class QIODevice;

// Reads STL files, text and binary, into an unwelded triangle list: every facet adds three new
// vertices and indices, whether or not its corners repeat earlier ones. The facet normals of the
// file are never used; the loader derives its own.
//
// The text test comes first: a file with the word "facet" among its first 50 words is read as
// text, even when its size would also fit the binary rule (84 + 50 bytes per facet).
class TevkSTLImporter : public BaseImporter
{
public:
    TevkSTLImporter();

    bool canRead(const QString& path) const override;

    // Tests and readers of the current input (named by the last readFile or readBuffer).
    bool isASCII();
    bool isBinary();
    void loadASCIIFile(TevkModelData* model);
    void loadBinaryFile(TevkModelData* model);

    // Facets of an output above this are refused: the arrays of a mesh record hold at most
    // about 2 GB each.
    static constexpr qint64 kMaxFacets = 50000000;

protected:
    void internalReadFile(const QString& path, TevkModelData* model) override;
    void internalReadBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model) override;

private:
    void readInput(TevkModelData* model);
    bool openInput();
    void failOpen() const;
    [[noreturn]] void fail(const char* reason);

    QFile m_file;
    QBuffer m_buffer;
    QIODevice* m_input = nullptr; // m_file or m_buffer
    QString m_name;               // the path, or the name given with a buffer, for the log lines
    quint64 m_fileSize = 0;       // bytes; written by each test, the denominator of the progress
};
