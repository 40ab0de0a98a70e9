// Escape never acts on a file: the questions before deleting a job, deleting all jobs of the list
// and replacing a job by an SLC conversion are shown for real (their own modal loop) and left with
// the Escape key or by closing their window; every file stays as it was.
#include "LibraryUI.h"
#include "TevkLocalJobsPage.h"
#include "TevkMessageBox.h"
#include "TevkModalAnswerer.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSlcFile.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "TevkUtils.h"
#include "convertButtonWidget.h"
#include "helper_library.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Each file of the folder with its content.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out.insert(name, f.readAll());
    }
    return out;
}

// Leaves the next modal dialog by the Escape key (where a person's key goes: the focused
// control, which passes it on) or by closing its window; notes what it showed.
class LeaveQuestion : public QObject
{
public:
    LeaveQuestion(QString way, QString shot) : m_way(std::move(way)), m_shot(std::move(shot))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (m_clock.elapsed() > 8000) {
                m_timer.stop();
                if (dialog)
                    dialog->close(); // never hang
                return;
            }
            if (!dialog || !dialog->isVisible())
                return;
            m_timer.stop();
            text += TevkModalAnswerer::labelTexts(dialog);
            TevkTestScreens::saveScreenshot(dialog, m_shot);
            TevkModalAnswerer::leave(dialog, m_way == QLatin1String("escape"));
        });
        m_clock.start();
        m_timer.start();
    }
    QString text;

private:
    QString m_way;
    QString m_shot;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace

class TestEscapeKeepsFiles : public QObject
{
    Q_OBJECT
private:
    int m_resin = 0;

private slots:
    void initTestCase()
    {
        m_resin = addSlcTestResin("escape slc");
        TevkUtils::setPrinterTypeName("TORVU 2");
        TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU 2");
        TevkMessageBox::setAnswerHook(nullptr); // the real boxes, in their own modal loop
    }

    void questionLeftKeepsFiles_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("expect");
        for (const char* way : {"escape", "window"}) {
            const QString w = QString::fromLatin1(way);
            const char* tag = w == "escape" ? "Escape" : "window closed";
            QTest::addRow("delete a job, %s", tag) << "delete" << w << "from the disk?";
            QTest::addRow("delete all jobs, %s", tag) << "delete all" << w << "Delete all";
            QTest::addRow("replace a job by a conversion, %s", tag) << "replace" << w << "Do you want to replace it?";
        }
    }
    void questionLeftKeepsFiles()
    {
        QFETCH(QString, question);
        QFETCH(QString, way);
        QFETCH(QString, expect);
        QTemporaryDir dir;
        const QString shot =
            QStringLiteral("escape_") +
            QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
        if (question == "replace") {
            {
                QFile slc(dir.filePath("part.slc"));
                QVERIFY(slc.open(QIODevice::WriteOnly));
                slc.write(TevkSlcFile::twoSquareLayers());
            }
            QVERIFY(writeFile(dir.path(), "part_TORVU 2.kstl", "old job"));
            const auto before = contents(dir.path());
            convertButtonWidget control;
            LeaveQuestion leave(way, shot);
            control.setInputFileName(dir.filePath("part.slc"));
            control.recieveConvertParam(dir.path(), "escape slc", m_resin);
            QVERIFY2(leave.text.contains(expect), qPrintable(leave.text));
            QVERIFY(control.isOnStartPage());
            QTest::qWait(300);
            QCOMPARE(contents(dir.path()), before);
            return;
        }
        // The history list of the printer type: two jobs of its format.
        const QString history = CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR");
        for (const char* name : {"e1.kstl", "e2.kstl"})
            QVERIFY(writeFile(history, name, name));
        const auto before = contents(history);
        LibraryUI page;
        page.show();
        emit page.tree()->itemClicked(page.treeItem(LibraryUI::kHistory), 0);
        QTRY_VERIFY(page.localTable()->item(0, 1));
        page.localTable()->setCurrentCell(0, 1);
        {
            LeaveQuestion leave(way, shot);
            if (question == "delete")
                page.jobsPage()->onDeleteFile();
            else
                page.jobsPage()->onDeleteAllFile();
            QVERIFY2(leave.text.contains(expect), qPrintable(leave.text));
        }
        QTest::qWait(100);
        QCOMPARE(contents(history), before);
        for (const char* name : {"e1.kstl", "e2.kstl"})
            QFile::remove(QDir(history).filePath(name));
    }
};

TEVK_TEST_MAIN(TestEscapeKeepsFiles)
#include "tst_escape_keeps_files.moc"
