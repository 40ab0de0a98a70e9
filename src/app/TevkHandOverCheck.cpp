#include "TevkHandOverCheck.h"

#include "BaseImporter.h"
#include "TevkFileTypes.h"
#include "TevkLoadReason.h"
#include "TevkReadControl.h"
#include "TevkSceneImporterCore.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>

TevkHandOverCheck::TevkHandOverCheck(QObject* parent) : QObject(parent) {}

TevkHandOverCheck::~TevkHandOverCheck()
{
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool TevkHandOverCheck::checks(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return TevkFileTypes::isModelSuffix(suffix) || TevkFileTypes::isProjectSuffix(suffix);
}

QString TevkHandOverCheck::asClause(const QString& reason)
{
    QString clause = reason.simplified();
    while (clause.endsWith(QLatin1Char('.')))
        clause.chop(1);
    // Most readers make the file the subject of their reason: "<file> is not ASCII or Binary."
    static const QStringList kVerbs{"is", "has", "cannot", "names", "places", "expands", "leaves", "holds"};
    if (kVerbs.contains(clause.section(QLatin1Char(' '), 0, 0)))
        clause.prepend(QStringLiteral("it "));
    return clause;
}

bool TevkHandOverCheck::reads(const QString& path, const std::atomic_bool* cancel, QString* why)
{
    // The readers say why they refuse a file only in their log line.
    TevkLoadReason reason(path);
    bool readable = false;
    if (TevkFileTypes::isProjectSuffix(QFileInfo(path).suffix())) {
        // The archive and its document, as the project's loader reads them; the support parts
        // it builds from them afterwards cannot fail.
        TevkReadControl control;
        control.cancelFlag = cancel;
        TevkSceneImporterCore core(control, path);
        QFile file(path);
        TevkSceneImporterCore::Scene scene;
        readable = core.read(&file, &scene) == TevkReadControl::Status::Ok;
    } else {
        readable = importerReadsFile(path, cancel);
    }
    *why = readable ? QString() : reason.text().simplified();
    return readable;
}

void TevkHandOverCheck::check(const QString& path, Done done)
{
    m_pending.push_back({path, std::move(done), ++m_serial});
    startNext();
}

void TevkHandOverCheck::refuseWaiting()
{
    if (m_thread)
        m_cancel = true; // its end finds nothing left to answer
    std::deque<Pending> refused;
    refused.swap(m_pending);
    for (Pending& pending : refused)
        pending.done(false, QString());
}

void TevkHandOverCheck::startNext()
{
    if (m_thread || m_pending.empty())
        return;
    const Pending& front = m_pending.front();
    const quint64 serial = front.serial;
    const QString path = front.path;
    const bool read = checks(path);
    auto result = std::make_shared<std::pair<bool, QString>>(!read, QString());
    m_cancel = false;
    // Even what is not read waits here for its turn, and is answered from the event loop as a
    // read one is.
    m_thread = QThread::create([this, path, read, result] {
        if (read)
            result->first = reads(path, &m_cancel, &result->second);
    });
    connect(m_thread, &QThread::finished, this, [this, serial, result] {
        m_thread->deleteLater();
        m_thread = nullptr;
        if (!m_pending.empty() && m_pending.front().serial == serial) {
            Pending done = std::move(m_pending.front());
            m_pending.pop_front();
            done.done(result->first, result->second);
        }
        startNext();
    });
    m_thread->start();
}
