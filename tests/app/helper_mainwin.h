#pragma once

#include "TevkMainWindow.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The main window with its workspace calls recorded: what the print road and file messages hand
// to the workspace, how often the plate is cleared, and the project saves it starts.
class RecordingMainWindow : public TevkMainWindow
{
    Q_OBJECT
public:
    struct Load
    {
        QStringList files;
        bool printRequest = false;
        QString resinType;
        QString thickness;
        bool flag = false;
        bool delayed = false;
    };

    QList<Load> loads;
    int clears = 0;
    int saveStarts = 0;
    // Returns the ticket of the save it stands for, 0 when none started; unset: none starts.
    std::function<quint64()> onSave;

protected:
    void loadIntoWorkspace(const QStringList& files, bool printRequest, const QString& resinType,
                           const QString& thickness, bool flag, bool delayed) override;
    void clearWorkspaceScene() override;
    quint64 startProjectSave() override;
};

// Answers every message box with the next scripted answer (Closed when none is left) and keeps
// the title and texts of each box it answered.
class BoxAnswers
{
public:
    explicit BoxAnswers(QList<int> answers = {});
    ~BoxAnswers();
    QStringList seen; // "title|text" per box
    QList<int> answers;
};

// Records the addresses the program asks the system to open, for one scheme.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    explicit UrlRecorder(const QString& scheme);
    ~UrlRecorder() override;
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }

private:
    QString m_scheme;
};
