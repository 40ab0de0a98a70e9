// The sign-in dialog on a system whose locale is Spanish: a process of its own, since the system
// locale is read once.
#include "TevkLoginWin.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QLocale>
#include <QPushButton>

class TestNetLoginEs : public QObject
{
    Q_OBJECT
private slots:
    void spanishSizes();
};

void TestNetLoginEs::spanishSizes()
{
    QVERIFY(QLocale::system().name().startsWith("es_"));
    TevkLoginWin dialog;
    QCOMPARE(dialog.size(), QSize(360, 400));
    QCOMPARE(dialog.findChild<QPushButton*>("forgetpassword")->size(), QSize(150, 22));
    QCOMPARE(dialog.findChild<QPushButton*>("signin")->size(), QSize(110, 28));
    QCOMPARE(dialog.findChild<QPushButton*>("signup")->size(), QSize(110, 22));
    dialog.show();
    // The frame follows the size: the close button sits 35 from the right edge.
    QCOMPARE(dialog.findChild<QPushButton*>("m_pBtnAboutusClose")->pos(), QPoint(360 - 35, 15));
}

int main(int argc, char** argv)
{
    qputenv("LC_ALL", "es_ES.UTF-8");
    TevkTestEnv::isolate("TestNetLoginEs");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestNetLoginEs tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_login_es.moc"
