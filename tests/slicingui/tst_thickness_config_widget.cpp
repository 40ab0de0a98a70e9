// The two slicing-parameter panels beside the layer editor, wired as the workspace wires them:
// the rows each printer type shows, what every edit sends, putting a range back without sending,
// the resin, thickness, flickering and fast-mode choices, the preferences, the resin and
// preference editors the panels open, and the help pages.
#include "JvxDialog.h"
#include "TevkOneClickPrintWidget.h"
#include "TevkSelfDefineResin.h"
#include "TevkSlicePreferenceDialog.h"
#include "TevkThicknessConfigWidget.h"
#include "helper_slicingui.h"

#include "TevkColorSlider.h"
#include "TevkComboBox.h"
#include "TevkLineEdit.h"
#include "TevkModalAnswerer.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSharedConstants.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSlicePreferenceModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceSettingModel.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>

#include <memory>

namespace {
// Qt Test suite that drives two slicing-parameter panels and a layer editor through their own
// widgets and checks what the ranges end up holding. A Rig joins the three: an edit in a panel
// goes out as one whole SliceInfo and lands in a range of the editor, and selecting a handle in
// the editor sends a range back to the panels. The resin model, the preference model and the
// printer type are process-wide singletons, so each test starts from init(), which empties the
// user data and chooses TORVU 2. The order of setType() and the Rig matters: the type set before a
// Rig is built is the one it starts with, and a type set after it is a printer change. A test that
// counts signals creates its QSignalSpy only after its preparing steps, so that those are not
// counted.
constexpr int kAbs = 3;       // "kABS WHITE": not bound, no fast mode; first 0.1 mm at 15.0 s, others 4.1 s
constexpr int kPmma = 5;      // "kPMMA CLEAR": not bound
constexpr int kJvxGray = 6;   // "kJVX GRAY": the fast-mode resin
constexpr int kMudBeige = 25; // bound to the image-job series

// This is the same model object the Rig hands to the panels and the slider, so a resin added,
// renamed or deleted through it reaches the live widgets by the model's signals.
TevkSliceConfigureModel* resins()
{
    return TevkSliceSettingManager::getInstance()->getSliceConfigModel();
}

TevkSlicePreferenceModel* preferences()
{
    return TevkSliceSettingManager::getInstance()->getSlicePreferenceModel();
}

// The type is set on the singleton manager rather than on a widget, so a living Rig reacts to it
// as to the user's choice, and a Rig built afterwards simply starts with it.
void setType(const QString& type)
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(type);
}

// Looks through the whole widget tree by object name and returns the first match. A missing name
// ends the test program with that name in the message, which tells more than a null pointer used
// later. Where two widgets share a name, as the two "btn_myPreference" buttons do, use
// findChildren and an index to reach the second.
template <typename T> T* child(QWidget* w, const QString& name)
{
    T* c = w->findChild<T*>(name);
    if (!c)
        qFatal("no widget %s", qPrintable(name));
    return c;
}

QComboBox* box(QWidget* w, const QString& name)
{
    return child<QComboBox>(w, name);
}

// Found by its class and not by an object name, so it relies on the exposure field being the first
// TevkLineEdit in the panel. Unlike child() it returns null when there is none. Tests that need
// TevkLineEdit's own signals or slots cast the result back.
QLineEdit* exposureField(QWidget* w)
{
    return w->findChild<TevkLineEdit*>();
}

QStringList texts(const QComboBox* b)
{
    QStringList list;
    for (int i = 0; i < b->count(); ++i)
        list << b->itemText(i);
    return list;
}

// The entries carry their resin id as item data; an entry without data would read as 0.
QList<int> ids(const QComboBox* b)
{
    QList<int> list;
    for (int i = 0; i < b->count(); ++i)
        list << b->itemData(i).toInt();
    return list;
}

// With nothing sent it returns a default SliceInfo instead of reading past the end of the spy. A
// test that must tell "nothing sent" from "sent with default values" has to check the spy's count
// as well.
SliceInfo lastSent(const QSignalSpy& spy)
{
    return spy.isEmpty() ? SliceInfo() : spy.last().at(0).value<SliceInfo>();
}

// The thickness table holds its numbers as text, and the panel shows that text as it stands: "5.0"
// stays "5.0". Flicker value 1 with ratio 0 is the pair the panels send when flickering is off.
ThicknessItem item(const QString& thickness, const QString& exposure, const QString& firstThree)
{
    ThicknessItem i;
    i.thickness = thickness;
    i.exposure = exposure;
    i.firstThreeExposure = firstThree;
    i.flickerValue = "1";
    i.flickerRatio = "0";
    return i;
}

// A user resin (id from 1000) with its own thickness table, not bound to a printer series.
int addUserResin(const QString& name, const QVector<ThicknessItem>& items)
{
    // Starting from a copy of a built-in resin fills both parameter sets with usable values, so
    // only the name, the flags and the table need replacing. addResinSetting returns the id under
    // which the tests find the resin again.
    ResinSetting setting = resins()->getResinSetting(kAbs);
    setting.name = name;
    setting.userDefine = true;
    setting.bindPrinter = "0";
    setting.jvx = false;
    setting.thicknessSetting = items;
    return resins()->addResinSetting(setting);
}

SlicePreference preference(const QString& name, double thickness, float exposure)
{
    // Pause, flicker and fast mode are left as a new SlicePreference has them; a test that needs
    // one of them switches it on in the returned copy before saving it.
    SlicePreference p;
    p.type = "others";
    p.name = name;
    p.parameter.thickness = thickness;
    p.parameter.exposure = exposure;
    p.parameter.cooldown = 3;
    p.parameter.pixelShrink = 0.2f;
    p.parameter.flickerValue = 1;
    p.parameter.ledPower = 200;
    p.parameter.speed = 5;
    p.parameter.liftHeight = 8;
    p.parameter.infill = 10;
    p.parameter.offsetX = 1.05f;
    p.parameter.offsetY = 0.95f;
    return p;
}

// Catches the pages the panels open in the browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by the name "open" given as a string in
    // helpButtonsOpenTheirPages, so a rename here must be made there too; the compiler would not
    // notice.
    void open(const QUrl& url) { urls << url; }
};

// The layer editor and the two panels, built and connected as the workspace does it.
struct Rig
{
    std::unique_ptr<TevkColorSlider> slider;
    std::unique_ptr<TevkThicknessConfigWidget> up;
    std::unique_ptr<TevkThicknessConfigWidget> down;

    // Every connection is made before the two initViewStatusByPrinterType() calls at the end, so
    // whatever those calls send already reaches its receiver.
    Rig()
    {
        // The editor and both panels get the same resin model. The last constructor argument tells
        // the upper panel (true) from the lower one (false), which is what isUpper() reports
        // later.
        slider.reset(new TevkColorSlider(nullptr, resins()));
        up.reset(new TevkThicknessConfigWidget(nullptr, resins(), true));
        down.reset(new TevkThicknessConfigWidget(nullptr, resins(), false));
        for (TevkThicknessConfigWidget* panel : {up.get(), down.get()}) {
            // The panels are mostly never shown in the tests, so they are given their natural size
            // here; advancedToggleOpensBothColumns compares widths and depends on it.
            panel->adjustSize();
            panel->setPreferenceModel(preferences());
            // Both panels report a chosen resin to the same slot, because a resin belongs to the
            // whole job: chosen in either panel, it goes to every range.
            QObject::connect(panel, &TevkThicknessConfigWidget::resinTypeChanged, slider.get(),
                             &TevkColorSlider::onResinTypeChanged);
        }
        // The two panels are joined crosswise, so opening the advanced column in one opens it in
        // the other. The button exists only in the upper panel.
        QObject::connect(up.get(), &TevkThicknessConfigWidget::advanceTriggered, down.get(),
                         &TevkThicknessConfigWidget::slotExtension);
        QObject::connect(down.get(), &TevkThicknessConfigWidget::advanceTriggered, up.get(),
                         &TevkThicknessConfigWidget::slotExtension);
        // Values, unlike the resin, go to separate slots: the upper panel writes the range above
        // the selected handle and the lower panel the one below it.
        QObject::connect(up.get(), &TevkThicknessConfigWidget::updateParameterinMemory, slider.get(),
                         &TevkColorSlider::updateUpParameter);
        QObject::connect(down.get(), &TevkThicknessConfigWidget::updateParameterinMemory, slider.get(),
                         &TevkColorSlider::updateDownParameter);
        // The way back: when a handle is selected or the ranges change, the editor tells each
        // panel which range to show. The panels must not answer with an update of their own, or
        // selecting a handle would overwrite ranges; several tests count for exactly that.
        QObject::connect(slider.get(), &TevkColorSlider::changeUpViewParameter, up.get(),
                         &TevkThicknessConfigWidget::onChangeViewParameter);
        QObject::connect(slider.get(), &TevkColorSlider::changeDownViewParameter, down.get(),
                         &TevkThicknessConfigWidget::onChangeViewParameter);
        // Only the upper panel's signal is connected; what the lower panel emits here is seen by a
        // test's own spy and by nothing else in the rig.
        QObject::connect(up.get(), &TevkThicknessConfigWidget::initFrinkByPrinterType, slider.get(),
                         &TevkColorSlider::onInitFrinkValue);
        // Comes after setPreferenceModel() and the connections, as it fills the rows for the
        // printer type in force when the Rig is built.
        up->initViewStatusByPrinterType();
        down->initViewStatusByPrinterType();
    }
    ~Rig()
    {
        // The panels go before the layer editor they send to.
        up.reset();
        down.reset();
        slider.reset();
    }
};

// What a panel shows of each row that depends on the printer type.
QString rowState(TevkThicknessConfigWidget* p)
{
    // isHidden() tells whether the label itself was hidden, which holds even when the panel was
    // never shown. isVisible() would be false for every row of a panel that is not on the screen.
    const auto shown = [p](const char* label) { return child<QLabel>(p, label)->isHidden() ? '-' : '+'; };
    QString s;
    s += QString("preference%1 ").arg(shown("preferenceLabel"));
    s += QString("power%1 ").arg(shown("powerLabel"));
    s += QString("infill%1 ").arg(shown("infillLabel"));
    s += QString("jvx%1 ").arg(shown("jvxLabel"));
    s += QString("pause%1 ").arg(shown("pauseLabel"));
    // The speed row carries two marks, one for being shown and one for being usable: "speed-(off)"
    // is a hidden row with a disabled box, "speed+" a shown row with an enabled one.
    s += QString("speed%1%2 ").arg(shown("speedLabel")).arg(box(p, "speedBox")->isEnabled() ? "" : "(off)");
    s += QString("flicker%1 ").arg(shown("flickerLabel"));
    s += QString("jvxBox%1").arg(child<QCheckBox>(p, "jvxBox")->isEnabled() ? "(on)" : "(off)");
    return s;
}

// Sets the index as a click in the list would, so the panel's handlers run. The text must match an
// entry exactly. Choosing the entry that is already current changes no index and therefore sends
// nothing.
void choose(QComboBox* b, const QString& text)
{
    const int at = b->findText(text);
    if (at < 0)
        qFatal("no entry %s", qPrintable(text));
    b->setCurrentIndex(at);
}

// The printer models of the title bar's selector.
const QStringList kTitleBarPrinters{"TORVU",      "TORVU 2",        "TORVU 2 PRO", "TORVU 2 PRO PLUS", "TORVU B",
                                    "TORVU C",    "TORVU DJ2",      "TORVU J",     "TORVU J JVX",      "TORVU OL",
                                    "TORVU PLUS", "TORVU PLUS JVX", "TORVU PRO",   "TORVU PRO OL",     "TORVU PRO JVX",
                                    "kDUNL 15",   "kDUNL 23"};

// Every value of the ranges, one line a range, so that a difference reads as what it is.
QStringList describe(const QVector<SliceSegment>& ranges)
{
    QStringList lines;
    // Doubles are written with 17 significant digits and floats with 9, enough to tell any two
    // different values apart, so equal lines mean equal numbers and not merely equal rounding. The
    // flicker value and ratio use the default format, which is enough for the small numbers they
    // hold here.
    for (const SliceSegment& r : ranges)
        lines << QString("%1-%2 %3 resin %4 t %5 exp %6 cool %7 shrink %8 flicker %9/%10/%11 power %12 speed %13 "
                         "lift %14 infill %15 pause %16 jvx %17 offset %18/%19")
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
    return lines;
}

