/*
 * Records what the main window, message boxes and URL opening are asked to do, in public members a
 * test reads afterwards. The box hook and URL handler are global, set in a constructor and removed
 * in the destructor, so objects of one kind should not overlap.
 */
#include "helper_mainwin.h"

#include "TevkMessageBox.h"

#include <QDesktopServices>
#include <QLabel>

void RecordingMainWindow::loadIntoWorkspace(const QStringList& files, bool printRequest, const QString& resinType,
                                            const QString& thickness, bool flag, bool delayed)
{
    loads << Load{files, printRequest, resinType, thickness, flag, delayed};
}

void RecordingMainWindow::clearWorkspaceScene()
{
    ++clears;
}

quint64 RecordingMainWindow::startProjectSave()
{
    ++saveStarts;
    return onSave ? onSave() : 0;
}

BoxAnswers::BoxAnswers(QList<int> scripted) : answers(std::move(scripted))
{
    TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
        QStringList texts;
        // Empty labels are skipped, so a box with one filled label is recorded without a bar.
        for (QLabel* label : box.findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        seen << texts.join('|');
        return answers.isEmpty() ? int(TevkMessageBox::Closed) : answers.takeFirst();
    });
}

BoxAnswers::~BoxAnswers()
{
    TevkMessageBox::setAnswerHook(nullptr);
}

UrlRecorder::UrlRecorder(const QString& scheme) : m_scheme(scheme)
{
    QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlRecorder::~UrlRecorder()
{
    QDesktopServices::unsetUrlHandler(m_scheme);
}
