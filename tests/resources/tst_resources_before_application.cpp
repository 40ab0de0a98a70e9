// The bundles register themselves while the program is loaded, so the device table can be read
// by the very first statement of main(), before any application object exists. This test has
// its own main() for that reason: it opens the files first and reports afterwards.
#include "TevkTestEnv.h"

#include <QApplication>
#include <QFile>

namespace {

struct EarlyRead
{
    bool opened = false;
    qint64 size = 0;
    bool shaderOpened = false;
    bool pictureOpened = false;
};
EarlyRead g_early;

} // namespace

class TestResourcesBeforeApplication : public QObject
{
    Q_OBJECT
private slots:
    void deviceTableOpensBeforeTheApplication()
    {
        QVERIFY(g_early.opened);
        QVERIFY(g_early.size > 0);
        QCOMPARE(g_early.size, QFile(":/configure/DeviceConfig.xml").size());
    }
    void otherBundlesAreThereToo()
    {
        QVERIFY(g_early.shaderOpened);
        QVERIFY(g_early.pictureOpened);
    }
};

int main(int argc, char** argv)
{
    {
        QFile table(":/configure/DeviceConfig.xml");
        g_early.opened = table.open(QIODevice::ReadOnly);
        g_early.size = g_early.opened ? table.readAll().size() : 0;
        g_early.shaderOpened = QFile(":/vshaderRendFaceForSupport.glsl").open(QIODevice::ReadOnly);
        g_early.pictureOpened = QFile(":/img/image/wait.gif").open(QIODevice::ReadOnly);
    }
    TevkTestEnv::isolate("TestResourcesBeforeApplication");
    QApplication app(argc, argv);
    TestResourcesBeforeApplication tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_resources_before_application.moc"