// Copies the panel's set into a blank range through the editor's own applyInfo(), so that a panel
// and a range are compared in one and the same form. The place at the start of the line is that of
// a blank range and says nothing about the panel.
QString describe(const SliceInfo& i)
{
    SliceSegment s;
    TevkColorSlider::applyInfo(s, i);
    return describe(QVector<SliceSegment>{s}).first();
}

bool rowShown(TevkThicknessConfigWidget* p, const char* label)
{
    return !child<QLabel>(p, label)->isHidden();
}

// Sets every field the panel shows to a value of the user's own, as the user's typing and
// clicking reach the fields; `salt` makes the two panels' values differ.
void setOwnValues(TevkThicknessConfigWidget* p, int salt)
{
    // Salt 0 types 7.25 and any other salt 6.125; most of the fields below are computed from the
    // salt instead. On a printer whose field keeps one decimal these times have more digits than
    // it holds, so tests compare what the panel then reports and not the text given here.
    exposureField(p)->setText(salt == 0 ? "7.25" : "6.125");
    QComboBox* cooldown = box(p, "cooldownBox");
    // From code a disabled box can still be changed, which the user could not do. This check and
    // the ones below keep to fields the user could really reach; fast mode, for example, locks the
    // speed and the rise height.
    if (cooldown->isEnabled())
        choose(cooldown, salt == 0 ? "5" : "15");
    // Salt 0 gives 0.2 and salt 1 gives 0.3; the Y offset below becomes 0.95 or 0.96 and the LED
    // power 200 or 201.
    child<QDoubleSpinBox>(p, "shrinkSpin")->setValue(0.2 + 0.1 * salt);
    child<QDoubleSpinBox>(p, "offsetXSpin")->setValue(1.05);
    child<QDoubleSpinBox>(p, "offsetYSpin")->setValue(0.95 + 0.01 * salt);
    if (rowShown(p, "speedLabel") && box(p, "speedBox")->isEnabled())
        choose(box(p, "speedBox"), salt == 0 ? "High" : "Medium");
    if (box(p, "heightBox")->isEnabled())
        choose(box(p, "heightBox"), "8");
    child<QSpinBox>(p, "powerSpin")->setValue(200 + salt);
    if (rowShown(p, "infillLabel"))
        child<QSlider>(p, "infillSlider")->setValue(5 + salt);
    // Pause is set on the upper panel alone. The lower one keeps a pause value but hides its box,
    // so a user has no way to tick it there.
    if (p->isUpper() && rowShown(p, "pauseLabel"))
        child<QCheckBox>(p, "pauseBox")->setChecked(true);
    if (rowShown(p, "flickerLabel"))
        child<QCheckBox>(p, "flickerBox")->setChecked(true);
}

// The fast-mode resin chosen and the mode switched on in both panels.
bool switchFastModeOn(Rig& rig)
{
    // The resin is chosen in the upper list only. The layer editor passes it to every range and so
    // to the lower panel, whose fast-mode box must then be enabled too; the loop checks this as it
    // goes.
    choose(box(rig.up.get(), "resinTypeBox"), resins()->getResinSetting(kJvxGray).name);
    for (TevkThicknessConfigWidget* p : {rig.up.get(), rig.down.get()}) {
        auto* fast = child<QCheckBox>(p, "jvxBox");
        // Returns false instead of ending the program, so that the caller's QVERIFY fails that one
        // row. The upper panel may already have been switched over by then.
        if (!fast->isEnabled())
            return false;
        fast->setChecked(true);
    }
    return true;
}

// A snapshot in text form of the editor's ranges and of what each panel would send, so that a
// failed comparison prints the differing values themselves.
struct Shown
{
    QStringList ranges;
    QString upper;
    QString lower;
};

Shown shownBy(const Rig& rig)
{
    return {describe(rig.slider->getSegmentList()), describe(rig.up->currentInfo()), describe(rig.down->currentInfo())};
}

// A range's values without its place.
QString valuesOf(SliceSegment range)
{
    // The range is taken by value, so clearing its two ratios changes only this copy. Ranges at
    // different heights with the same settings then give the same line.
    range.upRatio = 0.0;
    range.downRatio = 0.0;
    return describe(QVector<SliceSegment>{range}).first();
}

// What a printer comes back with after a path of printers (the first one last again), with the
// user's values typed on the first two and the boundary at half the height added or deleted on
// the first or the second printer just before it is left; and the ranges as the first printer
// was last left.
struct Back
{
    QVector<SliceSegment> ranges;
    Shown shown;
    QVector<SliceSegment> leftOnFirst;
    Shown shownOnFirst;
};

// Walks the path on one rig: values are typed on the first two printers, the boundary is changed
// once, and the last step goes back to the first printer. For {A, B, C, A} the loop covers A, B
// and C, and the final setType() after it returns to A. The path needs at least two entries, and
// the last must be the first again for the result to mean a return.
Back backAfter(const QStringList& path, bool added, bool onFirst)
{
    // Set before the Rig is built, so the first printer is the one the rig starts with and not a
    // change.
    setType(path.first());
    Rig rig;
    // With a height set, the job splits into two ranges: index 0 for the first layers and index 1
    // for all above them.
    rig.slider->setModelHeight(20.0);
    // Typed before any boundary above the first layers, so that every range above them holds the
    // same values.
    setOwnValues(rig.up.get(), 0);
    // The other salt makes the lower panel's values differ from the upper's, so a mix-up of the
    // two ranges on the way back would show.
    setOwnValues(rig.down.get(), 1);
    if (!added) {
        // A boundary that the first two printers both know: made on the first, carried through the
        // second and back.
        rig.slider->addSegment(0.5);
        // Going to the second printer and back makes the boundary part of what both printers have
        // kept before the deletion under test takes place.
        setType(path.at(1));
        setType(path.first());
    }
    const auto edit = [&] {
        if (added) {
            rig.slider->addSegment(0.5);
            return;
        }
        // A copy of the list, so that deleting below does not disturb the loop.
        const QVector<SliceSegment> ranges = rig.slider->getSegmentList();
        // Starts at 2 because the boundary between ranges 0 and 1 is the one above the first
        // layers, not one added by the test. Comparing with 0.5 exactly is sound, since 0.5 has an
        // exact binary form.
        for (int k = 2; k < ranges.size(); ++k) {
            if (ranges.at(k).downRatio == 0.5)
                rig.slider->deleteSegment(k);
        }
    };
    Back back;
    // Stops one short of the end; the last printer is set after the loop, so that nothing is typed
    // or edited on the return.
    for (int i = 0; i + 1 < path.size(); ++i) {
        if (i > 0)
            setType(path.at(i));
        // Values of the second printer's own, so that any of them leaking into the first printer's
        // ranges would be seen.
        if (i == 1)
            setOwnValues(rig.up.get(), 1);
        // The edit happens once, just before the chosen printer is left: at step 0 on the first
        // printer or at step 1 on the second. A third printer in the path is passed through
        // without any change.
        if (i == (onFirst ? 0 : 1))
            edit();
        // Taken after the edit, so it is the state in which the first printer was left. Should the
        // first printer come up again inside the path, the later visit replaces the earlier one.
        if (path.at(i) == path.first()) {
            back.leftOnFirst = rig.slider->getSegmentList();
            back.shownOnFirst = shownBy(rig);
        }
    }
    setType(path.last());
    back.ranges = rig.slider->getSegmentList();
    back.shown = shownBy(rig);
    return back;
}
} // namespace

// Qt Test runs each private slot as a test, once for every row of the slot named after it with
// "_data". The four usual exceptions are init, cleanup, initTestCase and cleanupTestCase.
// clearUserData stands outside the slots section, so it is a helper and not a test.
class TestThicknessConfigWidget : public QObject
{
    Q_OBJECT

    void clearUserData()
    {
        // User resins go first; the loop after this one then clears the saved preferences of the
        // resins that remain, name by name.
        for (const auto& r : resins()->getUserDefineResinNamePairList())
            resins()->deleteResinSetting(r.second);
        for (const auto& r : resins()->getResinNamePairList()) {
            for (const SlicePreference& p : preferences()->getPreferenceListById(r.second).sets)
                preferences()->removePreferenceByid(r.second, p.name);
        }
    }

private slots:
    void initTestCase()
    {
        // QSignalSpy stores signal arguments as QVariants, which for these two types needs them
        // registered before the first spy is made.
        qRegisterMetaType<SliceInfo>("SliceInfo");
        qRegisterMetaType<SliderInfo>("SliderInfo");
        SlicingUiTestHelper::applyTheme();
    }
    void init()
    {
        // The models and the printer type outlive a test, so both are put back before each one,
        // and for a data-driven test before each row. A test wanting another printer calls
        // setType() itself before building its Rig.
        clearUserData();
        setType("TORVU 2");
    }
    // Runs after a failed test as well, so that no test resin or preference is left behind when
    // the program ends.
    void cleanup() { clearUserData(); }

    // ---- Rows by printer type ----

