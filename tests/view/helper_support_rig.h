#pragma once

// The shown view the support GUI tests drive with real input. Inline, because a helper source
// here would be linked into every view test.
#include "helper_loaded_model.h"
#include "helper_supports.h"

#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuaternion>
#include <QtTest>

// A shown view over a box standing on two supports, seen from the front and a little above, in
// the support edit mode. One for the whole program: the support parts' shared meshes belong to
// the first view's context.
struct Rig
{
    using Entry = TevkModelInstanceManager::InstanceEntry;

    Rig()
    {
        view.resize(800, 600);
        view.getModelInstanceManager()->setUndoRedoStack(&undo);
        supports()->setUndoRedoStack(&undo);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto entry = QSharedPointer<Entry>::create();
        entry->instance = loadedModel(boxMesh({-10, -10, 10}, {10, 10, 20}));
        entry->name = QStringLiteral("box.stl");
        TestSupports s = makeSupports(entry->instance.data(), {{-5, 0, 10}, {5, 0, 10}}, false);
        chains = s.chains;
        entry->supportGroup = s.group;
        entry->supportList = s.list;
        model = entry->instance.data();
        view.getModelInstanceManager()->addInstanceEntryListWithoutLocation({entry});
        view.getModelInstanceManager()->deselectAllInstances();
        TevkWorldViewPrivate* d = view.viewPrivate();
        d->camera->reset();
        d->camera->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, -80));
        d->camera->setPosition(QVector3D());
        view.onOperationModeChanged(6);
        paint();
        undo.clear();
        TevkSupportParam::Instance()->setShowAllSupport(true);
    }
    // Back to the state the constructor left: edit mode Normal, nothing selected or drawn, both
    // heads vertical, no steps.
    void reset()
    {
        view.onOperationModeChanged(6);
        TevkSupportParam::Instance()->setEditModeStyle(TevkSupportParam::Normal);
        TevkSupportParam::Instance()->setShowAllSupport(true);
        supports()->onCancelDragingGenerateSupport();
        supports()->onInternalDeselectSupport();
        for (TestChain& c : chains) {
            c.head->direction = QVector3D(0, 0, 1);
            supports()->updateHeadLength(c.head->length, c.nodes[1].data());
        }
        undo.clear();
        paint();
    }

    TevkSupportManager* supports() const { return view.getSupportManager(); }
    void paint() { view.grabFramebuffer(); }
    QPoint at(const QVector3D& point)
    {
        const QVector3D window = view.obtainWorldViewTrayMVPWMatrix().map(point);
        return QPoint(qRound(window.x()), view.height() - qRound(window.y()));
    }
    void move(const QPoint& pos, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent event(QEvent::MouseMove, pos, view.mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }
    void press(const QPoint& pos) { QTest::mousePress(&view, Qt::LeftButton, {}, pos); }
    void release(const QPoint& pos) { QTest::mouseRelease(&view, Qt::LeftButton, {}, pos); }
    // A pixel of a support's body, found by its picks around the body's middle.
    QPoint onBody(int chain = 0)
    {
        const QPoint centre = at({chain == 0 ? -5.0f : 5.0f, 0, 4.5f});
        for (int dy = -8; dy <= 8; dy += 2)
            for (int dx = -8; dx <= 8; dx += 2) {
                TevkSupportInstance* s = view.getSupportByScreen(centre + QPoint(dx, dy), false);
                if (s && s->treeRelation() == chains[chain].body)
                    return centre + QPoint(dx, dy);
            }
        return QPoint(-1, -1);
    }
    int containerChildren() const { return int(supports()->getSupportContainerNode()->getNumChildren()); }

    TevkWorldView view;
    TevkUndoStack undo;
    TevkModelInstance* model = nullptr;
    QVector<TestChain> chains;
};
