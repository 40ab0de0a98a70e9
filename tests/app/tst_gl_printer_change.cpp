// A printer change in the workspace: the job made afterwards is the one a fresh start makes for
// that printer, whatever printer came before; the job made before it is stale; and a number field
// left empty shows the value the job uses.
#include "TevkCloudAddress.h"
#include "TevkColorSlider.h"
#include "TevkDeviceInformationBar.h"
#include "TevkFakeDiscoveryResponder.h"
#include "TevkFakePrinterServer.h"
#include "TevkLayout.h"
#include "TevkLineEdit.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainImpl.h"
#include "TevkMainWindow.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterFinder.h"
#include "TevkPrinterSimulator.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSliceModelWidget.h"
#include "TevkTestEnv.h"
#include "TevkThicknessConfigWidget.h"
#include "TevkTitleWidget.h"
#include "TevkWorkspaceWindow.h"
#include "helper_workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest/QtTest>

#include <quazip.h>
#include <quazipfile.h>

using namespace WorkspaceTesting;

namespace {

constexpr int kFastModeResin = 6; // "kJVX GRAY", the one resin with the fast mode

// The printer groups the panels tell apart, and the fast mode where a resin allows it.
struct Group
{
    QString type;
    bool fastMode = false; // choose the fast-mode resin and switch the mode on in both panels
};

Group groupNamed(const QString& name)
{
    if (name == QLatin1String("image job"))
        return {QStringLiteral("TORVU C")};
    if (name == QLatin1String("first series"))
        return {QStringLiteral("TORVU")};
    if (name == QLatin1String("second series"))
        return {QStringLiteral("TORVU 2")};
    return {QStringLiteral("TORVU PLUS JVX"), true};
}

// A closed torus about the z axis (ring radius 15 mm, tube radius 5 mm) resting on the plate.
void writeTorusStl(const QString& path)
{
    const int around = 48, tube = 24;
    const auto point = [&](int i, int j) {
        const double u = 2 * M_PI * i / around, v = 2 * M_PI * j / tube;
        const double r = 15.0 + 5.0 * std::cos(v);
        return QVector3D(float(r * std::cos(u)), float(r * std::sin(u)), float(5.0 + 5.0 * std::sin(v)));
    };
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QByteArray(80, ' '));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << quint32(2 * around * tube);
    const auto triangle = [&out](const QVector3D& a, const QVector3D& b, const QVector3D& c) {
        for (const QVector3D& v : {QVector3D::normal(a, b, c), a, b, c})
            out << v.x() << v.y() << v.z();
        out << quint16(0);
    };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            const QVector3D a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            triangle(a, b, c);
            triangle(a, c, d);
        }
    }
}

TevkThicknessConfigWidget* panel(TevkLayout* page, bool upper)
{
    return page->findChild<TevkThicknessConfigWidget*>(upper ? QStringLiteral("upThicknessWidget")
                                                             : QStringLiteral("downThicknessWidget"));
}

