#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>

// The body of the upload: the head bytes, the zip file's bytes straight from the disk, and the
// tail bytes, read as one device of a known size, so that a job of hundreds of megabytes is sent
// without ever being held in memory. Read-only; seekable, so that the network layer can rewind it
// when it has to send the request again.
class TevkUploadBody : public QIODevice
{
    Q_OBJECT
public:
    TevkUploadBody(const QByteArray& head, const QString& filePath, const QByteArray& tail, QObject* parent = nullptr);
    ~TevkUploadBody() override;

    // Opens the file too; fails when it cannot be read.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    bool atEnd() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_head;
    QFile m_file;
    QByteArray m_tail;
    qint64 m_fileSize = 0; // taken at open: the file must not change while it is sent
};
