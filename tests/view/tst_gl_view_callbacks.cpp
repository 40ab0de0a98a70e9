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
    void nullViewIgnoresNames();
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

void TestViewCallbacks::nullViewIgnoresNames()
{
    ViewerNameUpdater updater(nullptr);
    updater.nameChanged("ignored");
    WorldViewDrawCallBack callback(nullptr);
    callback.requestDraw();
}

TEVK_TEST_MAIN(TestViewCallbacks)
#include "tst_gl_view_callbacks.moc"