QByteArray entry(const QString& package, const QString& name)
{
    QuaZipFile file(package, name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything the printer gets of a job: its figures, the parameters of every layer and the job
// file itself (for the image job its task description, the rest of which is ciphered anew each
// time), with the job's own name taken out.
QStringList describe(const TevkSliceWoker::SliceTaskInfo& job, const QString& type)
{
    QStringList lines;
    lines << QStringLiteral("time %1 volume %2 layers %3")
                 .arg(job.printTime)
                 .arg(double(job.volume), 0, 'f', 4)
                 .arg(job.layerCount);
    for (const auto& l : *job.layers) {
        lines << QStringLiteral(
                     "z %1 t %2 cool %3 exp %4 speed %5 lift %6 shrink %7 flicker %8/%9/%10 power %11 pause %12 "
                     "offset %13/%14")
                     .arg(double(l.z))
                     .arg(double(l.thickness))
                     .arg(double(l.cooldown))
                     .arg(double(l.exposure))
                     .arg(l.liftSpeed)
                     .arg(l.liftHeight)
                     .arg(double(l.pixelShrink))
                     .arg(l.flicker)
                     .arg(double(l.flickerValue))
                     .arg(double(l.flickerRatio))
                     .arg(l.ledPower)
                     .arg(l.pause)
                     .arg(double(l.offsetX))
                     .arg(double(l.offsetY));
    }
    const QString name = QFileInfo(job.fileName).completeBaseName();
    if (TevkPrinterTypeMgr::isSeriesTORVUC(type)) {
        lines += QString::fromUtf8(entry(job.fileName, QStringLiteral("task.xml"))).replace(name, "<job>").split('\n');
    } else {
        QFile file(job.fileName);
        file.open(QIODevice::ReadOnly);
        lines << QStringLiteral("file %1").arg(
            QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex()));
    }
    return lines;
}

} // namespace

class TestPrinterChange : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameJobWhateverCameBefore_data();
    void sameJobWhateverCameBefore();
    void changeAfterASliceMakesItStale();
    void printerKeepsNoJobOfAnotherModel();
    void clearedNumberFieldShowsTheValueUsed();

private:
    // Starts the window as a fresh home does (with "TORVU"), opens the torus, goes through the
    // groups in turn and slices: what the printer would get.
    QStringList jobAfter(const QList<Group>& steps, bool fastResinFirst = false);
    bool slice(Window& w);

    QTemporaryDir m_dir;
    QString m_torus;
    QMap<QString, QStringList> m_fresh; // the job of a fresh start, by target group
};

void TestPrinterChange::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_torus = m_dir.filePath(QStringLiteral("torus.stl"));
    writeTorusStl(m_torus);
}

bool TestPrinterChange::slice(Window& w)
{
    TevkLayout* page = w.layout();
    QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
    page->sliceModelWidget()->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
    return QTest::qWaitFor(
        [&] { return !named.isEmpty() && !named.last().at(0).toString().isEmpty() && !page->isBusy(); }, 300000);
}

QStringList TestPrinterChange::jobAfter(const QList<Group>& steps, bool fastResinFirst)
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU"));
    Window w;
    BoxLog boxes;
    TevkLayout* page = w.layout();
    if (!w.open({m_torus}))
        return {QStringLiteral("the torus was not opened")};
    w.button("ToolSlice")->click();
    const auto chooseFastResin = [page] {
        QComboBox* resins = panel(page, true)->findChild<QComboBox*>(QStringLiteral("resinTypeBox"));
        resins->setCurrentIndex(resins->findData(kFastModeResin));
    };
    if (fastResinFirst)
        chooseFastResin();
    for (const Group& step : steps) {
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(step.type);
        if (!step.fastMode)
            continue;
        chooseFastResin();
        for (bool upper : {true, false}) {
            QCheckBox* fast = panel(page, upper)->findChild<QCheckBox*>(QStringLiteral("jvxBox"));
            if (!fast->isEnabled())
                return {QStringLiteral("the fast mode is not offered")};
            fast->setChecked(true);
        }
    }
    if (!slice(w))
        return {QStringLiteral("no job")};
    if (!boxes.shown().isEmpty())
        return boxes.shown();
    return describe(page->sliceModelWidget()->lastResult(), steps.last().type);
}

void TestPrinterChange::sameJobWhateverCameBefore_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const QStringList groups{"image job", "first series", "second series", "fast mode"};
    for (const QString& before : groups) {
        for (const QString& after : groups) {
            if (before != after)
                QTest::newRow(qPrintable(before + " then " + after)) << before << after;
        }
    }
}

