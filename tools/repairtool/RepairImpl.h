#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// Repairs mesh files on disk one after the other: loads an STL or OBJ file as a polygon soup,
// orients it, drops the faces on edges shared by more than two faces, closes holes of fewer than
// 300 border edges without adding vertices, cleans unreferenced, duplicated and zero-area
// elements over ten passes and writes a binary STL file beside the input. Everything runs
// synchronously on the calling thread.
class RepairImpl : public QObject
{
    Q_OBJECT
public:
    // Progress in percent with a caption; the result is ignored (a repair is never stopped).
    using Callback = bool (*)(int, const char*);

    // Holes with this many border edges or more stay open.
    static constexpr int kMaxHoleEdges = 300;
    static constexpr int kPasses = 10;

    explicit RepairImpl(QObject* parent = nullptr);
    ~RepairImpl() override;

    // Replaces the held mesh with the file's content. The mesh is emptied first, so a failed load
    // leaves nothing that a later save could write under the wrong name.
    bool open(QString fileName, QString& error, Callback callback, QWidget* parent);
    bool repairMesh(QString& error, Callback callback);
    bool save(QString fileName, QString& error, Callback callback, QWidget* parent);

    // The file a repaired input is written to: its folder, its complete base name and
    // "_repaired.stl".
    static QString outputPathFor(const QString& input);

    // Size of the held mesh, for the log and for tests.
    int faceCount() const;
    int vertexCount() const;

public slots:
    // Repairs each file in turn; stops at the first failure with the error box and emits nothing.
    void onRepairMesh(QStringList filepaths);
    QString getDir();

signals:
    // The written files of a run in which every file succeeded.
    void sig_finished(QStringList);

private:
    struct Mesh;
    std::unique_ptr<Mesh> m_mesh;
    QString m_suffix; // of the file opened last
    QString m_dir;    // absolute folder of the file opened last
};
