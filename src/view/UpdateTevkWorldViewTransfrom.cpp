/*
 * Carries animated values to the camera. link() gives each channel the target that matches its
 * name, and the call operator copies the targets' values on each update pass.
 */
#include "UpdateTevkWorldViewTransfrom.h"

#include "TevkChannel.h"
#include "TevkNode.h"
#include "TevkUpdateVisitor.h"
#include "TevkWorldView.h"
#include "TevkWorldViewTransfrom.h"

#include <QDebug>

// The targets start at no turn, no pan and distance 0; an update before a channel has written
// copies these values.
UpdateTevkWorldViewTransfrom::UpdateTevkWorldViewTransfrom(const QString& name, TevkWorldView* view)
    : AnimationUpdateCallback<TevkNodeCallBack>(name),
      m_attitude(QSharedPointer<TemplateTarget<QQuaternion>>::create(QQuaternion())),
      m_position(QSharedPointer<TemplateTarget<QVector3D>>::create(QVector3D())),
      m_cameraDistance(QSharedPointer<TemplateTarget<float>>::create(0.0f)), m_view(view)
{
}

bool UpdateTevkWorldViewTransfrom::link(TevkChannel* channel)
{
    const QString& name = channel->getName();
    if (name == QLatin1String("rotate"))
        return channel->setTarget(m_attitude);
    if (name == QLatin1String("position"))
        return channel->setTarget(m_position);
    if (name == QLatin1String("cameraDistance"))
        return channel->setTarget(m_cameraDistance);
    // An unknown name is reported and refused, and no target is set.
    qDebug() << "do not contains a valid symbolic name for channel.";
    return false;
}

void UpdateTevkWorldViewTransfrom::operator()(TevkNode* node, TevkNodeVistor* visitor)
{
    if (!visitor || !visitor->asUpdateVisitor())
        return;
    if (auto* camera = dynamic_cast<TevkWorldViewTransfrom*>(node)) {
        // setAttitude() also drops baked-in turns, so the animated value is the camera's whole
        // turn.
        camera->setAttitude(m_attitude->getValue());
        camera->setPosition(m_position->getValue());
    }
    if (m_view)
        m_view->updateCameraDist(m_cameraDistance->getValue());
}
