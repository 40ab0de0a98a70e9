/*
 * Shows the progress of a repair that blocks the calling thread. The constructor builds the bar
 * and the worker and connects the request and result signals. While the worker runs, its steps
 * report through a static function, which reaches the bar of the newest dialog through a static
 * pointer and keeps its throttle state in process-wide variables.
 */
#include "TevkRepairTool.h"

#include "RepairImpl.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

QPointer<QProgressBar> TevkRepairTool::qb;
QPointer<QLabel> TevkRepairTool::m_text;

namespace {
// Process-wide, as the callback is a plain function handed to the repair steps.
int g_lastPos = -1;
QElapsedTimer g_timer;
} // namespace

TevkRepairTool::TevkRepairTool(QWidget* parent) : QDialog(parent)
{
    initWidget();
}

TevkRepairTool::~TevkRepairTool()
{
    delete m_worker;
}

void TevkRepairTool::initWidget()
{
    setWindowFlags(Qt::FramelessWindowHint);
    qb = new QProgressBar(this);
    qb->setRange(0, 100);
    qb->reset();
    m_text = new QLabel(QDialog::tr("Repairing"), this);
    auto* row = new QHBoxLayout(this);
    row->addWidget(m_text);
    row->addWidget(qb);

    m_worker = new RepairImpl();
    connect(m_worker, &RepairImpl::sig_finished, this, &TevkRepairTool::sig_finished);
    connect(this, &TevkRepairTool::sig_repairMesh, m_worker, &RepairImpl::onRepairMesh);
    setFixedSize(400, 50);
}

bool TevkRepairTool::QCallBack(int pos, const char*)
{
    if (pos == g_lastPos)
        return true;
    // Remembered even if the bar is not moved below, so a value that comes too early is not shown
    // later when it repeats.
    g_lastPos = pos;
    if (!g_timer.isValid()) {
        g_timer.start();
        return true;
    }
    if (g_timer.elapsed() > 99) {
        g_timer.restart();
        if (qb)
            qb->setValue(pos);
    }
    return true;
}
