#pragma once
// What the plate tests share: a worker task held as long as a test needs it, the plate as a
// change would show it, and message boxes answered later, from inside their own modal loops.

#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainImpl.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressHandler.h"
#include "TevkSaveFileDialog.h"
#include "TevkSupportManager.h"
#include "TevkUndoStack.h"
#include "helper_workspace.h"

#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest/QtTest>

#include <atomic>
#include <functional>

namespace PlateTesting {

// Holds the first worker task whose progress title starts with one of the prefixes ("a|b") at
// its first report, on the worker's own thread, until released: the task runs as long as the test
// needs it to.
class TaskHold
{
public:
    explicit TaskHold(const QString& prefixes) : m_prefixes(prefixes.split(QLatin1Char('|')))
    {
        TevkProgressHandler::installMaker([this] { return new Handler(this); });
    }
    ~TaskHold()
    {
        release();
        TevkProgressHandler::installMaker(nullptr);
    }
    void release() { m_released = true; }
    bool held() const { return m_held; }

private:
    class Handler : public TevkProgressHandler
    {
    public:
        explicit Handler(TaskHold* hold) : m_hold(hold) {}
        void update(float) override
        {
            bool ours = false;
            for (const QString& prefix : m_hold->m_prefixes)
                ours = ours || title.startsWith(prefix);
            if (!ours || m_hold->m_released)
                return;
            m_hold->m_held = true;
            while (!m_hold->m_released)
                QThread::msleep(2);
        }

    private:
        TaskHold* m_hold;
    };

    QStringList m_prefixes;
    std::atomic_bool m_held{false};
    std::atomic_bool m_released{false};
};

// What a change of the plate would show: its models, their selection, what hangs in the scene and
// where the undo history stands.
struct Plate
{
    QVector<TevkModelInstance*> models;
    QVector<TevkModelInstance*> selected;
    int sceneNodes = 0;
    int steps = 0;
    int stepIndex = 0;
    QString sceneName;

    static Plate of(TevkLayout* page)
    {
        TevkModelInstanceManager* manager = page->getModelInstanceManager();
        Plate plate;
        plate.models = manager->getAllInstances();
        plate.selected = manager->getSelectedInstance();
        plate.sceneNodes = int(page->getSupportManager()->getSupportContainerNode()->getNumChildren());
        plate.steps = page->undoStack()->count();
        plate.stepIndex = page->undoStack()->index();
        plate.sceneName = manager->getSceneName();
        return plate;
    }
    bool operator==(const Plate& o) const
    {
        return models == o.models && selected == o.selected && sceneNodes == o.sceneNodes && steps == o.steps &&
               stepIndex == o.stepIndex && sceneName == o.sceneName;
    }
};

// The files the plate's models came from, by name: a freed model's address may come back for the
// next one.
inline QStringList modelFiles(TevkModelInstanceManager* manager)
{
    QStringList names;
    for (const auto& entry : manager->getAllInstanceEntryList())
        names << QFileInfo(entry->name).fileName();
    return names;
}

template <typename T> T* worker(TevkLayout* page)
{
    for (QObject* object : page->workers())
        if (auto* found = qobject_cast<T*>(object))
            return found;
    return nullptr;
}

// The window shown on the workspace with box and cube on the plate, box selected, and an undo and
// a redo step at hand (the deletion of cube, undone).
inline void preparePlate(TevkMainWindow& w, const QString& box, const QString& cube)
{
    tevkShowMainWindow(w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setExecuteFlag(1);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU"));
    TevkLayout* p = w.displayWidget()->workspace();
    QSignalSpy placed(p, &TevkLayout::filesPlaced);
    p->loadingFiles({box, cube});
    QVERIFY(QTest::qWaitFor([&] { return placed.count() > 0 && !p->isBusy(); }, 30000));
    TevkModelInstanceManager* models = p->getModelInstanceManager();
    QCOMPARE(models->getAllInstances().size(), 2);
    models->selectInstanceWithClear(models->getAllInstances().at(0));
    models->removeInstanceEntry(models->getAllInstance().at(1));
    p->undoStack()->undo();
    QCOMPARE(models->getAllInstances().size(), 2);
    QVERIFY(p->undoStack()->canRedo());
}

// A project of the one model, written by the program itself.
inline void writeProjectOf(const QString& model, const QString& project)
{
    WorkspaceTesting::Window w;
    WorkspaceTesting::BoxLog boxes;
    QVERIFY(w.open({model}));
    CROSS_OS_SetSaveFileDialogAnswer([project] { return project; });
    w.layout()->sceneSave();
    QVERIFY(w.waitIdle());
    CROSS_OS_SetSaveFileDialogAnswer(nullptr);
    QVERIFY(QFileInfo(project).size() > 0);
}

inline QString boxText(TevkMessageBox& box, const char* label)
{
    const auto* found = box.findChild<QLabel*>(QLatin1String(label));
    return found ? found->text() : QString();
}

// Answers every box as a person would: the box opens for real, modal, with its own event loop,
// and stays open until the condition of the first rule whose words its text contains holds; then
// it is answered with that rule's answer. A box no rule names is closed at once.
class LaterBoxes
{
public:
    struct Rule
    {
        QString words;
        int answer = TevkMessageBox::Closed;
        std::function<bool()> when; // null: at once (still from inside the box's loop)
    };

    LaterBoxes()
    {
        TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
            const QString text = boxText(box, "m_pMessageboxLabelText");
            shown << boxText(box, "m_pMessageboxLabelTitle") + QLatin1Char('|') + text;
            Rule rule;
            for (const Rule& candidate : rules) {
                if (text.contains(candidate.words)) {
                    rule = candidate;
                    break;
                }
            }
            open << text;
            QTimer look;
            look.setInterval(5);
            QObject::connect(&look, &QTimer::timeout, &box, [&box, rule] {
                if (!rule.when || rule.when())
                    box.done(rule.answer);
            });
            look.start();
            const int answer = box.exec();
            open.removeOne(text);
            return answer;
        });
    }
    ~LaterBoxes() { TevkMessageBox::setAnswerHook(nullptr); }

    void on(const QString& words, int answer, std::function<bool()> when = nullptr)
    {
        rules << Rule{words, answer, std::move(when)};
    }
    bool isOpen(const QString& words) const
    {
        for (const QString& text : open)
            if (text.contains(words))
                return true;
        return false;
    }

    QList<Rule> rules;
    QStringList shown; // "title|text" of every box, in the order they opened
    QStringList open;  // the texts of the boxes open now, innermost last
};

} // namespace PlateTesting

namespace QTest {
template <> inline char* toString(const PlateTesting::Plate& p)
{
    return QTest::toString(QStringLiteral("%1 models, %2 selected, %3 nodes, step %4 of %5, '%6'")
                               .arg(p.models.size())
                               .arg(p.selected.size())
                               .arg(p.sceneNodes)
                               .arg(p.stepIndex)
                               .arg(p.steps)
                               .arg(p.sceneName));
}
} // namespace QTest