void TestPrinterChange::sameJobWhateverCameBefore()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    const Group from = groupNamed(before);
    const Group to = groupNamed(after);
    // The fast-mode resin stays chosen where the printer that follows offers it and has no fast
    // mode list of its own: the fresh start then has it chosen too, as the user would.
    const bool resinKept = from.fastMode && to.type != QLatin1String("TORVU C") && !to.fastMode;
    const QString key = after + (resinKept ? "+resin" : "");
    if (!m_fresh.contains(key))
        m_fresh.insert(key, jobAfter({to}, resinKept));
    const QStringList fresh = m_fresh.value(key);
    QVERIFY2(fresh.size() > 3, qPrintable(fresh.join('\n')));
    if (to.type == QLatin1String("TORVU C")) {
        // The printer's own lift speed for every range, as its panels show none.
        QVERIFY(fresh.join('\n').contains(QStringLiteral("speed=\"10.000\"")));
        QVERIFY(fresh.join('\n').contains(QStringLiteral("speed_bottom=\"10.000\"")));
    }

    const QStringList changed = jobAfter({from, to});
    for (int i = 0; i < std::min(changed.size(), fresh.size()); ++i)
        QVERIFY2(changed.at(i) == fresh.at(i), qPrintable(QStringLiteral("line %1:\n  after %2: %3\n  fresh:      %4")
                                                              .arg(i)
                                                              .arg(before, changed.at(i), fresh.at(i))));
    QCOMPARE(changed.size(), fresh.size());
}

void TestPrinterChange::changeAfterASliceMakesItStale()
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU 2"));
    Window w;
    BoxLog boxes;
    TevkLayout* page = w.layout();
    TevkSliceModelWidget* slicePanel = page->sliceModelWidget();
    QVERIFY(w.open({m_torus}));
    w.button("ToolSlice")->click();
    QVERIFY(slice(w));
    QVERIFY(!slicePanel->isSliceDirty());
    QVERIFY(page->progressBar()->getCaption().startsWith(QStringLiteral("Estimated Time ")));

    QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU"));
    // The printer bar takes the job from every printer (Print then asks for a slice) ...
    QCOMPARE(named.count(), 1);
    QCOMPARE(named.first(), (QVariantList{QString(), QStringLiteral("TORVU")}));
    // ... the status bar says why the figures went ...
    QCOMPARE(page->progressBar()->getCaption(),
             QStringLiteral("The last slice was for TORVU 2: slice again for TORVU"));
    // ... and Show Slices asks for a new slice.
    QVERIFY(slicePanel->isSliceDirty());
    slicePanel->findChild<QPushButton*>(QStringLiteral("showSlicesButton"))->click();
    QCOMPARE(boxes.shown(), QStringList{QStringLiteral("Warning|Slice not found, please slice a model first.")});

    // The slice for the new printer is the current one again.
    QVERIFY(slice(w));
    QVERIFY(!slicePanel->isSliceDirty());
    QCOMPARE(named.last(), (QVariantList{slicePanel->lastResult().fileName, QStringLiteral("TORVU")}));
}

