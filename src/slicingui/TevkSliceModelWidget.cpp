#include "TevkSliceModelWidget.h"

#include "TevkMessageCollection.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSliceModelHost.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QVBoxLayout>

TevkSliceModelWidget::TevkSliceModelWidget(QWidget* parent, TevkSliceModelHost* host) : QFrame(parent), m_host(host)
{
    setObjectName(QStringLiteral("sliceModelWidget"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    m_sliceButton = new QPushButton(tr("Slice"), this);
    m_sliceButton->setObjectName(QStringLiteral("sliceButton"));
    m_printWhenFinished = new QCheckBox(tr("Print When Finished"), this);
    m_printWhenFinished->setObjectName(QStringLiteral("printWhenFinished"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("sliceResultLabel"));
    m_result->setWordWrap(true);
    layout->addWidget(m_sliceButton);
    layout->addWidget(m_printWhenFinished);
    layout->addWidget(m_result);
    setFixedWidth(200);
    connect(m_sliceButton, &QPushButton::clicked, this, &TevkSliceModelWidget::onSliceButtonClicked);
}

TevkSliceModelWidget::~TevkSliceModelWidget()
{
    if (m_manager)
        m_manager->unRegisterSceneDirtyListener(this);
}

void TevkSliceModelWidget::setModelInstanceManager(TevkModelInstanceManager* manager)
{
    if (m_manager)
        m_manager->unRegisterSceneDirtyListener(this);
    m_manager = manager;
    if (m_manager)
        m_manager->registerSceneDirtyListener(this);
}

void TevkSliceModelWidget::setAutoPrint(bool on)
{
    m_printWhenFinished->setChecked(on);
}

bool TevkSliceModelWidget::autoPrint() const
{
    return m_printWhenFinished->isChecked();
}

void TevkSliceModelWidget::onSliderInfoChanged()
{
    m_dirty = true;
}

void TevkSliceModelWidget::onSliceButtonClicked()
{
    setButtonsEnabled(false);
    emit beforeSlicingModel();
    emit slicingModel();
}

void TevkSliceModelWidget::onSliceWorkFinished(TevkSliceWoker::SliceTaskInfo info)
{
    m_last = info;
    m_dirty = false;
    setButtonsEnabled(true);
    const QString text = tr("%1 layers, %2 mm").arg(info.layerCount).arg(double(info.modelHeight), 0, 'f', 2);
    m_result->setText(text + QLatin1Char('\n') + QFileInfo(info.fileName).fileName());
    {
        QMutexLocker lock(&probar_lock);
        if (probar_wid)
            probar_wid->setinfo(tr("Sliced: %1").arg(text), 100);
    }
    TevkMessageCollection::getInstance()->collectApplicationInfo();
    emit sliceFileNameChanged(info.fileName, TevkPrinterTypeMgr::getInstance()->getPrinterType());
    if (m_printWhenFinished->isChecked())
        emit startPrint(0);
    if (m_host && m_host->isOnePrintMode())
        emit startPrint(1);
    emit afterSlicingModel();
}

void TevkSliceModelWidget::onSliceWorkFailed(int)
{
    setButtonsEnabled(true);
    emit afterSlicingModel();
}

void TevkSliceModelWidget::setButtonsEnabled(bool on)
{
    m_sliceButton->setEnabled(on);
    m_printWhenFinished->setEnabled(on);
}