    void rowsFollowThePrinterType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        // Three patterns, one for each group of printers the panels tell apart. %1 is the mark of
        // the pause row, shown only in the upper panel, so every lower string gets '-'. In the
        // third pattern %2 tells whether the fast-mode box is usable: c.arg("+", "on") ends in
        // "pause+ speed+ flicker- jvxBox(on)".
        const QString a = "preference- power+ infill- jvx- pause%1 speed-(off) flicker+ jvxBox(off)";
        const QString b = "preference+ power+ infill+ jvx+ pause%1 speed+ flicker+ jvxBox(off)";
        const QString c = "preference+ power+ infill+ jvx+ pause%1 speed+ flicker- jvxBox(%2)";
        QTest::newRow("TORVU C") << "TORVU C" << a.arg('-') << a.arg('-');
        QTest::newRow("TORVU B") << "TORVU B" << a.arg('-') << a.arg('-');
        QTest::newRow("TORVU 2") << "TORVU 2" << b.arg('+') << b.arg('-');
        QTest::newRow("TORVU 2 PRO") << "TORVU 2 PRO" << b.arg('+') << b.arg('-');
        QTest::newRow("TORVU 2 PRO PLUS") << "TORVU 2 PRO PLUS" << b.arg('+') << b.arg('-');
        QTest::newRow("TORVU") << "TORVU" << c.arg("+", "off") << c.arg("-", "off");
        QTest::newRow("TORVU PLUS JVX") << "TORVU PLUS JVX" << c.arg("+", "on") << c.arg("-", "on");
        QTest::newRow("kDUNL 23") << "kDUNL 23" << c.arg("+", "on") << c.arg("-", "on");
    }
    void rowsFollowThePrinterType()
    {
        QFETCH(QString, type);
        QFETCH(QString, upper);
        QFETCH(QString, lower);

        // Started with the type saved...
        setType(type);
        Rig started;
        // The fast-mode box needs both a printer and a resin that have the mode. With the
        // fast-mode resin chosen, what remains visible in the box is the printer's part alone.
        started.up->setResinType(kJvxGray);
        started.down->setResinType(kJvxGray);
        QCOMPARE(rowState(started.up.get()), upper);
        QCOMPARE(rowState(started.down.get()), lower);

        // ...and the type chosen later, from a type of every other group.
        for (const QString& from : {QString("TORVU C"), QString("TORVU 2"), QString("TORVU")}) {
            // A change from a type to itself would test nothing, so the group's own representative
            // is skipped when it is also the type under test.
            if (from == type)
                continue;
            setType(from);
            Rig later;
            later.up->setResinType(kJvxGray);
            later.down->setResinType(kJvxGray);
            setType(type);
            // A printer chosen for the first time starts from its own resin; the user picks the
            // fast-mode resin there again.
            later.up->setResinType(kJvxGray);
            later.down->setResinType(kJvxGray);
            QCOMPARE(rowState(later.up.get()), upper);
            QCOMPARE(rowState(later.down.get()), lower);
        }
    }

    void imageJobTypeClearsPauseAndFillsInfill()
    {
        Rig rig;
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        // First shows that both values really reached the editor, so that their being gone after
        // the change is the change's doing.
        child<QCheckBox>(rig.up.get(), "pauseBox")->setChecked(true);
        child<QSlider>(rig.up.get(), "infillSlider")->setValue(4);
        QCOMPARE(lastSent(sent).pause, true);
        QCOMPARE(lastSent(sent).infill, 4);

        // The layer editor puts the printer's values into the ranges; the panel only shows them.
        sent.clear();
        setType("TORVU C");
        // The panel is refilled by the editor, not by its own handlers; a signal here would mean
        // that it wrote its old or half-changed state back into the ranges.
        QCOMPARE(sent.count(), 0);
        QVERIFY(!child<QCheckBox>(rig.up.get(), "pauseBox")->isChecked());
        // The slider counts in tenths: 10 is 100%, and 7 would read 70%.
        QCOMPARE(child<QSlider>(rig.up.get(), "infillSlider")->value(), 10);
        QCOMPARE(child<QLabel>(rig.up.get(), "infillPercent")->text(), QString("100%"));
        QCOMPARE(rig.slider->getSegmentList().last().pause, false);
        QCOMPARE(rig.slider->getSegmentList().last().infill, 10);
    }

    void typeWithoutFlickeringTurnsItOffInBothPanels()
    {
        setType("TORVU C");
        Rig rig;
        // Spies on this signal in both panels, although the rig passes only the upper one's to the
        // editor.
        QSignalSpy upFrink(rig.up.get(), &TevkThicknessConfigWidget::initFrinkByPrinterType);
        QSignalSpy downFrink(rig.down.get(), &TevkThicknessConfigWidget::initFrinkByPrinterType);
        child<QCheckBox>(rig.up.get(), "flickerBox")->setChecked(true);
        child<QCheckBox>(rig.down.get(), "flickerBox")->setChecked(true);
        // Makes sure that flickering was on before the change; without this the checks below would
        // pass even if the boxes had never worked.
        QCOMPARE(rig.up->currentInfo().flicker, true);

        setType("TORVU PLUS");
        // The ranges the new printer starts with have it off, and both panels show them so: what
        // either says to the layer editor about the flickering says off.
        for (TevkThicknessConfigWidget* panel : {rig.up.get(), rig.down.get()}) {
            QVERIFY(!child<QCheckBox>(panel, "flickerBox")->isChecked());
            const SliceInfo info = panel->currentInfo();
            // Off is sent as three values together: the flag false, the value 1 and the ratio 0.
            QCOMPARE(info.flicker, false);
            QCOMPARE(info.flickerValue, 1.0f);
            QCOMPARE(info.flickerRatio, 0.0f);
        }
        // The number of calls is left open; a panel may say nothing at all. What is ruled out is a
        // call that still has flickering on.
        for (auto* spy : {&upFrink, &downFrink}) {
            for (const QList<QVariant>& call : *spy)
                QCOMPARE(call.at(0).value<SliceInfo>().flicker, false);
        }
        for (const SliceSegment& s : rig.slider->getSegmentList())
            QCOMPARE(s.flicker, false);
    }

    void changeBetweenOtherTypesSendsNothing()
    {
        Rig rig;
        // TORVU 2 and the two types chosen below offer the same resins, so the list must come out
        // unchanged, entry for entry.
        const QStringList before = texts(box(rig.up.get(), "resinTypeBox"));
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        setType("TORVU 2 PRO");
        setType("TORVU PLUS");
        QCOMPARE(texts(box(rig.up.get(), "resinTypeBox")), before);
        QCOMPARE(sent.count(), 0);
    }

    // ---- Edits ----

    void exposureStepSendsOneSet()
    {
        Rig rig;
        // Set before the spy exists, so that only the step itself is counted.
        rig.up->setExposure(2.0f);
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        auto* field = qobject_cast<TevkLineEdit*>(exposureField(rig.up.get()));
        // Calls the slot of the field's up button directly. One step adds 0.1, so 2.0 becomes 2.1,
        // and it must go out as one set and not one per changed character.
        field->on_upbtn_clicked();
        QCOMPARE(sent.count(), 1);
        // Compared with a tolerance because 2.1 comes from a floating-point addition.
        QVERIFY(qFuzzyCompare(lastSent(sent).exposure, 2.1f));
        QVERIFY(qFuzzyCompare(rig.slider->getSegmentList().last().exposure, 2.1f));
    }

    // While typing nothing is refused key by key: the field's validator lets every text stand, and
    // what it holds is judged as a whole when the field is left (typedExposureIsKeptOrRefused).
    void exposureValidator_data()
    {
        // The texts are a mix of values the field would take and values it would refuse when left;
        // while typing, the validator must treat them all alike.
        QTest::addColumn<QString>("text");
        for (const char* text : {"25.5", "26", "7.1255", "0.05", "2,5", "1e1", "2a"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void exposureValidator()
    {
        QFETCH(QString, text);
        Rig rig;
        const QValidator* v = exposureField(rig.up.get())->validator();
        // validate() takes the text and the cursor position by reference, so both must be
        // variables.
        int pos = 0;
        // Intermediate lets the key through without calling the text finished. Invalid would
        // swallow the key as it is typed.
        QCOMPARE(int(v->validate(text, pos)), int(QValidator::Intermediate));
    }

    // What is typed is what the range takes, as a whole once the field is left; a time the field
    // cannot keep (TORVU 2's job keeps tenths: one decimal) is refused whole with a word and never
    // reaches the range, whatever part of it would fit.
    void typedExposureIsKeptOrRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // after the field is left
        QTest::addColumn<float>("used");
        QTest::addColumn<QString>("word");
        // 7.2 is taken as typed, with no word to the user.
        QTest::newRow("7.2") << "7.2"
                             << "7.2" << 7.2f << QString();
        // A decimal comma is understood and shown again as a point.
        QTest::newRow("2,5") << "2,5"
                             << "2.5" << 2.5f << QString();
        // Two decimals in a field that keeps one: the range goes on with 3.2 and is not given 7.2
        // or 7.3.
        QTest::newRow("7.25") << "7.25"
                              << "3.2" << 3.2f << "7.25 is not taken: this field keeps 1 decimal.";
        QTest::newRow("0.05 below the range") << "0.05"
                                              << "3.2" << 3.2f << "0.05 is not taken: the smallest value here is 0.1.";
        QTest::newRow("above the range") << "26"
                                         << "3.2" << 3.2f << "26 is not taken: the largest value here is 25.5.";
    }
    void typedExposureIsKeptOrRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(float, used);
        QFETCH(QString, word);
        Rig rig;
        rig.slider->setModelHeight(20.0);
        // 3.2 is the value in force that a refused entry must fall back to. Putting it in the
        // field sends nothing by itself, so the spin box edit on the next line carries it into the
        // range.
        rig.up->setExposure(3.2f);
        child<QDoubleSpinBox>(rig.up.get(), "shrinkSpin")->setValue(0.1); // sends the shown 3.2
        rig.up->show();
        QApplication::setActiveWindow(rig.up.get());
        // Focus works only in an active window, and the field judges its text when it loses the
        // focus, so the panel has to be shown and active first.
        QVERIFY(QTest::qWaitForWindowActive(rig.up.get()));
        auto* field = qobject_cast<TevkLineEdit*>(exposureField(rig.up.get()));
        QSignalSpy refused(field, &TevkLineEdit::refused);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        // Empties the field with a real key, so that what follows is typing from start to end and
        // not a text set by code.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        // Tab moves the focus on, which is the moment the whole text is taken or refused.
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_VERIFY(!field->hasFocus());
        QCOMPARE(field->text(), shown);
        QCOMPARE(rig.up->currentInfo().exposure, used);
        // Index 1 is the range above the first layers, the one the upper panel writes to now that
        // the model has a height.
        QCOMPARE(rig.slider->getSegmentList().at(1).exposure, used);
        // A row with no word expects that refused() was never emitted; otherwise the last message
        // must match to the letter.
        QCOMPARE(refused.isEmpty() ? QString() : refused.last().at(0).toString(), word);
    }

    // ---- A printer change and what the user typed ----

    // Whatever printer came before and whatever was typed there, a printer chosen for the first
    // time shows and prints what a start with it gives.
    void firstChoiceOfAPrinterIsItsStart_data()
    {
        // Every ordered pair of the 17 printers, without a printer paired with itself: 17 times
        // 16, or 272 rows.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        for (const QString& from : kTitleBarPrinters) {
            for (const QString& to : kTitleBarPrinters) {
                if (from != to)
                    QTest::newRow(qPrintable(from + " to " + to)) << from << to;
            }
        }
    }
    void firstChoiceOfAPrinterIsItsStart()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        // The state of a fresh start is worked out once for each target printer and reused by
        // later rows, which saves most of the rigs. This holds because init() gives every row the
        // same resins and preferences; a row that changed them would make the stored starts wrong.
        static QMap<QString, Shown> starts;
        if (!starts.contains(to)) {
            // The type is set first and the Rig built after it, so this is a start with the
            // printer and not a change to it. The rig is gone again before the one under test is
            // built.
            setType(to);
            Rig started;
            started.slider->setModelHeight(20.0);
            starts.insert(to, shownBy(started));
        }
        const Shown start = starts.value(to);
        setType(from);
        Rig rig;
        // The same height as for the stored start, since the ranges depend on it.
        rig.slider->setModelHeight(20.0);
        setOwnValues(rig.up.get(), 0);
        setOwnValues(rig.down.get(), 1);
        setType(to);
        const Shown changed = shownBy(rig);
        QCOMPARE(changed.ranges, start.ranges);
        QCOMPARE(changed.upper, start.upper);
        QCOMPARE(changed.lower, start.lower);
    }

    // A -> B -> A gives back what was typed on A's panels, the fast mode included; B keeps its
    // own for the next time it is chosen; A -> A changes nothing.
    void roundTripKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("fastMode");
        for (const QString& a : kTitleBarPrinters) {
            for (const QString& b : kTitleBarPrinters) {
                if (a == b)
                    continue;
                // Each ordered pair gives one row, and a second one with fast mode when the first
                // printer has it. The second printer need not have the mode.
                QTest::newRow(qPrintable(a + " to " + b + " and back")) << a << b << false;
                if (TevkSliceSettingModel::isFastModePrinter(a))
                    QTest::newRow(qPrintable(a + " to " + b + " and back, fast mode")) << a << b << true;
            }
        }
    }
    void roundTripKeepsWhatWasTyped()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, fastMode);
        setType(a);
        Rig rig;
        rig.slider->setModelHeight(20.0);
        // Before the user's values, because switching the mode on changes the resin, the thickness
        // list, the rise height, the speed and the cool-down, and would overwrite what was typed.
        if (fastMode)
            QVERIFY(switchFastModeOn(rig));
        setOwnValues(rig.up.get(), 0);
        setOwnValues(rig.down.get(), 1);
        // Read back from the widgets instead of being written out, since printers differ in the
        // rows they show and in the decimals they keep.
        const Shown onA = shownBy(rig);
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        // Choosing the printer already in force must not restore, reset or send anything.
        setType(a);
        QCOMPARE(shownBy(rig).ranges, onA.ranges);
        QCOMPARE(sent.count(), 0);

        setType(b);
        // Only the upper panel gets new values on the second printer. They must not turn up on the
        // first printer after the return.
        setOwnValues(rig.up.get(), 1);
        const Shown onB = shownBy(rig);
        setType(a);
        const Shown back = shownBy(rig);
        QCOMPARE(back.ranges, onA.ranges);
        QCOMPARE(back.upper, onA.upper);
        QCOMPARE(back.lower, onA.lower);
        QCOMPARE(child<QCheckBox>(rig.up.get(), "jvxBox")->isChecked(), fastMode);
        // Goes back to the second printer as well, to show that its ranges were kept just like the
        // first one's.
        setType(b);
        QCOMPARE(shownBy(rig).ranges, onB.ranges);
    }

    // The boundaries the user moved on the other printer stay; each range takes back the values
    // the printer had there.
    void roundTripAfterANewBoundaryKeepsTheValuesBelowIt()
    {
        setType("TORVU C");
        Rig rig;
        rig.slider->setModelHeight(20.0);
        setOwnValues(rig.up.get(), 0);
        // Index 0 holds the first layers; index 1 is the range the upper panel wrote to.
        const SliceSegment typed = rig.slider->getSegmentList().at(1);
        QCOMPARE(typed.exposure, 7.25f);
        setType("TORVU 2");
        // Adds the boundary while the other printer is in force, so the first printer's kept
        // ranges know nothing of it.
        rig.slider->addSegment(0.5);
        setType("TORVU C");
        const QVector<SliceSegment> ranges = rig.slider->getSegmentList();
        QCOMPARE(ranges.size(), 3);
        QCOMPARE(ranges.at(2).downRatio, 0.5);
        // Where the first printer had one range there are now two, from the first layers up to 0.5
        // and from 0.5 to the top. Both must take the typed values, as both lie inside the old
        // range.
        for (int i : {1, 2}) {
            QCOMPARE(ranges.at(i).exposure, typed.exposure);
            QCOMPARE(ranges.at(i).cooldown, typed.cooldown);
            QCOMPARE(ranges.at(i).ledPower, typed.ledPower);
        }
    }

    // A printer's kept ranges come back the same whatever path led back to it: a boundary added
    // or deleted on the printer in between, or on the printer itself before it was left, is found
    // the same after one other printer as after two. One printer of each group the panels tell
    // apart, and two with the fast mode.
    void keptRangesDoNotDependOnThePath_data()
    {
        // Five printers give 60 ordered triples of different ones. With the boundary added or
        // deleted, on the first or the second printer, that makes 240 rows.
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("c");
        QTest::addColumn<bool>("added");   // else deleted
        QTest::addColumn<bool>("onFirst"); // else on the printer in between
        const QStringList printers{"TORVU", "TORVU 2", "TORVU C", "TORVU PLUS JVX", "kDUNL 23"};
        for (const QString& a : printers) {
            for (const QString& b : printers) {
                for (const QString& c : printers) {
                    if (a == b || b == c || a == c)
                        continue;
                    for (bool added : {true, false}) {
                        for (bool onFirst : {false, true}) {
                            const QString row =
                                QString("%1, %2, %3: boundary %4 on the %5")
                                    .arg(a, b, c, added ? "added" : "deleted", onFirst ? "first" : "second");
                            QTest::newRow(qPrintable(row)) << a << b << c << added << onFirst;
                        }
                    }
                }
            }
        }
    }
    void keptRangesDoNotDependOnThePath()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, c);
        QFETCH(bool, added);
        QFETCH(bool, onFirst);
        // The same edits on two separate rigs; the paths differ only in the third printer passed
        // before the return.
        const Back direct = backAfter({a, b, a}, added, onFirst);
        const Back throughC = backAfter({a, b, c, a}, added, onFirst);
        // First the two results against each other, then against what they ought to be. Without
        // the second part, both paths could agree on the same wrong values.
        QCOMPARE(throughC.shown.ranges, direct.shown.ranges);
        QCOMPARE(throughC.shown.upper, direct.shown.upper);
        QCOMPARE(throughC.shown.lower, direct.shown.lower);

        // The boundary as the edit left it, and the first printer's own values in every range.
        const QVector<SliceSegment>& back = throughC.ranges;
        bool atHalf = false;
        // Starts at 2, past the boundary of the first layers, which is there whatever was added or
        // deleted.
        for (int k = 2; k < back.size(); ++k)
            atHalf = atHalf || back.at(k).downRatio == 0.5;
        QCOMPARE(atHalf, added);
        // The first layers and the range above them make two ranges; the boundary at half the
        // height makes a third.
        QCOMPARE(back.size(), added ? 3 : 2);
        // If the edit was made on the first printer itself, the ranges at leaving already have the
        // final boundaries, so they can be compared whole, places included.
        if (onFirst) {
            QCOMPARE(throughC.shown.ranges, throughC.shownOnFirst.ranges);
            QCOMPARE(throughC.shown.upper, throughC.shownOnFirst.upper);
            QCOMPARE(throughC.shown.lower, throughC.shownOnFirst.lower);
            return;
        }
        const QVector<SliceSegment>& left = throughC.leftOnFirst;
        // Otherwise the boundaries changed after the first printer was left, so only the values
        // are compared. Its upper values were typed before any boundary was made, so range 1 of
        // the state at leaving stands for every range above the first layers.
        QCOMPARE(valuesOf(back.first()), valuesOf(left.first()));
        for (int i = 1; i < back.size(); ++i)
            QCOMPARE(valuesOf(back.at(i)), valuesOf(left.at(1)));
    }

    // What the user set on the printer left is named, with the range it was set on, when the
    // change replaces it on the panels.
    void replacedValuesAreNamed_data()
    {
        QTest::addColumn<bool>("placed");              // a model on the plate (20 mm high)
        QTest::addColumn<QList<double>>("boundaries"); // added above the first layers
        QTest::addColumn<QList<int>>("upper");         // the handles whose upper panel takes 7.25 s
        QTest::addColumn<bool>("firstLayers");         // the lower panel of handle 1 takes 12.5 s
        QTest::addColumn<QString>("word");
        const QString keeps = "TORVU C keeps what you set ";
        // Layer numbers follow from the height: 20 mm with 200 layers is 0.1 mm a layer, of which
        // layers 1 to 3 are the first layers and the rest start at 4.
        QTest::newRow("above the first layers")
            << true << QList<double>() << QList<int>{1} << false << keeps + "on layers 4-200: Exposure Time 7.250 s";
        QTest::newRow("the first layers")
            << true << QList<double>() << QList<int>() << true << keeps + "on layers 1-3: Exposure Time 12.500 s";
        QTest::newRow("both") << true << QList<double>() << QList<int>{1} << true
                              << keeps +
                                     "on layers 1-3: Exposure Time 12.500 s; on layers 4-200: Exposure Time 7.250 s";
        // Neighbours with the same values read as one span, ranges apart as two.
        QTest::newRow("neighbours alike") << true << QList<double>{0.5} << QList<int>{1, 2} << false
                                          << keeps + "on layers 4-200: Exposure Time 7.250 s";
        // Boundaries at 0.3 and 0.6 of 200 layers end at layers 60 and 120. Handles 1 and 3
        // therefore stand for layers 4-60 and 121-200, with the untouched layers 61-120 between
        // them, so the two spans cannot be joined.
        QTest::newRow("ranges apart alike") << true << QList<double>{0.3, 0.6} << QList<int>{1, 3} << false
                                            << keeps + "on layers 4-60, layers 121-200: Exposure Time 7.250 s";
        // Without a height there are no layers to count, so the range is named by words instead of
        // numbers.
        QTest::newRow("no model yet") << false << QList<double>() << QList<int>{1} << false
                                      << keeps + "on the other layers: Exposure Time 7.250 s";
        // A printer whose job keeps tenths: named with the one decimal its field shows.
        QTest::newRow("a vector job's printer")
            << true << QList<double>() << QList<int>{1} << true
            << "TORVU keeps what you set on layers 1-3: Exposure Time 12.5 s; on layers 4-200: Exposure Time 7.5 s";
    }
    void replacedValuesAreNamed()
    {
        QFETCH(bool, placed);
        QFETCH(QList<double>, boundaries);
        QFETCH(QList<int>, upper);
        QFETCH(bool, firstLayers);
        QFETCH(QString, word);
        // The printer's name is cut from the expected message: "TORVU C keeps what ..." gives
        // "TORVU C". Each message in the table must therefore start with the name, followed by "
        // keeps".
        const QString left = word.left(word.indexOf(" keeps")); // the printer left
        // The upper panel's time, one the field of every printer holds as typed.
        const QString typed = left == "TORVU C" ? "7.25" : "7.5";
        setType(left);
        Rig rig;
        if (placed)
            rig.slider->setModelHeight(20.0);
        // The signal comes with every change of printer, with an empty text when the user had set
        // nothing, so the checks below look at the count and the text together.
        QSignalSpy named(rig.slider.get(), &TevkColorSlider::printerValuesSetAside);
        setType("TORVU 2");
        QCOMPARE(named.count(), 1);
        QCOMPARE(named.last().at(0).toString(), QString()); // nothing of the user's was there

        setType(left);
        for (double ratio : boundaries)
            rig.slider->addSegment(ratio);
        for (int handle : upper) {
            // A handle can be selected only once the model has a height; before that the upper
            // panel already writes to the single range.
            if (placed)
                rig.slider->setSelected(handle);
            exposureField(rig.up.get())->setText(typed);
        }
        if (firstLayers) {
            // At handle 1 the lower panel shows the first layers, which is where this time has to
            // go.
            rig.slider->setSelected(1);
            exposureField(rig.down.get())->setText("12.5");
        }
        setType("TORVU 2");
        // Three changes of printer so far: away, back again and away once more.
        QCOMPARE(named.count(), 3);
        QCOMPARE(named.last().at(0).toString(), word);
        // Told again of the printer in force: nothing replaced, nothing said.
        setType("TORVU 2");
        QCOMPARE(named.count(), 3);
    }

    // The panel goes while its exposure field holds the focus and a time it has not taken: the
    // field is left as the panel's base destructor takes the focus, and asks nothing of the panel.
    void panelDestroyedWithTheFocusInExposure()
    {
        // A window of its own, as in the tests' rigs: its base destructor closes it, which takes
        // the focus from the field.
        auto* panel = new TevkThicknessConfigWidget(nullptr, resins(), true);
        panel->setPreferenceModel(preferences());
        panel->show();
        QApplication::setActiveWindow(panel);
        QVERIFY(QTest::qWaitForWindowActive(panel));
        auto* field = qobject_cast<TevkLineEdit*>(exposureField(panel));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        // 0.05 is below the smallest time the field takes, so leaving the field in the usual way
        // would refuse it and put the old value back. That makes any handling during the
        // destruction visible as a change of the text.
        QTest::keyClicks(field, "0.05");
        QCOMPARE(field->text(), QString("0.05"));
        // Putting the value in use back would change the text; nothing else does.
        QSignalSpy textChanged(field, &QLineEdit::textChanged);
        QSignalSpy sent(panel, &TevkThicknessConfigWidget::updateParameterinMemory);
        // The spies outlive the objects they watch and keep their counts, so they can still be
        // read after this line.
        delete panel;
        QCOMPARE(textChanged.count(), 0);
        QCOMPARE(sent.count(), 0);
    }

    void halfTypedThicknessSendsNothingAndIsNeverRead()
    {
        Rig rig;
        // Whatever the rig starts with is the last valid thickness; it must be above zero for the
        // later comparison to mean anything.
        const double before = rig.up->currentInfo().thickness;
        QVERIFY(before > 0.0);
        QLineEdit* field = box(rig.up.get(), "thicknessBox")->lineEdit();
        // Emptied before the spy is made, so only the typed characters are counted.
        field->clear();
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        // "0." and then "0.0" both read as zero, a layer thickness that no range may ever be
        // given.
        QTest::keyClicks(field, "0.");
        QCOMPARE(field->text(), QString("0."));
        QTest::keyClicks(field, "0");
        QCOMPARE(field->text(), QString("0.0"));
        QCOMPARE(sent.count(), 0);

        // Another edit meanwhile reads the panel: the thickness stays the last valid one.
        child<QSpinBox>(rig.up.get(), "powerSpin")->setValue(120);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(lastSent(sent).thickness, before);
        QCOMPARE(lastSent(sent).ledPower, 120);

        // Whole, it is still the user's typing: taken only when the field is left.
        QTest::keyClicks(field, "5");
        QCOMPARE(sent.count(), 1);
        QTest::keyClick(field, Qt::Key_Return);
        // At least one more set must follow; the exact number is left open, as only the last one
        // counts.
        QVERIFY(sent.count() >= 2);
        QCOMPARE(lastSent(sent).thickness, 0.05);
        QCOMPARE(rig.slider->getSegmentList().last().thickness, 0.05);
    }

    void clearedExposureIsNeverSentAsZero()
    {
        Rig rig;
        rig.up->setExposure(3.2f);
        QLineEdit* field = exposureField(rig.up.get());
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString());
        QCOMPARE(sent.count(), 0);
        // With the field empty, anything reading the panel gets the last value in use and not the
        // zero an empty text would convert to.
        QCOMPARE(rig.up->currentInfo().exposure, 3.2f);
        QTest::keyClicks(field, ".5");
        QCOMPARE(sent.count(), 0);
        // Return takes the text as leaving the field does and rewrites it in the field's own form,
        // so ".5" becomes "0.5".
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString("0.5"));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(lastSent(sent).exposure, 0.5f);
    }

    void leftNumberFieldShowsTheValueUsed_data()
    {
        // "exposure" stands for the field found by its class; the other names are object names of
        // combo boxes. An empty `typed` means that the field is left empty.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("typedBefore"); // typed and left first, if any
        QTest::newRow("exposure emptied") << QString("exposure") << QString() << QString();
        QTest::newRow("exposure half typed") << QString("exposure") << QString(".") << QString();
        QTest::newRow("thickness emptied") << QString("thicknessBox") << QString() << QString();
        QTest::newRow("cool-down emptied") << QString("cooldownBox") << QString() << QString();
        QTest::newRow("rise height emptied") << QString("heightBox") << QString() << QString();
        // A typed value, not an entry of the list, is what an emptied field goes back to.
        QTest::newRow("typed cool-down emptied") << QString("cooldownBox") << QString() << QString("12");
        QTest::newRow("typed rise height emptied") << QString("heightBox") << QString() << QString("7");
    }
    void leftNumberFieldShowsTheValueUsed()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, typedBefore);
        Rig rig;
        rig.up->show();
        QApplication::setActiveWindow(rig.up.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.up.get()));
        QLineEdit* edit = field == "exposure" ? exposureField(rig.up.get()) : box(rig.up.get(), field)->lineEdit();
        // Brings in a value that is no entry of the list and commits it with Tab, so that falling
        // back to a list entry would be noticed.
        if (!typedBefore.isEmpty()) {
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            edit->selectAll();
            QTest::keyClicks(edit, typedBefore);
            QTest::keyClick(edit, Qt::Key_Tab);
            QTRY_VERIFY(!edit->hasFocus());
            QCOMPARE(edit->text(), typedBefore);
        }
        // Taken after the value typed first, since that one is what the field must come back to.
        const SliceInfo before = rig.up->currentInfo();
        const QString shown = edit->text();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // For the rows that only empty the field this types nothing.
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        QTest::keyClick(edit, Qt::Key_Tab);
        QTRY_VERIFY(!edit->hasFocus());
        // The field reads as the value the range keeps, which is the one it showed before.
        QCOMPARE(edit->text(), shown);
        const SliceInfo after = rig.up->currentInfo();
        QCOMPARE(after.exposure, before.exposure);
        QCOMPARE(after.thickness, before.thickness);
        QCOMPARE(after.cooldown, before.cooldown);
        QCOMPARE(after.height, before.height);
        QCOMPARE(rig.slider->getSegmentList().last().exposure, before.exposure);
    }

    void printerChangeReachesRangesNotShown()
    {
        // Three ranges with the handle above the middle one: the bottom range is shown by no panel.
        Rig rig;
        rig.slider->setModelHeight(20.0);
        rig.slider->addSegment(0.5);
        // Selecting handle 2 puts range 2 in the upper panel and range 1 in the lower one, which
        // leaves range 0 to the layer editor alone.
        rig.slider->setSelected(2);
        QCOMPARE(rig.slider->getSegmentList().size(), 3);
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        // Both printers use speed 10, full infill and no pause for all layers, so the same values
        // must be found after each change, in the unseen range too.
        for (const QString& type : {QString("TORVU C"), QString("TORVU 2"), QString("TORVU C")}) {
            setType(type);
            for (const SliceSegment& s : rig.slider->getSegmentList()) {
                QCOMPARE(s.speed, 10);
                QCOMPARE(s.infill, 10);
                QCOMPARE(s.pause, false);
            }
            QCOMPARE(box(rig.up.get(), "speedBox")->currentData().toInt(), 10);
        }
        // A first-series printer takes back the speed its set gives; the panels show it.
        setType("TORVU");
        const QVector<SliceSegment> ranges = rig.slider->getSegmentList();
        // The expected speeds are read from the resin the ranges hold: its first-three set for
        // range 0 and its other-layers set for the ranges above.
        const ResinSetting resin = resins()->getResinSetting(ranges.first().resinType);
        QCOMPARE(ranges.at(0).speed, resin.firstThree.parameter.speed);
        QCOMPARE(ranges.at(1).speed, resin.others.parameter.speed);
        QCOMPARE(ranges.at(2).speed, resin.others.parameter.speed);
        QCOMPARE(box(rig.up.get(), "speedBox")->currentData().toInt(), resin.others.parameter.speed);
        // Across all four changes the panel sent nothing; the editor alone rewrote the ranges.
        QCOMPARE(sent.count(), 0);
    }

    void typedCooldownAndHeight_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("cooldown");
        QTest::addColumn<int>("height");
        // Each row types into one field and expects -1, the "not set" value, in the other.
        QTest::newRow("cool-down 7") << "cooldownBox"
                                     << "7" << 7 << -1;
        QTest::newRow("cool-down 25") << "cooldownBox"
                                      << "25" << 25 << -1;
        QTest::newRow("cool-down listed 10") << "cooldownBox"
                                             << "10" << 10 << -1;
        QTest::newRow("height 12") << "heightBox"
                                   << "12" << -1 << 12;
        QTest::newRow("height 1") << "heightBox"
                                  << "1" << -1 << 1;
        QTest::newRow("height listed 15") << "heightBox"
                                          << "15" << -1 << 15;
    }
    void typedCooldownAndHeight()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, cooldown);
        QFETCH(int, height);
        Rig rig;
        // Puts both fields at -1, so that the one not typed into has a known value to compare
        // with.
        rig.up->setCooldown(-1);
        rig.up->setHeight(-1);
        QComboBox* b = box(rig.up.get(), field);
        // The typed number must not be added to the list as a new entry, which an editable combo
        // box could do on Return.
        const int entries = b->count();
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        b->lineEdit()->clear();
        QTest::keyClicks(b->lineEdit(), typed);
        QTest::keyClick(b->lineEdit(), Qt::Key_Return);
        QVERIFY(!sent.isEmpty());
        QCOMPARE(lastSent(sent).cooldown, cooldown);
        QCOMPARE(lastSent(sent).height, height);
        QCOMPARE(b->count(), entries);
        // A later edit elsewhere still reads the typed value.
        child<QSpinBox>(rig.up.get(), "powerSpin")->setValue(111);
        QCOMPARE(lastSent(sent).cooldown, cooldown);
        QCOMPARE(lastSent(sent).height, height);
    }

    void puttingARangeInSendsNothingAndTheNextEditSendsItAll()
    {
        Rig rig;
        // Saved before the range is put in, so that its preference name finds an entry in the
        // list.
        preferences()->addPreferenceById(kPmma, preference("fine", 0.05, 6.0f));
        QSignalSpy upSent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        QSignalSpy resinSent(rig.up.get(), &TevkThicknessConfigWidget::resinTypeChanged);

        SliceInfo range;
        range.preferenceName = "fine";
        range.resinType = kPmma;
        range.thickness = 0.05;
        range.exposure = 3.3f;
        range.cooldown = 5;
        range.pixelShrink = 0.2f;
        range.offsetX = 0.0f; // an unset offset shows as the lowest factor
        range.offsetY = 0.0f;
        range.ledPower = 200;
        range.speed = 5;
        range.height = 8;
        range.infill = 7;
        range.pause = true;
        // The second argument says whether the panel now shows the first layers; false means an
        // ordinary range.
        rig.up->onChangeViewParameter(range, false);

        QCOMPARE(upSent.count(), 0);
        QCOMPARE(resinSent.count(), 0);
        QCOMPARE(box(rig.up.get(), "resinTypeBox")->currentData().toInt(), kPmma);
        // The list must already be that of the new resin, although no resin change was announced.
        QCOMPARE(texts(box(rig.up.get(), "thicknessBox")), resins()->getThicknessList(kPmma));
        QCOMPARE(box(rig.up.get(), "preferenceBox")->currentText(), QString("fine"));
        QCOMPARE(child<QDoubleSpinBox>(rig.up.get(), "offsetXSpin")->text(), QString("0.9000"));
        QCOMPARE(child<QDoubleSpinBox>(rig.up.get(), "offsetYSpin")->text(), QString("0.9000"));
        // TORVU 2's job keeps tenths: the field shows one decimal.
        QCOMPARE(exposureField(rig.up.get())->text(), QString("3.3"));
        // Speed 5 is "Medium"; elsewhere in these tests 10 reads "Low", 3 "High" and -1 stands for
        // automatic.
        QCOMPARE(box(rig.up.get(), "speedBox")->currentText(), QString("Medium"));
        QCOMPARE(child<QLabel>(rig.up.get(), "infillPercent")->text(), QString("70%"));

        // One step on one field, from 200 to 201. The set that follows must carry all the other
        // values as they were put in.
        child<QSpinBox>(rig.up.get(), "powerSpin")->setValue(201);
        QCOMPARE(upSent.count(), 1);
        const SliceInfo s = lastSent(upSent);
        QCOMPARE(s.preferenceName, QString("fine"));
        QCOMPARE(s.resinType, kPmma);
        QCOMPARE(s.thickness, 0.05);
        QCOMPARE(s.exposure, 3.3f);
        QCOMPARE(s.cooldown, 5);
        QCOMPARE(s.pixelShrink, 0.2f);
        // The shown factor is sent and not the 0.0 put in: after an edit the range holds what the
        // user could see.
        QCOMPARE(s.offsetX, 0.9f);
        QCOMPARE(s.offsetY, 0.9f);
        QCOMPARE(s.ledPower, 201);
        QCOMPARE(s.speed, 5);
        QCOMPARE(s.height, 8);
        QCOMPARE(s.infill, 7);
        QCOMPARE(s.pause, true);
        QCOMPARE(s.flicker, false);
        QCOMPARE(s.flickerValue, 1.0f);
        QCOMPARE(s.flickerRatio, 0.0f);
    }

    void lowerPanelKeepsARangesPause()
    {
        Rig rig;
        QVERIFY(child<QCheckBox>(rig.down.get(), "pauseBox")->isHidden());
        // Starts from the panel's own set and changes a single value, so that the rest stays
        // valid.
        SliceInfo range = rig.down->currentInfo();
        range.pause = true;
        rig.down->onChangeViewParameter(range, false);
        QSignalSpy sent(rig.down.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        // The lower panel hides its pause box, so a pause lost here could not be seen or put back
        // by the user.
        child<QSpinBox>(rig.down.get(), "powerSpin")->setValue(99);
        QCOMPARE(lastSent(sent).pause, true);
    }

    void imageJobRangeShowsLowSpeed()
    {
        setType("TORVU C");
        Rig rig;
        SliceInfo range = rig.up->currentInfo();
        // On this printer the speed does not follow the range: 3, which reads "High" on other
        // printers, shows as "Low" and goes out as 10 with the next edit.
        range.speed = 3;
        rig.up->onChangeViewParameter(range, false);
        QCOMPARE(box(rig.up.get(), "speedBox")->currentText(), QString("Low"));
        QVERIFY(child<QLabel>(rig.up.get(), "speedLabel")->isHidden());
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        child<QSpinBox>(rig.up.get(), "powerSpin")->setValue(99);
        QCOMPARE(lastSent(sent).speed, 10);
    }

    void rangeFastModeOnlyChangesTheBox()
    {
        setType("TORVU PLUS JVX");
        Rig rig;
        rig.up->setResinType(kJvxGray);
        // Kept for comparison, because ticking the box by hand replaces the rise heights and locks
        // the field. A range that already has fast mode carries its own values, so putting it in
        // must only tick the box.
        const QStringList heights = texts(box(rig.up.get(), "heightBox"));
        SliceInfo range = rig.up->currentInfo();
        range.jvx = true;
        rig.up->onChangeViewParameter(range, false);
        QVERIFY(child<QCheckBox>(rig.up.get(), "jvxBox")->isChecked());
        QCOMPARE(texts(box(rig.up.get(), "heightBox")), heights);
        QVERIFY(box(rig.up.get(), "speedBox")->isEnabled());

        // A range of a resin without the fast mode: the box follows the resin, not the flag.
        SliceInfo plain = range;
        plain.resinType = kAbs;
        rig.up->onChangeViewParameter(plain, false);
        QVERIFY(!child<QCheckBox>(rig.up.get(), "jvxBox")->isEnabled());
        QVERIFY(!child<QCheckBox>(rig.up.get(), "jvxBox")->isChecked());
        // Going back to the fast-mode resin must enable the box again; the plain range in between
        // must not leave it locked.
        rig.up->onChangeViewParameter(range, false);
        QVERIFY(child<QCheckBox>(rig.up.get(), "jvxBox")->isEnabled());

        // Where the printer has no fast mode, a range's flag does not switch it on.
        setType("TORVU 2");
        rig.up->onChangeViewParameter(range, false);
        QVERIFY(!child<QCheckBox>(rig.up.get(), "jvxBox")->isChecked());
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        child<QSpinBox>(rig.up.get(), "powerSpin")->setValue(99);
        // The flag of the range put in is dropped at the next edit, so a printer without the mode
        // never gets it.
        QCOMPARE(lastSent(sent).jvx, false);
    }

    void selectingAHandleFillsBothPanelsAndSendsNothing()
    {
        Rig rig;
        rig.slider->setModelHeight(20.0); // the first-three range appears and handle 1 is selected
        rig.slider->addSegment(0.5);
        QCOMPARE(rig.slider->getSegmentList().size(), 3);
        // Give the top range values of its own through the upper panel.
        rig.slider->setSelected(2);
        rig.up->setResinType(kPmma);
        choose(box(rig.up.get(), "thicknessBox"), "0.05");
        child<QSpinBox>(rig.up.get(), "powerSpin")->setValue(180);
        // The top range with its own resin, thickness and power; all of it has to survive the
        // selections and the later edit.
        const SliceSegment top = rig.slider->getSegmentList().at(2);
        QCOMPARE(top.resinType, kPmma);
        QCOMPARE(top.ledPower, 180);

        // Moves away first, so that choosing handle 2 below is a real change of selection. The
        // spies are made in between and count that change only.
        rig.slider->setSelected(1);
        QSignalSpy upSent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        QSignalSpy downSent(rig.down.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        rig.slider->setSelected(2);
        QCOMPARE(upSent.count(), 0);
        QCOMPARE(downSent.count(), 0);
        QCOMPARE(box(rig.up.get(), "resinTypeBox")->currentData().toInt(), kPmma);
        QCOMPARE(box(rig.up.get(), "thicknessBox")->currentText(), QString("0.05"));
        QCOMPARE(child<QSpinBox>(rig.up.get(), "powerSpin")->value(), 180);
        // With handle 2 selected the lower panel shows range 1, which lies above the first layers.
        QVERIFY(!rig.down->isFirstThree());

        // One edit sends every shown value, and the range keeps what it had.
        child<QDoubleSpinBox>(rig.up.get(), "shrinkSpin")->setValue(0.1);
        QCOMPARE(upSent.count(), 1);
        const SliceSegment after = rig.slider->getSegmentList().at(2);
        QCOMPARE(after.pixelShrink, 0.1f);
        QCOMPARE(after.resinType, top.resinType);
        QCOMPARE(after.thickness, top.thickness);
        QCOMPARE(after.exposure, top.exposure);
        QCOMPARE(after.cooldown, top.cooldown);
        QCOMPARE(after.ledPower, top.ledPower);
        QCOMPARE(after.speed, top.speed);
        QCOMPARE(after.height, top.height);
        QCOMPARE(after.infill, top.infill);
        QCOMPARE(after.offsetX, top.offsetX);
        QCOMPARE(after.preferenceName, top.preferenceName);

        // Handle 1: the lower panel shows the first-three range.
        rig.slider->setSelected(1);
        QVERIFY(rig.down->isFirstThree());
        QVERIFY(!rig.up->isFirstThree());
    }

    // A resin chosen in either panel's list reaches every range, the list the slicer was last sent
    // and both panels alike: range 0 its first-three set, the ranges above its other-layers set.
    void chosenResinReachesEveryRange_data()
    {
        QTest::addColumn<bool>("inUpper");
        QTest::addColumn<bool>("addedAfterHeight");
        QTest::addColumn<bool>("chosenBeforeHeight");
        // No row may have the resin both added after the height and chosen before it: the entry
        // would not exist yet, and choose() would end the program.
        QTest::newRow("lower panel") << false << false << false;
        QTest::newRow("upper panel") << true << false << false;
        QTest::newRow("lower panel, resin made after the height") << false << true << false;
        QTest::newRow("upper panel, resin made after the height") << true << true << false;
        // The single range takes the upper panel's set; the first-three range made later must
        // be the same resin's.
        QTest::newRow("upper panel, before the height") << true << false << true;
    }
    void chosenResinReachesEveryRange()
    {
        QFETCH(bool, inUpper);
        QFETCH(bool, addedAfterHeight);
        QFETCH(bool, chosenBeforeHeight);
        setType(TevkPrinterType::TORVU);
        // The two sets differ in exposure, 10.0 for the first layers and 3.0 for the others, so a
        // range given the wrong set is recognised. Both shrink by 0.1.
        const auto addShrinkResin = [] {
            ResinSetting setting = resins()->getResinSetting(kAbs);
            setting.name = "QA Shrink";
            setting.userDefine = true;
            setting.bindPrinter = "0";
            setting.jvx = false;
            setting.firstThree.parameter.exposure = 10.0f;
            setting.firstThree.parameter.pixelShrink = 0.1f;
            setting.others.parameter.exposure = 3.0f;
            setting.others.parameter.pixelShrink = 0.1f;
            return resins()->addResinSetting(setting);
        };
        Rig rig;
        QSignalSpy sent(rig.slider.get(), &TevkColorSlider::sliderInfoChanged);
        // When the resin is made later, the lists are already filled, and the new entry has to
        // reach them through the model's signal.
        int id = addedAfterHeight ? -1 : addShrinkResin();
        QComboBox* list = box(inUpper ? rig.up.get() : rig.down.get(), "resinTypeBox");
        if (chosenBeforeHeight)
            choose(list, "QA Shrink");
        rig.slider->setModelHeight(1.5); // the first-three range appears and handle 1 is selected
        if (addedAfterHeight)
            id = addShrinkResin();
        QCOMPARE(rig.slider->getSelected(), 1);
        if (!chosenBeforeHeight)
            choose(list, "QA Shrink");

        // Used for two lists, the ranges the editor holds and those it last announced. QVERIFY2
        // inside the lambda leaves only the lambda, which is why the test asks currentTestFailed()
        // afterwards before going on.
        const auto check = [&](const QVector<SliceSegment>& ranges, const char* where) {
            QVERIFY2(ranges.size() == 2, where);
            for (int i = 0; i < ranges.size(); ++i) {
                const QByteArray what = QByteArray(where) + " range " + QByteArray::number(i);
                QVERIFY2(ranges.at(i).resinType == id, what);
                QVERIFY2(ranges.at(i).exposure == (i == 0 ? 10.0f : 3.0f), what);
                QVERIFY2(qFuzzyCompare(ranges.at(i).pixelShrink, 0.1f), what);
            }
        };
        check(rig.slider->getSegmentList(), "held");
        QVERIFY(!sent.isEmpty());
        check(sent.last().at(0).value<SliderInfo>().segments, "sent");
        if (QTest::currentTestFailed())
            return;

        // Both panels show what the ranges hold.
        for (TevkThicknessConfigWidget* panel : {rig.down.get(), rig.up.get()}) {
            // The upper panel shows range 1 and the lower panel range 0 while handle 1 is
            // selected.
            const SliceSegment& range = rig.slider->getSegmentList().at(panel->isUpper() ? 1 : 0);
            QCOMPARE(box(panel, "resinTypeBox")->currentData().toInt(), id);
            QCOMPARE(exposureField(panel)->text().toFloat(), range.exposure);
            QCOMPARE(float(child<QDoubleSpinBox>(panel, "shrinkSpin")->value()), range.pixelShrink);
        }
    }

    void advancedToggleOpensBothColumns()
    {
        Rig rig;
        QWidget* upColumn = child<QWidget>(rig.up.get(), "advancedColumn");
        QWidget* downColumn = child<QWidget>(rig.down.get(), "advancedColumn");
        auto* toggle = child<QPushButton>(rig.up.get(), "advancedButton");
        QCOMPARE(toggle->text(), QString("<< Advanced"));
        QVERIFY(upColumn->isHidden() && downColumn->isHidden());
        // Watches the lower panel although the upper one is clicked: the single signal shows that
        // the click came across and was not sent back and forth between the two.
        QSignalSpy changed(rig.down.get(), &TevkThicknessConfigWidget::widgetChanged);
        const int narrow = rig.up->width();
        toggle->click();
        QVERIFY(!upColumn->isHidden() && !downColumn->isHidden());
        QCOMPARE(toggle->text(), QString(">> Advanced"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.up->width() > narrow);
        toggle->click();
        QVERIFY(upColumn->isHidden() && downColumn->isHidden());
        QCOMPARE(toggle->text(), QString("<< Advanced"));
        // The lower panel has no button of its own and opens only through the upper one.
        QVERIFY(rig.down->findChild<QPushButton*>("advancedButton") == nullptr);
    }

    // ---- Choices ----

    void imageJobTypeOffersBoundAndUserResins()
    {
        const int mine = addUserResin("mine", {item("0.1", "5.0", "20.0")});
        setType("TORVU C");
        Rig rig;
        for (TevkThicknessConfigWidget* panel : {rig.up.get(), rig.down.get()}) {
            QList<int> expected;
            // The same rule the panels apply for this printer series: resins bound to "C", and
            // user resins whatever they are bound to, told by an id from 1000.
            for (const auto& r : resins()->getResinNamePairList())
                if (resins()->getResinSetting(r.second).bindPrinter == "C" || r.second >= 1000)
                    expected << r.second;
            QCOMPARE(ids(box(panel, "resinTypeBox")), expected);
            // Guards the expected list itself: it must hold a bound resin and the user's, and
            // leave out an unbound built-in one. Otherwise a faulty model could make both sides
            // agree.
            QVERIFY(expected.contains(kMudBeige) && expected.contains(mine) && !expected.contains(kAbs));
        }
        setType("TORVU 2");
        QCOMPARE(box(rig.up.get(), "resinTypeBox")->count(), resins()->getResinNamePairList().size());
    }

    void thicknessChoiceTakesTheExposure()
    {
        // The table lists 0.05 twice: the later item wins.
        const int dup =
            addUserResin("dup", {item("0.05", "3.0", "11.0"), item("0.1", "5.0", "20.0"), item("0.05", "3.5", "12.5")});
        Rig rig;
        rig.up->setResinType(dup);
        rig.down->setResinType(dup);
        // The second argument of the call below marks the first layers, and from then on a chosen
        // thickness takes the first-three exposure of its table row.
        SliceInfo bottom = rig.down->currentInfo();
        bottom.resinType = dup;
        rig.down->onChangeViewParameter(bottom, true); // handle 1: the lower panel shows the first layers

        // Of the two rows for 0.05 the last one counts: 3.5 and not 3.0, and 12.5 and not 11.0 in
        // the lower panel further down.
        choose(box(rig.up.get(), "thicknessBox"), "0.05");
        QCOMPARE(exposureField(rig.up.get())->text(), QString("3.5"));
        QCOMPARE(rig.up->currentInfo().exposure, 3.5f);
        choose(box(rig.up.get(), "thicknessBox"), "0.1");
        QCOMPARE(exposureField(rig.up.get())->text(), QString("5.0"));

        QSignalSpy downSent(rig.down.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        choose(box(rig.down.get(), "thicknessBox"), "0.05");
        QCOMPARE(exposureField(rig.down.get())->text(), QString("12.5"));
        QCOMPARE(lastSent(downSent).exposure, 12.5f);
        QCOMPARE(lastSent(downSent).thickness, 0.05);
        choose(box(rig.down.get(), "thicknessBox"), "0.1");
        QCOMPARE(exposureField(rig.down.get())->text(), QString("20.0"));
    }

    void setThicknessWithoutEntryShowsThreeDecimals()
    {
        const int coarse = addUserResin("coarse", {item("0.1", "5.0", "20.0"), item("0.2", "8.0", "20.0")});
        Rig rig;
        rig.up->setResinType(coarse);
        // 0.05 is not in this resin's table, so it is shown as typed text with three decimals; 0.2
        // below is listed and appears as its entry.
        rig.up->setThickness(0.05);
        QCOMPARE(box(rig.up.get(), "thicknessBox")->currentText(), QString("0.050"));
        rig.up->setThickness(0.2);
        QCOMPARE(box(rig.up.get(), "thicknessBox")->currentText(), QString("0.2"));
        rig.up->setCooldown(7);
        QCOMPARE(box(rig.up.get(), "cooldownBox")->currentText(), QString("7"));
        rig.up->setSpeed(5);
        // 7 is not one of the speeds on offer, so the box stays at the last valid one.
        rig.up->setSpeed(7);
        QCOMPARE(box(rig.up.get(), "speedBox")->currentText(), QString("Medium"));
    }

    void flickeringOnAndOff()
    {
        Rig rig;
        QComboBox* ratio = box(rig.up.get(), "flickerRatioHeld");
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        // Switching on also puts in starting values. The ratio goes out as the entry's number and
        // not as a percentage: "17%" is sent as 5, "100%" as 0.
        child<QCheckBox>(rig.up.get(), "flickerBox")->setChecked(true);
        QCOMPARE(child<QDoubleSpinBox>(rig.up.get(), "flickerValueHeld")->value(), 4.0);
        QCOMPARE(ratio->currentText(), QString("17%"));
        QCOMPARE(ratio->findText("100%"), -1);
        QCOMPARE(lastSent(sent).flicker, true);
        QCOMPARE(lastSent(sent).flickerValue, 4.0f);
        QCOMPARE(lastSent(sent).flickerRatio, 5.0f);

        child<QCheckBox>(rig.up.get(), "flickerBox")->setChecked(false);
        // The "100%" entry exists only while flickering is off; it comes back as the first of the
        // 19 entries and is selected.
        QCOMPARE(ratio->itemText(0), QString("100%"));
        QCOMPARE(ratio->currentText(), QString("100%"));
        QCOMPARE(ratio->count(), 19);
        QCOMPARE(lastSent(sent).flicker, false);
        QCOMPARE(lastSent(sent).flickerValue, 1.0f);
        QCOMPARE(lastSent(sent).flickerRatio, 0.0f);
    }

    void fastModeOnAndOff()
    {
        setType("TORVU PLUS JVX");
        Rig rig;
        auto* jvx = child<QCheckBox>(rig.up.get(), "jvxBox");
        QVERIFY(!jvx->isEnabled()); // the first resin has no fast mode
        rig.up->setResinType(kJvxGray);
        QVERIFY(jvx->isEnabled());

        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        // Ticking the box by hand does far more than set a flag: it swaps the thickness list,
        // takes the matching exposure, sets rise height 0, speed "High" and cool-down 0, and locks
        // height and speed.
        jvx->setChecked(true);
        QCOMPARE(texts(box(rig.up.get(), "thicknessBox")), QStringList({"0.05", "0.075", "0.1"}));
        QCOMPARE(box(rig.up.get(), "thicknessBox")->currentText(), QString("0.05"));
        QCOMPARE(exposureField(rig.up.get())->text(), QString("2.5"));
        QCOMPARE(box(rig.up.get(), "heightBox")->currentText(), QString("0"));
        QCOMPARE(box(rig.up.get(), "speedBox")->currentText(), QString("High"));
        QCOMPARE(box(rig.up.get(), "cooldownBox")->currentText(), QString("0"));
        QVERIFY(!box(rig.up.get(), "heightBox")->isEnabled());
        QVERIFY(!box(rig.up.get(), "speedBox")->isEnabled());
        const SliceInfo on = lastSent(sent);
        QCOMPARE(on.jvx, true);
        QCOMPARE(on.height, 0);
        QCOMPARE(on.speed, 3);
        QCOMPARE(on.cooldown, 0);
        QCOMPARE(on.thickness, 0.05);

        jvx->setChecked(false);
        // Rise height 0 belongs to fast mode alone, so its entry must go when the mode does.
        QCOMPARE(box(rig.up.get(), "heightBox")->findText("0"), -1);
        QVERIFY(box(rig.up.get(), "heightBox")->isEnabled());
        QVERIFY(box(rig.up.get(), "speedBox")->isEnabled());
        QCOMPARE(texts(box(rig.up.get(), "thicknessBox")), resins()->getThicknessList(kJvxGray));
        // The chosen preference ("Default": the resin's "others" set) is put in again.
        const SliceInfo off = lastSent(sent);
        QCOMPARE(off.jvx, false);
        QCOMPARE(off.exposure, 4.0f);
        // -1 is the "not set" value of the resin's own set, taken here for both the height and the
        // speed.
        QCOMPARE(off.height, -1);
        QCOMPARE(off.speed, -1);

        // A resin without the fast mode disables and clears the box.
        jvx->setChecked(true);
        rig.up->setResinType(kAbs);
        QVERIFY(!jvx->isEnabled());
        QVERIFY(!jvx->isChecked());
        QCOMPARE(box(rig.up.get(), "heightBox")->findText("0"), -1);
    }

    void isValidChecksResinAndThickness_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("resin");
        QTest::addColumn<QString>("thickness");
        QTest::addColumn<QString>("answer");
        // The answer is the message for the user; an empty one means that both names were found.
        QTest::newRow("unknown resin") << "TORVU 2"
                                       << "kNOPE"
                                       << "0.1"
                                       << "Unknown Resin Type: kNOPE .";
        // This resin exists but is not in the list of an image-job printer, so it gets the same
        // answer as an unknown one.
        QTest::newRow("resin not offered for TORVU C") << "TORVU C"
                                                       << "kABS WHITE"
                                                       << "0.1"
                                                       << "Unknown Resin Type: kABS WHITE .";
        // The thickness is looked up as text and not as a number, so "0.10" does not match the
        // entry "0.1".
        QTest::newRow("0.10 where the list has 0.1") << "TORVU 2"
                                                     << "kPMMA CLEAR"
                                                     << "0.10"
                                                     << "Unknown Thickness: 0.10 .";
        QTest::newRow("known") << "TORVU 2"
                               << "kPMMA CLEAR"
                               << "0.05"
                               << "";
        QTest::newRow("bound resin on TORVU C") << "TORVU C"
                                                << "kMUD BEIGE"
                                                << "0.1"
                                                << "";
    }
    void isValidChecksResinAndThickness()
    {
        QFETCH(QString, type);
        QFETCH(QString, resin);
        QFETCH(QString, thickness);
        QFETCH(QString, answer);
        setType(type);
        Rig rig;
        const int before = box(rig.up.get(), "resinTypeBox")->currentIndex();
        // In spite of its name the call also selects: with an empty answer the resin and the
        // thickness are now the panel's, and with a message the resin stays as it was.
        QCOMPARE(rig.up->isValid(resin, thickness), answer);
        if (answer.isEmpty()) {
            QCOMPARE(box(rig.up.get(), "resinTypeBox")->currentText(), resin);
            QCOMPARE(box(rig.up.get(), "thicknessBox")->currentText(), thickness);
            QCOMPARE(rig.up->currentInfo().thickness, thickness.toDouble());
        } else {
            QCOMPARE(box(rig.up.get(), "resinTypeBox")->currentIndex(), before);
        }
    }

    // ---- Preferences ----

    void defaultTakesTheRangesDefaultSet()
    {
        Rig rig;
        rig.up->setResinType(kAbs);
        rig.down->setResinType(kAbs);
        SliceInfo bottom = rig.down->currentInfo();
        // Marks the lower panel as showing the first layers, so that its "Default" is the resin's
        // first-three set. The upper panel is put in with false and takes the other-layers set.
        rig.down->onChangeViewParameter(bottom, true);
        SliceInfo top = rig.up->currentInfo();
        rig.up->onChangeViewParameter(top, false);

        QSignalSpy downSent(rig.down.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        QSignalSpy upSent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        // The slot is called directly, because choosing an entry that is already current would
        // change no index and run nothing.
        rig.down->onPreferenceIndexChanged("Default");
        rig.up->onPreferenceIndexChanged("Default");
        // kABS WHITE: first three 15.0 s at speed Low; others 4.1 s, speed automatic.
        QCOMPARE(lastSent(downSent).exposure, 15.0f);
        QCOMPARE(lastSent(downSent).speed, 10);
        QCOMPARE(lastSent(upSent).exposure, 4.1f);
        QCOMPARE(lastSent(upSent).speed, -1);
        QCOMPARE(lastSent(upSent).preferenceName, QString("Default"));
    }

    void preferencePutsItsValuesButNotPauseOrFlickering()
    {
        SlicePreference p = preference("fine", 0.05, 6.0f);
        // All three flags are switched on in the saved set, so their being off in what is sent
        // shows that the panel left them out.
        p.parameter.pause = true;
        p.parameter.flicker = true;
        p.parameter.jvx = true; // this printer type has no fast mode
        preferences()->addPreferenceById(kAbs, p);
        Rig rig;
        rig.up->setResinType(kAbs);
        // Index 0 is "Default", so a saved set must be found after it.
        QVERIFY(box(rig.up.get(), "preferenceBox")->findText("fine") > 0);
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        choose(box(rig.up.get(), "preferenceBox"), "fine");
        const SliceInfo s = lastSent(sent);
        QCOMPARE(s.preferenceName, QString("fine"));
        QCOMPARE(s.thickness, 0.05);
        QCOMPARE(s.exposure, 6.0f);
        QCOMPARE(s.cooldown, 3);
        QCOMPARE(s.pixelShrink, 0.2f);
        QCOMPARE(s.ledPower, 200);
        QCOMPARE(s.speed, 5);
        QCOMPARE(s.height, 8);
        QCOMPARE(s.offsetX, 1.05f);
        QCOMPARE(s.offsetY, 0.95f);
        QCOMPARE(s.pause, false);
        QCOMPARE(s.flicker, false);
        QCOMPARE(s.jvx, false);
        QVERIFY(!child<QCheckBox>(rig.up.get(), "jvxBox")->isChecked());
        QCOMPARE(box(rig.up.get(), "preferenceBox")->toolTip(), QString("fine"));
    }

    void fastModePreferenceOnAFastModePrinter()
    {
        setType("TORVU PLUS JVX");
        SlicePreference p = preference("quick", 0.075, 3.5f);
        p.parameter.jvx = true;
        preferences()->addPreferenceById(kJvxGray, p);
        Rig rig;
        rig.up->setResinType(kJvxGray);
        // The saved set switches fast mode on first in effect: the thickness list becomes the
        // fast-mode one, and 0.075 is then selected from it.
        choose(box(rig.up.get(), "preferenceBox"), "quick");
        QVERIFY(child<QCheckBox>(rig.up.get(), "jvxBox")->isChecked());
        QCOMPARE(texts(box(rig.up.get(), "thicknessBox")), QStringList({"0.05", "0.075", "0.1"}));
        QCOMPARE(box(rig.up.get(), "thicknessBox")->currentText(), QString("0.075"));
        QCOMPARE(rig.up->currentInfo().jvx, true);
        QCOMPARE(rig.up->currentInfo().thickness, 0.075);
    }

    void preferencesFollowTheModelInBothPanels()
    {
        Rig rig;
        rig.up->setResinType(kAbs);
        rig.down->setResinType(kAbs);
        preferences()->addPreferenceById(kAbs, preference("fine", 0.05, 6.0f));
        preferences()->addPreferenceById(kAbs, preference("coarse", 0.2, 9.0f));
        for (TevkThicknessConfigWidget* panel : {rig.up.get(), rig.down.get()}) {
            // "Default" leads, and the saved sets follow in the order they were added.
            QCOMPARE(texts(box(panel, "preferenceBox")), QStringList({"Default", "fine", "coarse"}));
            QCOMPARE(box(panel, "preferenceBox")->currentText(), QString("Default"));
        }

        choose(box(rig.up.get(), "preferenceBox"), "fine");
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        // A rename alters the entry's text and tool tip in both lists, but no value of the range,
        // so nothing is sent.
        preferences()->modifyPreferenceNameById(kAbs, "fine", "smooth");
        QCOMPARE(box(rig.up.get(), "preferenceBox")->currentText(), QString("smooth"));
        QCOMPARE(box(rig.up.get(), "preferenceBox")->itemData(1, Qt::ToolTipRole).toString(), QString("smooth"));
        QCOMPARE(texts(box(rig.down.get(), "preferenceBox")), QStringList({"Default", "smooth", "coarse"}));
        QCOMPARE(sent.count(), 0);
        child<QSpinBox>(rig.up.get(), "powerSpin")->setValue(77);
        QCOMPARE(lastSent(sent).preferenceName, QString("fine"));

        // Removing the chosen set makes the next one current and puts it in.
        preferences()->removePreferenceByid(kAbs, "smooth");
        QCOMPARE(box(rig.up.get(), "preferenceBox")->currentText(), QString("coarse"));
        QCOMPARE(lastSent(sent).preferenceName, QString("coarse"));
        QCOMPARE(lastSent(sent).exposure, 9.0f);
        QCOMPARE(texts(box(rig.down.get(), "preferenceBox")), QStringList({"Default", "coarse"}));
    }

    void aNameTheResinLacksFallsBackToDefault()
    {
        Rig rig;
        rig.up->setResinType(kAbs);
        // Saved for another resin: both lists still follow the model's signal.
        preferences()->addPreferenceById(kPmma, preference("other", 0.05, 6.0f));
        QVERIFY(box(rig.up.get(), "preferenceBox")->findText("other") > 0);
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        // This set belongs to another resin, so looking it up for the shown one finds nothing, and
        // the panel goes to "Default".
        choose(box(rig.up.get(), "preferenceBox"), "other");
        QCOMPARE(box(rig.up.get(), "preferenceBox")->currentText(), QString("Default"));
        QVERIFY(!sent.isEmpty());
        // Goes through every set sent and not only the last: a passing set with zero thickness
        // would already have reached the range.
        for (const QList<QVariant>& args : sent) {
            const SliceInfo s = args.at(0).value<SliceInfo>();
            QVERIFY2(s.thickness > 0.0, "a set without values reached the layer editor");
            QVERIFY(s.exposure > 0.0f);
        }
        QCOMPARE(lastSent(sent).preferenceName, QString("Default"));
        QCOMPARE(lastSent(sent).exposure, 4.1f);
    }

    void rangeWithAnUnknownPreferenceKeepsTheEntry()
    {
        Rig rig;
        rig.up->setResinType(kAbs);
        SliceInfo range = rig.up->currentInfo();
        range.preferenceName = "gone";
        // A range may name a set that has since been deleted; the list then stays at the entry it
        // shows.
        rig.up->onChangeViewParameter(range, false);
        QCOMPARE(box(rig.up.get(), "preferenceBox")->currentText(), QString("Default"));
    }

    // ---- The editors the panels open ----

    void resinEditorChangesReachBothPanels()
    {
        Rig rig;
        // A third widget on the same model, to show that a new resin reaches its list as well as
        // the two panels'.
        TevkOneClickPrintWidget oneClick(nullptr, resins());
        TevkModalAnswerer answerer;
        int added = -1;
        bool rightModel = false;
        // click() below does not return while the editor is open, so the work is handed over
        // beforehand and runs inside the dialog's event loop.
        answerer.act([&](QWidget* w) {
            auto* editor = qobject_cast<TevkSelfDefineResin*>(w);
            if (editor) {
                // The editor lists the manager's user resins; a resin it adds arrives through that model.
                rightModel = editor->itemModel() != nullptr;
                added = addUserResin("mine", {item("0.1", "5.0", "20.0")});
            }
            // Closes whatever dialog has opened, the expected one or not; left open, it would keep
            // click() from returning.
            w->close();
        });
        // child() returns the first of the two buttons with this name, the one for the resin
        // editor.
        child<QPushButton>(rig.up.get(), "btn_myPreference")->click();
        QVERIFY(answerer.answered());
        QVERIFY(rightModel);
        QVERIFY(added >= 1000);
        for (TevkThicknessConfigWidget* panel : {rig.up.get(), rig.down.get()})
            QVERIFY(box(panel, "resinTypeBox")->findData(added) >= 0);
        QVERIFY(box(&oneClick, "comboBox_ResinType")->findData(added) >= 0);

        // Renaming the shown resin renames its entry and runs the resin change again.
        rig.up->setResinType(added);
        choose(box(rig.up.get(), "preferenceBox"), "Default");
        // A value the resin does not have by itself. When the rename runs the resin change again,
        // it must give way to the resin's own power.
        child<QSpinBox>(rig.up.get(), "powerSpin")->setValue(42);
        QSignalSpy resinSent(rig.up.get(), &TevkThicknessConfigWidget::resinTypeChanged);
        QSignalSpy sent(rig.up.get(), &TevkThicknessConfigWidget::updateParameterinMemory);
        ResinSetting renamed = resins()->getResinSetting(added);
        renamed.name = "yours";
        resins()->modifyResinSetting(added, renamed);
        QCOMPARE(box(rig.up.get(), "resinTypeBox")->currentText(), QString("yours"));
        QCOMPARE(box(rig.up.get(), "resinTypeBox")->toolTip(), QString("yours"));
        QCOMPARE(box(rig.down.get(), "resinTypeBox")->itemText(box(rig.down.get(), "resinTypeBox")->findData(added)),
                 QString("yours"));
        QCOMPARE(resinSent.count(), 1);
        QCOMPARE(lastSent(sent).ledPower, resins()->getResinSetting(added).others.parameter.ledPower);

        // Removing it selects the entry that takes its place.
        const int at = box(rig.up.get(), "resinTypeBox")->currentIndex();
        resins()->deleteResinSetting(added);
        QCOMPARE(box(rig.up.get(), "resinTypeBox")->findData(added), -1);
        QCOMPARE(box(rig.up.get(), "resinTypeBox")->currentIndex(),
                 std::min(at, box(rig.up.get(), "resinTypeBox")->count() - 1));
        QCOMPARE(rig.up->currentInfo().resinType, box(rig.up.get(), "resinTypeBox")->currentData().toInt());
        QCOMPARE(resinSent.count(), 2);
    }

    void preferenceEditorGetsThePanelsSet()
    {
        Rig rig;
        // Different resins in the two panels, so that the resin under which the new set is saved
        // tells which panel's values the editor got.
        rig.up->setResinType(kAbs);
        rig.down->setResinType(kPmma);
        choose(box(rig.up.get(), "thicknessBox"), "0.05");
        TevkSlicePreferenceDialog editor;
        editor.setCustomPreferenceModel(preferences());
        editor.setDefaultPreferenceModel(resins());
        for (TevkThicknessConfigWidget* panel : {rig.up.get(), rig.down.get()}) {
            // The button sends two signals, one that opens the editor and one that carries the
            // panel's values. The rig does not connect them, so the test does.
            connect(panel, &TevkThicknessConfigWidget::execPreferenceDialog, &editor, &QDialog::exec);
            connect(panel, &TevkThicknessConfigWidget::sendCurrentSliceInfo, &editor,
                    &TevkSlicePreferenceDialog::onReceiveCurrentSliceInfo);
        }
        TevkModalAnswerer answerer;
        // Adds one preference from the values received and closes the editor again, so that
        // click() can return.
        answerer.act([](QWidget* w) {
            if (auto* add = w->findChild<QPushButton*>("addButton"))
                add->click();
            w->close();
        });
        // The second "..." of the panel is the preference editor's.
        const auto buttons = rig.up->findChildren<QPushButton*>("btn_myPreference");
        QCOMPARE(buttons.size(), 2);
        buttons.at(1)->click();
        QVERIFY(answerer.answered());

        const SlicePreference saved = preferences()->getPreferenceById(kAbs, "New Preference");
        // Thickness 0.05 is the one chosen in the upper panel, and 2.7 the exposure that choice
        // brought with it.
        QCOMPARE(saved.parameter.thickness, 0.05);
        QCOMPARE(saved.parameter.exposure, 2.7f);
        // The new entry is appended in both lists, the lower one's too although it shows another
        // resin, and neither panel leaves "Default".
        for (TevkThicknessConfigWidget* panel : {rig.up.get(), rig.down.get()}) {
            QCOMPARE(box(panel, "preferenceBox")->itemText(box(panel, "preferenceBox")->count() - 1),
                     QString("New Preference"));
            QCOMPARE(box(panel, "preferenceBox")->currentText(), QString("Default"));
        }
    }

    void jvxInfoShowsTheHelpDialog()
    {
        Rig rig;
        TevkModalAnswerer answerer;
        bool shown = false;
        answerer.act([&](QWidget* w) {
            // Checks the dialog's class and also that its parent is the panel that opened it.
            shown = qobject_cast<JvxDialog*>(w) != nullptr && w->parent() == rig.up.get();
            w->close();
        });
        child<QPushButton>(rig.up.get(), "jvxInfo")->click();
        QVERIFY(answerer.answered());
        QVERIFY(shown);
    }

    void helpButtonsOpenTheirPages_data()
    {
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("url");
        QTest::newRow("printing parameters") << false << "Refer to the help of printing parameters settings"
                                             << TevkSharedConstants::URL_PRINTER_PARAMETERS_HELP;
        QTest::newRow("shrink") << true << "Refer to the help of Shrink Settings"
                                << TevkSharedConstants::URL_PIXEL_SHRINK_HELP;
        QTest::newRow("flickering") << true << "Refer to the help of Flickering Settings"
                                    << TevkSharedConstants::URL_FLICKER_HELP;
        QTest::newRow("offset") << true << "Refer to the help of offset settings"
                                << TevkSharedConstants::URL_OFFSET_HELP;
    }
    void helpButtonsOpenTheirPages()
    {
        QFETCH(bool, upper);
        QFETCH(QString, tip);
        QFETCH(QString, url);
        Rig rig;
        UrlCatcher catcher;
        // From here on pages with this scheme go to the catcher and no browser is started.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        QPushButton* help = nullptr;
        // The help buttons are told apart by their tool tips, so a changed tip has to be changed
        // in the table too. If two buttons had the same tip, the last would be used.
        for (QPushButton* b : (upper ? rig.up : rig.down)->findChildren<QPushButton*>())
            if (b->toolTip() == tip)
                help = b;
        QVERIFY(help);
        help->click();
        // Done before the comparison, since a failed one returns at once and would skip this step
        // while `catcher` is a local object.
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.urls, QList<QUrl>({QUrl(url)}));
    }

    void screenshotWithAdvancedColumns()
    {
        Rig rig;
        // One click on the upper panel opens both advanced columns, so both pictures show the full
        // width; the check at the end confirms it for the lower panel.
        child<QPushButton>(rig.up.get(), "advancedButton")->click();
        rig.up->show();
        rig.down->show();
        SlicingUiTestHelper::saveScreenshot(rig.up.get(), "thickness_panel_upper");
        SlicingUiTestHelper::saveScreenshot(rig.down.get(), "thickness_panel_lower");
        QVERIFY(!child<QWidget>(rig.down.get(), "advancedColumn")->isHidden());
    }
};

// The moc file included below is needed because both classes with Q_OBJECT, UrlCatcher and the
// test class, are defined in this source file and not in a header.
TEVK_TEST_MAIN(TestThicknessConfigWidget)
#include "tst_thickness_config_widget.moc"
