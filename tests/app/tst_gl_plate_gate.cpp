// The plate while a worker task reads it, through the program's own window: every way onto the
// plate from outside the page's guarded controls (a later start's hand-over of a project or a
// print, the Library's open, a drop, a clear, the toolbar's Undo and Redo) leaves the plate as it
// is while the task runs, and afterwards has done what the user was told. New Project and every
// clear leave nothing of the old plate behind.
#include "LibraryUI.h"
#include "TevkCloudAddress.h"
#include "TevkCreateSupports.h"
#include "TevkDeviceInformationBar.h"
#include "TevkGroup.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainImpl.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLoader.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkProgressHandler.h"
#include "TevkSaveFileDialog.h"
#include "TevkSliceWoker.h"
#include "TevkSupportManager.h"
#include "TevkSupportUIContainer.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"
#include "helper_plate.h"
#include "helper_workspace.h"

#include <QBuffer>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QtTest/QtTest>

#include <quazip.h>
#include <quazipfile.h>

#include <atomic>

using namespace PlateTesting;
using namespace WorkspaceTesting;

namespace {

// A project archive of one document, as the program writes it.
QByteArray projectArchive(const QByteArray& document)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QuaZip zip(&buffer);
    zip.setAutoClose(false);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("scene.info"))))
        return {};
    entry.write(document);
    entry.close();
    zip.close();
    return buffer.data();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers the boxes: the gate's question with the row's answer, "save the current project?" with
// its refusing button, "save before printing?" with No, anything else closed.
class Answers
{
public:
    explicit Answers(int gateAnswer)
    {
        TevkMessageBox::setAnswerHook([this, gateAnswer](TevkMessageBox& box) {
            const QString title = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelTitle"))->text();
            const QString text = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelText"))->text();
            shown << title + "|" + text;
            if (text.contains(QLatin1String(". Stop ")))
                return gateAnswer;
            if (text == QLatin1String("Would you like to save current project?"))
                return int(TevkMessageBox::Cancel);
            if (text.contains(QLatin1String("Do you want to save changes")))
                return int(TevkMessageBox::No);
            return int(TevkMessageBox::Closed);
        });
    }
    ~Answers() { TevkMessageBox::setAnswerHook(nullptr); }
    QStringList shown;
};

} // namespace

