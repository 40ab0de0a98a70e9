/*
 * Creates, wires and takes down the objects behind a world view: scene nodes, indicators,
 * visitors, state sets, and the managers of models and supports. Bounding box changes flow from
 * the model manager to the tray collisioner, the box updater and the rotate centre updater. The
 * two managers also feed each other: selection changes reach the support manager as a delegate,
 * and support changes come back through a signal. Listeners are handed over as raw pointers, so
 * teardown has to detach them before they are destroyed.
 */
#include "TevkWorldViewPrivate.h"

#include "BasicAnimationManager.h"
#include "TevkAnimation.h"
#include "TevkBillBoard.h"
#include "TevkBox.h"
#include "TevkDrawBoundingBoxUpdater.h"
#include "TevkHemispheroidIndicator.h"
#include "TevkModelInstanceManager.h"
#include "TevkNormalIndicator.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkRenderSceneVistor.h"
#include "TevkSegmentsShowNode.h"
#include "TevkStateSet.h"
#include "TevkSupportManager.h"
#include "TevkTrackBall.h"
#include "TevkTrayRotateCenterUpdater.h"
#include "TevkUpdateVisitor.h"
#include "TevkViewTrayIndicator.h"
#include "TevkWorldView.h"
#include "TevkWorldViewTransfrom.h"
#include "TevkWorldViewTray.h"
#include "TevkWorldViewTrayCollisioner.h"
#include "UpdateTevkWorldViewTransfrom.h"
#include "ViewerNameUpdater.h"
#include "WorldViewDrawCallBack.h"

// Members are initialised in the order the class declares them, not the order of this list. tray,
// boundingBox and camera must therefore be declared before trayCollisioner, boundingBoxUpdater and
// rotateCenterUpdater, which take their raw pointers here.
TevkWorldViewPrivate::TevkWorldViewPrivate(TevkWorldView* view)
    : q(view), instanceContainer(QSharedPointer<TevkSegmentsShowNode>::create()),
      sceneRoot(QSharedPointer<TevkGroup>::create()), camera(QSharedPointer<TevkWorldViewTransfrom>::create()),
      trackBallHolder(QSharedPointer<TevkPositionAttitudeTransfrom>::create()),
      normalIndicatorHolder(QSharedPointer<TevkPositionAttitudeTransfrom>::create()),
      hemispheroidHolder(QSharedPointer<TevkPositionAttitudeTransfrom>::create()),
      tray(QSharedPointer<TevkWorldViewTray>::create()), trayIndicator(QSharedPointer<TevkViewTrayIndicator>::create()),
      normalIndicator(QSharedPointer<TevkNormalIndicator>::create()),
      hemispheroidIndicator(QSharedPointer<TevkHemispheroidIndicator>::create()),
      trackBall(QSharedPointer<TevkTrackBall>::create()), boundingBox(QSharedPointer<TevkBox>::create()),
      translateIndicator(QSharedPointer<TevkBillBoard>::create()),
      scaleIndicator(QSharedPointer<TevkBillBoard>::create()), threeViewGroup(QSharedPointer<TevkGroup>::create()),
      overViewGroup(QSharedPointer<TevkGroup>::create()),
      drawCallBack(QSharedPointer<WorldViewDrawCallBack>::create(view)),
      nameUpdater(QSharedPointer<ViewerNameUpdater>::create(view)),
      trayCollisioner(QSharedPointer<TevkWorldViewTrayCollisioner>::create(tray.data())),
      boundingBoxUpdater(QSharedPointer<TevkDrawBoundingBoxUpdater>::create(boundingBox.data())),
      rotateCenterUpdater(QSharedPointer<TevkTrayRotateCenterUpdater>::create(camera.data())),
      cameraCallback(QSharedPointer<UpdateTevkWorldViewTransfrom>::create(QStringLiteral("TrayAnimation"), view)),
      renderVisitor(QSharedPointer<TevkRenderSceneVistor>::create()),
      updateVisitor(QSharedPointer<TevkUpdateVisitor>::create()),
      hoveredInstanceStateSet(QSharedPointer<TevkStateSet>::create()),
      hoveredSupportStateSet(QSharedPointer<TevkStateSet>::create()),
      tempSupportStateSet(QSharedPointer<TevkStateSet>::create()),
      animationManager(QSharedPointer<BasicAnimationManager>::create()),
      instanceManager(QSharedPointer<TevkModelInstanceManager>::create()),
      supportManager(QSharedPointer<TevkSupportManager>::create(nullptr))
{
    // These are plain pointers for the wiring below; ownership stays with the shared pointers of
    // this record.
    TevkModelInstanceManager* instances = instanceManager.data();
    TevkSupportManager* supports = supportManager.data();

    // Thousands of supports that stay put between frames: a still frame replays what the last
    // one drew below the container instead of walking it.
    instanceContainer->setRenderListKept(true);
    // Goes with the flag set on the container just above: one marks the node, the other sets up
    // the visitor that draws it.
    renderVisitor->setKeepsRenderLists(true);

    // The container is both managers' parent node: models and their supports hang side by side.
    instances->setInstanceContainerNode(instanceContainer);
    // The collisioner listens to the box of all models, while the other two follow the selected
    // ones. Each registration passes a raw pointer and needs its matching unregister call in the
    // destructor.
    instances->registerAllBoundingBoxChangedListener(trayCollisioner.data());
    instances->registerSelectedBoundingBoxChangedListener(boundingBoxUpdater.data());
    instances->registerSelectedBoundingBoxChangedListener(rotateCenterUpdater.data());
    supports->setPSupportContainerNode(instanceContainer);
    instances->setSelectedModelChangedDelegate(supports);
    // The view owns both managers, so mirroring and duplicating models with supports work
    // before any workspace exists.
    instances->setSupportManager(supports);
    // Qt drops this connection by itself when either manager is destroyed, so the destructor has
    // no disconnect for it.
    QObject::connect(supports, &TevkSupportManager::sig_supportChanged, instances,
                     &TevkModelInstanceManager::onSupportChanged);
}

// Members would otherwise be destroyed in reverse order of declaration, so the explicit resets at
// the end fix the order whatever the class layout. A listener newly registered in the constructor
// has to be unregistered here as well.
TevkWorldViewPrivate::~TevkWorldViewPrivate()
{
    // The managers go before the listeners and nodes they call; unregistering first keeps a
    // manager's own teardown from reaching a listener of this record.
    if (instanceManager) {
        instanceManager->unregisterAllBoundingBoxChangedListener(trayCollisioner.data());
        instanceManager->unregisterSelectedBoundingBoxChangedListener(boundingBoxUpdater.data());
        instanceManager->unregisterSelectedBoundingBoxChangedListener(rotateCenterUpdater.data());
        instanceManager->setRequestDrawCallBack(nullptr);
        instanceManager->setViewerNameListener(nullptr);
    }
    if (supportManager)
        supportManager->setRequestDrawCallBack(nullptr);
    // The support manager goes first, so the model manager, which receives its signal, still
    // exists while it is torn down.
    supportManager.reset();
    instanceManager.reset();
}
