#include "TevkHandOverCheck.h"

#include "BaseImporter.h"
#include "TevkFileTypes.h"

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
    return TevkFileTypes::isModelSuffix(QFileInfo(path).suffix());
}

void TevkHandOverCheck::check(const QString& path, Done done)
{
    m_pending.push_back({path, std::move(done)});
    startNext();
}

void TevkHandOverCheck::startNext()
{
    if (m_thread || m_pending.empty())
        return;
    const QString path = m_pending.front().path;
    auto readable = std::make_shared<bool>(false);
    m_thread = QThread::create([this, path, readable] { *readable = importerReadsFile(path, &m_cancel); });
    connect(m_thread, &QThread::finished, this, [this, readable] {
        m_thread->deleteLater();
        m_thread = nullptr;
        Pending done = std::move(m_pending.front());
        m_pending.pop_front();
        done.done(*readable);
        startNext();
    });
    m_thread->start();
}
