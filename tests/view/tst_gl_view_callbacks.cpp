// The 3D view's answers to the instance manager: repaint requests and the shown name.
#include "TevkTestEnv.h"

#include "TevkWorldView.h"
#include "ViewerNameUpdater.h"
#include "WorldViewDrawCallBack.h"

#include <QLabel>

namespace {
// Counts the paint events that reach it.
class CountingView : public TevkWorldView
{
public:
    int paints = 0;

protected:
    void paintGL() override { ++paints; }
};
} // namespace

class TestViewCallbacks : public QObject
{
    Q_OBJECT
private slots:
    void repaintRequestsMerge();
    void nameReachesTheLabel();
    void callbacksReachOnlyTheirLiveView();
};

void TestViewCallbacks::repaintRequestsMerge()
{
    CountingView view;
    view.resize(64, 64);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.paints > 0);
    QTest::qWait(50);
    const int before = view.paints;
    WorldViewDrawCallBack callback(&view);
    TevkModelInstanceManager::RequestDrawCallBack& asInterface = callback;
    for (int i = 0; i < 5; ++i)
        asInterface.requestDraw();
    QTRY_VERIFY(view.paints > before);
    QTest::qWait(100);
    QCOMPARE(view.paints, before + 1);
}

void TestViewCallbacks::nameReachesTheLabel()
{
    TevkWorldView view;
    ViewerNameUpdater updater(&view);
    TevkModelInstanceManager::NameChangedListener& listener = updater;
    listener.nameChanged("gear.stl");
    QCOMPARE(view.getViewerShowName(), QString("gear.stl"));
    QCOMPARE(view.findChild<QLabel*>("sceneNameLabel")->text(), QString("gear.stl"));
}

void TestViewCallbacks::callbacksReachOnlyTheirLiveView()
{
    // The managers keep calling the callbacks of a view that has been closed, or of none: the
    // view that is still open shows only what was sent to its own callbacks.
    CountingView shown;
    shown.resize(64, 64);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QTRY_VERIFY(shown.paints > 0);
    ViewerNameUpdater shownName(&shown);
    shownName.nameChanged("gear.stl");

    auto* closed = new CountingView;
    ViewerNameUpdater closedName(closed);
    WorldViewDrawCallBack closedDraw(closed);
    delete closed;
    ViewerNameUpdater noName(nullptr);
    WorldViewDrawCallBack noDraw(nullptr);
    QTest::qWait(50);
    const int before = shown.paints;

    for (TevkModelInstanceManager::NameChangedListener* listener :
         std::initializer_list<TevkModelInstanceManager::NameChangedListener*>{&closedName, &noName})
        listener->nameChanged("other.stl");
    for (TevkModelInstanceManager::RequestDrawCallBack* callback :
         std::initializer_list<TevkModelInstanceManager::RequestDrawCallBack*>{&closedDraw, &noDraw})
        callback->requestDraw();
    QTest::qWait(100);
    QCOMPARE(shown.paints, before);
    QCOMPARE(shown.getViewerShowName(), QString("gear.stl"));
    QCOMPARE(shown.findChild<QLabel*>("sceneNameLabel")->text(), QString("gear.stl"));
}

TEVK_TEST_MAIN(TestViewCallbacks)
#include "tst_gl_view_callbacks.moc"
