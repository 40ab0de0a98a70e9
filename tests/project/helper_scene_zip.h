#pragma once

#include <QByteArray>
#include <QString>

// Small project archives made in the tests from hand-written documents.
namespace SceneZip {
// An archive with one deflated entry.
QByteArray zip(const QByteArray& entry, const QString& entryName = QStringLiteral("scene.info"));
// A fixture document of tests/fixtures/project.
QByteArray fixture(const QString& name);
// The archive with every entry's compressed size, in its local and its central header, set to
// size: the lie of a hostile archive about how much it holds.
QByteArray declareCompressedSize(QByteArray zip, quint32 size);
// Writes bytes to path; false on failure.
bool write(const QString& path, const QByteArray& bytes);
// A whole project document around one Object's inner elements and a Slice's inner elements.
QByteArray document(const QByteArray& objectInner, const QByteArray& sliceInner = QByteArray(),
                    const QByteArray& version = "2.6.1.11");
} // namespace SceneZip
