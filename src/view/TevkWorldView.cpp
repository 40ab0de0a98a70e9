#include "TevkWorldView.h"

#include <QLabel>

TevkWorldView::TevkWorldView(QWidget* parent) : QOpenGLWidget(parent)
{
    m_sceneNameLabel = new QLabel(this);
    m_sceneNameLabel->setObjectName("sceneNameLabel");
}

TevkWorldView::~TevkWorldView() = default;

void TevkWorldView::updateCameraDist(float distance)
{
    m_cameraDistance = distance;
    m_previousDistance = distance;
    update();
}

void TevkWorldView::setViewerShowName(const QString& name)
{
    m_viewerName = name;
    m_sceneNameLabel->setText(name);
}