// Through the whole window with a "TORVU 2" on loopback: the job sliced for it is its job until
// another model is chosen; then Start asks for a slice instead of printing it.
void TestPrinterChange::printerKeepsNoJobOfAnotherModel()
{
    TevkMainWindow::setBackgroundServicesEnabled(false);
    TevkCloudAddress::setBase(QStringLiteral("http://127.0.0.1:9"));
    const QString serial = QStringLiteral("LAN0421");
    TevkPrinterSimulator engine;
    TevkFakePrinterServer server{&engine};
    TevkFakeDiscoveryResponder responder;
    QByteArray idle(264, '\0');
    idle[0] = 1;
    idle[52] = 4;
    idle[54] = 5;
    engine.setReply(0x12, 0x04, idle);
    const quint16 port = server.start(QHostAddress::LocalHost, 0);
    QVERIFY(port);
    QVERIFY(responder.listen(QHostAddress::LocalHost, 0));
    TevkPrintProcessWid::setLinkPorts(0, port);
    responder.setAnswers({QStringLiteral(R"({"sn":"%1","printer_type":"TORVU 2"})").arg(serial).toUtf8()});

    TevkMainWindow w;
    tevkShowMainWindow(w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setExecuteFlag(1);
    QComboBox* models = w.titleWidget()->printerModelCombo();
    models->setCurrentIndex(models->findText(QStringLiteral("TORVU 2")));
    QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), QStringLiteral("TORVU 2"));
    BoxLog boxes;
    TevkLayout* page = w.displayWidget()->workspace();
    QSignalSpy placed(page, &TevkLayout::filesPlaced);
    w.handleMessage(m_torus);
    QVERIFY(placed.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 20000);
    page->findChild<QPushButton*>(QStringLiteral("ToolSlice"))->click();
    QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
    page->sliceModelWidget()->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
    QVERIFY(QTest::qWaitFor([&] { return named.count() > 0 && !page->isBusy(); }, 300000));
    const QString job = page->sliceModelWidget()->lastResult().fileName;

    TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
    bar->printerFinder()->setLocalAddresses({QHostAddress::LocalHost});
    bar->printerFinder()->setBroadcastAddress(QHostAddress::LocalHost);
    bar->printerFinder()->setPorts(0, responder.port());
    bar->findButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(bar->getDevicePanel(serial) != nullptr, 5000);
    TevkPrintProcessWid* printer = bar->getDevicePanel(serial);
    QCOMPARE(printer->sliceFilePath(), job);

    // Another model, then this one again: the job was made before either change.
    models->setCurrentIndex(models->findText(QStringLiteral("TORVU")));
    models->setCurrentIndex(models->findText(QStringLiteral("TORVU 2")));
    QCOMPARE(printer->sliceFilePath(), QString());
    printer->setIntervals(100, 100000);
    bar->printerButtons().value(serial)->click();
    QTRY_COMPARE_WITH_TIMEOUT(printer->getPrinterStatus(), int(TevkPrintProcessWid::kStateFinished), 10000);
    boxes.clear();
    printer->startButton()->click();
    QCOMPARE(boxes.shown(), QStringList{QStringLiteral("Warning|Slice not found. Please slice a model first.")});
    QCOMPARE(engine.taskId(), QString());
}

void TestPrinterChange::clearedNumberFieldShowsTheValueUsed()
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU"));
    Window w;
    BoxLog boxes;
    TevkLayout* page = w.layout();
    QVERIFY(w.open({m_torus}));
    w.button("ToolSlice")->click();
    TevkThicknessConfigWidget* upper = panel(page, true);
    QTRY_VERIFY(upper->isVisible());
    auto* exposure = upper->findChild<TevkLineEdit*>();
    const QString shown = exposure->text();
    QVERIFY(shown.toDouble() > 0.0);

    QApplication::setActiveWindow(w.window());
    exposure->setFocus();
    QTRY_VERIFY(exposure->hasFocus());
    exposure->selectAll();
    QTest::keyClick(exposure, Qt::Key_Backspace);
    QCOMPARE(exposure->text(), QString());
    QTest::keyClick(exposure, Qt::Key_Tab);
    QTRY_VERIFY(!exposure->hasFocus());
    QCOMPARE(exposure->text().toDouble(), shown.toDouble());

    // What the field shows is what the range above the handle prints with.
    const QVector<SliceSegment> ranges = page->colorSlider()->getSegmentList();
    QCOMPARE(page->colorSlider()->getSelected(), 1);
    QCOMPARE(ranges.at(1).exposure, exposure->text().toFloat());
    QVERIFY(slice(w));
    const auto& layers = *page->sliceModelWidget()->lastResult().layers;
    QCOMPARE(layers.last().exposure, exposure->text().toFloat());
}

TEVK_TEST_MAIN(TestPrinterChange)
#include "tst_gl_printer_change.moc"