class TestPlateGate : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    const QString m_type = QStringLiteral("TORVU");

    static TevkLayout* page(TevkMainWindow& w) { return w.displayWidget()->workspace(); }
    static QPushButton* button(TevkMainWindow& w, const char* name)
    {
        return page(w)->findChild<QPushButton*>(QLatin1String(name));
    }
    // The gate's word in the status bar: what waits (at its right end), else what became of the
    // last request (in its main place).
    static QString notice(TevkMainWindow& w)
    {
        const auto* label = page(w)->findChild<QLabel*>(QStringLiteral("plateGateNotice"));
        if (label && !label->text().isEmpty())
            return label->text();
        return page(w)->progressBar()->message();
    }

    // The window on the workspace, with box.stl and cube.stl on the plate, box.stl selected, and
    // a redo step at hand: the deletion of cube.stl, undone.
    static void generate(TevkMainWindow& w)
    {
        button(w, "ToolSupport")->click();
        auto* panels = page(w)->worldView()->findChild<TevkSupportUIContainer*>();
        QVERIFY(panels && panels->isVisible());
        auto* lift = panels->findChild<QDoubleSpinBox*>(QStringLiteral("m_ModelHeight"));
        lift->setFocus();
        lift->selectAll();
        QTest::keyClicks(lift, QStringLiteral("5"));
        QTest::keyClick(lift, Qt::Key_Return);
        panels->findChild<QPushButton*>(QStringLiteral("m_pBtnGenerateSupport"))->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TevkMainWindow::setBackgroundServicesEnabled(false);
        TevkCloudAddress::setBase("http://127.0.0.1:9");
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(m_type);
        writeBoxStl(path("box.stl"), QVector3D(20, 20, 6));
        writeBoxStl(path("cube.stl"), QVector3D(8, 8, 8));
        // Enough vertices for the loader to report its progress, where the hold catches it.
        writeManyCubesStl(path("more.stl"), 2500);
        writeBoxStl(path("print.stl"), QVector3D(10, 10, 10));
        writeBoxStl(path("project_model.stl"), QVector3D(12, 12, 12));
        writeProjectOf(path("project_model.stl"), path("plate.tevk"));
        // Projects that cannot be read: bytes that are no archive, a model without its mesh, a
        // mesh whose triangles name corners it does not have.
        QByteArray garbage(4096, '\0');
        QRandomGenerator bytes(7);
        for (char& b : garbage)
            b = char(bytes.bounded(256));
        QVERIFY(writeBytes(path("garbage.tevk"), garbage));
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scene Version=\"2.6.1.11\"><Resource>"
                                "<Models><Model name=\"m\">";
        const QByteArray tail = "<Objects><Object/></Objects></Model></Models></Resource></Scene>\n";
        const QByteArray mesh = "<Meshes><Mesh><Vertexes><Vertex x=\"0\" y=\"0\" z=\"0\"/><Vertex x=\"9\" y=\"0\" "
                                "z=\"0\"/><Vertex x=\"0\" y=\"9\" z=\"0\"/></Vertexes><Triangles><Triangle v1=\"0\" "
                                "v2=\"1\" v3=\"7\"/></Triangles></Mesh></Meshes>";
        QVERIFY(writeBytes(path("no_mesh.tevk"), projectArchive(head + tail)));
        QVERIFY(writeBytes(path("broken_mesh.tevk"), projectArchive(head + mesh + tail)));
    }

    void waysOntoThePlateWhileATaskRuns_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("task");
        QTest::addColumn<int>("answer"); // to the gate's question; -1: none is asked
        QTest::addColumn<QString>("outcome");

        struct Way
        {
            const char* name;
            int answer;
            const char* outcome;
        };
        // Each answer to the question once per task: stop the task and open, open after it, or
        // give the request up.
        const Way ways[] = {
            {"project handed over", TevkMessageBox::Yes, "opened"},
            {"Library example", TevkMessageBox::No, "opened"},
            {"project dropped", TevkMessageBox::Cancel, "given up"},
            {"print handed over", -1, "printed"},
            {"toolbar Undo", -1, "refused"},
            {"toolbar Redo", -1, "refused"},
            {"clear", -1, "refused"},
        };
        for (const char* task : {"supports", "slicing", "loading"}) {
            for (const Way& way : ways)
                QTest::addRow("%s during %s", way.name, task) << way.name << task << way.answer << way.outcome;
        }
    }

    void waysOntoThePlateWhileATaskRuns()
    {
        QFETCH(QString, way);
        QFETCH(QString, task);
        QFETCH(int, answer);
        QFETCH(QString, outcome);
        const QString project = path("plate.tevk");

        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        const QVector<TevkModelInstance*> before = models->getAllInstances();
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        Answers boxes(answer);

        // Whether the held task ran to its end: the first of its two last words.
        QStringList ends;
        QObject listener; // goes before the list it writes to
        if (task == "supports") {
            auto* generator = worker<TevkCreateSupports>(p);
            connect(generator, &TevkCreateSupports::sig_generateCommand, &listener, [&] { ends << "done"; });
            connect(generator, &TevkCreateSupports::sig_generateFinish, &listener, [&] { ends << "stopped"; });
        } else if (task == "slicing") {
            auto* slicer = worker<TevkSliceWoker>(p);
            connect(slicer, &TevkSliceWoker::sliceWorkFinished, &listener, [&] { ends << "done"; });
            connect(slicer, &TevkSliceWoker::sliceWorkFailed, &listener, [&] { ends << "stopped"; });
        } else {
            auto* loader = worker<TevkModelLoader>(p);
            connect(loader, &TevkModelLoader::loadModelFinished, &listener, [&] { ends << "done"; });
            connect(loader, &TevkModelLoader::taskCanceled, &listener, [&] { ends << "stopped"; });
        }

        TaskHold hold(task == "supports" ? "Generating" : task == "slicing" ? "Preprocessing|Slicing" : "Loading");
        if (task == "supports") {
            generate(w);
        } else if (task == "slicing") {
            button(w, "ToolSlice")->click();
            p->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
        } else {
            p->loadingFiles({path("more.stl")});
        }
        QVERIFY(QTest::qWaitFor([&] { return hold.held(); }, 30000));
        QVERIFY(p->isBusy());
        const Plate held = Plate::of(p);

        if (way == "project handed over") {
            w.handleFields({project});
        } else if (way == "Library example") {
            emit w.displayWidget()->libraryUI()->openFileRequested(project);
        } else if (way == "project dropped") {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(project)});
            QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            static_cast<QObject*>(p)->event(&drop); // as the drag manager delivers it
        } else if (way == "print handed over") {
            w.handleFields({path("print.stl"), m_type, "No Such Resin", "0.05"});
        } else if (way == "toolbar Undo" || way == "toolbar Redo") {
            QPushButton* tool = button(w, way == "toolbar Undo" ? "MenuUndo" : "MenuRedo");
            QVERIFY(!tool->isEnabled());
            // Reached however it may be: the slot of an enabled button.
            emit tool->clicked(false);
        } else if (way == "clear") {
            p->sceneClear();
        }
        // Every way has reached the gate by now: the print too, which waits there from its arrival.
        QCOMPARE(Plate::of(p), held);
        QVERIFY(p->isBusy());

        const QString gateQuestions = boxes.shown.filter(". Stop ").join('\n');
        if (answer >= 0) {
            const QString running = task == "supports"  ? "Supports are being generated. Stop them"
                                    : task == "slicing" ? "The plate is being sliced. Stop slicing"
                                                        : "Files are being opened. Stop opening them";
            QCOMPARE(gateQuestions, QStringLiteral("Open|%1 and open plate.tevk?").arg(running));
        } else {
            QVERIFY2(gateQuestions.isEmpty(), qPrintable(gateQuestions));
        }
        if (outcome == "opened" || outcome == "printed")
            QVERIFY2(notice(w).startsWith(outcome == "opened" ? "Will open plate.tevk" : "Will print print.stl"),
                     qPrintable(notice(w)));
        else
            QVERIFY2(notice(w).startsWith("Not done: "), qPrintable(notice(w)));

        hold.release();
        QVERIFY(QTest::qWaitFor([&] { return !ends.isEmpty(); }, 60000));
        QCOMPARE(ends.first(), QString(answer == TevkMessageBox::Yes ? "stopped" : "done"));

        if (outcome == "opened") {
            QVERIFY(QTest::qWaitFor([&] { return models->getSceneName() == project && !p->isBusy(); }, 60000));
            QCOMPARE(modelFiles(models), QStringList{"project_model.stl"});
        } else if (outcome == "printed") {
            const QString refusal = "Error|Unknown Resin Type: No Such Resin .";
            QVERIFY(QTest::qWaitFor([&] { return boxes.shown.contains(refusal) && !p->isBusy(); }, 60000));
            QCOMPARE(modelFiles(models), QStringList{"print.stl"});
        } else {
            QVERIFY(QTest::qWaitFor([&] { return !p->isBusy(); }, 60000));
            QTest::qWait(300);
            const QVector<TevkModelInstance*> after = models->getAllInstances();
            QCOMPARE(after.mid(0, 2), before);
            QStringList kept{"box.stl", "cube.stl"};
            if (task == "loading")
                kept << "more.stl"; // the held load ran to its end
            QCOMPARE(modelFiles(models), kept);
            QVERIFY(models->getSceneName().isEmpty());
        }
        QVERIFY2(!notice(w).startsWith("Will "), qPrintable(notice(w))); // nothing waits any more
    }

    // A project that cannot be read changes nothing on the plate, whichever way it comes and
    // whatever the answer to the question whether to save first: the models, their selection,
    // the undo history and the project's name stay (the save names the plate), and the user is
    // told why.
    void unreadableProjectKeepsThePlate_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("saveAnswer"); // to "save current project?"; -1: not asked
        for (const char* file : {"garbage.tevk", "no_mesh.tevk", "broken_mesh.tevk"}) {
            QTest::addRow("%s handed over, not saved", file) << file << "handed over" << int(TevkMessageBox::Cancel);
            QTest::addRow("%s opened, saved first", file) << file << "Open" << int(TevkMessageBox::Yes);
            QTest::addRow("%s from the Library", file) << file << "Library" << -1;
        }
    }

    void unreadableProjectKeepsThePlate()
    {
        QFETCH(QString, file);
        QFETCH(QString, way);
        QFETCH(int, saveAnswer);
        const QString project = path(file);
        const QString saved = path("saved_first.tevk");
        QFile::remove(saved);

        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        CROSS_OS_SetSaveFileDialogAnswer([&] { return saved; });
        LaterBoxes boxes;
        boxes.on("save current project?", saveAnswer);
        boxes.on("Cannot open", TevkMessageBox::Yes);
        Plate before = Plate::of(p);
        if (saveAnswer == TevkMessageBox::Yes)
            before.sceneName = saved;

        if (way == "handed over") {
            w.handleFields({project});
        } else if (way == "Open") {
            TevkLayout::setOpenFileDialogAnswer([&] { return QStringList{project}; });
            button(w, "ToolOpen")->click();
            TevkLayout::setOpenFileDialogAnswer(nullptr);
        } else {
            emit w.displayWidget()->libraryUI()->openFileRequested(project);
        }
        // Named, with its reason.
        const QString said = "File Error|Cannot open " + project + ": ";
        QVERIFY2(
            QTest::qWaitFor([&] { return !boxes.shown.filter(said).isEmpty() && !p->isBusy() && boxes.open.isEmpty(); },
                            30000),
            qPrintable(boxes.shown.join('\n')));
        CROSS_OS_SetSaveFileDialogAnswer(nullptr);
        QCOMPARE(Plate::of(p), before);
        QCOMPARE(modelFiles(p->getModelInstanceManager()), QStringList({"box.stl", "cube.stl"}));
        QVERIFY(button(w, "MenuUndo")->isEnabled());
        QVERIFY(button(w, "MenuRedo")->isEnabled());
        QCOMPARE(boxes.shown.filter("save current project?").size(), saveAnswer < 0 ? 0 : 1);
        QCOMPARE(QFileInfo(saved).size() > 0, saveAnswer == TevkMessageBox::Yes);
    }

    // A support group that takes another one's place for the same model, or a part no record
    // holds, does not outlive the plate: New Project and the Library's open leave only what they
    // open.
    void clearLeavesNothing_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<QString>("clear");
        for (const char* leftover : {"supports taken over", "part owned by nothing"}) {
            QTest::addRow("%s, New Project", leftover) << leftover << "New Project";
            QTest::addRow("%s, Library open", leftover) << leftover << "Library open";
        }
    }

    void clearLeavesNothing()
    {
        QFETCH(QString, leftover);
        QFETCH(QString, clear);
        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        TevkSupportManager* supports = p->getSupportManager();
        const spTevkGroup container = supports->getSupportContainerNode();
        Answers boxes(TevkMessageBox::Closed);
        TevkModelInstance* box = models->getAllInstances().at(0);

        generate(w);
        QVERIFY(QTest::qWaitFor([&] { return !p->isBusy(); }, 120000));
        QVERIFY(supports->getSupportsByInstance(box)->size() > 0);
        if (leftover == "supports taken over") {
            // As a generation's result reaches the manager while the model still holds the
            // supports of the run before (the old ones given back under the running task).
            auto group = QSharedPointer<TevkGroup>::create();
            supports->onAddSupportsToInstance(box, group, spSupportInstanceList::create());
            supports->onGenerateSupportCommand();
            supports->onGenerateSupportFinish();
            QCOMPARE(int(container->getNumChildren()), 3); // two models, one group for the box
        } else {
            container->addChild(QSharedPointer<TevkGroup>::create());
        }

        if (clear == "New Project") {
            button(w, "MenuNew")->click();
            QVERIFY(boxes.shown.contains("New Project|Would you like to save current project?"));
            QVERIFY(!models->hasInstance());
            QCOMPARE(int(container->getNumChildren()), 0);
        } else {
            emit w.displayWidget()->libraryUI()->openFileRequested(path("plate.tevk"));
            QVERIFY(QTest::qWaitFor([&] { return models->hasInstance() && !p->isBusy(); }, 30000));
            QCOMPARE(models->getAllInstances().size(), 1);
            QCOMPARE(int(container->getNumChildren()), 1); // the project's model, without supports
        }
    }
};

TEVK_TEST_MAIN(TestPlateGate)
#include "tst_gl_plate_gate.moc"
