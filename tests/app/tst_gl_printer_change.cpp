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
#include "TevkSliceSettingModel.h"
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
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolTip>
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

// The status bar shows the word whole, or as much of its beginning as the bar holds followed by
// an ellipsis, never with its middle taken out.
bool shownWholeOrCutAtItsEnd(TevkProgressBar* bar, const QString& word)
{
    const QString caption = bar->getCaption();
    if (QFontMetrics(TevkProgressBar::captionFont(), bar).horizontalAdvance(caption) > bar->width())
        return false;
    if (caption == word)
        return true;
    for (const QString& ellipsis : {QString(QChar(0x2026)), QStringLiteral("...")}) {
        if (caption.endsWith(ellipsis)) {
            const QString kept = caption.left(caption.size() - ellipsis.size());
            // At least the word on the job and the printer that keeps the values.
            return kept.size() > word.indexOf(QStringLiteral(" keeps ")) && word.startsWith(kept);
        }
    }
    return false;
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
    void everyPrinterFromEveryOther_data();
    void everyPrinterFromEveryOther();
    void typedExposureComesBackWithItsPrinter();

private:
    // Starts the window with the first group's printer, opens the torus, goes through the groups
    // in turn and slices: what the printer would get.
    QStringList jobAfter(const QList<Group>& steps);
    bool slice(Window& w);
    // The ranges and both panels of a window started with the printer and the torus opened.
    QStringList startedWith(const QString& type);

    QTemporaryDir m_dir;
    QString m_torus;
    QMap<QString, QStringList> m_fresh;   // the job of a fresh start, by target group
    QMap<QString, QStringList> m_started; // the ranges and panels of a start, by printer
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

bool chooseFastMode(TevkLayout* page)
{
    QComboBox* resins = panel(page, true)->findChild<QComboBox*>(QStringLiteral("resinTypeBox"));
    resins->setCurrentIndex(resins->findData(kFastModeResin));
    for (bool upper : {true, false}) {
        QCheckBox* fast = panel(page, upper)->findChild<QCheckBox*>(QStringLiteral("jvxBox"));
        if (!fast->isEnabled())
            return false;
        fast->setChecked(true);
    }
    return true;
}

QStringList TestPrinterChange::jobAfter(const QList<Group>& steps)
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(steps.first().type);
    Window w;
    BoxLog boxes;
    TevkLayout* page = w.layout();
    if (!w.open({m_torus}))
        return {QStringLiteral("the torus was not opened")};
    w.button("ToolSlice")->click();
    for (int i = 0; i < steps.size(); ++i) {
        if (i > 0)
            TevkPrinterTypeMgr::getInstance()->updatePrinterType(steps.at(i).type);
        if (steps.at(i).fastMode && !chooseFastMode(page))
            return {QStringLiteral("the fast mode is not offered")};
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
    // A printer chosen for the first time starts from its own values, as a start with it does.
    if (!m_fresh.contains(after))
        m_fresh.insert(after, jobAfter({to}));
    const QStringList fresh = m_fresh.value(after);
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
    // ... and Show Slices and Upload ask for a new slice, for the printer chosen now: the job
    // there is the other printer's.
    QVERIFY(slicePanel->isSliceDirty());
    const QString otherPrinters = QStringLiteral("Warning|The last slice was for TORVU 2: slice again for TORVU.");
    slicePanel->findChild<QPushButton*>(QStringLiteral("showSlicesButton"))->click();
    QCOMPARE(boxes.shown(), QStringList{otherPrinters});
    boxes.clear();
    w.button("ToolUpload")->click();
    QCOMPARE(boxes.shown(), QStringList{otherPrinters});
    boxes.clear();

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

    // Another model: the job was made for this one, which loses it.
    models->setCurrentIndex(models->findText(QStringLiteral("TORVU")));
    QCOMPARE(printer->sliceFilePath(), QString());
    // Opening this printer's panel chooses its model again, with the plate and the ranges the job
    // was sliced with: the job is its own again.
    printer->setIntervals(100, 100000);
    bar->printerButtons().value(serial)->click();
    QCOMPARE(models->currentText(), QStringLiteral("TORVU 2"));
    QCOMPARE(printer->sliceFilePath(), job);
    QVERIFY(!page->sliceModelWidget()->isSliceDirty());

    // Ranges changed since the slice: another model and this one again, and Start asks for a
    // slice instead of printing a job of other ranges.
    page->findChild<TevkThicknessConfigWidget*>(QStringLiteral("upThicknessWidget"))
        ->findChild<TevkLineEdit*>()
        ->setText(QStringLiteral("9.5"));
    models->setCurrentIndex(models->findText(QStringLiteral("TORVU")));
    bar->printerButtons().value(serial)->click();
    QCOMPARE(models->currentText(), QStringLiteral("TORVU 2"));
    QCOMPARE(printer->sliceFilePath(), QString());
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

namespace {
QString describeRanges(const QVector<SliceSegment>& ranges)
{
    QStringList lines;
    for (const SliceSegment& r : ranges)
        lines << QStringLiteral("%1-%2 %3 resin %4 t %5 exp %6 cool %7 shrink %8 flicker %9/%10/%11 power %12 "
                                "speed %13 lift %14 infill %15 pause %16 jvx %17 offset %18/%19")
                     .arg(r.downRatio, 0, 'g', 17)
                     .arg(r.upRatio, 0, 'g', 17)
                     .arg(r.preferenceName)
                     .arg(r.resinType)
                     .arg(r.thickness, 0, 'g', 17)
                     .arg(double(r.exposure), 0, 'g', 9)
                     .arg(r.cooldown)
                     .arg(double(r.pixelShrink), 0, 'g', 9)
                     .arg(r.flicker)
                     .arg(double(r.flickerValue))
                     .arg(double(r.flickerRatio))
                     .arg(r.ledPower)
                     .arg(r.speed)
                     .arg(r.height)
                     .arg(r.infill)
                     .arg(r.pause)
                     .arg(r.jvx)
                     .arg(double(r.offsetX), 0, 'g', 9)
                     .arg(double(r.offsetY), 0, 'g', 9);
    return lines.join('\n');
}

QString describeShown(TevkThicknessConfigWidget* p)
{
    const SliceInfo i = p->currentInfo();
    SliceSegment s;
    TevkColorSlider::applyInfo(s, i);
    // The field reads as the value used ("7.25" typed reads as 7.250 shown again).
    return describeRanges({s}) + QStringLiteral(" exposure field ") +
           QString::number(p->findChild<TevkLineEdit*>()->text().toDouble(), 'f', 3);
}

// The ranges the slicer is sent and what both panels show and send.
QStringList shown(TevkLayout* page)
{
    return {describeRanges(page->colorSlider()->getSegmentList()), describeShown(panel(page, true)),
            describeShown(panel(page, false))};
}

bool rowShown(TevkThicknessConfigWidget* p, const char* label)
{
    QLabel* l = p->findChild<QLabel*>(QLatin1String(label));
    return l && !l->isHidden();
}

void choose(QComboBox* box, const QString& text)
{
    const int at = box->findText(text);
    if (at >= 0)
        box->setCurrentIndex(at);
}

// Every field the panel shows takes a value of the user's own, as the user's edits reach them.
void setOwnValues(TevkThicknessConfigWidget* p, int salt)
{
    // Times every printer's field holds as they are (a job of tenths would keep 7.25 s as 7.3 s).
    p->findChild<TevkLineEdit*>()->setText(salt == 0 ? QStringLiteral("7.5") : QStringLiteral("6.5"));
    auto* cooldown = p->findChild<QComboBox*>(QStringLiteral("cooldownBox"));
    if (cooldown->isEnabled())
        choose(cooldown, salt == 0 ? QStringLiteral("5") : QStringLiteral("15"));
    p->findChild<QDoubleSpinBox*>(QStringLiteral("shrinkSpin"))->setValue(0.2 + 0.1 * salt);
    p->findChild<QDoubleSpinBox*>(QStringLiteral("offsetXSpin"))->setValue(1.05);
    p->findChild<QDoubleSpinBox*>(QStringLiteral("offsetYSpin"))->setValue(0.95 + 0.01 * salt);
    auto* speed = p->findChild<QComboBox*>(QStringLiteral("speedBox"));
    if (rowShown(p, "speedLabel") && speed->isEnabled())
        choose(speed, salt == 0 ? QStringLiteral("High") : QStringLiteral("Medium"));
    auto* lift = p->findChild<QComboBox*>(QStringLiteral("heightBox"));
    if (lift->isEnabled())
        choose(lift, QStringLiteral("8"));
    p->findChild<QSpinBox*>(QStringLiteral("powerSpin"))->setValue(200 + salt);
    if (rowShown(p, "infillLabel"))
        p->findChild<QSlider*>(QStringLiteral("infillSlider"))->setValue(5 + salt);
    if (p->isUpper() && rowShown(p, "pauseLabel"))
        p->findChild<QCheckBox*>(QStringLiteral("pauseBox"))->setChecked(true);
    if (rowShown(p, "flickerLabel"))
        p->findChild<QCheckBox*>(QStringLiteral("flickerBox"))->setChecked(true);
}
} // namespace

QStringList TestPrinterChange::startedWith(const QString& type)
{
    if (!m_started.contains(type)) {
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(type);
        Window w;
        if (!w.open({m_torus}))
            return {QStringLiteral("the torus was not opened")};
        w.button("ToolSlice")->click();
        m_started.insert(type, shown(w.layout()));
    }
    return m_started.value(type);
}

void TestPrinterChange::everyPrinterFromEveryOther_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<bool>("fastMode");
    for (const QString& a : TevkTitleWidget::printerModels()) {
        QTest::newRow(qPrintable(a)) << a << false;
        if (TevkSliceSettingModel::isFastModePrinter(a))
            QTest::newRow(qPrintable(a + ", fast mode")) << a << true;
    }
}

// Started with printer A, the torus opened, A's panels given the user's own values (the fast mode
// on where A has it), then every other printer of the title bar in turn and A again after each:
// every printer, chosen for the first time, shows what a start with it shows; A comes back with
// what was typed on its panels; A told again changes nothing.
void TestPrinterChange::everyPrinterFromEveryOther()
{
    QFETCH(QString, a);
    QFETCH(bool, fastMode);
    QCOMPARE(TevkTitleWidget::printerModels().size(), 17);
    for (const QString& b : TevkTitleWidget::printerModels())
        startedWith(b);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(a);
    Window w;
    BoxLog boxes;
    TevkLayout* page = w.layout();
    QVERIFY(w.open({m_torus}));
    w.button("ToolSlice")->click();
    if (fastMode)
        QVERIFY(chooseFastMode(page));
    setOwnValues(panel(page, true), 0);
    setOwnValues(panel(page, false), 1);
    const QStringList onA = shown(page);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(a);
    QCOMPARE(shown(page), onA);
    for (const QString& b : TevkTitleWidget::printerModels()) {
        if (b == a)
            continue;
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(b);
        const QStringList onB = shown(page);
        const QStringList start = startedWith(b);
        for (int i = 0; i < start.size(); ++i)
            QVERIFY2(
                onB.at(i) == start.at(i),
                qPrintable(QStringLiteral("%1 after %2:\n%3\nstarted with it:\n%4").arg(b, a, onB.at(i), start.at(i))));
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(a);
        const QStringList back = shown(page);
        for (int i = 0; i < onA.size(); ++i)
            QVERIFY2(back.at(i) == onA.at(i),
                     qPrintable(QStringLiteral("%1 back from %2:\n%3\nas left:\n%4").arg(a, b, back.at(i), onA.at(i))));
    }
    QVERIFY(boxes.shown().isEmpty());
}

// The exposure typed on a printer, sliced, another printer, the first one again: the field shows
// what was typed, to its last digit, and the job is the plate's again.
void TestPrinterChange::typedExposureComesBackWithItsPrinter()
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
    Window w;
    BoxLog boxes;
    TevkLayout* page = w.layout();
    TevkSliceModelWidget* slicePanel = page->sliceModelWidget();
    QVERIFY(w.open({m_torus}));
    w.button("ToolSlice")->click();
    TevkThicknessConfigWidget* upper = panel(page, true);
    QTRY_VERIFY(upper->isVisible());
    auto* exposure = upper->findChild<TevkLineEdit*>();
    QApplication::setActiveWindow(w.window());
    exposure->setFocus();
    QTRY_VERIFY(exposure->hasFocus());
    exposure->selectAll();
    QTest::keyClicks(exposure, QStringLiteral("7.25"));
    QTest::keyClick(exposure, Qt::Key_Tab);
    QTRY_VERIFY(!exposure->hasFocus());
    // Taken whole, and shown in the field's own form.
    QCOMPARE(exposure->text(), QStringLiteral("7.250"));
    QVERIFY(slice(w));
    const QString figures = page->progressBar()->getCaption();
    QVERIFY(figures.startsWith(QStringLiteral("Estimated Time ")));
    QCOMPARE(slicePanel->lastResult().layers->last().exposure, 7.25f);

    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU 2"));
    QVERIFY(exposure->text() != QStringLiteral("7.250"));
    const QString word = QStringLiteral("The last slice was for TORVU C: slice again for TORVU 2. TORVU C keeps what "
                                        "you set on layers 4-100: Exposure Time 7.250 s");
    QVERIFY2(shownWholeOrCutAtItsEnd(page->progressBar(), word), qPrintable(page->progressBar()->getCaption()));
    // Cut, it is whole in the bar's tooltip.
    if (page->progressBar()->getCaption() != word) {
        QHelpEvent ask(QEvent::ToolTip, QPoint(5, 5), page->progressBar()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(page->progressBar(), &ask);
        QTRY_COMPARE(QToolTip::text(), word);
        QToolTip::hideText();
    }
    QVERIFY(slicePanel->isSliceDirty());

    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
    QCOMPARE(exposure->text(), QStringLiteral("7.250"));
    QCOMPARE(page->colorSlider()->getSegmentList().at(1).exposure, 7.25f);
    QVERIFY(!slicePanel->isSliceDirty());
    QCOMPARE(page->progressBar()->getCaption(), figures);
    QVERIFY(boxes.shown().isEmpty());
}

TEVK_TEST_MAIN(TestPrinterChange)
#include "tst_gl_printer_change.moc"
